/*
 * Checks the byte decoder, which reads each valid UTF-8 sequence as its code point and each other
 * byte as one Windows-1252 character, and asUtf8, which rewrites a whole string by the same rule.
 */
#include "analysis/Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// nextCharacter advances i past the bytes it consumed, so the loop ends exactly at the end of the
// view; an empty view gives an empty string.
std::u32string decode(std::string_view bytes) {
    std::u32string out;
    for (std::size_t i = 0; i < bytes.size();)
        out += analysis::nextCharacter(bytes, i);
    return out;
}

TEST(Encoding, ValidUtf8OrElseWindows1252ByteByByte) {
    const struct {
        const char* name;
        std::string bytes;
        std::u32string characters;
    } cases[] = {
        {"ASCII", "a/B", U"a/B"},
        {"two, three and four bytes", "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80",
         U"\u00e4\u20ac\U0001F600"},
        {"a lone cp1252 byte",
         "Gr\xf6\xdf"
         "e",
         U"Gr\u00f6\u00dfe"},
        {"0x80 is the euro sign, 0x81 stays a control", "\x80\x81\x9f", U"\u20ac\u0081\u0178"},
        {"overlong form", "\xc0\xaf", U"\u00c0\u00af"},
        {"surrogate", "\xed\xa0\x80", U"\u00ed\u00a0\u20ac"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", U"\u00f4\u0090\u20ac\u20ac"},
        {"cut short at the end", "a\xe2\x82", U"a\u00e2\u201a"},
    };
    // Invalid sequences (overlong, surrogate, past U+10FFFF, cut short) fall back byte by byte, so
    // every byte becomes its own character rather than one replacement for the whole sequence.
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.bytes), c.characters) << c.name;
}

TEST(Encoding, AsUtf8KeepsValidTextAndReadsOtherBytesAsWindows1252) {
    EXPECT_EQ(analysis::asUtf8("gr\xc3\xb6\xc3\x9f"
                               "e.gif"),
              "gr\xc3\xb6\xc3\x9f"
              "e.gif");
    EXPECT_EQ(analysis::asUtf8("GR\xd6\xdf"
                               "E.GIF"),
              "GR\xc3\x96\xc3\x9f"
              "E.GIF");
    EXPECT_EQ(analysis::asUtf8("\x80\x81\xf0\x9f\x98\x80"), "\xe2\x82\xac\xc2\x81\xf0\x9f\x98\x80");
}

} // namespace
