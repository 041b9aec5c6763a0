// The keyed hash behind every HashIndex of names from pages and folders.

#include "base/KeyedHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

constexpr std::uint64_t kKey0 = 0x0706050403020100ULL; // key bytes 00 01 ... 0f
constexpr std::uint64_t kKey1 = 0x0f0e0d0c0b0a0908ULL;

std::string counting(std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// The published SipHash-2-4 results for key 00..0f and the messages 00 01 ...
// of the given length; SipHash-1-3 shares everything but the round counts.
TEST(KeyedHash, SipHashGivesThePublishedResults) {
    EXPECT_EQ(base::sipHash24(kKey0, kKey1, counting(0)), 0x726fdb47dd0e0e31ULL);
    EXPECT_EQ(base::sipHash24(kKey0, kKey1, counting(15)), 0xa129ca6149be45e5ULL);
}

TEST(KeyedHash, DependsOnKeyLengthAndEveryByte) {
    const std::string text = "bilder/logo.gif";
    std::set<std::uint64_t> seen;
    seen.insert(base::sipHash13(kKey0, kKey1, text));
    seen.insert(base::sipHash13(kKey0 + 1, kKey1, text));
    seen.insert(base::sipHash13(kKey0, kKey1 + 1, text));
    seen.insert(base::sipHash13(kKey0, kKey1, text + '\0'));
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string changed = text;
        changed[i] ^= 1;
        seen.insert(base::sipHash13(kKey0, kKey1, changed));
    }
    EXPECT_EQ(seen.size(), 4 + text.size());
}

TEST(KeyedHash, IsStableWithinARunAndKeyed) {
    EXPECT_EQ(base::keyedHash("seite.htm"), base::keyedHash(std::string("seite.htm")));
    // This run's key is drawn at random, not left at zero.
    EXPECT_NE(base::keyedHash("seite.htm"), base::sipHash13(0, 0, "seite.htm"));
}

} // namespace
