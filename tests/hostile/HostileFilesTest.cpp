// Hostile real files against the whole analysis (analysePage, or the scan of
// a headless session where a case needs the window's state across analyses)
// and the host file system, in temporary folders. Each case must end in the
// German error the user would read, or in a silent skip, without hanging and
// without disturbing what it should leave alone.

#include "analysis/Analysis.h"
#include "analysis/Formatting.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"

#include "FailingFileSystem.h"
#include "FileErrorOf.h"
#include "FileTimes.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using analysis::Caption;
using analysis::FormatSize;
using analysis::Verdict;

using Row = std::array<std::string, 2>;
constexpr std::int64_t kGiB = std::int64_t{1} << 30;

struct Failure {
    platform::SystemCode code = platform::SystemCode::None;
    std::string text;
    bool operator==(const Failure&) const = default;
};

// Everything an analysis leaves on screen apart from the table and the file name.
struct Results {
    std::vector<std::string> captions;
    bool hinweis = false;
    bool ok = false;
    int firstColumnWidth = 0;
    bool operator==(const Results&) const = default;
};

Results results(const analysis::HeadlessWindow& window) {
    Results r;
    for (Caption c : {Caption::Size, Caption::Rate14, Caption::Rate28, Caption::Rate33,
                      Caption::Rate56, Caption::Rate64, Caption::Rate128})
        r.captions.push_back(window.caption(c));
    r.hinweis = window.verdictVisible(Verdict::Hinweis);
    r.ok = window.verdictVisible(Verdict::OK);
    r.firstColumnWidth = window.firstColumnWidth();
    return r;
}

std::vector<Row> rows(const analysis::HeadlessWindow& window) {
    std::vector<Row> out;
    for (std::size_t r = 1; r < window.rowCount(); ++r)
        out.push_back({window.cell(0, r), window.cell(1, r)});
    return out;
}

std::string fileName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// The rows below the header by file name and size text: the folders of a
// temporary path are shortened away in the table.
std::vector<Row> listing(const analysis::HeadlessWindow& window) {
    std::vector<Row> out = rows(window);
    for (Row& row : out)
        row[0] = fileName(row[0]);
    return out;
}
std::vector<Row> listing(const analysis::PageResult& result) {
    std::vector<Row> out;
    for (const analysis::ListedFile& file : result.files)
        out.push_back({fileName(file.displayPath), file.sizeText});
    return out;
}

// Forwards to the host file system and runs a test's action right after a
// given look-up, to change the disk at exactly that moment.
class HookedFileSystem final : public platform::FileSystem {
public:
    explicit HookedFileSystem(platform::FileSystem& inner) : m_inner(inner) {}
    void afterLookup(int index, std::function<void()> action) {
        m_index = index;
        m_action = std::move(action);
    }

    char separator() const noexcept override { return m_inner.separator(); }
    std::string currentDirectory() const override { return m_inner.currentDirectory(); }
    void setCurrentDirectory(std::string_view dir) override { m_inner.setCurrentDirectory(dir); }
    std::string expandPath(std::string_view r) const override { return m_inner.expandPath(r); }
    std::optional<platform::FoundEntry> findFirst(std::string_view path) override {
        return afterward(m_inner.findFirst(path));
    }
    std::optional<platform::NamedLookUp> findName(std::string_view folder,
                                                  std::string_view relative) override {
        return m_inner.findName(folder, relative);
    }
    std::string pagePath(std::string_view name) const override { return m_inner.pagePath(name); }
    std::optional<platform::FoundEntry> findPage(std::string_view path) override {
        return afterward(m_inner.findPage(path));
    }
    std::string pathKey(std::string_view path) const override { return m_inner.pathKey(path); }
    void forgetListings() override { m_inner.forgetListings(); }
    std::unique_ptr<platform::ByteReader> openForReading(std::string_view path) override {
        return m_inner.openForReading(path);
    }

private:
    std::optional<platform::FoundEntry> afterward(std::optional<platform::FoundEntry> found) {
        if (m_lookups++ == m_index && m_action)
            m_action();
        return found;
    }

