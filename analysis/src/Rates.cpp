#include "analysis/Rates.h"

namespace analysis {

double downloadSeconds(std::int64_t totalSize, const Rate& rate) {
    // × 8 in double is exact and cannot overflow as the integer product can.
    return static_cast<double>(totalSize) * 8.0 / static_cast<double>(rate.bitsPerSecond);
}

} // namespace analysis
