#pragma once
// Turning the bytes of a help document into text: Windows-1252, the code page
// the help document is written in, and the plain-text fallback.

#include <QString>

#include <string_view>

namespace richtext {

/// The character a Windows-1252 byte stands for. The five bytes that code page
/// leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of
/// the same value, as Windows itself does.
[[nodiscard]] char16_t cp1252ToUnicode(unsigned char byte) noexcept;

/// Decodes a whole byte string as Windows-1252.
[[nodiscard]] QString fromCp1252(std::string_view bytes);

/// Runs of more non-space characters than this get a break opportunity.
inline constexpr int kMaxUnbrokenRun = 200;

/// Inserts a zero-width space (U+200B) after every kMaxUnbrokenRun characters
/// that follow each other without white space. Qt's line layout takes time
/// quadratic in the length of a paragraph that offers no place to break; with
/// these it stays linear, and real words are never that long.
void breakLongRuns(QString& text);

/// Decodes a plain-text document: UTF-8 (a leading byte-order mark dropped)
/// when the bytes are valid UTF-8, otherwise Windows-1252. Pure ASCII reads
/// the same either way. Line ends CR LF and lone CR become LF.
[[nodiscard]] QString decodePlainText(std::string_view bytes);

} // namespace richtext
