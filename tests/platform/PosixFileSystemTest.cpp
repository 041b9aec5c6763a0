// The POSIX file system on real temporary folders.
#ifndef _WIN32

#include "platform/PosixFileSystem.h"
#include "platform/FileError.h"
#include "platform/PathRules.h"

#include "FileErrorOf.h"
#include "FileTimes.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/eventfd.h>
#include <sys/inotify.h>
#endif

using namespace std::string_literals;

namespace {

using platform::SystemCode;

// Fixture giving each test a fresh TempDir and its own PosixFileSystem. It records the process's
// current directory before the test and returns to it afterwards, because many tests move it
// through setCurrentDirectory or a plain chdir, and a later test would otherwise resolve relative
// names against a folder that belonged to an earlier test.
class PosixFileSystemTest : public testing::Test {
protected:
    // The start folder comes from the file system under test, so TearDown can go back to exactly
    // what it reported.
    void SetUp() override { m_startDir = fs.currentDirectory(); }
    // An ASSERT here makes a failed return count against the test that moved the directory, not
    // against the next one.
    void TearDown() override { ASSERT_EQ(::chdir(m_startDir.c_str()), 0); }

    // Plain concatenation: the relative part passes unchanged, with upper-case spellings the disk
    // lacks or an embedded byte 0, as in at("a.gif\0x"s).
    std::string at(const std::string& relative) const {
        return dir.path().string() + "/" + relative;
    }

    /// The code openForReading fails with, or None when it succeeds.
    platform::SystemCode openFailure(const std::string& path) {
        // The reader is discarded at once; only whether openForReading throws, and with which
        // code, is kept.
        return fileErrorCode([&] { (void)fs.openForReading(path); });
    }

    // A change that succeeds is not undone here; the process stays in that folder until TearDown.
    platform::SystemCode chdirFailure(const std::string& path) {
        return fileErrorCode([&] { fs.setCurrentDirectory(path); });
    }

    static void setLastWrite(const std::string& path, int year) {
        setLastWriteTime(path, middleOfYear(year));
    }

