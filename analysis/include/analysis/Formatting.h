#pragma once
// The texts the user reads for sizes and download times.

#include <cstdint>
#include <string>

namespace analysis {

/// A byte count as text: "0 Byte" … "1024 Byte", then "1 KB" … "1024 KB",
/// "1 MB" …, "GB", "TB", "PB", "EB". A count above 1024 is divided by 1024
/// (truncating) until it is not, so 1024 itself stays in the lower unit.
/// Negative counts stay in bytes ("-5 Byte"). Never empty.
[[nodiscard]] std::string FormatSize(std::int64_t count);

/// Seconds with exactly one decimal and a "." whatever the locale: the exact
/// value of the double rounded to nearest, an exact tie away from zero
/// (5.25 → "5.3", 0.15 → "0.1" since it is stored below the half).
[[nodiscard]] std::string FormatSeconds(double seconds);

} // namespace analysis
