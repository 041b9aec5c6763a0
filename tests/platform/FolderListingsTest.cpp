// The kept folder listings of the POSIX look-up, on real temporary folders:
// what they keep, what they read again, and that results stay right when
// nothing may be kept.
#ifndef _WIN32

#include "platform/FolderListings.h"
#include "platform/PosixFileSystem.h"

#include "FileTimes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FolderListingsTest : public testing::Test {
protected:
    std::string at(const std::string& relative) const {
        return dir.path().string() + "/" + relative;
    }

    // A folder of count files "f000.gif" ... whose last change lies an hour
    // back, so its listing may be trusted across analyses at once.
    void makeSite(int count) {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "site/f%03d.gif", i);
            dir.write(name, "x");
        }
        ageFolder("site");
    }

    void ageFolder(const std::string& relative) const {
        setLastWriteTime(at(relative), std::time(nullptr) - 3600);
    }

    std::optional<platform::NamedEntry> find(platform::FolderListings& listings,
                                             const std::string& folder, const std::string& name) {
        const auto resolved = listings.resolveFolder(folder);
        if (!resolved)
            return std::nullopt;
        return name.find_first_of("*?") != std::string::npos ? listings.findPattern(*resolved, name)
                                                             : listings.findName(*resolved, name);
    }

    TempDir dir;
};

TEST_F(FolderListingsTest, LinksBackIntoAFolderKeepOneListing) {
    makeSite(300);
    ASSERT_EQ(::symlink(".", at("site/a").c_str()), 0);
    ASSERT_EQ(::symlink(".", at("site/b").c_str()), 0);
    platform::FolderListings listings;
    ASSERT_TRUE(find(listings, at("site"), "F000.GIF"));
    const std::size_t folders = listings.keptFolders();
    const std::size_t bytes = listings.keptBytes();

    // Each walk through the links is a different path to the same folder.
    for (int walk = 1; walk < 200; ++walk) {
        std::string folder = at("site");
        for (int bit = 0; bit < 8; ++bit)
            folder += (walk >> bit) & 1 ? "/A" : "/b";
        const auto found = find(listings, folder, "f" + std::to_string(100 + walk % 100) + ".GIF");
        ASSERT_TRUE(found) << folder;
        EXPECT_EQ(found->name, "f" + std::to_string(100 + walk % 100) + ".gif");
    }
    EXPECT_EQ(listings.keptFolders(), folders);
    EXPECT_LT(listings.keptBytes(), bytes + std::size_t{200} * 1024)
        << "the folder's listing was kept again";
}

// The system follows a limited number of links in one path; a kept listing
// must not find what a fresh look-up cannot, whether the last link leads to
// a folder on the way or is the entry itself.
TEST_F(FolderListingsTest, LinkChainsEndWhereTheSystemsDoKeptOrNot) {
    makeSite(3);
    ASSERT_EQ(::symlink(".", at("site/self").c_str()), 0);
    ASSERT_EQ(::symlink("f001.gif", at("site/link.gif").c_str()), 0);
    dir.write("site/link.txt", "x");
    platform::FolderListings kept;
    platform::FolderListings bounded(0);
    for (const int links : {1, 30, 39, 40, 41, 60}) {
        std::string folder = at("site");
        for (int i = 0; i < links; ++i)
            folder += "/self";
        const bool fresh = static_cast<bool>(platform::FolderListings().resolveFolder(folder));
        EXPECT_EQ(static_cast<bool>(kept.resolveFolder(folder)), fresh) << links;
        EXPECT_EQ(static_cast<bool>(bounded.resolveFolder(folder)), fresh) << links;
        EXPECT_EQ(static_cast<bool>(find(kept, folder, "F001.GIF")), fresh) << links;

        // The first entry in listing order that this path reaches.
        struct stat st {};
        const auto reached = [&](std::initializer_list<const char*> entries) -> std::string {
            for (const char* entry : entries) {
                if (::stat((folder + "/" + entry).c_str(), &st) == 0)
                    return entry;
            }
            return "";
        };
        for (const auto& [asked, expected] : {std::pair{"LINK.GIF", reached({"link.gif"})},
                                              {"link.*", reached({"link.gif", "link.txt"})},
                                              {"SELF", reached({"self"})},
                                              {"sel?", reached({"self"})}}) {
            for (platform::FolderListings* listings : {&kept, &bounded}) {
                const auto found = find(*listings, folder, asked);
                EXPECT_EQ(found ? found->name : "", expected) << links << asked;
            }
        }
    }
    EXPECT_TRUE(kept.resolveFolder(at("site/self/self")));
    EXPECT_TRUE(find(kept, at("site"), "LINK.GIF")) << "the same listing, by a short path";
}