    // Members are destroyed in reverse order, so fs goes before the folder it looked into.
    TempDir dir;
    platform::PosixFileSystem fs;
    std::string m_startDir;
};

// --- look-up -----------------------------------------------------------------

TEST_F(PosixFileSystemTest, FindsNamesAndFoldersWithoutRegardToCase) {
    // The folders on the way come into being with the file, as the "Bilder" and "BILDER/LEER"
    // cases below rely on.
    dir.write("bilder/logo.gif", "0123456789");
    dir.write("Site/Unter/Seite.HTM", "12345");
    dir.write(".hidden", "x");
    dir.mkdir("bilder/leer");
    struct Case {
        std::string path;
        std::string name;
        bool isDirectory;
        std::string real; // the path with every name as stored
    };
    // Each case asks with some spelling and expects the entry as stored: name is the last stored
    // name and path is rebuilt from stored names, e.g. "SITE/UNTER/SEITE.HTM" gives name
    // "Seite.HTM" and a path ending in "Site/Unter/Seite.HTM". The last case resolves a wildcard
    // in the final name behind a case-blind folder.
    const Case cases[] = {
        {"bilder/logo.gif", "logo.gif", false, "bilder/logo.gif"},
        {"BILDER/LOGO.GIF", "logo.gif", false, "bilder/logo.gif"},
        {"SITE/UNTER/SEITE.HTM", "Seite.HTM", false, "Site/Unter/Seite.HTM"},
        {"site/unter/seite.htm", "Seite.HTM", false, "Site/Unter/Seite.HTM"},
        {".HIDDEN", ".hidden", false, ".hidden"},
        {"BILDER/LEER", "leer", true, "bilder/leer"},
        {"Bilder", "bilder", true, "bilder"},
        {"BILDER/L*.GIF", "logo.gif", false, "bilder/logo.gif"},
    };
    for (const Case& c : cases) {
        const auto found = fs.findFirst(at(c.path));
        // ASSERT stops the loop on a miss, since the lines below dereference found.
        ASSERT_TRUE(found) << c.path;
        EXPECT_EQ(found->name, c.name) << c.path;
        EXPECT_EQ(found->isDirectory, c.isDirectory) << c.path;
        EXPECT_EQ(found->path, at(c.real)) << c.path;
    }
    // "0123456789" is 10 bytes, so size is the stored length, reached through an all upper-case
    // spelling.
    EXPECT_EQ(fs.findFirst(at("BILDER/LOGO.GIF"))->size, 10);
}

// On a case-sensitive host the three spellings are three files; their sizes of 1, 2 and 3 bytes
// tell which one a look-up returned.
TEST_F(PosixFileSystemTest, ExactMatchWinsOverCaseVariants) {
    dir.write("logo.gif", "1");
    dir.write("Logo.gif", "22");
    dir.write("LOGO.GIF", "333");
    EXPECT_EQ(fs.findFirst(at("logo.gif"))->size, 1);
    EXPECT_EQ(fs.findFirst(at("Logo.gif"))->size, 2);
    // An exact spelling picks its own file even though the other two also match without regard to
    // case.
    EXPECT_EQ(fs.findFirst(at("LOGO.GIF"))->size, 3);
    // no exact match: the first variant in byte order
    EXPECT_EQ(fs.findFirst(at("lOGO.GIF"))->name, "LOGO.GIF");
}

// The web analysis's look-up: exact names first, a case-blind match flagged,
// wildcards are bytes of a name.
TEST_F(PosixFileSystemTest, FindNameTellsWhetherEveryNameWasSpeltExactly) {
    // Two spellings of one file under "Bilder", sized 10 and 2 bytes, show which was taken;
    // "stern*.gif" is a real name with an asterisk, and "sternA.gif" would match it if it were
    // read as a pattern.
    dir.write("Bilder/Logo.gif", "0123456789");
    dir.write("Bilder/logo.gif", "01");
    dir.write("stern*.gif", "123");
    dir.write("sternA.gif", "1234");
    dir.write("Wurzel/a.gif", "1");
    struct Case {
        std::string asked;
        std::string real; // empty: not found
        bool exactCase;
    };
    // "stern?.gif" finds nothing although "sternA.gif" exists, so findName reads "?" as a plain
    // byte; "Bilder/.." finds nothing, so it does not step up. exactCase turns false as soon as
    // any one name needs folding, as "bilder/Logo.gif" shows.
    const Case cases[] = {
        {"Bilder/Logo.gif", "Bilder/Logo.gif", true},
        {"Bilder/logo.gif", "Bilder/logo.gif", true},
        {"bilder/Logo.gif", "Bilder/Logo.gif", false},
        {"BILDER/LOGO.GIF", "Bilder/Logo.gif", false},
        {"stern*.gif", "stern*.gif", true},
        {"stern?.gif", "", false},
        {"STERN*.GIF", "stern*.gif", false},
        {"Bilder", "Bilder", true},
        {"Bilder/fehlt.gif", "", false},
        {"Bilder/..", "", false},
    };
    // findName takes the base folder and the relative name apart, unlike findFirst, which takes
    // one full path.
    for (const Case& c : cases) {
        const auto found = fs.findName(dir.path().string(), c.asked);
        // Presence is asserted first so the dereferences below only run on a found entry.
        ASSERT_EQ(found.has_value(), !c.real.empty()) << c.asked;
        if (!found)
            continue;
        EXPECT_EQ(found->entry.path, at(c.real)) << c.asked;
        EXPECT_EQ(found->exactCase, c.exactCase) << c.asked;
    }
    const std::string top = dir.path().string();
    EXPECT_EQ(fs.findName(top, "Bilder/Logo.gif")->entry.size, 10);
    EXPECT_TRUE(fs.findName(top, "Bilder")->entry.isDirectory);
    // An empty name finds nothing, and a base folder that is not absolute finds nothing either; it
    // is not joined to the current directory.
    EXPECT_FALSE(fs.findName(top, ""));
    EXPECT_FALSE(fs.findName("relativ", "Bilder/Logo.gif"));
    // The folder's own spelling is the caller's; only the names below it count.
    const auto below = fs.findName(at("WURZEL"), "a.gif");
    // "WURZEL" does not exist in that spelling, yet the look-up succeeds: the base folder is taken
    // as given.
    ASSERT_TRUE(below);
    // Only "a.gif" is judged for exactCase, so it stays true despite the folder's spelling, while
    // the path carries the stored "Wurzel".
    EXPECT_TRUE(below->exactCase);
    EXPECT_EQ(below->entry.path, at("Wurzel/a.gif"));
}

// On a case-sensitive host the file "bilder" and the folder "Bilder" coexist, and the folder step
// must skip the file.
TEST_F(PosixFileSystemTest, FolderOnTheWayMatchesOnlyAFolder) {
    dir.write("bilder", "a file, not the folder");
    dir.write("Bilder/logo.gif", "folder");
    const auto found = fs.findFirst(at("BILDER/LOGO.GIF"));
    ASSERT_TRUE(found);
    // The file holds 22 bytes and the folder's logo.gif holds "folder", 6 bytes, so size 6 proves
    // the folder was taken.
    EXPECT_EQ(found->size, 6);
}

// Byte order puts "." before letters and "A.gif" (0x41) before "b.gif" (0x62), so upper-case names
// sort first.
TEST_F(PosixFileSystemTest, WildcardsTakeTheFirstEntryInNameOrder) {
    dir.write("b.gif", "bb");
    dir.write("A.gif", "a");
    dir.write("c.txt", "ccc");
    dir.write("sub/0.gif/inner", "");
    dir.write("sub/1.gif", "1");
    struct Case {
        std::string pattern;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"*.GIF", "A.gif"},
        {"?.TXT", "c.txt"},
        {"B*", "b.gif"},
        {"*.PNG", std::nullopt},
        {"*", "."},
        {"*.*", "."},
        {"??.GIF", std::nullopt},
        {"sub/*.gif", "0.gif"}, // a folder: the caller decides to skip it
    };
    for (const Case& c : cases) {
        const auto found = fs.findFirst(at(c.pattern));
        EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.name) << c.pattern;
    }
    EXPECT_TRUE(fs.findFirst(at("*"))->isDirectory);
    EXPECT_TRUE(fs.findFirst(at("SUB/*.GIF"))->isDirectory);
    // wildcards in a folder name match only themselves
    EXPECT_FALSE(fs.findFirst(at("s*/1.gif")));
}

