#pragma once
// A keyed hash for names that come from pages and folders: SipHash-1-3 under
// a key drawn once per run, so nobody can choose names that collide in a
// HashIndex (which would make every look-up walk one long run of slots).

#include <cstdint>
#include <string_view>

namespace base {

/// SipHash-1-3 and SipHash-2-4 of bytes under the 128-bit key (k0, k1), the
/// key's bytes read little-endian.
[[nodiscard]] std::uint64_t sipHash13(std::uint64_t k0, std::uint64_t k1,
                                      std::string_view bytes) noexcept;
[[nodiscard]] std::uint64_t sipHash24(std::uint64_t k0, std::uint64_t k1,
                                      std::string_view bytes) noexcept;

/// sipHash13 under this run's key: the same bytes hash the same within one
/// run, and differently (with overwhelming likelihood) in the next.
[[nodiscard]] std::uint64_t keyedHash(std::string_view bytes) noexcept;

} // namespace base