TEST_F(FolderListingsTest, MissingFoldersStayWithinTheBound) {
    makeSite(10);
    constexpr std::size_t kBound = std::size_t{64} * 1024;
    platform::FolderListings listings(kBound);
    for (int i = 0; i < 5000; ++i)
        EXPECT_FALSE(find(listings, at("site/missing" + std::to_string(i) + "/deeper"), "x.gif"));
    EXPECT_LE(listings.keptBytes(), kBound);
    EXPECT_EQ(find(listings, at("SITE"), "F001.GIF")->name, "f001.gif");
}

// Past its bound nothing more is kept, and every kind of look-up still finds
// what the kept listings would have found.
TEST_F(FolderListingsTest, PastTheBoundLookUpsStillFindTheSame) {
    makeSite(200);
    dir.write("site/Sub/Z.txt", "zz");
    dir.write("site/sub/y.txt", "y");
    dir.write("site/.hidden", "h");
    ageFolder("site");
    struct Case {
        std::string folder, name, found;
    };
    const Case cases[] = {
        {"site", "F150.GIF", "f150.gif"},
        {"site", "*.GIF", "f000.gif"},
        {"site", "f1?9.*", "f109.gif"},
        {"SITE/SUB", "z.TXT", "Z.txt"},
        {"site/sub", "Y.TXT", "y.txt"},
        {"site", ".HIDDEN", ".hidden"},
        {"site", "*", "."},
        {"site", "none.gif", ""},
        {"site", "*.png", ""},
    };
    platform::FolderListings kept;
    platform::FolderListings bounded(1024);
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            for (platform::FolderListings* listings : {&kept, &bounded}) {
                const auto found = find(*listings, at(c.folder), c.name);
                EXPECT_EQ(found ? found->name : "", c.found) << c.folder << " " << c.name;
            }
        }
    }
    EXPECT_GT(kept.keptFolders(), 0u);
    EXPECT_LE(bounded.keptBytes(), 1024u);
}

// The kept listing is sorted by the names' first bytes where they differ
// there: its order must still be the full one, as the folder streaming past
// (which keeps nothing) compares whole names.
TEST_F(FolderListingsTest, AKeptListingIsInTheOrderOfWholeNames) {
    const std::string sixteen(16, 'a');
    for (const std::string& name : std::initializer_list<std::string>{
             "!first", "-dash", sixteen + "b", sixteen + "A", sixteen, "AAAAAAAAAAAAAAAAc",
             sixteen.substr(0, 15), "\xC3\xBC.gif", "\xC3\x9C.GIF", "z.gif", "Z.gif", "~"})
        dir.write("site/" + name, name);
    ageFolder("site");
    struct Case {
        std::string pattern, found;
    };
    const Case cases[] = {
        {"?*", "."},
        {"??*", ".."},
        {"???*", "!first"},
        {"*a*", "-dash"},
        {sixteen + "*", sixteen},
        {sixteen + "?*", sixteen + "A"},
        {sixteen + "[*", ""},
        {"*c", "AAAAAAAAAAAAAAAAc"},
        {sixteen.substr(0, 15) + "?", sixteen},
        {"*.gif", "Z.gif"},
        {"?.gif", "Z.gif"},
        {"\xC3\xBC*", "\xC3\x9C.GIF"},
        {"*~", "~"},
    };
    platform::FolderListings kept;
    platform::FolderListings streamed(0);
    for (const Case& c : cases) {
        for (platform::FolderListings* listings : {&kept, &streamed}) {
            const auto found = find(*listings, at("site"), c.pattern);
            EXPECT_EQ(found ? found->name : "", c.found) << c.pattern;
        }
    }
    EXPECT_EQ(kept.keptFolders(), 1u);
}