// Years just inside and just outside 1980 to 2107 must all come back unchanged, so lastWriteYear
// is not held within that range.
TEST_F(PosixFileSystemTest, ReportsLastWriteYearInLocalTime) {
    for (int year : {1979, 1980, 2107, 2108})
        setLastWrite(dir.write("f" + std::to_string(year), "x").string(), year);
    for (int year : {1979, 1980, 2107, 2108}) {
        const auto found = fs.findFirst(at("F" + std::to_string(year)));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->lastWriteYear, year);
    }
    // Either side of a new year in local time, asked after one another.
    std::tm newYear{};
    // Zero-initialised fields give January, midnight; tm_isdst of -1 lets mktime decide daylight
    // saving, so midnight is local midnight of 1 January 2024.
    newYear.tm_year = 2024 - 1900;
    newYear.tm_mday = 1;
    newYear.tm_isdst = -1;
    const std::time_t midnight = std::mktime(&newYear);
    // Each side is asked twice in alternation, so a year kept from the previous ask would show up
    // as wrong.
    const std::pair<std::time_t, int> sides[] = {
        {midnight - 1, 2023}, {midnight, 2024}, {midnight - 1, 2023}, {midnight, 2024}};
    for (const auto& [time, year] : sides) {
        const std::string file = dir.write("neujahr", "x").string();
        // Both access and modification times are set to the same second; flags 0 follows links.
        const timespec times[2] = {{time, 0}, {time, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        // Listings are kept until forgotten, so without this the rewritten time would not be seen.
        fs.forgetListings();
        EXPECT_EQ(fs.findFirst(at("NEUJAHR"))->lastWriteYear, year) << time;
    }
}

// truncate makes a sparse file without writing its bytes: 5 << 30 is 5368709120, which is beyond
// 2^32, and a 32-bit size would wrap to 1073741824.
TEST_F(PosixFileSystemTest, ReportsSizesBeyond32Bits) {
    const std::string file = dir.write("big.bin", "").string();
    constexpr std::int64_t kFiveGiB = 5LL << 30;
    ASSERT_EQ(::truncate(file.c_str(), kFiveGiB), 0);
    EXPECT_EQ(fs.findFirst(file)->size, kFiveGiB);
}

TEST_F(PosixFileSystemTest, MalformedOrUnreachablePathsAreNotFound) {
    dir.write("a.gif", "a");
    dir.write("folder/b.gif", "b");
    // "loop" points at itself, relative to its own folder, so resolving it fails with too many
    // links; "dangling" points at a name that does not exist.
    ASSERT_EQ(::symlink("loop", at("loop").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", at("dangling").c_str()), 0);
    // Each path is wrong in its own way, from a file used as a folder to one name of 300 bytes,
    // and each must yield an empty result, never a throw.
    const std::string cases[] = {
        at("missing.gif"),
        at("missing/a.gif"),
        at("a.gif/x"), // a file as a folder
        at("folder/"), // a trailing separator names no entry
        at("loop"),    // a link to itself
        at("loop/a.gif"),
        at("dangling"),
        "a.gif", // not a full path
        "",
        at("a.gif\0x"s),
        at(std::string(300, 'n')), // longer than a name may be
    };
    for (const std::string& path : cases)
        EXPECT_FALSE(fs.findFirst(path)) << path;
    // The control look-up shows the misses came from the paths, not from an unusable folder.
    EXPECT_TRUE(fs.findFirst(at("a.gif")));
}

// "alias" is a relative link to the folder "real" and "link.bin" one to the file; both are reached
// through upper-case spellings.
TEST_F(PosixFileSystemTest, FollowsLinksToFilesAndFolders) {
    dir.write("real/data.bin", "12345");
    ASSERT_EQ(::symlink("real", at("alias").c_str()), 0);
    ASSERT_EQ(::symlink("real/data.bin", at("link.bin").c_str()), 0);
    EXPECT_EQ(fs.findFirst(at("ALIAS/DATA.BIN"))->size, 5);
    EXPECT_EQ(fs.findFirst(at("LINK.BIN"))->size, 5);
}

TEST_F(PosixFileSystemTest, LongFullPathsAreFoundUpToTheHostLimit) {
    // Well past Windows' 259 characters, in folders of the longest names.
    std::string relative;
    // Each step adds a folder name of NAME_MAX - 5 bytes plus "/", e.g. 251 bytes with a NAME_MAX
    // of 255, until the path passes 1000 bytes.
    while (dir.path().string().size() + relative.size() < 1000)
        relative += std::string(NAME_MAX - 5, 'd') + "/";
    dir.write(relative + "Page.HTM", "12345");
    // Asked in lower case while "Page.HTM" is stored, so the deep folders are listed and the name
    // folded.
    const std::string page = at(relative + "page.htm");
    ASSERT_GT(page.size(), 1000u);
    EXPECT_EQ(fs.findFirst(page)->size, 5);
    EXPECT_EQ(fs.findFirst(page)->path, at(relative + "Page.HTM"));
    EXPECT_TRUE(fs.findFirst(at(relative + "*.htm")));

    // at("") ends in "/", so folder names can be appended directly; the loop stops once the path
    // reaches PATH_MAX, past what the host accepts.
    std::string tooLong = at("");
    while (tooLong.size() < PATH_MAX)
        tooLong += std::string(NAME_MAX - 5, 'd') + "/";
    EXPECT_FALSE(fs.findFirst(tooLong + "page.htm"));
    // Too long a path maps to PathNotFound, as ENAMETOOLONG does in the errno table below.
    EXPECT_EQ(openFailure(tooLong + "page.htm"), SystemCode::PathNotFound);
}

TEST_F(PosixFileSystemTest, UnreadableFolderIsNotFoundAndDoesNotThrow) {
    dir.write("locked/a.gif", "a");
    // Mode 0 takes away read and search permission on the folder, so its names cannot be listed or
    // reached.
    ASSERT_EQ(::chmod(at("locked").c_str(), 0), 0);
    // The three outcomes are gathered as text inside asUnprivileged and compared once outside it.
    const std::string seen = asUnprivileged([&] {
        std::string found;
        for (const char* name : {"locked/a.gif", "LOCKED/A.GIF", "locked/*"})
            found += fs.findFirst(at(name)) ? "found;" : "none;";
        return found;
    });
    EXPECT_EQ(seen, "none;none;none;");
}

TEST_F(PosixFileSystemTest, ListingsAreKeptUntilForgotten) {
    dir.write("first.gif", "1");
    EXPECT_TRUE(fs.findFirst(at("FIRST.GIF")));
    dir.write("second.gif", "2");
    EXPECT_FALSE(fs.findFirst(at("SECOND.GIF"))) << "one analysis sees the folder as it was read";
    fs.forgetListings();
    EXPECT_TRUE(fs.findFirst(at("SECOND.GIF")));
}

// A held run starts from the disk as it is, then examines each folder and
// file once however many analyses follow; letting go sees the disk anew.
TEST_F(PosixFileSystemTest, HeldListingsLastTheRun) {
    dir.write("first.gif", "1");
    // This reads the folder before "second.gif" exists.
    EXPECT_FALSE(fs.findFirst(at("SECOND.GIF")));
    dir.write("second.gif", "2");
    fs.holdListings(true);
    ASSERT_TRUE(fs.findFirst(at("FIRST.GIF")));
    EXPECT_TRUE(fs.findFirst(at("SECOND.GIF"))) << "holding starts from the disk as it is";

    dir.write("first.gif", "grown");
    dir.write("third.gif", "3");
    // While held, forgetListings keeps what was read: the size stays 1 although the file now has 5
    // bytes, and "third.gif" stays unseen.
    fs.forgetListings();
    ASSERT_TRUE(fs.findFirst(at("FIRST.GIF")));
    EXPECT_EQ(fs.findFirst(at("FIRST.GIF"))->size, 1);
    EXPECT_FALSE(fs.findFirst(at("THIRD.GIF")));

    // Only letting go followed by forgetListings reads the folder anew, giving size 5 and
    // "third.gif".
    fs.holdListings(false);
    fs.forgetListings();
    ASSERT_TRUE(fs.findFirst(at("FIRST.GIF")));
    EXPECT_EQ(fs.findFirst(at("FIRST.GIF"))->size, 5);
    EXPECT_TRUE(fs.findFirst(at("THIRD.GIF")));
}

// A held run remembers what each path found, and stops remembering where
// paths hardly repeat: either way it finds what a run that holds nothing finds.
TEST_F(PosixFileSystemTest, HeldRunFindsManyDistinctPathsAsAnUnheldOne) {
    std::vector<std::string> paths;
    // 5000 files sized 1 to 7 bytes by i % 7; odd indices are asked as "F..." so half the paths
    // need case folding.
    for (int i = 0; i < 5000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%04d.gif", i);
        dir.write(std::string("many/") + name,
                  std::string(static_cast<std::size_t>(1 + i % 7), 'x'));
        paths.push_back(at("many/") +
                        (i % 2 == 0 ? std::string(name) : "F" + std::string(name + 1)));
    }
    // A path that is never found, asked in the same run as the rest.
    paths.push_back(at("many/missing.gif"));
    // Each path once, then twice over; or each with one named before it again.
    for (const bool repeating : {false, true}) {
        // A fresh held file system per mode, so what one mode remembered cannot help the other.
        platform::PosixFileSystem held;
        held.holdListings(true);
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < paths.size(); ++i) {
                // Each index asks paths[i] and then either paths[i] again or the earlier paths[i /
                // 2]; e.g. i = 7 asks f0007 and then f0003.
                for (const std::string& path : {paths[i], paths[repeating ? i / 2 : i]}) {
                    const auto found = held.findFirst(path);
                    // The fixture's fs holds nothing and serves as the reference the held run must
                    // agree with.
                    const auto expected = fs.findFirst(path);
                    ASSERT_EQ(found.has_value(), expected.has_value()) << path;
                    if (!found)
                        continue;
                    EXPECT_EQ(found->path, expected->path);
                    EXPECT_EQ(found->name, expected->name);
                    EXPECT_EQ(found->size, expected->size);
                    EXPECT_EQ(found->lastWriteYear, expected->lastWriteYear);
                }
            }
        }
    }
}

// A held run changes folder only through the file system, which so knows
// where it is: pages and references resolve against the folder made current
// last, also when it is made current again.
TEST_F(PosixFileSystemTest, HeldRunExpandsAgainstTheFolderMadeCurrentLast) {
    dir.write("a/x.gif", "a");
    dir.write("b/x.gif", "bb");
    fs.holdListings(true);
    // "a" twice, "b" twice, then "a" again, so both repeating the same folder and returning to an
    // earlier one are covered.
    for (const char* folder : {"a", "a", "b", "b", "a"}) {
        fs.setCurrentDirectory(at(folder));
        fs.forgetListings();
        // expandPath keeps the reference's spelling "X.GIF" and pagePath keeps "x.gif"; findFirst
        // finds the file case-blind, 1 byte in "a" and 2 in "b".
        EXPECT_EQ(fs.expandPath("X.GIF"), at(folder) + "/X.GIF");
        EXPECT_EQ(fs.pagePath("x.gif"), at(folder) + "/x.gif");
        EXPECT_EQ(fs.findFirst(fs.expandPath("X.GIF"))->size, folder[0] == 'a' ? 1 : 2);
        EXPECT_EQ(fs.currentDirectory(), at(folder));
    }
    fs.holdListings(false);
}

// --- current directory and expansion -----------------------------------------

TEST_F(PosixFileSystemTest, ChangesDirectoryAndExpandsAgainstIt) {
    dir.write("Site/Bilder/logo.gif", "logo");
    fs.setCurrentDirectory(at("Site"));
    EXPECT_EQ(fs.currentDirectory(), at("Site"));
    // Backslashes become "/" and the reference's spelling is kept although the disk has
    // "Bilder/logo.gif"; findFirst then finds it case-blind.
    const std::string path = fs.expandPath("BILDER\\LOGO.GIF");
    EXPECT_EQ(path, at("Site/BILDER/LOGO.GIF"));
    ASSERT_TRUE(fs.findFirst(path));
    EXPECT_EQ(fs.findFirst(path)->size, 4);
    // A leading separator starts at the host root "/", not inside the current folder.
    EXPECT_EQ(fs.expandPath("\\IMG\\A.GIF"), "/IMG/A.GIF");
    EXPECT_EQ(fs.separator(), '/');

    // From "Site": up, "SITE" case-blind, up, "site", "bilder"; the result carries the stored
    // names "Site/Bilder" and no trailing "/".
    fs.setCurrentDirectory("../SITE/../site/bilder/"); // relative, case-blind
    EXPECT_EQ(fs.currentDirectory(), at("Site/Bilder"));
}

// The window's dialog makes a page's folder current through Qt, not through
// the file system: the next analysis expands against that folder.
TEST_F(PosixFileSystemTest, AFolderMadeCurrentElsewhereIsWhereTheNextAnalysisExpands) {
    dir.write("Site/a.gif", "a");
    dir.write("Other/a.gif", "aa");
    fs.setCurrentDirectory(at("Site"));
    // chdir bypasses fs entirely, as a folder changed elsewhere would.
    ASSERT_EQ(::chdir(at("Other").c_str()), 0);
    fs.forgetListings();
    // expandPath follows the process's own directory, "Other", and size 2 shows Other's file was
    // found.
    EXPECT_EQ(fs.expandPath("A.GIF"), at("Other/A.GIF"));
    EXPECT_EQ(fs.findFirst(fs.expandPath("A.GIF"))->size, 2);
}

TEST_F(PosixFileSystemTest, ChangingToAMissingFolderSaysWhichPartIsMissing) {
    dir.write("file.txt", "x");
    dir.mkdir("homepage");
    // FileNotFound when only the last folder is absent, PathNotFound when one before it is,
    // NotADirectory for a file as target; an embedded byte 0 is PathNotFound.
    const std::pair<std::string, SystemCode> cases[] = {
        {at("homepage/varnholm/"), SystemCode::FileNotFound}, // only the last folder is missing
        {at("HOMEPAGE/varnholm"), SystemCode::FileNotFound},
        {at("missing"), SystemCode::FileNotFound},
        {at("missing/varnholm/"), SystemCode::PathNotFound}, // a folder before it is missing
        {at("file.txt"), SystemCode::NotADirectory},
        {at("file.txt/sub"), SystemCode::PathNotFound},
        {at("a\0b"s), SystemCode::PathNotFound},
    };
    for (const auto& [path, code] : cases)
        EXPECT_EQ(chdirFailure(path), code) << path;
    // fileErrorOf hands back the thrown error so its message can be checked through errorBoxText.
    const auto missing = fileErrorOf([&] { fs.setCurrentDirectory(at("homepage/varnholm/")); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(platform::errorBoxText(missing->what()), "Datei nicht gefunden.");
    EXPECT_EQ(fs.currentDirectory(), m_startDir) << "a failed change leaves the current directory";
}

// --- opening -----------------------------------------------------------------

TEST_F(PosixFileSystemTest, ReadsEveryByteInChunks) {
    // Carriage returns, a lone line feed, a 0x1A byte and a byte 0, then 5000 bytes cycling 0 to
    // 250, so a read that stopped at any text marker would show.
    std::string content = "<IMG SRC=\"a.gif\">\r\nzweite\nZeile\x1A"
                          "danach\0ende"s;
    for (int i = 0; i < 5000; ++i)
        content += static_cast<char>(i % 251);
    const std::string file = dir.write("page.htm", content).string();
    auto reader = fs.openForReading(file);
    std::string read;
    std::array<char, 1000> buffer{};
    // read returns 0 only at the end; with a 1000-byte buffer the content takes several reads.
    while (const std::size_t got = reader->read(buffer))
        read.append(buffer.data(), got);
    EXPECT_EQ(read, content);
    // After the end, further reads and a read into an empty span both return 0 rather than
    // throwing.
    EXPECT_EQ(reader->read(buffer), 0u);
    EXPECT_EQ(reader->read(std::span<char>()), 0u);
}

TEST_F(PosixFileSystemTest, OpenFailuresCarryTheSystemCode) {
    dir.write("page.htm", "x");
    dir.mkdir("folder");
    // A FIFO with no writer: a blocking open for reading would wait forever.
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("loop", at("loop").c_str()), 0);
    // A Unix socket bound to a path inside the folder leaves a socket file there to open.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = at("socket.htm");
    // address was zero-initialised and the path is shorter than sun_path, so the copy stays
    // terminated.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Entries that exist but are no regular file, namely a folder, FIFO, socket or "/dev/null",
    // are AccessDenied; an empty path is FileNotFound and a name one byte over NAME_MAX is
    // PathNotFound.
    const std::pair<std::string, SystemCode> cases[] = {
        {at("missing.htm"), SystemCode::FileNotFound},
        {at("missing/page.htm"), SystemCode::PathNotFound},
        {at("page.htm/x"), SystemCode::PathNotFound},
        {at("loop"), SystemCode::PathNotFound}, // a loop of links leads nowhere
        {at("loop/page.htm"), SystemCode::PathNotFound},
        {at(std::string(NAME_MAX + 1, 'n')), SystemCode::PathNotFound},
        {at("folder"), SystemCode::AccessDenied},
        {at("fifo"), SystemCode::AccessDenied}, // must not wait for a writer
        {socketPath, SystemCode::AccessDenied},
        {"/dev/null", SystemCode::AccessDenied},
        {"", SystemCode::FileNotFound},
        {at("page.htm\0x"s), SystemCode::PathNotFound},
    };
    for (const auto& [path, code] : cases) {
        // A blocking open would hang the test: run it where a hang is noticed.
        auto result = std::async(std::launch::async, [&, p = path] { return openFailure(p); });
        ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready) << path;
        EXPECT_EQ(result.get(), code) << path;
    }
    ::close(socket);
}

#ifdef __linux__
// Opening a FIFO for reading, even to refuse it at once, would release a
// writer that waits on it: the FIFO must not be opened at all.
TEST_F(PosixFileSystemTest, AFifoIsRefusedWithoutBeingOpened) {
    // Named page.htm so that the case-blind spelling "PAGE.HTM" finds it too.
    const std::string fifo = at("page.htm");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
    EXPECT_EQ(openFailure(fifo), SystemCode::AccessDenied);
    EXPECT_EQ(openFailure(at("PAGE.HTM")),
              SystemCode::AccessDenied); // also when found without regard to case
    // Opened after findPage, what it saw is taken: no regular file.
    const auto found = fs.findPage(fifo);
    // findPage reports the FIFO without opening it, with isRegular false.
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->isRegular);
    // openFound trusts the found entry's isRegular and refuses without opening the path again.
    EXPECT_EQ(fileErrorCode([&] { (void)fs.openFound(fifo, *found); }), SystemCode::AccessDenied);
    // Aligned because the kernel fills the buffer with inotify_event records.
    alignas(inotify_event) char events[4096];
    EXPECT_EQ(::read(watch, events, sizeof events), -1) << "the FIFO was opened";
    ::close(watch);
}

