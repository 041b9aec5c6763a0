/*
 * Turns a total byte size into display texts: the size itself, and one download time for each rate
 * in kRates, with both prefixed when the total is only a lower bound.
 */
#include "analysis/Rates.h"

#include "analysis/Formatting.h"

namespace analysis {

// Bytes times 8 over bits per second: 1,000,000 bytes at 8,000,000 bit/s gives 1 second.
double downloadSeconds(std::int64_t totalSize, const Rate& rate) {
    // × 8 in double is exact and cannot overflow as the integer product can.
    return static_cast<double>(totalSize) * 8.0 / static_cast<double>(rate.bitsPerSecond);
}

namespace {

// A saturated total is only a lower bound, so its texts are prefixed.
std::string lowerBoundMark(bool saturated) {
    return saturated ? "mehr als " : "";
}

} // namespace

std::string totalText(std::int64_t totalSize, bool saturated) {
    return lowerBoundMark(saturated) + FormatSize(totalSize);
}

std::string downloadTimeText(std::int64_t totalSize, bool saturated, const Rate& rate) {
    return lowerBoundMark(saturated) + FormatSeconds(downloadSeconds(totalSize, rate));
}

TotalTexts totalTexts(std::int64_t totalSize, bool saturated) {
    TotalTexts texts{totalText(totalSize, saturated), {}};
    // The time texts are filled in kRates order, so times[i] belongs to kRates[i].
    for (std::size_t i = 0; i < std::size(kRates); ++i)
        texts.times[i] = downloadTimeText(totalSize, saturated, kRates[i]);
    return texts;
}

} // namespace analysis
