/*
 * Implements the decoder declared in Encoding.h. utf8SequenceLength validates a sequence, and
 * characterEnd, characterCount and nextCharacter build on it, falling back to one Windows-1252
 * byte wherever it returns 0. asUtf8 re-encodes each decoded character through appendUtf8, so
 * well-formed sequences come out byte for byte and stray bytes become their Windows-1252
 * characters.
 */
#include "base/Encoding.h"

#include <array>

namespace base {
namespace {

// 0x80–0x9F are where Windows-1252 differs from Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Picks one to four UTF-8 bytes by the size of code; the callers pass only values from
// nextCharacter, which are at most U+10FFFF and never surrogates.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::string asUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        appendUtf8(out, nextCharacter(text, i));
    return out;
}

char32_t cp1252ToUnicode(unsigned char byte) noexcept {
    // A byte outside 0x80–0x9F is the same code point as in Latin-1, so 0xE9 gives U+00E9.
    return byte >= 0x80 && byte < 0xA0 ? char32_t{kCp1252High[byte - 0x80]} : char32_t{byte};
}

std::size_t utf8SequenceLength(std::string_view text, std::size_t i) noexcept {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(i);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    // C0 and C1 can only start overlong two-byte forms, and F5–FF only values above U+10FFFF, so
    // those leads are rejected at once.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // The minimum catches the overlong three- and four-byte forms the lead ranges let through: E0
    // 80 80 decodes to 0, below 0x800, and is rejected.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

std::size_t characterEnd(std::string_view text, std::size_t i) noexcept {
    const std::size_t length = utf8SequenceLength(text, i);
    return i + (length == 0 ? 1 : length);
}

std::size_t characterCount(std::string_view text) noexcept {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i = characterEnd(text, i))
        ++count;
    return count;
}

char32_t nextCharacter(std::string_view text, std::size_t& i) noexcept {
    const std::size_t length = utf8SequenceLength(text, i);
    if (length == 0)
        return cp1252ToUnicode(static_cast<unsigned char>(text[i++]));
    const auto lead = static_cast<unsigned char>(text[i]);
    // 0x7F >> length keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For E2 82 AC the code goes 0x02, then 0x82, then 0x20AC.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    return code;
}

} // namespace base
