#pragma once
// The font every window uses: "MS Sans Serif", 11 px high on a 13 px line
// (8 pt at 96 dpi; the 16 and 20 px strikes on denser screens, the 13 px one
// enlarged at whole-number densities), regular, from a bitmap TrueType
// file: shipped beside the program, or built into it on Windows.

#include <QByteArray>
#include <QFont>
#include <QString>

namespace framework {

/// The window font. On first use it registers the font file, looked for in
/// this order: the program's resources (:/fonts/, only the Windows program
/// has it there), <program folder>/fonts/, <program folder>/../share/quendal/fonts/,
/// /usr/share/wine/fonts/ (all as ms_sans_serif.ttf). Without a file it asks
/// for the system's "MS Sans Serif" (present on Windows), which elsewhere
/// falls back to the default sans font; a warning then goes to stderr.
/// No fallback fonts are merged in and no anti-aliasing is applied, so the
/// widths are exactly analysis::msSansSerifPieceWidth's.
/// Needs a QGuiApplication.
[[nodiscard]] QFont windowFont();

/// The bitmap font file font with its strike of linePixels per line moved to
/// the front of its strike list (EBLC table), where Qt looks for the one size
/// it registers. Unchanged if the font has no such strike.
[[nodiscard]] QByteArray withStrikeFirst(QByteArray font, int linePixels);

/// The bitmap font file font with one more strike, its first: the strike of
/// linePixels per line with each pixel a factor × factor block (linePixels ×
/// factor per line). The other strikes stay, so that a font engine that takes
/// this file for another size still finds that size's own strike. Unchanged if
/// font has no such strike or one it cannot read.
[[nodiscard]] QByteArray withEnlargedStrike(QByteArray font, int linePixels, int factor);

} // namespace framework
