#pragma once
// Text measurement in the window font, as an auto-sizing label measures its
// caption. The caption rules are shared by the window (which measures each
// piece with its real font) and headless code (which uses a width table).

#include <functional>
#include <string_view>

namespace analysis {

/// Distance between tab stops: eight average character widths of the font.
inline constexpr int kTabStopPixels = 40;

/// Width of a caption on one line: "&&" draws as "&", a lone "&" is an
/// accelerator prefix and not drawn, a tab advances to the next multiple of
/// kTabStopPixels. pieceWidth measures plain UTF-8 text free of '&' and tabs.
[[nodiscard]] int captionWidth(std::string_view caption,
                               const std::function<int(std::string_view)>& pieceWidth);

/// Width in pixels of plain UTF-8 text in "MS Sans Serif" 8 pt at 96 dpi,
/// from a table generated off the font the window uses. Invalid UTF-8 bytes
/// count as single characters of cp1252.
[[nodiscard]] int msSansSerifPieceWidth(std::string_view text);

/// captionWidth with the headless table: what TempLabel reports, without a window.
[[nodiscard]] int msSansSerifWidth(std::string_view caption);

} // namespace analysis
