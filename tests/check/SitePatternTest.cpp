// The patterns of --exclude against site paths.

#include "SitePattern.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace check {
namespace {

TEST(SitePatternTest, MatchesSitePathsAsGitignoreDoes) {
    struct Case {
        const char* pattern;
        const char* path;
        bool isFolder;
        bool matches;
    };
    const Case cases[] = {
        // Without "/": a name at any depth, and everything below it.
        {"*.min.js", "/app.min.js", false, true},
        {"*.min.js", "/js/lib/app.min.js", false, true},
        {"*.min.js", "/js/app.js", false, false},
        {"drafts", "/blog/drafts/a.html", false, true},
        {"drafts", "/blog/drafts2/a.html", false, false},
        {"entwurf?.html", "/entwurf1.html", false, true},
        {"entwurf?.html", "/entwurf/.html", false, false},
        // With "/": from the root, the leading "/" optional.
        {"/blog/*.html", "/blog/a.html", false, true},
        {"blog/*.html", "/blog/a.html", false, true},
        {"blog/*.html", "/blog/x/a.html", false, false},
        {"blog/*.html", "/x/blog/a.html", false, false},
        {"blog/**", "/blog/x/y/a.html", false, true},
        {"blog/**", "/blog", true, false},
        {"**/print/*.css", "/print/a.css", false, true},
        {"**/print/*.css", "/a/b/print/a.css", false, true},
        {"/a/**/z.gif", "/a/z.gif", false, true},
        {"/a/**/z.gif", "/a/b/c/z.gif", false, true},
        {"/a/**/z.gif", "/ab/z.gif", false, false},
        // A trailing "/": folders only.
        {"vendor/", "/vendor/x.js", false, true},
        {"vendor/", "/lib/vendor", false, false},
        {"vendor/", "/lib/vendor", true, true},
        // Letter case counts; nothing matches outside the root.
        {"*.GIF", "/a.gif", false, false},
        {"*", "", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SitePattern(c.pattern).matches(c.path, c.isFolder), c.matches)
            << c.pattern << " " << c.path;
}

TEST(SitePatternTest, StarsStayLinear) {
    // A textbook backtracking matcher takes exponential time on this.
    std::string pattern;
    for (int i = 0; i < 40; ++i)
        pattern += "*a";
    const std::string path = "/" + std::string(5000, 'a') + "b";
    EXPECT_FALSE(SitePattern(pattern + "c").matches(path));
    EXPECT_TRUE(SitePattern("**" + pattern + "b").matches(path));
}

TEST(SitePatternTest, RefusesPatternsThatMatchNothing) {
    for (const char* pattern : {"", "/"})
        EXPECT_THROW(SitePattern{pattern}, std::invalid_argument) << pattern;
}

} // namespace
} // namespace check
