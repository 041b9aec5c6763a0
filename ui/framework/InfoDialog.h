#pragma once
// The behaviour the two small windows (the About box and the help window)
// share: they have no cancel button, so Esc does nothing, and after the first
// showing each reopens where it was last closed.

#include <QDialog>
#include <QPoint>
#include <QSize>

#include <cstdint>

namespace framework {

class InfoDialog : public QDialog {
public:
    /// What is kept of the place a window closed at.
    enum class Keep : std::uint8_t {
        /// The client area's top left. A window manager may report the frame
        /// late (openbox after a click on the title bar), and a position taken
        /// by the frame would then creep by the frame's size on every showing.
        ClientPosition,
        /// The frame's position and the size, for a window the user resizes;
        /// nothing is kept while it is minimised or maximised.
        FramePositionAndSize,
    };

    InfoDialog(QWidget* parent, Qt::WindowFlags flags, Keep keep);

protected:
    /// Puts the window where it was last closed. Returns false before the
    /// first closing, when the window is to be placed some other way.
    bool reopenWhereClosed();

    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Keep m_keep;
    bool m_closedBefore = false;
    QPoint m_lastPosition;
    QSize m_lastSize;
};

} // namespace framework
