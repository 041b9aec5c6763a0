// The site walk on real folders, with failures of single host calls injected.

#include "platform/SiteWalk.h"

#include "FailingFolderAccess.h"
#include "FileErrorOf.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::SystemCode;

// Fixture that writes a small site into a temporary folder and gives the walk a folder access with
// no failures set, so any error seen in a test comes from the case itself.
class SiteWalkTest : public testing::Test {
protected:
    // Five files on three levels: four end in an HTML extension in mixed letter case, and bild.gif
    // is not one, so the walk is expected to leave it out.
    void SetUp() override {
        for (const char* name : {"site/index.html", "site/a/eins.htm", "site/a/tief/zwei.HTML",
                                 "site/b/drei.html", "site/b/bild.gif"})
            dir.write(name, "<p>\n");
    }

    // A path below the temporary folder in the host's notation.
    std::string at(std::string_view relative) const {
        // Joins with the access object's own separator, so expected paths compare byte for byte
        // with the ones the walk reports.
        std::string path = dir.path().string() + access.separator() + std::string(relative);
        // Slashes in the relative part are replaced too, e.g. "site/a/eins.htm" becomes
        // site\a\eins.htm where the separator is a backslash.
        for (char& c : path)
            if (c == '/')
                c = access.separator();
        return path;
    }

    // Keeps the given order, because the walk's page list is compared as a whole sequence.
    std::vector<std::string> pages(std::initializer_list<std::string_view> names) const {
        std::vector<std::string> out;
        for (const std::string_view name : names)
            out.push_back(at(name));
        return out;
    }

    TempDir dir;
    platform::FailingFolderAccess access;
};

TEST_F(SiteWalkTest, FindsEveryPageInByteOrder) {
    const platform::SiteWalk walk = platform::walkSite(access, at("site"));
    EXPECT_TRUE(walk.errors.empty());
    // Byte order of full paths puts "site/a/..." before "site/b/..." before "site/index.html",
    // since 'a' and 'b' sort below 'i'; zwei.HTML counts as a page despite its upper-case
    // extension.
    EXPECT_EQ(walk.pages, pages({"site/a/eins.htm", "site/a/tief/zwei.HTML", "site/b/drei.html",
                                 "site/index.html"}));
    EXPECT_TRUE(platform::isFolder(access, at("site")));
    EXPECT_FALSE(platform::isFolder(access, at("site/index.html")));
    // isFolder answers false both for a file and for a path that does not exist.
    EXPECT_FALSE(platform::isFolder(access, at("nirgends")));
}

// Every step that fails is an error with its path and code; the rest of the
// site is still walked.
TEST_F(SiteWalkTest, EachFailedStepIsAnErrorAndTheWalkGoesOn) {
    // Each case makes one host call fail on one folder: either the listing of its entries or the
    // examination of the folder.
    const struct {
        const char* failing;
        bool listing; // else the examination
        SystemCode code;
    } cases[] = {
        {"site/a", true, SystemCode::AccessDenied},
        {"site/a", false, SystemCode::PathNotFound},
        {"site/a/tief", true, SystemCode::IoDevice},
        {"site/a/tief", false, SystemCode::NotADirectory},
    };
    for (const auto& c : cases) {
        // A fresh access per case, so the failure set in one case cannot carry over to the next.
        platform::FailingFolderAccess failing;
        if (c.listing)
            failing.failList(at(c.failing), c.code);
        else
            failing.failExamine(at(c.failing), c.code);
        const platform::SiteWalk walk = platform::walkSite(failing, at("site"));
        ASSERT_EQ(walk.errors.size(), 1u) << c.failing;
        EXPECT_EQ(walk.errors[0].path, at(c.failing));
        EXPECT_EQ(walk.errors[0].code, c.code);
        // A failure on site/a also loses the tief folder below it and so eins.htm and zwei.HTML; a
        // failure on site/a/tief loses only zwei.HTML.
        const bool lostEins = std::string_view(c.failing) == "site/a";
        std::vector<std::string> expected;
        if (!lostEins)
            expected.push_back(at("site/a/eins.htm"));
        expected.push_back(at("site/b/drei.html"));
        expected.push_back(at("site/index.html"));
        EXPECT_EQ(walk.pages, expected) << c.failing;
    }

    platform::FailingFolderAccess rootFails;
    rootFails.failList(at("site"), SystemCode::TooManyOpenFiles);
    // When the root's listing fails, the walk yields that single error and no pages at all.
    const platform::SiteWalk walk = platform::walkSite(rootFails, at("site"));
    ASSERT_EQ(walk.errors.size(), 1u);
    EXPECT_EQ(walk.errors[0].code, SystemCode::TooManyOpenFiles);
    EXPECT_TRUE(walk.pages.empty());
}

#ifndef _WIN32
TEST_F(SiteWalkTest, LinksAreWalkedUnderTheirTargetsOwnPath) {
    dir.write("aussen/fern.html", "<p>\n");
    // Two different paths now lead to zwei.HTML, but the expected list below has it only under
    // site/a/tief.
    fs::create_directory_symlink("a/tief", dir.path() / "site/0-alias"); // sorts first
    // Points back up to site, a cycle; no page appears twice in the expected list.
    fs::create_directory_symlink("..", dir.path() / "site/a/hoch");
    // An absolute link to a folder outside the site is not walked by default and is reported in
    // linksNotFollowed.
    fs::create_directory_symlink(dir.path() / "aussen", dir.path() / "site/raus");
    fs::create_symlink("nirgends", dir.path() / "site/kaputt.html");
    // A dangling link without a page extension yields neither a page nor an error.
    fs::create_symlink("nirgends", dir.path() / "site/kaputt");
    fs::create_symlink("schleife", dir.path() / "site/schleife");

    const platform::SiteWalk walk = platform::walkSite(access, at("site"));
    // The dangling page link stays a page; a loop of links is an error.
    EXPECT_EQ(walk.pages, pages({"site/a/eins.htm", "site/a/tief/zwei.HTML", "site/b/drei.html",
                                 "site/index.html", "site/kaputt.html"}));
    ASSERT_EQ(walk.errors.size(), 1u);
    EXPECT_EQ(walk.errors[0].path, at("site/schleife"));
    EXPECT_EQ(walk.errors[0].code, SystemCode::PathNotFound);
    EXPECT_EQ(walk.linksNotFollowed, std::vector<std::string>{at("site/raus")});

    const platform::SiteWalk out =
        platform::walkSite(access, at("site"), {.followLinksOut = true, .leaveOut = {}});
    EXPECT_TRUE(out.linksNotFollowed.empty());
    EXPECT_EQ(out.pages.back(), at("site/raus/fern.html"));
}
#endif

} // namespace
