#pragma once
// At a whole-number density (192 dpi: 2) the program's own controls draw their
// 96-dpi picture with every pixel enlarged to a square block. The bitmap font
// has no strike that large, and a picture enlarged by a whole number stays as
// crisp as the original, where a smoothed one or a smaller strike would not.

#include <QFont>
#include <QPixmap>
#include <QSize>

#include <functional>

class QPainter;
class QRect;

namespace framework {

/// The density's pixelFactor: 2 or more at a whole-number density, else 1.
[[nodiscard]] int pixelFactor();

/// Whether paintPixels is drawing a picture just now (whose pixels are 96-dpi ones).
[[nodiscard]] bool insidePicture();

/// font in the strike the program's own controls measure and draw with: the
/// 13-pixel one when pixels are enlarged, else font itself.
[[nodiscard]] QFont controlFont(QFont font);

/// A designed length (96 dpi) in the pixels the program's own controls draw
/// in: as designed when pixels are enlarged, else scaled by the density.
[[nodiscard]] int controlPixels(int designed);

/// picture with each pixel a pixelFactor-square block; unchanged at a factor of 1.
[[nodiscard]] QPixmap enlargedPixels(const QPixmap& picture);

/// A size in the pixels paintPixels lets paint draw in: divided by the
/// pixelFactor, rounded up.
[[nodiscard]] QSize pictureSize(QSize size);

/// Lets paint draw target's picture in 96-dpi pixels, from (0, 0), and puts it
/// into target (in painter's pixels). With a pixelFactor k above 1, paint
/// draws on a transparent picture of target's size divided by k (rounded up),
/// which is then drawn with each pixel a k × k block; otherwise paint draws
/// on painter directly, moved to target's corner and clipped to it.
void paintPixels(QPainter& painter, const QRect& target,
                 const std::function<void(QPainter&)>& paint);

} // namespace framework
