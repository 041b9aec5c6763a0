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
// Lengths 1 to 7 end in a short last block, 8 in a whole one, 15 in a last
// block read with the one before it.
TEST(KeyedHash, SipHashGivesThePublishedResults) {
    const struct {
        std::size_t length;
        std::uint64_t hash;
    } published[] = {
        {0, 0x726fdb47dd0e0e31ULL},  {1, 0x74f839c593dc67fdULL}, {2, 0x0d6c8009d9a94f5aULL},
        {3, 0x85676696d7fb7e2dULL},  {4, 0xcf2794e0277187b7ULL}, {5, 0x18765564cd99a68dULL},
        {6, 0xcbc9466e58fee3ceULL},  {7, 0xab0200f58b01d137ULL}, {8, 0x93f5f5799a932462ULL},
        {15, 0xa129ca6149be45e5ULL},
    };
    for (const auto& vector : published)
        EXPECT_EQ(base::sipHash24(kKey0, kKey1, counting(vector.length)), vector.hash)
            << vector.length;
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
