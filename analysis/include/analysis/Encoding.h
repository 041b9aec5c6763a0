#pragma once
// Text in this program is UTF-8, but page references and file names may hold
// bytes that are not: those are read as Windows-1252, the code page the pages
// of this program's users were written in. Everything that turns bytes into
// characters (measuring, drawing, JSON) decodes the same way.

#include <cstddef>
#include <string>
#include <string_view>

namespace analysis {

/// The character a Windows-1252 byte stands for. The five bytes the code page
/// leaves undefined map to the C1 control of the same value, as Windows does.
[[nodiscard]] char32_t cp1252ToUnicode(unsigned char byte) noexcept;

/// Length of the valid UTF-8 sequence starting at text[i], or 0 when the byte
/// there starts none (ASCII included; overlong forms, surrogates and values
/// above U+10FFFF are not valid).
[[nodiscard]] std::size_t utf8SequenceLength(std::string_view text, std::size_t i) noexcept;

/// The character at text[i], advancing i past it: a valid UTF-8 sequence, or
/// else one byte read as Windows-1252. i must be below text.size().
[[nodiscard]] char32_t nextCharacter(std::string_view text, std::size_t& i) noexcept;

/// text as UTF-8, decoded as nextCharacter() does: valid UTF-8 stays as it
/// is, every other byte is read as Windows-1252 (a name a Windows editor saved).
[[nodiscard]] std::string asUtf8(std::string_view text);

} // namespace analysis