// Files are opened without blocking, to leave FIFOs alone; a file system
// that makes a read of such a file wait gets a read that waits.
TEST_F(PosixFileSystemTest, AReaderOpenedWithoutBlockingWaitsForItsBytes) {
    int ends[2] = {-1, -1};
    // O_NONBLOCK on the read end: reading an empty pipe fails at once with EWOULDBLOCK instead of
    // waiting.
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    // The reader takes the raw descriptor of the read end directly.
    platform::PosixFileReader reader(ends[0]);
    // The writer waits 50 ms, so the first read finds the pipe empty and the reader must wait for
    // the bytes rather than fail.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(::write(ends[1], "abc", 3), 3);
        ::close(ends[1]);
    });
    std::array<char, 8> buffer{};
    std::size_t got = 0;
    // None means read threw nothing; the three bytes then arrive in that one call.
    EXPECT_EQ(fileErrorCode([&] { got = reader.read(buffer); }), SystemCode::None);
    EXPECT_EQ(std::string(buffer.data(), got), "abc");
    writer.join();
}

// A read the file refuses as such (here: too small for an eventfd's
// counter) is a read fault, not "E/A-Fehler 22".
TEST_F(PosixFileSystemTest, ARefusedReadIsAReadFault) {
    // An eventfd read needs at least 8 bytes, so a 4-byte buffer draws EINVAL, which the errno
    // table maps to ReadFault.
    platform::PosixFileReader reader(::eventfd(0, EFD_CLOEXEC));
    std::array<char, 4> small{};
    EXPECT_EQ(fileErrorCode([&] { (void)reader.read(small); }), SystemCode::ReadFault);
}
#endif

