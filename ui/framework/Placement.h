#pragma once
// Where a window goes on its first showing. A window manager's frame is only
// known once a window is on screen, but the placements are by outer size.

#include <QMargins>
#include <QPoint>
#include <QSize>

class QWidget;

namespace framework {

/// The frame a window manager will draw around window: its own once it has
/// been shown or, where the system knows it beforehand (Windows, or an X11
/// window manager that announces frames), once its native window exists;
/// else the frame of the program's other visible windows (a window manager
/// decorates a program's windows alike). No frame at all without a window
/// manager.
[[nodiscard]] QMargins expectedFrame(const QWidget& window);

/// window's size with expectedFrame around it.
[[nodiscard]] QSize expectedOuterSize(const QWidget& window);

/// Puts window's client area where its frame, as expectedFrame says, has its
/// top left at frameTopLeft. Qt's own move() takes the position for the
/// client area instead once the native window exists and the frame is not
/// yet known.
void moveFrameTo(QWidget& window, QPoint frameTopLeft);

} // namespace framework