    platform::FileSystem& m_inner;
    int m_lookups = 0;
    int m_index = -1;
    std::function<void()> m_action;
};

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousDir = fs::current_path();
        m_fs->setCurrentDirectory(m_dir.path().string());
    }
    void TearDown() override { fs::current_path(m_previousDir); }

    std::string path(const std::string& rel) const { return (m_dir.path() / rel).string(); }

    // A first, successful analysis whose results a failing one must keep:
    // six rows, so the first column is narrowed to 213, and the red verdict.
    void analyseGoodPage() {
        m_dir.write("GOOD1.GIF", std::string(20000, 'x'));
        m_dir.write("GOOD2.GIF", std::string(20000, 'y'));
        m_dir.write("GOOD3.GIF", "z");
        m_dir.write("GOOD4.GIF", "zz");
        const auto page =
            m_dir.write("good.htm", "<img src=\"good1.gif\">\r\n<img src=\"good2.gif\">\r\n"
                                    "<img src=\"good3.gif\">\r\n<img src=\"good4.gif\">\r\n");
        ASSERT_EQ(analyse(page.string()), std::nullopt);
        ASSERT_EQ(m_window.rowCount(), 6u);
        ASSERT_EQ(m_window.firstColumnWidth(), 213);
        ASSERT_TRUE(m_window.verdictVisible(Verdict::Hinweis));
    }

    std::optional<Failure> analyse(const std::string& page) { return analyseWith(*m_fs, page); }

    std::optional<Failure> analyseWith(platform::FileSystem& fileSystem, const std::string& page) {
        analysis::PageScan scan = m_session.scanner(fileSystem);
        if (const auto error = fileErrorOf([&] { scan.analyse(page); }))
            return Failure{error->code(), error->what()};
        return std::nullopt;
    }

    // analyse(), but a page that blocks or never ends fails the test instead of hanging it.
    std::optional<Failure> analyseWithin(std::chrono::seconds limit, const std::string& page,
                                         const std::function<void()>& unblock = {}) {
        std::packaged_task<std::optional<Failure>()> task([&] { return analyse(page); });
        auto result = task.get_future();
        std::thread worker(std::move(task));
        if (result.wait_for(limit) == std::future_status::timeout) {
            if (unblock)
                unblock();
            if (result.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
                std::fprintf(stderr, "analysis of %s still blocked; giving up\n", page.c_str());
                std::abort();
            }
            worker.join();
            ADD_FAILURE() << "the analysis of " << page << " blocked";
            return result.get();
        }
        worker.join();
        return result.get();
    }

    TempDir m_dir;
    fs::path m_previousDir;
    std::unique_ptr<platform::FileSystem> m_fs = platform::makeHostFileSystem();
    analysis::HeadlessSession m_session;
    analysis::HeadlessWindow& m_window = m_session.window;
    const std::int64_t& m_total = m_session.totalSize;
};

const Failure kAccessDenied{platform::SystemCode::AccessDenied, "Dateizugriff verweigert"};
const Failure kNotFound{platform::SystemCode::FileNotFound, "Datei nicht gefunden"};

TEST_F(HostileFiles, ErrorBoxTextsEndWithOneFullStop) {
    EXPECT_EQ(platform::errorBoxText(kAccessDenied.text), "Dateizugriff verweigert.");
    EXPECT_EQ(platform::errorBoxText(kNotFound.text), "Datei nicht gefunden.");
    EXPECT_EQ(platform::errorBoxText(platform::FileError(platform::SystemCode::IoDevice).what()),
              "E/A-Fehler 1117.");
}

