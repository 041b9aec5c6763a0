/*
 * Checks how FormatSize picks its unit and how FormatSeconds rounds to one decimal. A further test
 * checks that FormatSeconds writes a point whatever the C locale is.
 */
#include "analysis/Formatting.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>

namespace {

using analysis::FormatSeconds;
using analysis::FormatSize;

// A unit is kept while the truncated quotient is at most 1024. So 1,049,599 bytes shows 1024 KB,
// while 1,049,600 bytes is 1025 KB and moves on to 1 MB. Negative counts stay in bytes, down to
// INT64_MIN.
TEST(FormatSize, UnitBoundaries) {
    const struct {
        std::int64_t count;
        const char* text;
    } cases[] = {
        {0, "0 Byte"},
        {1024, "1024 Byte"},
        {1025, "1 KB"},
        {2047, "1 KB"},
        {42000, "41 KB"},
        {1049599, "1024 KB"},
        {1049600, "1 MB"},
        {1074790399, "1024 MB"},
        {1074790400, "1 GB"},
        {2147483647, "1 GB"},
        {5LL * 1024 * 1024 * 1024, "5 GB"},
        {1100585369599LL, "1024 GB"},
        {1100585369600LL, "1 TB"},
        {INT64_MAX, "7 EB"},
        {-5, "-5 Byte"},
        {INT64_MIN, "-9223372036854775808 Byte"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSize(c.count), c.text) << c.count;
}

// Rounding works on the exact stored double. So 0.15, 1.45 and 4.05, stored just below their
// decimal ties, round down, while 0.05, stored just above its tie, rounds up. 0.25 and 5.25 are
// exact in binary, so they are true ties and round away from zero.
TEST(FormatSeconds, RoundsTheStoredValueWithTiesAwayFromZero) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {10.0, "10.0"},
        {5.25, "5.3"},
        {0.25, "0.3"},
        {0.75, "0.8"},
        {-5.25, "-5.3"},
        {0.05, "0.1"},
        {0.15, "0.1"},
        {1.45, "1.4"},
        {4.05, "4.0"},
        {2.625, "2.6"},
        {70.0 / 3.0, "23.3"},
        {35.0 / 3.0, "11.7"},
        {1e20, "100000000000000000000.0"},
        {123456.25, "123456.3"},
        {0.049999999999999996, "0.0"},
        // Ties exist up to 2^51, where a double still holds quarters.
        {0x1p48 + 0.25, "281474976710656.3"},
        {-(0x1p50 + 0.75), "-1125899906842624.8"},
        {0x1p51 - 0.25, "2251799813685247.8"},
        {0x1p51 + 0.5, "2251799813685248.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSeconds(c.seconds), c.text) << c.seconds;
}

// The German locale writes a comma as the decimal separator. If it is missing, C.UTF-8 is tried
// instead. The locale is reset to "C" at the end because it is process-wide and would otherwise
// reach later tests.
TEST(FormatSeconds, IgnoresTheLocale) {
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (german == nullptr)
        german = std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(FormatSeconds(23.333333), "23.3");
    EXPECT_EQ(FormatSeconds(1234567.0), "1234567.0");
    std::setlocale(LC_ALL, "C");
}

} // namespace
