#pragma once
// Screen density. The windows are laid out for 96 dpi, where a line of text is
// 13 pixels high; on a denser screen the designed geometry and the font grow
// with the line height. Qt's own scaling stays off: it would scale window
// positions and the sizes set at run time too, and it blurs the bitmap font.

class QWidget;

namespace framework {

struct ScreenDensity {
    /// Factor for the designed geometry (1 at 96 dpi).
    double scale = 1.0;
    /// The bitmap font's strike: 13, 16 or 20 pixels per line, or the 13-pixel
    /// one enlarged pixelFactor times. Qt's own widgets (dialogs, message
    /// boxes) draw in it; so do the program's own controls unless pixelFactor
    /// is above 1.
    int linePixels = 13;
    /// At a whole-number scale of 2 or more, the program's own controls draw
    /// their 96-dpi picture with each pixel a pixelFactor-square block, the
    /// 13-pixel strike included; 1 otherwise.
    int pixelFactor = 1;
};

/// The density for a logical dpi: 96 → ×1 with the 13-pixel strike, 120 →
/// ×1.25 with the 16-pixel strike, 144 → ×1.5 with the 20-pixel strike, and
/// from 168 on the nearest whole factor, drawn pixel for pixel enlarged (Qt's
/// own widgets with the 13-pixel strike enlarged as a strike of its own).
[[nodiscard]] ScreenDensity densityForDpi(double dpi);

/// Call before the QApplication is made: turns Qt's own scaling off and takes
/// a QT_SCALE_FACTOR out of the environment, to be folded into the density.
void takeOverScaling();

/// Sets the density from the primary screen's logical dpi times the factor
/// takeOverScaling took. On X without a font dpi setting, the X server's
/// resolution counts. Needs a QGuiApplication. From then on Qt takes every
/// screen for 96 dpi (Qt::AA_Use96Dpi), so call it once.
void detectScreenDensity();

/// The density in use; 96 dpi until detected or set.
[[nodiscard]] const ScreenDensity& screenDensity();
/// For windows made from now on; the window font follows on the next
/// setUpApplication.
void setScreenDensity(const ScreenDensity& density);

/// A designed length at the density in use, rounded to the nearest pixel.
[[nodiscard]] int scaled(int pixels);

/// Sizes in points (a document's fonts) times this draw at the density in use:
/// 1 where Qt's own font dpi already is the density's.
[[nodiscard]] double pointSizeFactor();

/// Scales the designed geometry of the controls in window, nested ones too
/// (position and size; an auto-sizing label keeps its size), and of window
/// itself (size only: window positions are not scaled).
void scaleDesignedGeometry(QWidget& window);

} // namespace framework