// Entries announced ahead are examined on a thread of their own; the look-ups
// that follow find what they find without it, in whatever order they come.
TEST_F(FolderListingsTest, EntriesExaminedAheadAreFoundAsWithoutIt) {
    makeSite(20);
    dir.write("site/F001.GIF", "upper");
    ASSERT_EQ(::symlink("f002.gif", at("site/link.gif").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", at("site/dangling.gif").c_str()), 0);
    dir.write("other/x.gif", "x");
    platform::FolderListings ahead;
    platform::FolderListings plain;
    ahead.examineAhead(true);
    plain.examineAhead(false);
    const std::vector<std::string> names = {"F003.GIF", "f001.gif",     "F001.GIF", "f001.GIF",
                                            "LINK.GIF", "dangling.gif", "f000.gif", "missing.gif",
                                            "F003.GIF", "f0*.gif",      ".",        "F004.GIF"};
    for (const bool second : {false, true}) {
        for (platform::FolderListings* listings : {&ahead, &plain})
            ASSERT_TRUE(find(*listings, at("site"), "F000.GIF")); // resolved and kept
        std::vector<std::string> paths{at("other/x.gif")};        // a folder not resolved yet
        for (const std::string& name : names)
            paths.push_back(at("site") + "/" + name);
        const std::vector<std::string_view> views(paths.begin(), paths.end());
        const std::string changed = "changed since the first analysis";
        if (second)
            dir.write("site/f003.gif", changed);
        const std::size_t before = ahead.announcedAhead();
        ahead.lookAhead(views);
        plain.lookAhead(views);
        // Not the missing, the one examined already, wildcards, "." or the
        // unresolved folder.
        EXPECT_EQ(ahead.announcedAhead() - before, 8U);
        EXPECT_EQ(plain.announcedAhead(), 0U);

        // In the order announced, then in the opposite one.
        for (std::size_t n = 0; n < names.size(); ++n) {
            const std::size_t i = second ? names.size() - 1 - n : n;
            const auto found = find(ahead, at("site"), names[i]);
            const auto expected = find(plain, at("site"), names[i]);
            ASSERT_EQ(found.has_value(), expected.has_value()) << names[i];
            if (found) {
                EXPECT_EQ(found->name, expected->name) << names[i];
                EXPECT_EQ(found->info.size, expected->info.size) << names[i];
                EXPECT_EQ(found->info.isDirectory, expected->info.isDirectory) << names[i];
            }
        }
        EXPECT_EQ(find(ahead, at("site"), "F003.GIF")->info.size,
                  second ? static_cast<std::int64_t>(changed.size()) : 1);
        ahead.startAnalysis();
        plain.startAnalysis();
    }
}

// Look-ups that come up with the thread examine entries themselves: the one
// they need where the thread has not begun it, those after it where it has.
// Whichever of the two examined an entry, it is found as without the thread.
TEST_F(FolderListingsTest, EntriesExaminedAheadByTheThreadAndTheLookUpsAreFoundAsWithoutIt) {
    constexpr int kFiles = 1000;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "site/f%03d.gif", i);
        dir.write(name, std::string(static_cast<std::size_t>(1 + i % 37), 'x'));
    }
    ageFolder("site");
    platform::FolderListings ahead;
    platform::FolderListings plain;
    ahead.examineAhead(true);
    plain.examineAhead(false);
    std::vector<std::string> names;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "F%03d.GIF", i);
        names.emplace_back(name);
        paths.push_back(at("site") + "/" + name);
    }
    for (platform::FolderListings* listings : {&ahead, &plain})
        ASSERT_FALSE(find(*listings, at("site"), "missing.gif")); // resolved and kept
    const std::vector<std::string_view> views(paths.begin(), paths.end());
    ahead.lookAhead(views);
    ASSERT_EQ(ahead.announcedAhead(), static_cast<std::size_t>(kFiles));
    // All of them first: a look-up without a stat() of its own is quicker than the thread.
    std::vector<std::optional<platform::NamedEntry>> found;
    found.reserve(names.size());
    for (const std::string& name : names)
        found.push_back(find(ahead, at("site"), name));
    for (int i = 0; i < kFiles; ++i) {
        const auto expected = find(plain, at("site"), names[i]);
        ASSERT_TRUE(found[i] && expected) << names[i];
        EXPECT_EQ(found[i]->name, expected->name);
        EXPECT_EQ(found[i]->info.size, 1 + i % 37) << names[i];
        EXPECT_EQ(found[i]->info.size, expected->info.size) << names[i];
    }
}

TEST_F(FolderListingsTest, AWildcardIsMatchedOncePerAnalysis) {
    makeSite(500);
    platform::FolderListings listings;
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(find(listings, at("site"), "*.x"));
        EXPECT_EQ(find(listings, at("site"), "*.GIF")->name, "f000.gif");
    }
    EXPECT_EQ(listings.patternScans(), 2u);

    // The next analysis matches again, and sees an entry that came since.
    dir.write("site/a.gif", "new");
    listings.startAnalysis();
    EXPECT_EQ(find(listings, at("site"), "*.gif")->name, "a.gif");
    EXPECT_EQ(listings.patternScans(), 3u);
}