TEST_F(PosixFileSystemTest, OpensWithoutRegardToCase) {
    dir.write("Hilfe/quendal.rtf", "{\\rtf1 Hilfe}");
    fs.setCurrentDirectory(at("Hilfe"));
    auto reader = fs.openForReading("Quendal.rtf");
    std::array<char, 64> buffer{};
    EXPECT_EQ(std::string(buffer.data(), reader->read(buffer)), "{\\rtf1 Hilfe}");
    EXPECT_EQ(openFailure(at("Hilfe/QUENDAL.RTF")), SystemCode::None);
    // Opening does not expand wildcards, so a pattern names no file.
    EXPECT_EQ(openFailure(at("Hilfe/Q*.RTF")), SystemCode::FileNotFound);
    // Folders are taken as the host names them.
    EXPECT_EQ(openFailure(at("HILFE/quendal.rtf")), SystemCode::PathNotFound);
}

TEST_F(PosixFileSystemTest, ReadsAFileOnlyUpToTheLengthItHadWhenOpened) {
    const std::string file = dir.write("waechst.htm", "12345").string();
    auto reader = fs.openForReading(file);
    // Three bytes are appended after the open; the reader still returns the first 5 and then 0.
    std::ofstream(file, std::ios::app) << "678"; // a writer keeps appending
    std::array<char, 64> buffer{};
    EXPECT_EQ(std::string(buffer.data(), reader->read(buffer)), "12345");
    EXPECT_EQ(reader->read(buffer), 0u);
}

