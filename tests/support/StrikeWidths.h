#pragma once
// The widths of the window font's 16- and 20-pixel strikes (120 and 144 dpi),
// for the tests that hold the window's measuring against them. The program
// itself measures those strikes through the font; only the 13-pixel table is
// part of it.

#include "analysis/TextWidth.h"

#include <string_view>

namespace strikewidths {

using analysis::GlyphWidth;

#include "MsSansSerifWidths16.inc"
#include "MsSansSerifWidths20.inc"

/// What the window measures for caption in the strike of linePixels per line
/// (16 or 20), with that strike's tab stops.
[[nodiscard]] inline int msSansSerifWidthAt(std::string_view caption, int linePixels) {
    const int tabStop = analysis::tabStopPixels(linePixels);
    return linePixels == 20
               ? analysis::tableCaptionWidth(kGlyphWidths20, kMissingGlyphWidth20, caption, tabStop)
               : analysis::tableCaptionWidth(kGlyphWidths16, kMissingGlyphWidth16, caption,
                                             tabStop);
}

} // namespace strikewidths
