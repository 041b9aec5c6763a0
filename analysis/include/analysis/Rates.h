#pragma once
// The six connection speeds, the size budget and the download-time formula.

#include "analysis/WindowTexts.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <string>

namespace analysis {

/// The bits-per-second rows of the result, in display order; each label's
/// start caption (WindowTexts.h) names its rate.
struct Rate {
    Caption label;
    std::int64_t bitsPerSecond;
};
inline constexpr Rate kRates[] = {
    {Caption::Rate14, 14400}, {Caption::Rate28, 28800}, {Caption::Rate33, 33600},
    {Caption::Rate56, 56000}, {Caption::Rate64, 64000}, {Caption::Rate128, 128000},
};

/// Totals from this many bytes on get the red warning.
inline constexpr std::int64_t kSizeLimit = 35000;

/// Whether total is over budget: a page is from the budget on, so a total
/// of exactly 35,000 bytes gets the warning.
[[nodiscard]] constexpr bool overBudget(std::int64_t total, std::int64_t budget = kSizeLimit) {
    return total >= budget;
}

/// Seconds to download totalSize bytes at rate: the bit count divided by the
/// rate in floating point (exact bit count up to 2^50 bytes, never overflowing).
[[nodiscard]] double downloadSeconds(std::int64_t totalSize, const Rate& rate);

/// The size text of a total (FormatSize), after "mehr als " when the total
/// stopped at the largest count and is only a lower bound.
[[nodiscard]] std::string totalText(std::int64_t totalSize, bool saturated);

/// The seconds text of a total's download time at rate (FormatSeconds), after
/// "mehr als " when the total is only a lower bound.
[[nodiscard]] std::string downloadTimeText(std::int64_t totalSize, bool saturated,
                                           const Rate& rate);

/// What the window shows of a total: its size text and its download time at
/// each of kRates, in that order. Made once a page, for the labels and the result.
struct TotalTexts {
    std::string size;                                 ///< totalText
    std::array<std::string, std::size(kRates)> times; ///< downloadTimeText
};
[[nodiscard]] TotalTexts totalTexts(std::int64_t totalSize, bool saturated);

} // namespace analysis