TEST_F(FolderListingsTest, AnUnchangedFolderIsNotReadAgainButItsFilesAre) {
    makeSite(50);
    platform::FolderListings listings;
    ASSERT_EQ(find(listings, at("site"), "F007.GIF")->info.size, 1);
    const std::size_t reads = listings.folderReads();

    // A file that grows changes nothing in its folder's listing.
    dir.write("site/f007.gif", "grown");
    listings.startAnalysis();
    EXPECT_EQ(find(listings, at("site"), "f007.gif")->info.size, 5);
    EXPECT_EQ(listings.folderReads(), reads)
        << "the folder was read again although it did not change";

    // A new entry changes the folder: it is read again and the entry found.
    dir.write("site/new.gif", "n");
    EXPECT_FALSE(find(listings, at("site"), "NEW.GIF"))
        << "within one analysis the listing stays as read";
    listings.startAnalysis();
    EXPECT_TRUE(find(listings, at("site"), "NEW.GIF"));
    EXPECT_GT(listings.folderReads(), reads);
}

// A change in the same tick of the folder's time stamp as the one before
// would not show, so a listing read shortly after a change is read again.
TEST_F(FolderListingsTest, AFolderChangedJustBeforeItWasReadIsReadAgain) {
    makeSite(5);
    const std::time_t now = std::time(nullptr);
    struct Case {
        timespec modified;
        bool readAgain;
    };
    const Case cases[] = {
        {{now - 3600, 0}, false}, // long ago
        {{now, 0}, true},         // whole seconds: a coarse stamp, this second
        {{now - 1, 500}, false},  // a fine stamp, a second before
        {{now + 10, 500}, true},  // a clock ahead of ours
    };
    for (const Case& c : cases) {
        const timespec times[2] = {c.modified, c.modified};
        ASSERT_EQ(::utimensat(AT_FDCWD, at("site").c_str(), times, 0), 0);
        platform::FolderListings listings;
        ASSERT_TRUE(find(listings, at("site"), "F001.GIF"));
        const std::size_t reads = listings.folderReads();
        listings.startAnalysis();
        ASSERT_TRUE(find(listings, at("site"), "F001.GIF"));
        EXPECT_EQ(listings.folderReads() > reads, c.readAgain) << c.modified.tv_sec - now;
    }
}

TEST_F(FolderListingsTest, AFolderReplacedUnderItsNameIsReadAfresh) {
    makeSite(5);
    platform::FolderListings listings;
    ASSERT_TRUE(find(listings, at("site"), "f001.gif"));
    ASSERT_EQ(::rename(at("site").c_str(), at("old").c_str()), 0);
    dir.write("site/other.gif", "o");
    ageFolder("site");
    ageFolder(".");
    listings.startAnalysis();
    EXPECT_FALSE(find(listings, at("site"), "f001.gif"));
    EXPECT_TRUE(find(listings, at("site"), "OTHER.GIF"));
}

// A file system runs a listing through FolderListings from one page to the
// next: what forgetListings promises holds for the whole file system too.
TEST_F(FolderListingsTest, TheFileSystemSeesTheDiskAsItIsAtEachStart) {
    makeSite(20);
    platform::PosixFileSystem fs;
    ASSERT_EQ(fs.findFirst(at("SITE/F003.GIF"))->path, at("site/f003.gif"));
    dir.write("site/f003.gif", "longer");
    ::unlink(at("site/f004.gif").c_str());
    fs.forgetListings();
    EXPECT_EQ(fs.findFirst(at("site/f003.gif"))->size, 6);
    EXPECT_FALSE(fs.findFirst(at("site/f004.gif")));
}

// Names of 240 bytes, all "a" but for a number at their end.
std::string longName(int i) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05d", i);
    return std::string(235, 'a') + digits;
}