// A page that is no regular file is refused at once, before a byte is read:
// a folder, a named pipe without a writer (which would block), and devices
// that give nothing or never end.
TEST_F(HostileFiles, PageThatIsNoRegularFileIsRefused) {
    const std::string folder = m_dir.mkdir("Ordner").string();
    const std::string fifo = path("pipe.htm");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    struct Case {
        std::string page;
        Row listed; // the page's own row: folders are not listed
    };
    const Case cases[] = {
        {folder, {"", ""}},
        {fifo, {"", "0 Byte"}},
        {"/dev/zero", {"/dev/zero", "0 Byte"}},
        {"/dev/null", {"/dev/null", "0 Byte"}},
    };
    analyseGoodPage();
    const Results before = results(m_window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const auto failure = analyseWithin(std::chrono::seconds(20), c.page, [&] {
            // Give a blocked reader of the pipe its writer, so the test can end.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
        EXPECT_EQ(failure, kAccessDenied);
        ASSERT_EQ(m_window.rowCount(), 2u);
        EXPECT_EQ(m_window.cell(1, 1), c.listed[1]);
        if (!c.listed[0].empty())
            EXPECT_EQ(m_window.cell(0, 1), c.listed[0]);
        else if (c.listed[1].empty())
            EXPECT_EQ(m_window.cell(0, 1), "");
        else
            EXPECT_EQ(fileName(m_window.cell(0, 1)), fileName(c.page));
        EXPECT_EQ(m_window.caption(Caption::FileName), "Datei: " + c.page);
        EXPECT_EQ(results(m_window), before);
    }
}

TEST_F(HostileFiles, PageRemovedAfterTheChoice) {
    analyseGoodPage();
    const Results before = results(m_window);
    const std::string page = m_dir.write("weg.htm", "<img src=\"good1.gif\">\r\n").string();

    // Gone before the analysis looks at it: an empty row, then the error.
    fs::remove(page);
    EXPECT_EQ(analyse(page), kNotFound);
    EXPECT_EQ(rows(m_window), (std::vector<Row>{{"", ""}}));
    EXPECT_EQ(m_window.caption(Caption::FileName), "Datei: " + page);
    EXPECT_EQ(results(m_window), before);

    // Gone between its own look-up and its opening: listed with the size it had.
    m_dir.write("weg.htm", "<img src=\"good1.gif\">\r\n");
    HookedFileSystem hooked(*m_fs);
    hooked.afterLookup(0, [&] { fs::remove(page); });
    EXPECT_EQ(analyseWith(hooked, page), kNotFound);
    ASSERT_EQ(m_window.rowCount(), 2u);
    EXPECT_EQ(fileName(m_window.cell(0, 1)), "weg.htm");
    EXPECT_EQ(m_window.cell(1, 1), "23 Byte");
    EXPECT_EQ(m_total, 23);
    EXPECT_EQ(results(m_window), before);
}

TEST_F(HostileFiles, PageWithoutReadPermission) {
    const std::string page = m_dir.write("geheim.htm", "<img src=\"a.gif\">\r\n").string();
    m_dir.write("A.GIF", "abc");
    ASSERT_EQ(::chmod(page.c_str(), 0200), 0);

    const std::string seen = asUnprivileged([&] {
        const auto fileSystem = platform::makeHostFileSystem();
        analysis::HeadlessSession session;
        const auto error = fileErrorOf([&] { session.scanner(*fileSystem).analyse(page); });
        std::string out =
            error ? std::to_string(platform::number(error->code())) + " " + error->what()
                  : "no error";
        for (const Row& row : listing(session.window))
            out += "|" + row[0] + "=" + row[1];
        return out + "|" + session.window.caption(Caption::Size);
    });
    // Listed, since its folder may be searched, but not read; the result
    // labels keep their start-up captions.
    EXPECT_EQ(seen, "5 Dateizugriff verweigert|geheim.htm=19 Byte|Gesamtgröße:");
}

TEST_F(HostileFiles, NulBytesAndBinaryNoiseAreReadThrough) {
    std::mt19937 random(20240611);
    auto noise = [&](std::size_t n) {
        std::string bytes(n, '\0');
        for (char& b : bytes) {
            b = static_cast<char>(random() & 0xff);
            if (b == '\x1a') // Ctrl-Z would end the page; it has its own line below
                b = '\x1b';
        }
        return bytes;
    };
    m_dir.write("A.GIF", "aaaa");
    m_dir.write("B.GIF", "bb");
    m_dir.write("C.GIF", "c");
    std::string page = noise(1 << 20);
    page += "\r<img src=\"a.gif";
    page += '\0';
    page += "tail\">" + std::string(5000, '\0') + "\r";
    page += noise(1 << 20);
    page += "\r\n<img src=\"b.gif\">\r";
    page += std::string(3000, '\0') + "\x1a<img src=\"c.gif\">\r\n";
    const std::string pagePath = m_dir.write("rauschen.htm", page).string();

    const analysis::PageResult result = analysis::analysePage(*m_fs, pagePath);
    EXPECT_EQ(
        listing(result),
        (std::vector<Row>{{"rauschen.htm", "2 MB"}, {"A.GIF", "4 Byte"}, {"B.GIF", "2 Byte"}}));
    EXPECT_EQ(result.totalBytes, static_cast<std::int64_t>(page.size()) + 6);
}

// A sparse page: "<img src="" and 2 GiB of zero bytes, all one line, then a
// second line with a real reference. The endless reference is dropped, the
// reading goes on, and the page is listed with its true size.
TEST_F(HostileFiles, TwoGigabyteLine) {
    m_dir.write("A.GIF", "12345");
    const std::string head = "<img src=\"";
    const std::string tail = "\">\r\n<img src=\"a.gif\">\r\n";
    const std::string page = m_dir.write("lang.htm", head).string();
    {
        const int fd = ::open(page.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const auto at = static_cast<off_t>(head.size() + 2 * kGiB);
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), at), static_cast<ssize_t>(tail.size()));
        ::close(fd);
    }
    const analysis::PageResult result = analysis::analysePage(*m_fs, page);
    const std::int64_t pageSize = static_cast<std::int64_t>(head.size() + tail.size()) + 2 * kGiB;
    EXPECT_EQ(listing(result), (std::vector<Row>{{"lang.htm", "2 GB"}, {"A.GIF", "5 Byte"}}));
    EXPECT_EQ(result.totalBytes, pageSize + 5);
}

