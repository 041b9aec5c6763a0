#include "analysis/Formatting.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace analysis {

std::string FormatSize(std::int64_t count) {
    static constexpr std::array<std::string_view, 7> kUnits = {"Byte", "KB", "MB", "GB",
                                                               "TB",   "PB", "EB"};
    std::int64_t n = count;
    std::size_t unit = 0;
    // INT64_MAX is below 1024^7, so the loop always ends on a unit.
    while (n > 1024) {
        n /= 1024;
        ++unit;
    }
    // Written into one buffer: every row of the table has a size text.
    char buffer[32];
    char* end = std::to_chars(buffer, buffer + 20, n).ptr;
    *end++ = ' ';
    end = std::copy(kUnits[unit].begin(), kUnits[unit].end(), end);
    return {buffer, end};
}

std::string FormatSeconds(double seconds) {
    const bool negative = std::signbit(seconds) && seconds != 0.0;
    const double magnitude = std::fabs(seconds);
    char buffer[400];
    char* end = nullptr;
    // An exact tie at the second decimal needs a magnitude with at most two
    // binary fraction digits, i.e. 4 × magnitude is an odd integer. Everything
    // else rounds to nearest from the exact binary value, which to_chars does.
    // Doubles hold quarters only below 2^51, so 4 × magnitude stays below 2^53.
    const double quarters = magnitude * 4.0;
    if (quarters < 0x1p53 && quarters == std::floor(quarters) && std::fmod(quarters, 2.0) == 1.0) {
        // magnitude × 10 = 5q / 2 ends in .5; in integers, since the double
        // product rounds from 2^52 on. Away from zero: (5q + 1) / 2.
        const auto q = static_cast<std::uint64_t>(quarters);
        const std::uint64_t tenths = (5 * q + 1) / 2;
        const std::string digits = std::to_string(tenths / 10) + '.' + char('0' + tenths % 10);
        return negative ? '-' + digits : digits;
    }
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 1);
    end = result.ptr;
    std::string text(buffer, end);
    if (negative && text != "0.0")
        text.insert(text.begin(), '-');
    return text;
}

} // namespace analysis
