/*
 * Tests the byte decoder in base, which reads a well-formed UTF-8 sequence as one character and
 * otherwise reads each byte on its own as a Windows-1252 character. The local decode helper steps
 * through the bytes with nextCharacter and collects the characters it returns. The tests then
 * check that characterEnd, characterCount and asUtf8 give the same characters and the same
 * boundaries for the same bytes.
 */
#include "base/Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Relies on nextCharacter moving i past the character it returns, because the loop body never
// advances i itself.
std::u32string decode(std::string_view bytes) {
    std::u32string out;
    for (std::size_t i = 0; i < bytes.size();)
        out += base::nextCharacter(bytes, i);
    return out;
}

// Each rejected sequence (overlong, surrogate, above U+10FFFF, truncated) falls back one byte at a
// time. For the truncated "a\xe2\x82" the expected result is 'a', then U+00E2 and U+201A, one
// character for each leftover byte.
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
    // The case name is streamed after the expectation, so a failure reports which row broke.
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.bytes), c.characters) << c.name;
}

// How many characters a text is, and where each one ends: every way of
// stepping through text must agree, or a wildcard "?", the path limit and the
// width of a table cell would each see another text.
TEST(Encoding, EachIllFormedByteIsOneCharacter) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::size_t> ends;
    } cases[] = {
        {"empty", "", {}},
        {"ASCII", "ab", {1, 2}},
        {"well-formed sequences", "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80", {2, 5, 9}},
        {"overlong NUL", "\xc0\x80", {1, 2}},
        {"stray continuation bytes", "a\x80\x80", {1, 2, 3}},
        {"cut short at the end", "\xe2\x82", {1, 2}},
        {"cut short before ASCII", "\xe2\x82x", {1, 2, 3}},
        {"lead byte before a new sequence", "\xe2\xc3\xa4", {1, 3}},
        {"surrogate", "\xed\xa0\x80", {1, 2, 3}},
        {"above U+10FFFF", "\xf4\x90\x80\x80", {1, 2, 3, 4}},
        {"never a lead byte", "\xf5\xff\xfe", {1, 2, 3}},
        {"byte 0 is a character", std::string("a\0b", 3), {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> ends;
        // Steps by characterEnd itself, so the list holds each end in turn. For "\xe2\xc3\xa4" the
        // lone lead byte ends at 1, and the well-formed two-byte sequence after it ends at 3.
        for (std::size_t i = 0; i < c.bytes.size(); i = base::characterEnd(c.bytes, i))
            ends.push_back(base::characterEnd(c.bytes, i));
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(base::characterCount(c.bytes), c.ends.size());
        EXPECT_EQ(decode(c.bytes).size(), c.ends.size());
        // Converting to UTF-8 and decoding again must give the same characters. This holds for
        // every row, including byte 0 and bytes that never lead a sequence.
        EXPECT_EQ(decode(base::asUtf8(c.bytes)), decode(c.bytes));
    }
}

TEST(Encoding, AsUtf8KeepsValidTextAndReadsOtherBytesAsWindows1252) {
    EXPECT_EQ(base::asUtf8("gr\xc3\xb6\xc3\x9f"
                           "e.gif"),
              "gr\xc3\xb6\xc3\x9f"
              "e.gif");
    EXPECT_EQ(base::asUtf8("GR\xd6\xdf"
                           "E.GIF"),
              "GR\xc3\x96\xc3\x9f"
              "E.GIF");
    // 0x80 turns into the three UTF-8 bytes of the euro sign. 0x81, kept as control U+0081, turns
    // into its two-byte form, and the four-byte sequence after them passes through unchanged.
    EXPECT_EQ(base::asUtf8("\x80\x81\xf0\x9f\x98\x80"), "\xe2\x82\xac\xc2\x81\xf0\x9f\x98\x80");
}

} // namespace