TEST_F(HostileFiles, FiveGigabyteFileIsCountedInFull) {
    const std::string big = m_dir.write("BIG.BIN", "").string();
    ASSERT_EQ(::truncate(big.c_str(), 5 * kGiB), 0);
    const std::string page = m_dir.write("gross.htm", "<embed src=\"big.bin\">").string();

    const analysis::PageResult result = analysis::analysePage(*m_fs, page);
    EXPECT_EQ(listing(result), (std::vector<Row>{{"gross.htm", "21 Byte"}, {"BIG.BIN", "5 GB"}}));
    EXPECT_EQ(result.totalBytes, 5 * kGiB + 21);
    EXPECT_EQ(result.sizeLabel, "Gesamtgröße: 5 GB");
    EXPECT_TRUE(result.overBudget);
    // 42,949,673,128 bits: 2,982,616.2 seconds at 14.4 kbit/s, 335,544.3 at 128 kbit/s.
    ASSERT_EQ(result.rates.size(), 6u);
    EXPECT_EQ(result.rates.front().label, "14,4K: 2982616.2 sec");
    EXPECT_EQ(result.rates.back().label, " 128K: 335544.3 sec");
}

// Sparse files that add up to more than a 64-bit count: the total stops at
// the largest count and says so, and the verdict stays red. tmpfs holds
// files of 2^63 - 1 bytes; most disks do not.
TEST_F(HostileFiles, TotalsPastTheLargestCountNeverWrap) {
    std::error_code error;
    const fs::path shm = "/dev/shm";
    if (!fs::is_directory(shm, error))
        GTEST_SKIP() << "no /dev/shm";
    const fs::path dir = shm / ("quendal-test-" + std::to_string(::getpid()));
    fs::create_directory(dir, error);
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } remove{dir};
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const std::string page = "<img src=\"riesig.bin\">\n<img src=\"alias.bin\">\n";
    std::ofstream(dir / "seite.htm", std::ios::binary) << page;
    std::ofstream(dir / "riesig.bin").close();
    if (::truncate((dir / "riesig.bin").c_str(), kMax - static_cast<std::int64_t>(page.size())) !=
        0)
        GTEST_SKIP() << "no sparse file of 2^63 bytes here";

    // Exactly the largest count is still exact.
    std::ofstream(dir / "seite.htm", std::ios::binary)
        << page.substr(0, page.find('\n') + 1)
        << std::string(page.size() - page.find('\n') - 1, ' ');
    const analysis::PageResult exact = analysis::analysePage(*m_fs, (dir / "seite.htm").string());
    EXPECT_EQ(exact.totalBytes, kMax);
    EXPECT_EQ(exact.sizeLabel, "Gesamtgröße: 7 EB");

    // The same file once more under another name passes it.
    std::ofstream(dir / "seite.htm", std::ios::binary) << page;
    fs::create_symlink("riesig.bin", dir / "alias.bin");
    const analysis::PageResult past = analysis::analysePage(*m_fs, (dir / "seite.htm").string());
    EXPECT_EQ(past.files.size(), 3u);
    EXPECT_EQ(past.totalBytes, kMax);
    EXPECT_EQ(past.sizeLabel, "Gesamtgröße: mehr als 7 EB");
    EXPECT_TRUE(past.overBudget);
    EXPECT_EQ(past.rates.front().label, "14,4K: mehr als 5124095576030431.0 sec");
}

