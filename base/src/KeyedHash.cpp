/*
 * Computes SipHash over bytes under a 128-bit key, with one key drawn for the whole run. sipHash
 * feeds whole 8-byte little-endian words through compress, then one last word holding the leftover
 * bytes and the length, then runs the final rounds. The two exported variants differ only in their
 * round counts. keyedHash draws its key on first use and keeps it for the rest of the run.
 */
#include "base/KeyedHash.h"

#include <bit>
#include <chrono>
#include <cstring>
#include <random>

namespace base {

namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) noexcept {
    // b must be from 1 to 63, since a shift by 64 is undefined in C++; every call here passes a
    // fixed value in that range.
    return (x << b) | (x >> (64 - b));
}

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() noexcept {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
};

std::uint64_t littleEndian64(const char* p) noexcept {
    std::uint64_t value = 0;
    // memcpy allows an unaligned p, and the swap on big-endian hosts makes every host read the
    // same bytes into the same word.
    std::memcpy(&value, p, sizeof value);
    if constexpr (std::endian::native == std::endian::big)
        value = __builtin_bswap64(value);
    return value;
}

struct RunKey {
    std::uint64_t k0, k1;
};

RunKey drawKey() noexcept {
    // The clock only adds to the device's entropy, and stands in where the
    // host has no random device at all.
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        std::random_device device;
        // Each 64-bit word combines two draws from the device; the clock is folded into k0 only.
        const auto word = [&] { return (static_cast<std::uint64_t>(device()) << 32) ^ device(); };
        return {word() ^ now, word()};
    } catch (...) {
        // Reached when the random device throws; the key then depends on the clock alone, so runs
        // started at the same clock reading share it.
        return {now * 0x9e3779b97f4a7c15ULL, rotl(now, 29) ^ 0xc2b2ae3d27d4eb4fULL};
    }
}

template <int CompressionRounds, int FinalRounds>
std::uint64_t sipHash(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) noexcept {
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
    const auto compress = [&](std::uint64_t m) {
        s.v3 ^= m;
        for (int i = 0; i < CompressionRounds; ++i)
            s.round();
        s.v0 ^= m;
    };
    const std::size_t whole = bytes.size() & ~std::size_t{7};
    for (std::size_t i = 0; i < whole; i += 8)
        compress(littleEndian64(bytes.data() + i));
    // The top byte carries the length mod 256, so "a" and "a\0" hash differently. For 11 bytes,
    // whole is 8 and rest is 3.
    std::uint64_t last = static_cast<std::uint64_t>(bytes.size() & 0xff) << 56;
    const std::size_t rest = bytes.size() - whole;
    if (rest > 0 && bytes.size() >= 8) {
        // The last eight bytes in one load, of which the rest are the top ones.
        last |= littleEndian64(bytes.data() + bytes.size() - 8) >> (8 * (8 - rest));
    } else {
        // Inputs shorter than 8 bytes are assembled byte by byte; for a multiple of 8, rest is 0
        // and last holds only the length byte.
        for (std::size_t i = whole; i < bytes.size(); ++i)
            last |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i]))
                    << (8 * (i - whole));
    }
    compress(last);
    s.v2 ^= 0xff;
    for (int i = 0; i < FinalRounds; ++i)
        s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

} // namespace

std::uint64_t sipHash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) noexcept {
    return sipHash<1, 3>(k0, k1, bytes);
}

std::uint64_t sipHash24(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) noexcept {
    return sipHash<2, 4>(k0, k1, bytes);
}

std::uint64_t keyedHash(std::string_view bytes) noexcept {
    // The static is initialized once, on the first call, and C++ makes that initialization
    // thread-safe; every later call reuses the key.
    static const RunKey key = drawKey();
    return sipHash13(key.k0, key.k1, bytes);
}

} // namespace base
