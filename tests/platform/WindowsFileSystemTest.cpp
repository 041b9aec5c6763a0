// The Windows file system on real temporary folders (runs on Windows or Wine).
#ifdef _WIN32

#include "platform/WindowsFileSystem.h"
#include "platform/FileError.h"
#include "platform/PathRules.h"

#include "FileErrorOf.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

using namespace std::string_literals;

namespace {

using platform::SystemCode;

bool runsUnderWine() {
    // An export that Wine's ntdll has and Windows' does not; a missing module handle or a missing
    // export both give false.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class WindowsFileSystemTest : public testing::Test {
protected:
    // The tests change the process-wide current folder, so it is saved here and restored in
    // TearDown to keep later tests independent.
    void SetUp() override { m_startDir = fs.currentDirectory(); }
    void TearDown() override { fs.setCurrentDirectory(m_startDir); }

    // Converts the wide temporary path to UTF-8, the form the file system under test takes.
    std::string root() const { return platform::toUtf8(dir.path().wstring()); }
    // Always joins with a backslash; relative may itself hold forward slashes, which some cases
    // use to test that they are accepted.
    std::string at(const std::string& relative) const { return root() + "\\" + relative; }

    platform::SystemCode openFailure(const std::string& path) {
        return fileErrorCode([&] { (void)fs.openForReading(path); });
    }

    platform::SystemCode chdirFailure(const std::string& path) {
        return fileErrorCode([&] { fs.setCurrentDirectory(path); });
    }

    // Opens an existing file with the given access and share mode; returns INVALID_HANDLE_VALUE on
    // failure. Used to make handles that compete with the file system's own reader.
    static HANDLE open(const std::string& path, DWORD access, DWORD share) {
        return ::CreateFileW(platform::toWide(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    // Noon on 15 June in local time, converted to UTC through the current time zone, so no zone
    // offset can move the date into another year.
    static void setLastWrite(const std::string& path, WORD year) {
        SYSTEMTIME local{};
        local.wYear = year;
        local.wMonth = 6;
        local.wDay = 15;
        local.wHour = 12;
        SYSTEMTIME utc{};
        FILETIME time{};
        // An ASSERT here ends only this helper, not the calling test.
        ASSERT_TRUE(::TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
        ASSERT_TRUE(::SystemTimeToFileTime(&utc, &time));
        HANDLE file = open(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &time));
        ::CloseHandle(file);
    }

    TempDir dir;
    platform::WindowsFileSystem fs;
    std::string m_startDir;
};

TEST_F(WindowsFileSystemTest, SystemExpansionAgreesWithThePathRules) {
    dir.mkdir("Site\\Sub");
    // Relative references expand against the current folder, so a known one is set first.
    fs.setCurrentDirectory(at("Site\\Sub"));
    const std::string current = fs.currentDirectory();
    ASSERT_EQ(current, at("Site\\Sub"));
    const char drive = current.front();
    // A drive letter other than the current one, for a drive-relative reference to another drive.
    const char other = drive == 'Z' ? 'Y' : 'Z';
    // Relative, rooted, UNC, dot segments, doubled separators, trailing dots and spaces,
    // wildcards, a scheme-like prefix and drive-relative forms; each must expand as the path rules
    // predict.
    const std::string references[] = {
        "BILDER\\LOGO.GIF",
        "\\IMG\\A.GIF",
        "/img/a.gif",
        "\\\\SERVER\\SHARE\\DIR\\A.GIF",
        "//server/share/dir/a.gif",
        "\\\\SERVER\\SHARE\\..\\..\\A.GIF",
        "..\\A.GIF",
        "..\\..\\..\\..\\..\\..\\..\\..\\A.GIF",
        ".\\X\\.\\Y\\..\\A.GIF",
        ".",
        "A\\\\/B.GIF",
        "SUB\\",
        "A.GIF. .",
        "A B.GIF",
        "...\\A.GIF",
        "*.GIF",
        "HTTP:\\\\WWW.X.DE\\A.GIF",
        std::string(1, drive) + ":A.GIF",
        std::string(1, other) + ":\\X\\..\\Y.GIF",
        "\\",
    };
    for (const std::string& reference : references) {
        // Wine reads a leading "/" as its own Unix root (drive Z:); Windows
        // does not. References from a page never begin with "/".
        if (runsUnderWine() && reference.front() == '/' && reference[1] != '/')
            continue;
        EXPECT_EQ(fs.expandPath(reference), platform::winpath::expand(reference, current))
            << reference;
    }

    // the current folder's letter case is kept, the reference's too
    EXPECT_EQ(fs.expandPath("BILDER\\LOGO.GIF"), at("Site\\Sub\\BILDER\\LOGO.GIF"));
    // A rooted reference keeps only the current drive letter.
    EXPECT_EQ(fs.expandPath("\\IMG\\A.GIF"), std::string(1, drive) + ":\\IMG\\A.GIF");
    // The s suffix keeps the NUL inside the string; expansion stops there, so "A.GIF\0X" expands
    // as "A.GIF".
    EXPECT_EQ(fs.expandPath("A.GIF\0X"s), at("Site\\Sub\\A.GIF"));
    // An empty reference expands to an empty string, not to the current folder.
    EXPECT_EQ(fs.expandPath(""), "");
}

TEST_F(WindowsFileSystemTest, FindsNamesFoldersHiddenAndSystemFilesWithoutRegardToCase) {
    // Ten bytes, so the size check below has a known value.
    dir.write("bilder\\logo.gif", "0123456789");
    dir.write("hidden.gif", "h");
    dir.write("system.gif", "s");
    dir.mkdir("bilder\\leer");
    // Hidden and system files must still be found.
    ASSERT_TRUE(
        ::SetFileAttributesW(platform::toWide(at("hidden.gif")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(::SetFileAttributesW(platform::toWide(at("system.gif")).c_str(),
                                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN));
    struct Case {
        std::string path;
        std::string name;
        bool isDirectory;
    };
    // Each look-up uses a different letter case or forward slashes; the name returned is the
    // spelling on disk.
    const Case cases[] = {
        {"BILDER\\LOGO.GIF", "logo.gif", false}, {"bilder/logo.gif", "logo.gif", false},
        {"HIDDEN.GIF", "hidden.gif", false},     {"SYSTEM.GIF", "system.gif", false},
        {"BILDER\\LEER", "leer", true},          {"Bilder", "bilder", true},
    };
    for (const Case& c : cases) {
        const auto found = fs.findFirst(at(c.path));
        ASSERT_TRUE(found) << c.path;
        EXPECT_EQ(found->name, c.name) << c.path;
        EXPECT_EQ(found->isDirectory, c.isDirectory) << c.path;
    }
    EXPECT_EQ(fs.findFirst(at("BILDER\\LOGO.GIF"))->size, 10);
    EXPECT_FALSE(fs.findFirst(at("missing.gif")));
    EXPECT_FALSE(fs.findFirst(at("missing\\logo.gif")));
    // A trailing backslash names no entry, even though the folder exists.
    EXPECT_FALSE(fs.findFirst(at("bilder\\")));
    // Unlike expandPath, look-up does not cut the name at the NUL, so nothing is found.
    EXPECT_FALSE(fs.findFirst(at("logo.gif\0x"s)));
}

TEST_F(WindowsFileSystemTest, EntriesCarryTheirRealPathAndPagesTakeNoWildcards) {
    dir.write("Bilder\\Logo.gif", "0123456789");
    const std::string real = at("Bilder\\Logo.gif");
    for (const char* asked : {"BILDER\\LOGO.GIF", "bilder\\l*.gif", "Bilder\\Logo.gif"}) {
        const auto found = fs.findFirst(at(asked));
        ASSERT_TRUE(found) << asked;
        // Whether asked with other letter case or a wildcard, the entry's path ends in the disk's
        // spelling "Logo.gif" (its last 8 characters).
        EXPECT_EQ(fs.pathKey(found->path), fs.pathKey(real)) << asked;
        EXPECT_EQ(found->path.substr(found->path.size() - 8), "Logo.gif") << asked;
    }
    // Keys ignore letter case, so two spellings of one path share a key while different names do
    // not.
    EXPECT_EQ(fs.pathKey("c:\\A\\b.GIF"), fs.pathKey("C:\\a\\B.gif"));
    EXPECT_NE(fs.pathKey("C:\\a\\b.gif"), fs.pathKey("C:\\a\\c.gif"));
    EXPECT_TRUE(fs.findPage(at("bilder\\logo.gif")));
    // findPage rejects a wildcard even though a matching file exists.
    EXPECT_FALSE(fs.findPage(at("bilder\\*.gif")));
}

// The web analysis's look-up: a name spelt otherwise than on disk is found
// and flagged; wildcards name nothing.
TEST_F(WindowsFileSystemTest, FindNameTellsWhetherEveryNameWasSpeltExactly) {
    dir.write("Bilder\\Logo.gif", "0123456789");
    struct Case {
        std::string asked;
        bool found;
        bool exactCase;
    };
    // exactCase is true only when every name below the folder matches the disk's case; a forward
    // slash does not spoil it, and a wildcard finds nothing.
    const Case cases[] = {
        {"Bilder\\Logo.gif", true, true},  {"Bilder/Logo.gif", true, true},
        {"bilder\\Logo.gif", true, false}, {"Bilder\\LOGO.GIF", true, false},
        {"Bilder\\L*.gif", false, false},  {"Bilder\\fehlt.gif", false, false},
    };
    for (const Case& c : cases) {
        const auto found = fs.findName(root(), c.asked);
        ASSERT_EQ(found.has_value(), c.found) << c.asked;
        if (!found)
            continue;
        EXPECT_EQ(fs.pathKey(found->entry.path), fs.pathKey(at("Bilder\\Logo.gif"))) << c.asked;
        EXPECT_TRUE(found->entry.path.ends_with("Bilder\\Logo.gif")) << c.asked;
        EXPECT_EQ(found->exactCase, c.exactCase) << c.asked;
        EXPECT_EQ(found->entry.size, 10) << c.asked;
    }
    // The folder's own spelling is the caller's; only the names below it count.
    const auto below = fs.findName(at("BILDER"), "Logo.gif");
    ASSERT_TRUE(below);
    EXPECT_TRUE(below->exactCase);
}

TEST_F(WindowsFileSystemTest, WildcardsFindTheMatchingEntry) {
    dir.write("only.gif", "12");
    dir.write("note.txt", "123");
    // A folder named 0.gif, so the last look-up finds a directory by a file-like pattern.
    dir.mkdir("sub\\0.gif");
    // The only .gif in the root, found with an upper-case pattern; the folder sub does not match.
    EXPECT_EQ(fs.findFirst(at("*.GIF"))->name, "only.gif");
    EXPECT_EQ(fs.findFirst(at("N?TE.*"))->name, "note.txt");
    EXPECT_FALSE(fs.findFirst(at("*.PNG")));
    EXPECT_TRUE(fs.findFirst(at("SUB\\*.GIF"))->isDirectory);
}

TEST_F(WindowsFileSystemTest, ReportsLastWriteYearInLocalTime) {
    // Years just inside and just outside the span 1980 to 2107 must all come back unchanged.
    for (WORD year : {1979, 1980, 2107, 2108}) {
        dir.write("f" + std::to_string(year), "x");
        setLastWrite(at("f" + std::to_string(year)), year);
        // Asked with an upper-case F, while the file was written with a lower-case one.
        const auto found = fs.findFirst(at("F" + std::to_string(year)));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->lastWriteYear, year);
    }
}

TEST_F(WindowsFileSystemTest, FullPathsOfMoreThan259CharactersAreFoundAndOpened) {
    std::string folder = root();
    // Appends folders of at most 40 'd' until the path is at least 200 characters long.
    while (folder.size() < 200)
        folder += "\\" + std::string(std::min<std::size_t>(40, 200 - folder.size()), 'd');
    dir.mkdir(platform::toWide(folder.substr(root().size() + 1)));
    // Exactly 259 characters, the longest a plain path can be within the 260-character MAX_PATH
    // buffer; at259 plus "g" has 260, and at400 is about 400.
    const std::string at259 = folder + "\\" + std::string(259 - folder.size() - 1, 'f');
    const std::string at400 = folder + "\\" + std::string(150, 'g') + "\\" + std::string(50, 'h');
    ASSERT_EQ(at259.size(), 259u);
    ASSERT_TRUE(::CreateDirectoryW(
        platform::toWide("\\\\?\\" + at400.substr(0, at400.rfind('\\'))).c_str(), nullptr));
    for (const std::string& path : {at259, at259 + "g", at400}) {
        // "\\?\" lets the test make a file that the plain API could not name
        HANDLE file = ::CreateFileW(platform::toWide("\\\\?\\" + path).c_str(), GENERIC_WRITE, 0,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
        ::CloseHandle(file);
    }
    EXPECT_TRUE(fs.findFirst(at259));
    EXPECT_TRUE(fs.findFirst(at259 + "g"));
    EXPECT_TRUE(fs.findFirst(at400));
    // Wildcard and case-insensitive look-up must also work inside the long path.
    EXPECT_TRUE(fs.findFirst(folder + "\\" + std::string(150, 'G') + "\\H*"));
    EXPECT_NO_THROW((void)fs.openForReading(at400));
    // A 40000-character name yields no entry rather than an exception.
    EXPECT_FALSE(fs.findFirst(folder + "\\" + std::string(40000, 'x')));
}

TEST_F(WindowsFileSystemTest, ReadsEveryByte) {
    // CR LF, a lone LF, the byte 0x1A, an embedded NUL and 5000 bytes cycling through 0 to 250:
    // all must come back unchanged, with no text-mode translation.
    std::string content = "<IMG SRC=\"a.gif\">\r\nzweite\nZeile\x1A"
                          "danach\0ende"s;
    for (int i = 0; i < 5000; ++i)
        content += static_cast<char>(i % 251);
    dir.write("page.htm", content);
    auto reader = fs.openForReading(at("PAGE.HTM"));
    std::string read;
    std::array<char, 1000> buffer{};
    // Reads until read returns 0; the 1000-byte buffer forces several reads.
    while (const std::size_t got = reader->read(buffer))
        read.append(buffer.data(), got);
    EXPECT_EQ(read, content);
}

TEST_F(WindowsFileSystemTest, OpenFailuresCarryTheSystemCode) {
    dir.write("page.htm", "x");
    dir.mkdir("folder");
    // A missing file and a missing folder give different codes; opening a folder gives
    // AccessDenied.
    const std::pair<std::string, SystemCode> cases[] = {
        {at("missing.htm"), SystemCode::FileNotFound},
        {at("missing\\page.htm"), SystemCode::PathNotFound},
        {at("folder"), SystemCode::AccessDenied},
        {"", SystemCode::FileNotFound},
    };
    for (const auto& [path, code] : cases)
        EXPECT_EQ(openFailure(path), code) << path;
}

TEST_F(WindowsFileSystemTest, APageOpenForWritingIsASharingViolation) {
    dir.write("page.htm", "x");
    const std::string page = at("page.htm");

    HANDLE writer = open(page, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // The open must fail while another handle may write, so the reader does not share write
    // access.
    const auto locked = fileErrorOf([&] { (void)fs.openForReading(page); });
    ASSERT_TRUE(locked) << "opened a page that another handle may write";
    EXPECT_EQ(locked->code(), platform::SystemCode::SharingViolation);
    EXPECT_EQ(platform::errorBoxText(locked->what()), "E/A-Fehler 32.");
    ::CloseHandle(writer);

    // another reader does not block us, and we do not block it
    HANDLE other = open(page, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    auto reader = fs.openForReading(page);
    HANDLE second = open(page, GENERIC_READ, FILE_SHARE_READ);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    ::CloseHandle(second);
    ::CloseHandle(other);

    // while we read, nobody may write
    HANDLE late = open(page, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    // Read at once, before any other call can overwrite the last error.
    const DWORD lateError = ::GetLastError();
    EXPECT_EQ(late, INVALID_HANDLE_VALUE);
    EXPECT_EQ(lateError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (late != INVALID_HANDLE_VALUE)
        ::CloseHandle(late);
}

TEST_F(WindowsFileSystemTest, ChangingToAMissingFolderFails) {
    dir.write("file.txt", "x");
    dir.mkdir("Site");
    // Asked in upper case; compared case-folded, since the reported spelling may be either.
    fs.setCurrentDirectory(at("SITE"));
    EXPECT_EQ(platform::foldCase(fs.currentDirectory()), platform::foldCase(at("Site")));
    fs.setCurrentDirectory(m_startDir);

    EXPECT_EQ(chdirFailure(at("homepage\\varnholm\\")), SystemCode::PathNotFound);
    const auto missing = fileErrorOf([&] { fs.setCurrentDirectory(at("homepage\\varnholm\\")); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(platform::errorBoxText(missing->what()), "Ungültiger Dateiname.");
    // The system's own code for a missing last folder: recorded, not assumed.
    const SystemCode lastMissing = chdirFailure(at("missing"));
    EXPECT_TRUE(lastMissing == SystemCode::FileNotFound || lastMissing == SystemCode::PathNotFound)
        << platform::number(lastMissing);
    RecordProperty("missing_last_folder_code", platform::number(lastMissing));
    // A file is not a folder, so changing to it fails with some code.
    EXPECT_NE(chdirFailure(at("file.txt")), SystemCode::None);
    // No failed change has moved the current folder from where the test left it.
    EXPECT_EQ(fs.currentDirectory(), m_startDir);
}

TEST(WindowsStartFolder, IsOnDriveC) {
    EXPECT_EQ(platform::startFolder(), "C:\\homepage\\varnholm\\");
}

TEST(WindowsText, ConvertsUtf8AtTheBoundary) {
    // Two-, three- and four-byte UTF-8 sequences; the last becomes a surrogate pair in the wide
    // string and must round-trip.
    const std::string text = "Größe ÄÖÜ ß € 𝄞";
    EXPECT_EQ(platform::toWide(text), L"Größe ÄÖÜ ß € \U0001D11E");
    EXPECT_EQ(platform::toUtf8(platform::toWide(text)), text);
    EXPECT_EQ(platform::toWide(""), L"");
}

} // namespace

#endif // _WIN32