// --- pages --------------------------------------------------------------------

TEST_F(PosixFileSystemTest, PagePathsAreTheHostsOwn) {
    fs.setCurrentDirectory(dir.path().string());
    // pagePath joins to the current folder, drops "." and doubled "/", keeps ".." and backslashes,
    // and leaves an absolute name absolute.
    const std::pair<std::string, std::string> cases[] = {
        {"index.html", at("index.html")},
        {"./alt\\neu.htm", at("alt\\neu.htm")},           // a backslash is part of the name
        {"link/../index.html", at("link/../index.html")}, // the system follows ".."
        {"a//b/./c.htm", at("a/b/c.htm")},
        {"/abs//x.htm", "/abs/x.htm"},
    };
    for (const auto& [name, full] : cases)
        EXPECT_EQ(fs.pagePath(name), full) << name;
}

TEST_F(PosixFileSystemTest, FindsPagesAsTheHostNamesThem) {
    dir.write("echt/index.html", "12345");
    dir.write("alt\\neu.htm", "123");
    dir.write("index.html", "1");
    dir.mkdir("leer");
    ASSERT_EQ(::symlink("echt", at("link").c_str()), 0);
    ASSERT_EQ(::symlink(at("echt/tief").c_str(), at("tiefer").c_str()), 0);
    dir.mkdir("echt/tief");
    dir.write("echt/seite.htm", "22");
    struct Case {
        std::string page;
        std::optional<std::string> path; // FoundEntry::path, or not found
    };
    // "tiefer/../seite.htm" lands in "echt" because ".." is taken from the link's target, while
    // "link/index.html" keeps the link's own name in its path.
    const Case cases[] = {
        {"link/index.html", at("link/index.html")}, // a linked folder keeps its name
        {"link/INDEX.HTML", at("link/index.html")}, // the file name case-blind
        {"alt\\neu.htm", at("alt\\neu.htm")},
        {"LINK/index.html", std::nullopt},             // folders exactly
        {"tiefer/../seite.htm", at("echt/seite.htm")}, // ".." of a link is its target's parent
        {"fehlt/../index.html", std::nullopt},
        {"*.html", std::nullopt}, // no wildcards
    };
    for (const Case& c : cases) {
        const auto found = fs.findPage(at(c.page));
        EXPECT_EQ(found ? std::optional(found->path) : std::nullopt, c.path) << c.page;
    }
    EXPECT_TRUE(fs.findPage(at("leer"))->isDirectory);
    EXPECT_EQ(fs.findPage(at("link/index.html"))->size, 5);
}

