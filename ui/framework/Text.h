#pragma once
// Texts cross between the program's UTF-8 byte strings and Qt's QString here.

#include <QChar>
#include <QString>

#include <string>
#include <string_view>

namespace framework {

/// Decodes UTF-8. A byte that does not start a valid sequence stands for its
/// Windows-1252 character, as analysis::msSansSerifPieceWidth counts it, so
/// what is drawn is what was measured.
[[nodiscard]] QString fromBytes(std::string_view bytes);

/// A caption as it reads: "&&" becomes "&", a lone "&" (the accelerator
/// mark) is dropped.
[[nodiscard]] QString readableCaption(const QString& caption);

/// The upper-case character a caption's first "&" marks (for "&Öffnen",
/// "Ö"), or a null QChar when it marks none.
[[nodiscard]] QChar captionAccelerator(const QString& caption);

/// Where in readableCaption(caption) the character the first "&" marks
/// stands (for "Ö&ffnen", 1), or -1 when it marks none.
[[nodiscard]] qsizetype captionAcceleratorIndex(const QString& caption);

/// Encodes as UTF-8.
[[nodiscard]] std::string toBytes(const QString& text);

} // namespace framework
