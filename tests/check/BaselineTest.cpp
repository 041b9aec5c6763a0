// The growth rule of --max-growth on numbers a small site does not reach:
// per cents with decimals at the edge, pages of 0 bytes, sizes near the
// largest count.

#include "Baseline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace check {
namespace {

TEST(MaxGrowthTest, ReadsBytesAndPerCentsAndRefusesTheRest) {
    struct Case {
        const char* value;
        std::optional<std::string> text; ///< maxGrowthText, or nothing when refused
    };
    const Case cases[] = {
        {"0", "+0 Byte"},         {"1500", "+1.500 Byte"},
        {"5%", "+5 %"},           {"2.5%", "+2,5 %"},
        {"2,5%", "+2,5 %"},       {"0.05%", "+0,05 %"},
        {"1.2345%", "+1,2345 %"}, {"1.23456%", std::nullopt},
        {"2.5", std::nullopt},    {"1,500", std::nullopt},
        {"%", std::nullopt},      {"", std::nullopt},
        {"+5", std::nullopt},     {"-5%", std::nullopt},
        {"5.%", std::nullopt},    {".5%", std::nullopt},
        {"5 %", std::nullopt},    {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<MaxGrowth> limit = parseMaxGrowth(c.value);
        EXPECT_EQ(limit.has_value(), c.text.has_value()) << c.value;
        if (limit && c.text) {
            EXPECT_EQ(maxGrowthText(*limit), *c.text) << c.value;
        }
    }
}

TEST(MaxGrowthTest, ExceededOnlyPastTheLimit) {
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t before;
        std::int64_t now;
        const char* limit;
        bool exceeded;
        const char* text;
    };
    const Case cases[] = {
        // 1 of 3 is 33.333…%: just over 33.33 %, just under 33.34 %.
        {3, 4, "33.33%", true, "+1 Byte (+33,3 %)"},
        {3, 4, "33.34%", false, "+1 Byte (+33,3 %)"},
        {200, 205, "2.5%", false, "+5 Byte (+2,5 %)"},
        {200, 206, "2.5%", true, "+6 Byte (+3,0 %)"},
        // A page of 0 bytes exceeds any per cent once it grows, none when it does not.
        {0, 1, "1000000%", true, "+1 Byte (vorher 0 Byte)"},
        {0, 0, "0%", false, "±0 Byte (vorher 0 Byte)"},
        {0, 1, "1", false, "+1 Byte (vorher 0 Byte)"},
        // Shrinking never exceeds.
        {1000, 988, "0", false, "−12 Byte (−1,2 %)"},
        // Sizes near the largest count: no overflow in the per-cent test.
        {kMost / 2, kMost, "99.9999%", true, "+4.611.686.018.427.387.904 Byte (+100,0 %)"},
        {kMost / 2, kMost, "100.0001%", false, "+4.611.686.018.427.387.904 Byte (+100,0 %)"},
    };
    for (const Case& c : cases) {
        const BaselinePage earlier{"/a.html", "/a.html", c.before};
        const Growth growth = growthAgainst(&earlier, c.now, parseMaxGrowth(c.limit));
        EXPECT_EQ(growth.exceeded, c.exceeded) << c.before << " → " << c.now << " " << c.limit;
        EXPECT_EQ(growthText(growth), c.text);
    }
    EXPECT_EQ(growthText(growthAgainst(nullptr, 5, parseMaxGrowth("0"))), "neue Seite");
    EXPECT_FALSE(growthAgainst(nullptr, 5, parseMaxGrowth("0")).exceeded);
    const BaselinePage failed{"/a.html", "/a.html", std::nullopt};
    const Growth noValue = growthAgainst(&failed, 5, parseMaxGrowth("0"));
    EXPECT_FALSE(noValue.exceeded);
    EXPECT_EQ(growthText(noValue), "kein Vergleichswert (im Vergleich fehlgeschlagen)");
}

} // namespace
} // namespace check
