#include "framework/ScreenDensity.h"

#include "framework/AutoSizeLabel.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <optional>

#ifdef QUENDAL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace framework {
namespace {

ScreenDensity g_density;
double g_takenFactor = 1.0;

std::optional<double> xServerDpi() {
#ifdef QUENDAL_HAVE_XCB
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr)
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr || screen->height_in_millimeters == 0)
        return std::nullopt;
    return screen->height_in_pixels * 25.4 / screen->height_in_millimeters;
#else
    return std::nullopt;
#endif
}

} // namespace

ScreenDensity densityForDpi(double dpi) {
    const double factor = dpi / 96.0;
    if (!(factor >= 1.125))
        return {1.0, 13};
    if (factor < 1.375)
        return {1.25, 16};
    if (factor < 1.75)
        return {1.5, 20};
    const double whole = std::round(factor);
    return {whole, 13 * static_cast<int>(whole), static_cast<int>(whole)};
}

void takeOverScaling() {
    bool ok = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    if (ok && factor > 0)
        g_takenFactor = factor;
    qunsetenv("QT_SCALE_FACTOR");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

void detectScreenDensity() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // Without a font dpi setting (Xft.dpi) Qt reports 96 on X; the server's
    // own resolution (Xvfb -dpi, xrandr --dpi) is then the setting.
    if (dpi == 96.0)
        dpi = xServerDpi().value_or(dpi);
    setScreenDensity(densityForDpi(dpi * g_takenFactor));
    // The density is the program's to apply. Qt would grow its styles'
    // margins and icons and every point size with a font dpi setting a
    // second time, but not with the server's resolution.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
}

const ScreenDensity& screenDensity() {
    return g_density;
}

void setScreenDensity(const ScreenDensity& density) {
    g_density = density;
}

double pointSizeFactor() {
    // The dpi Qt turns points into pixels at.
    const double fontDpi = QFontMetricsF(QGuiApplication::font()).fontDpi();
    return fontDpi > 0 ? 96.0 * g_density.scale / fontDpi : 1.0;
}

int scaled(int pixels) {
    return static_cast<int>(std::lround(pixels * g_density.scale));
}

void scaleDesignedGeometry(QWidget& window) {
    if (g_density.scale == 1.0)
        return;
    // Every control of this window, inside panels too, but none of another
    // window's; a layout places its own controls again anyway.
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (child->window() != &window)
            continue;
        const QRect r = child->geometry();
        // A label's size follows its caption in the font in use.
        if (dynamic_cast<AutoSizeLabel*>(child) != nullptr) {
            child->move(scaled(r.x()), scaled(r.y()));
            continue;
        }
        child->setGeometry(scaled(r.x()), scaled(r.y()), scaled(r.width()), scaled(r.height()));
        // A control held to a designed size in a layout (the help window's
        // status bar) grows too.
        const auto scaledLimit = [](int limit) {
            return limit > 0 && limit < QWIDGETSIZE_MAX ? scaled(limit) : limit;
        };
        child->setMinimumSize(scaledLimit(child->minimumWidth()),
                              scaledLimit(child->minimumHeight()));
        child->setMaximumSize(scaledLimit(child->maximumWidth()),
                              scaledLimit(child->maximumHeight()));
    }
    const QSize size(scaled(window.width()), scaled(window.height()));
    if (window.minimumSize() == window.maximumSize())
        window.setFixedSize(size);
    else
        window.resize(size);
}

} // namespace framework
