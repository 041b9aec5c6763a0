#include "framework/Placement.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace framework {
namespace {

QMargins frameOf(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

} // namespace

QMargins expectedFrame(const QWidget& window) {
    const QMargins own = frameOf(window);
    if (!own.isNull())
        return own;
    // Windows draws the frame from the window's own styles (a dialog's is
    // thinner than a main window's) and knows it once the native window exists.
    if (const QWindow* native = window.windowHandle();
        native != nullptr && !native->frameMargins().isNull())
        return native->frameMargins();
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible())
            continue;
        const QMargins frame = frameOf(*other);
        if (!frame.isNull())
            return frame;
    }
    return own;
}

QSize expectedOuterSize(const QWidget& window) {
    return window.size().grownBy(expectedFrame(window));
}

} // namespace framework