// The hostile wildcards: a star, 200 "a" and a "b" that no name holds. Each
// distinct one used to be matched against every name, restarting at every
// place of each; the literal end, the bytes a name must hold and the
// matcher taken apart once leave almost no name to compare. No clock: the
// names compared are counted.
TEST_F(FolderListingsTest, DistinctWildcardsCompareFewNames) {
    constexpr int kFiles = 2000;
    for (int i = 0; i < kFiles; ++i)
        dir.write("site/" + longName(i), "x");
    ageFolder("site");
    platform::FolderListings listings;
    constexpr int kPatterns = 300;
    for (int n = 0; n < kPatterns; ++n) {
        const std::string run = "*" + std::string(200, 'a');
        const std::string pattern = n % 3 == 0   ? run + "b" + std::to_string(n)
                                    : n % 3 == 1 ? run + "b" + std::to_string(n) + "*"
                                                 : "A" + run + "?B" + std::to_string(n) + ".*";
        ASSERT_FALSE(find(listings, at("site"), pattern)) << pattern;
    }
    EXPECT_EQ(listings.patternScans(), std::size_t{kPatterns});
    EXPECT_LE(listings.namesCompared(), 4 * std::size_t{kPatterns})
        << "each distinct wildcard was compared with the whole folder";

    // What does match is still found first in listing order.
    EXPECT_EQ(find(listings, at("site"), "*" + std::string(200, 'A') + "01999")->name,
              longName(1999));
    EXPECT_EQ(find(listings, at("site"), "A*0?0")->name, longName(0));
    EXPECT_EQ(find(listings, at("site"), "*7")->name, longName(7));
    EXPECT_EQ(find(listings, at("site"), "*")->name, ".");
}

// Past the bound the listing is not kept, but an index of its folded names
// (hashes and positions) is: a look-up reads the entries its hash leads to,
// not the whole folder.
TEST_F(FolderListingsTest, PastTheBoundALookUpReadsAboutOneEntry) {
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i)
        dir.write("site/" + longName(i).substr(200) + ".gif", "x");
    // Names that fold alike: the first in listing order that can be examined wins.
    dir.write("site/Twin.GIF", "1");
    dir.write("site/twin.gif", "22");
    dir.write("site/Sub/inner.txt", "i");
    ASSERT_EQ(::symlink((longName(7).substr(200) + ".gif").c_str(), at("site/Link.gif").c_str()),
              0);
    ASSERT_EQ(::symlink("missing", at("site/Dangling.gif").c_str()), 0);
    ageFolder("site");

    // The names alone take more than either bound. The folder's own size
    // tells at once that it cannot be kept under the first; under the second
    // that shows only while its names are read.
    for (const std::size_t bound : {std::size_t{256} << 10, std::size_t{640} << 10}) {
        SCOPED_TRACE(bound);
        ageFolder("site");
        platform::FolderListings indexed(bound);
        platform::FolderListings streamed(0);
        platform::FolderListings kept;
        const auto same = [&](const std::string& folder, const std::string& name) {
            const auto expected = find(kept, at(folder), name);
            for (platform::FolderListings* listings : {&indexed, &streamed}) {
                const auto found = find(*listings, at(folder), name);
                EXPECT_EQ(found ? found->name : "", expected ? expected->name : "")
                    << folder << " " << name;
            }
            return expected ? expected->name : "";
        };
        EXPECT_EQ(same("site", "TWIN.GIF"), "Twin.GIF");
        EXPECT_EQ(same("site", "twin.gif"), "twin.gif");
        EXPECT_EQ(same("site", "LINK.GIF"), "Link.gif");
        EXPECT_EQ(same("site", "dangling.gif"), "");
        EXPECT_EQ(same("SITE/SUB", "INNER.TXT"), "inner.txt");
        EXPECT_EQ(same("site", "none.gif"), "");
        EXPECT_EQ(indexed.indexedFolders(), 1u) << "site, and only site, is past the bound";
        EXPECT_LE(indexed.keptBytes(), bound);

        const std::size_t before = indexed.namesCompared();
        for (int i = 0; i < 1000; ++i) {
            const std::string upper = std::string(35, 'A') + longName(i * 3).substr(235) + ".GIF";
            const auto found = find(indexed, at("site"), upper);
            ASSERT_TRUE(found) << upper;
            EXPECT_EQ(found->name, longName(i * 3).substr(200) + ".gif");
        }
        EXPECT_LE(indexed.namesCompared() - before, 1100u)
            << "look-ups past the bound read the whole folder";

        // The next analysis keeps the index of the unchanged folder, and reads a
        // changed one again.
        indexed.startAnalysis();
        EXPECT_EQ(same("site", std::string(35, 'A') + "00009.GIF"),
                  longName(9).substr(200) + ".gif");
        const std::size_t reads = indexed.folderReads();
        dir.write("site/New" + std::to_string(bound) + ".gif", "n");
        indexed.startAnalysis();
        kept.startAnalysis();
        EXPECT_EQ(same("site", "NEW" + std::to_string(bound) + ".GIF"),
                  "New" + std::to_string(bound) + ".gif");
        EXPECT_GT(indexed.folderReads(), reads);
    }
}

} // namespace

#endif // _WIN32