TEST_F(HostileFiles, SeventyThousandReferencesLoseNoRow) {
    constexpr int kFiles = 70000;
    std::string page;
    page.reserve(static_cast<std::size_t>(kFiles) * 24);
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%05d.GIF", i);
        names.emplace_back(name);
        const int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
        page += "<img src=\"f";
        page += name + 1;
        page += "\">\r\n";
    }
    const std::string pagePath = m_dir.write("viele.htm", page).string();

    EXPECT_EQ(analyse(pagePath), std::nullopt);
    ASSERT_EQ(m_window.rowCount(), std::size_t{kFiles} + 2);
    EXPECT_EQ(m_session.nextRow, std::size_t{kFiles} + 1); // the trim leaves it at the last row
    for (int i = 0; i < kFiles; ++i) {
        const auto r = static_cast<std::size_t>(i) + 2;
        if (fileName(m_window.cell(0, r)) != names[static_cast<std::size_t>(i)] ||
            m_window.cell(1, r) != "0 Byte") {
            ADD_FAILURE() << "row " << r << " holds " << m_window.cell(0, r);
            break;
        }
    }
    EXPECT_EQ(m_total, static_cast<std::int64_t>(page.size()));
    EXPECT_EQ(m_window.firstColumnWidth(), 213);
}

// References that cannot name a file are skipped without a word, and the
// page is read on: the last line's file is always listed.
TEST_F(HostileFiles, ReferencesThatCannotNameAFileAreSkipped) {
    m_dir.write("OK.GIF", "ok");
    // A real file whose full path is long (over 300 characters) but within
    // the host's limit: it is found and counted.
    const std::string folder(100, 'D');
    m_dir.write(folder + "/" + folder + "/" + folder + "/TIEF.GIF", "tief");
    // Links that lead in a circle, and a folder one of them stands for.
    ASSERT_EQ(::symlink("LOOP2", path("LOOP1").c_str()), 0);
    ASSERT_EQ(::symlink("LOOP1", path("LOOP2").c_str()), 0);
    ASSERT_EQ(::symlink("SELF", path("SELF").c_str()), 0);

    const std::vector<std::string> references = {
        folder + "/" + folder + "/" + folder + "/tief.gif",
        std::string(5000, 'x') + ".gif",          // beyond PATH_MAX
        std::string(300, 'n') + ".gif",           // beyond NAME_MAX
        std::string(std::size_t{70} * 1024, 'y'), // beyond what the reader keeps
        "loop1",
        "loop2",
        "self",
        "loop1/ok.gif",
        "self/../ok.gif",
        "ok.gif",
    };
    std::string page;
    for (const auto& r : references)
        page += "<img src=\"" + r + "\">\r\n";
    const std::string pagePath = m_dir.write("schlecht.htm", page).string();

    EXPECT_EQ(analyseWithin(std::chrono::seconds(30), pagePath), std::nullopt);
    EXPECT_EQ(listing(m_window), (std::vector<Row>{{"schlecht.htm", FormatSize(page.size())},
                                                   {"TIEF.GIF", "4 Byte"},
                                                   {"OK.GIF", "2 Byte"}}));
}

// A site deep in long folder names: its page and pictures count in full, not
// as "0 Byte" and "OK".
TEST_F(HostileFiles, PageWithALongFullPathIsCounted) {
    const std::string folder = std::string(120, 'L') + "/" + std::string(120, 'M') + "/";
    m_dir.write(folder + "BILD.GIF", std::string(40000, 'b'));
    const std::string page =
        m_dir.write(folder + "seite.htm", "<img src=\"bild.gif\">\r\n").string();
    ASSERT_GT(page.size(), 260u);

    const analysis::PageResult result = analysis::analysePage(*m_fs, page);
    EXPECT_EQ(listing(result),
              (std::vector<Row>{{"seite.htm", "22 Byte"}, {"BILD.GIF", FormatSize(40000)}}));
    EXPECT_EQ(result.totalBytes, 40022);
    EXPECT_TRUE(result.overBudget);
}

