#pragma once
// The six connection speeds, the size budget and the download-time formula.

#include "analysis/WindowTexts.h"

#include <cstdint>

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

/// Seconds to download totalSize bytes at rate: the bit count divided by the
/// rate in floating point (exact bit count up to 2^50 bytes, never overflowing).
[[nodiscard]] double downloadSeconds(std::int64_t totalSize, const Rate& rate);

} // namespace analysis