TEST_F(PosixFileSystemTest, CurrentDirectoryKeepsTheNameOfALinkedFolder) {
    dir.mkdir("echt/unter");
    ASSERT_EQ(::symlink("echt", at("link").c_str()), 0);
    fs.setCurrentDirectory(at("link"));
    EXPECT_EQ(fs.currentDirectory(), at("link"));
    // A relative change from the linked folder keeps "link" in the name and drops the trailing
    // "/".
    fs.setCurrentDirectory("unter/");
    EXPECT_EQ(fs.currentDirectory(), at("link/unter"));
    EXPECT_EQ(fs.expandPath("A.GIF"), at("link/unter/A.GIF"));
    fs.setCurrentDirectory(".."); // the system's ".." of a linked folder: no name to keep
    EXPECT_EQ(fs.currentDirectory(), at("echt"));
    // Changed behind its back, the process's own directory wins.
    fs.setCurrentDirectory(at("link"));
    // chdir behind fs's back; currentDirectory reports the process's directory rather than the
    // last one it was given.
    ASSERT_EQ(::chdir(at("echt/unter").c_str()), 0);
    EXPECT_EQ(fs.currentDirectory(), at("echt/unter"));
}

TEST_F(PosixFileSystemTest, NoPermissionMeansAccessDenied) {
    const std::string file = dir.write("secret.htm", "x").string();
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    // The result returns through asUnprivileged as text, so the numeric code is compared as the
    // string "5".
    EXPECT_EQ(asUnprivileged([&] { return std::to_string(platform::number(openFailure(file))); }),
              "5");
}

TEST_F(PosixFileSystemTest, AnExclusiveLockIsASharingViolation) {
    const std::string file = dir.write("page.htm", "x").string();
    // Two readers at once both succeed: opening for reading takes no exclusive hold.
    auto first = fs.openForReading(file); // readers share
    auto second = fs.openForReading(file);
    first.reset();
    second.reset();

    const int writer = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // An exclusive, non-blocking flock through a write descriptor; openForReading then refuses
    // with SharingViolation and the box text "E/A-Fehler 32.".
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
    const auto locked = fileErrorOf([&] { (void)fs.openForReading(file); });
    ASSERT_TRUE(locked) << "opened a file locked for writing";
    EXPECT_EQ(locked->code(), platform::SystemCode::SharingViolation);
    EXPECT_EQ(platform::errorBoxText(locked->what()), "E/A-Fehler 32.");
    ::close(writer);
    // With the locking descriptor closed, opening works again.
    EXPECT_EQ(openFailure(file), SystemCode::None);

    // while we read, an exclusive lock cannot be taken
    auto reader = fs.openForReading(file);
    const int late = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(late, 0);
    // While a reader is open, an exclusive flock from another descriptor fails, so the reader
    // holds a lock of its own on the file.
    EXPECT_NE(::flock(late, LOCK_EX | LOCK_NB), 0);
    ::close(late);
}