TEST_F(HostileFiles, FolderWithoutSearchPermissionIsSkipped) {
    m_dir.write("ZU/IN.GIF", "innen");
    m_dir.write("OK.GIF", "ok");
    ASSERT_EQ(::chmod(path("ZU").c_str(), 0666), 0);
    const std::string page =
        m_dir.write("zu.htm", "<img src=\"zu/in.gif\">\r\n<img src=\"ok.gif\">\r\n").string();

    const std::string seen = asUnprivileged([&] {
        const auto fileSystem = platform::makeHostFileSystem();
        std::string out;
        if (const auto error = fileErrorOf([&] {
                for (const Row& row : listing(analysis::analysePage(*fileSystem, page)))
                    out += "|" + row[0] + "=" + row[1];
            }))
            return std::string(error->what());
        return "no error" + out;
    });
    EXPECT_EQ(seen, "no error|zu.htm=43 Byte|OK.GIF=2 Byte");
}

// A file that vanishes after the folder was listed, before its own look-up
// examines it, is skipped like a missing one.
TEST_F(HostileFiles, FileVanishingBetweenListingAndSizeIsSkipped) {
    m_dir.write("A.GIF", "a");
    m_dir.write("B.GIF", "bb");
    const std::string page =
        m_dir.write("flucht.htm", "<img src=\"a.gif\">\r\n<img src=\"b.gif\">\r\n").string();
    HookedFileSystem hooked(*m_fs);
    hooked.afterLookup(1, [&] { fs::remove(path("B.GIF")); }); // right after A.GIF's
    EXPECT_EQ(analyseWith(hooked, page), std::nullopt);
    EXPECT_EQ(listing(m_window),
              (std::vector<Row>{{"flucht.htm", "38 Byte"}, {"A.GIF", "1 Byte"}}));
}

// A read error part-way through the page: the error text, the rows listed so
// far, one empty row after a trailing duplicate or when nothing is listed,
// and the result labels of the previous analysis.
TEST_F(HostileFiles, ReadErrorInTheMiddleOfThePage) {
    analyseGoodPage();
    const Results before = results(m_window);
    m_dir.write("A.GIF", "aaa");
    m_dir.write("B.GIF", "bbbb");
    const std::string more(4000, '-');

    struct Case {
        const char* name;
        std::string body; // the error strikes right after these bytes
        bool unlisted;    // the page itself fails its look-up, so nothing is listed
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"last file new",
         "<img src=\"a.gif\">\r\n<img src=\"b.gif\">\r\n",
         false,
         {"seite.htm", "A.GIF", "B.GIF"}},
        {"last file a duplicate",
         "<img src=\"a.gif\">\r\n<img src=\"a.gif\">\r\n",
         false,
         {"seite.htm", "A.GIF", ""}},
        {"nothing listed", "<img src=\"fehlt.gif\">\r\n", true, {""}},
        {"at the first byte", "", false, {"seite.htm"}},
        {"before the end of a line",
         "<img src=\"a.gif\">\r\n<img src=\"b.gif\"> ",
         false,
         {"seite.htm", "A.GIF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page =
            m_dir.write("seite.htm", c.body + more + "<img src=\"b.gif\">").string();
        platform::FailingFileSystem failing(platform::makeHostFileSystem());
        failing.failReadsAfter(c.body.size(), platform::SystemCode::IoDevice);
        if (c.unlisted)
            failing.failLookUps();

        EXPECT_EQ(analyseWith(failing, page),
                  (Failure{platform::SystemCode::IoDevice, "E/A-Fehler 1117"}));
        std::vector<std::string> names;
        for (const Row& row : listing(m_window))
            names.push_back(row[0]);
        EXPECT_EQ(names, c.expected);
        EXPECT_EQ(m_window.caption(Caption::FileName), "Datei: " + page);
        EXPECT_EQ(results(m_window), before);
    }
}

} // namespace
