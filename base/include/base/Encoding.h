#pragma once
// The one text decoder of the program. Text is UTF-8, but page references and
// file names may hold bytes that are not: those are read as Windows-1252, the
// code page the pages of this program's users were written in. Everything
// that turns bytes into characters (counting, wildcards, measuring, drawing,
// JSON) decodes the same way.
//
// A character is either one well-formed UTF-8 sequence or one single byte
// that starts none. Overlong forms, surrogates, values above U+10FFFF and
// sequences cut short are not well-formed, and each of their bytes is a
// character of its own, read as Windows-1252: "\xC0\x80" is 2 characters,
// "a\x80\x80" is 3, "\xE2\x82" (a cut-short euro sign) is 2. Nothing is ever
// replaced by U+FFFD, since every byte has its Windows-1252 reading.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

/// The character a Windows-1252 byte stands for. The five bytes the code page
/// leaves undefined map to the C1 control of the same value, as Windows does.
[[nodiscard]] char32_t cp1252ToUnicode(unsigned char byte) noexcept;

/// Length of the well-formed UTF-8 sequence of two to four bytes starting at
/// text[i], or 0 when the byte there starts none (ASCII included). i must be
/// below text.size().
[[nodiscard]] std::size_t utf8SequenceLength(std::string_view text, std::size_t i) noexcept;

/// The index just past the character that starts at text[i]: i + the length
/// of a well-formed sequence there, else i + 1. i must be below text.size().
[[nodiscard]] std::size_t characterEnd(std::string_view text, std::size_t i) noexcept;

/// The character at text[i], advancing i to characterEnd(text, i). i must be
/// below text.size().
[[nodiscard]] char32_t nextCharacter(std::string_view text, std::size_t& i) noexcept;

/// The number of characters in text.
[[nodiscard]] std::size_t characterCount(std::string_view text) noexcept;

/// text as UTF-8, character by character: well-formed sequences stay as they
/// are, every other byte becomes its Windows-1252 character in UTF-8 (a name
/// a Windows editor saved).
[[nodiscard]] std::string asUtf8(std::string_view text);

} // namespace base