TEST_F(PosixFileSystemTest, ReaderClosesItsDescriptor) {
    // Counts descriptors 0 to 4095 that fcntl accepts, which is enough to see one gained or lost.
    const auto openDescriptors = [] {
        int count = 0;
        for (int fd = 0; fd < 4096; ++fd)
            count += ::fcntl(fd, F_GETFD) != -1 ? 1 : 0;
        return count;
    };
    const std::string file = dir.write("page.htm", "x").string();
    const int before = openDescriptors();
    {
        auto reader = fs.openForReading(file);
        EXPECT_EQ(openDescriptors(), before + 1);
        // Moving into a second reader keeps one descriptor, not two and not none; leaving the
        // scope closes it exactly once.
        platform::PosixFileReader moved =
            std::move(*dynamic_cast<platform::PosixFileReader*>(reader.get()));
        EXPECT_EQ(openDescriptors(), before + 1);
    }
    EXPECT_EQ(openDescriptors(), before);
    // Failed opens, for a missing folder or a missing file, leave the descriptor count unchanged.
    EXPECT_EQ(openFailure("/nonexistent/x"), SystemCode::PathNotFound);
    EXPECT_EQ(openFailure(at("folder-that-is-missing")), SystemCode::FileNotFound);
    EXPECT_EQ(openDescriptors(), before) << "a failed open leaves nothing open";
}

TEST(PosixErrno, MapsToTheClosestSystemCode) {
    // errno values with no closer match, and 0 itself, become IoDevice rather than a raw number.
    const std::pair<int, SystemCode> cases[] = {
        {ENOENT, SystemCode::FileNotFound},
        {ENOTDIR, SystemCode::PathNotFound},
        {ENAMETOOLONG, SystemCode::PathNotFound},
        {ELOOP, SystemCode::PathNotFound},
        {ESTALE, SystemCode::PathNotFound},
        {EMFILE, SystemCode::TooManyOpenFiles},
        {ENFILE, SystemCode::TooManyOpenFiles},
        {EACCES, SystemCode::AccessDenied},
        {EPERM, SystemCode::AccessDenied},
        {EISDIR, SystemCode::AccessDenied},
        {ENXIO, SystemCode::AccessDenied},
        {ENODEV, SystemCode::AccessDenied},
        {ENOTSOCK, SystemCode::AccessDenied},
        {EOPNOTSUPP, SystemCode::AccessDenied},
        {EROFS, SystemCode::AccessDenied},
        {ETXTBSY, SystemCode::SharingViolation},
        {EWOULDBLOCK, SystemCode::LockViolation},
        {EDEADLK, SystemCode::LockViolation},
        {ENOLCK, SystemCode::LockViolation},
        {EBUSY, SystemCode::Busy},
        {EBADF, SystemCode::InvalidHandle},
        {ENOMEM, SystemCode::NotEnoughMemory},
        {EINVAL, SystemCode::ReadFault},
        {EFBIG, SystemCode::FileTooLarge},
        {EOVERFLOW, SystemCode::FileTooLarge},
        {ETIMEDOUT, SystemCode::NetworkError},
        {ECONNRESET, SystemCode::NetworkError},
        {ECONNABORTED, SystemCode::NetworkError},
        {ENOTCONN, SystemCode::NetworkError},
        {EHOSTDOWN, SystemCode::NetworkError},
        {EHOSTUNREACH, SystemCode::NetworkError},
        {ENETDOWN, SystemCode::NetworkError},
        {ENETUNREACH, SystemCode::NetworkError},
        {EIO, SystemCode::IoDevice},
        // Without a closer code: an I/O error of the device, never the raw number.
        {ENOSPC, SystemCode::IoDevice},
        {EPROTO, SystemCode::IoDevice},
        {0, SystemCode::IoDevice},
    };
    for (const auto& [error, code] : cases)
        EXPECT_EQ(platform::codeFromErrno(error), code) << error;
}

TEST(StartFolder, IsBelowTheHomeFolder) {
    // The pointer from getenv may be invalidated by setenv, so its text is copied before HOME is
    // changed.
    const char* saved = std::getenv("HOME");
    const std::string home = saved ? saved : "";
    ::setenv("HOME", "/home/ann/", 1);
    // The trailing "/" of HOME is not doubled: "/home/ann/" plus "homepage/varnholm/".
    EXPECT_EQ(platform::startFolder(), "/home/ann/homepage/varnholm/");
    ::unsetenv("HOME");
    // Without HOME, startFolder still yields an absolute path ending in "/homepage/varnholm/".
    const std::string fromDatabase = platform::startFolder();
    EXPECT_TRUE(fromDatabase.ends_with("/homepage/varnholm/")) << fromDatabase;
    EXPECT_EQ(fromDatabase.front(), '/');
    // HOME is restored only if it was set; otherwise it stays unset, as it was before the test.
    if (saved)
        ::setenv("HOME", home.c_str(), 1);
}

} // namespace

#endif // _WIN32
