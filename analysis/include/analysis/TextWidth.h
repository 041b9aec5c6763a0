#pragma once
// Text measurement in the window font, as an auto-sizing label measures its
// caption. The caption rules are shared by the window (which measures each
// piece with its real font) and headless code (which uses a width table).

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace analysis {

/// Distance between tab stops: eight average character widths of the font.
inline constexpr int kTabStopPixels = 40;

/// The tab stop distance in the strike of linePixels per line: it grows with
/// the line as the windows do, 40 at 13 pixels, 50 at 16, 60 at 20; any other
/// height counts as 13.
[[nodiscard]] int tabStopPixels(int linePixels);

/// One part of a caption as the window draws it.
struct CaptionPart {
    enum class Kind : std::uint8_t { Text, Tab, AcceleratorMark };
    Kind kind;
    std::string_view text; ///< for Text: UTF-8 that is drawn as it stands
};

/// The caption rules, for measuring, drawing and the accelerator alike: visits
/// the parts of caption in order. "&&" is the text "&"; a lone "&" is an
/// AcceleratorMark, not drawn, before the part it marks (at the end it marks
/// nothing); a tab is a Tab; all else is Text. Text parts are never empty and
/// point into caption.
void forEachCaptionPart(std::string_view caption,
                        const std::function<void(const CaptionPart&)>& visit);

/// Width of a caption on one line: "&&" draws as "&", a lone "&" is an
/// accelerator prefix and not drawn, a tab advances to the next multiple of
/// tabStop. pieceWidth measures plain UTF-8 text free of '&' and tabs.
[[nodiscard]] int captionWidth(std::string_view caption,
                               const std::function<int(std::string_view)>& pieceWidth,
                               int tabStop = kTabStopPixels);

/// Width in pixels of plain UTF-8 text in "MS Sans Serif" 8 pt at 96 dpi,
/// from a table generated off the font the window uses. Invalid UTF-8 bytes
/// count as single characters of cp1252.
[[nodiscard]] int msSansSerifPieceWidth(std::string_view text);

/// captionWidth with the headless table: what TempLabel reports, without a window.
[[nodiscard]] int msSansSerifWidth(std::string_view caption);

/// One glyph's advance in a width table.
struct GlyphWidth {
    char32_t codePoint;
    int width;
};

/// captionWidth measured with a width table sorted by code point, where a
/// character the table lacks is missingWidth wide: how the tests measure the
/// font's larger strikes.
[[nodiscard]] int tableCaptionWidth(std::span<const GlyphWidth> table, int missingWidth,
                                    std::string_view caption, int tabStop);

} // namespace analysis
