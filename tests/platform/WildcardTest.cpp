// The wildcard matcher taken apart once (Wildcard): the same results as the
// rule read byte by byte (greedyWildcardMatch), at a cost that grows with
// name plus pattern, not name times pattern.

#include "platform/Wildcard.h"
#include "platform/PathRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

bool reference(const std::string& pattern, const std::string& name) {
    const std::string p = platform::foldCase(pattern);
    const std::string n = platform::foldCase(name);
    return platform::greedyWildcardMatch(p, n) ||
           (p.size() >= 2 && p.ends_with(".*") &&
            platform::greedyWildcardMatch(p.substr(0, p.size() - 2), n));
}

TEST(WildcardTest, MatchesAsTheRuleReads) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"*.gif", "a.GIF"},
        {"a?c", "abc"},
        {"a?c", "ac"},
        {"?", "\xC3\x84"},
        {"??", "\xC3\x84"},
        {"*.*", "noext"},
        {"f*.*", "f"},
        {"a*b*c", "aXbYc"},
        {"a*b*c", "aXcYb"},
        {"*a*", ""},
        {"", ""},
        {"*", ""},
        {"x?", "x\xE2\x82"},
        {"\xC3?", "\xC3\x84"},
        {"*\xE2?\xAC", "\xE2\xE2\x82\xAC"},
        {"?*?", "\xF0\x9F\x98\x80"},
        {"*?\xAC", "\xE2\x82\xAC"},
        {"**a**", "bab"},
    };
    for (const auto& [pattern, name] : cases) {
        EXPECT_EQ(platform::wildcardMatch(pattern, name), reference(pattern, name))
            << pattern << " / " << name;
    }
    EXPECT_TRUE(platform::wildcardMatch("*.GIF", "bild.gif"));
    EXPECT_TRUE(platform::wildcardMatch("?", "\xC3\x84"));
    EXPECT_FALSE(platform::wildcardMatch("??", "\xC3\x84"));
}

// Patterns and names from a few bytes that make the rule's corners: lone
// lead bytes, continuation bytes, whole sequences, wildcards, a dot.
TEST(WildcardTest, AgreesWithTheRuleOnManyShortPatterns) {
    static const char* const pieces[] = {"a",
                                         "b",
                                         "A",
                                         ".",
                                         "*",
                                         "?",
                                         "\xC3",
                                         "\x84",
                                         "\xC3\x84",
                                         "\xE2",
                                         "\x82",
                                         "\xAC",
                                         "\xE2\x82\xAC",
                                         "\xF0\x9F\x98\x80",
                                         "\xF0"};
    constexpr std::size_t kPieces = sizeof pieces / sizeof pieces[0];
    std::uint32_t state = 20261216;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const auto text = [&](bool wild) {
        std::string out;
        const std::size_t length = next() % 7;
        for (std::size_t i = 0; i < length; ++i) {
            const char* piece = pieces[next() % kPieces];
            if (!wild && (piece[0] == '*' || piece[0] == '?'))
                piece = "a";
            out += piece;
        }
        return out;
    };
    for (int round = 0; round < 200000; ++round) {
        const std::string pattern = text(true);
        const std::string name = text(false);
        ASSERT_EQ(platform::wildcardMatch(pattern, name), reference(pattern, name))
            << "pattern '" << pattern << "' name '" << name << "'";
    }
}

TEST(WildcardTest, LiteralEndsBoundEveryMatch) {
    const platform::Wildcard plain("abc*d?ef");
    EXPECT_EQ(plain.literalPrefix(), "abc");
    EXPECT_EQ(plain.literalSuffix(), "ef");
    const platform::Wildcard extension("bild*.*");
    EXPECT_EQ(extension.literalPrefix(), "bild");
    EXPECT_EQ(extension.literalSuffix(), "");
    const platform::Wildcard none("name.gif");
    EXPECT_EQ(none.literalPrefix(), "name.gif");
    EXPECT_EQ(none.literalSuffix(), "name.gif");
}

// The hostile pattern of a star, 200 "a" and "b": against a name of 240 "a"
// the rule read byte by byte restarts at every one of the 240 places.
TEST(WildcardTest, CostGrowsWithTheSumOfTheLengths) {
    const std::string name(240, 'a');
    for (const std::string tail : {"b7", "b7*", "?b7*", "?"}) {
        const std::string pattern = "*" + std::string(200, 'a') + tail;
        std::size_t steps = 0;
        const bool matched = platform::Wildcard(pattern).matches(name, steps);
        EXPECT_EQ(matched, reference(pattern, name)) << pattern;
        EXPECT_LE(steps, 4 * (name.size() + pattern.size())) << pattern;

        // The rule read byte by byte tries each of the 40 places the run of
        // "a" can start at, 200 comparisons each.
        std::size_t greedySteps = 0;
        (void)platform::greedyWildcardMatch(pattern, name, &greedySteps);
        if (tail != "?") {
            EXPECT_GE(greedySteps, 40u * 200u) << pattern;
        }
    }
    // Runs of "?" mixed into the parts between stars cost the same.
    std::string mixed = "*";
    for (int i = 0; i < 100; ++i)
        mixed += "?a";
    mixed += "b*";
    std::size_t steps = 0;
    EXPECT_FALSE(platform::Wildcard(mixed).matches(name, steps));
    EXPECT_LE(steps, 8 * (name.size() + mixed.size()));
}

} // namespace
