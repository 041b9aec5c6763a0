/*
 * Remembers where the dialog was each time the program hides it, and puts it back there through
 * reopenWhereClosed; Esc presses stop here, so QDialog never rejects the dialog on Esc.
 */
#include "framework/InfoDialog.h"

#include <QHideEvent>
#include <QKeyEvent>

namespace framework {

InfoDialog::InfoDialog(QWidget* parent, Qt::WindowFlags flags, Keep keep)
    : QDialog(parent, flags), m_keep(keep) {}

bool InfoDialog::reopenWhereClosed() {
    if (!m_closedBefore)
        return false;
    if (m_keep == Keep::ClientPosition) {
        // setGeometry places the client area at the kept point, where move() would place the frame
        // there.
        setGeometry(QRect(m_lastPosition, size()));
    } else {
        move(m_lastPosition);
        resize(m_lastSize);
    }
    return true;
}

void InfoDialog::hideEvent(QHideEvent* event) {
    // A spontaneous hide comes from the window system (minimising), not
    // from closing the window.
    if (!event->spontaneous()) {
        if (m_keep == Keep::ClientPosition) {
            m_closedBefore = true;
            m_lastPosition = geometry().topLeft();
        } else if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
            m_closedBefore = true;
            m_lastPosition = pos();
            m_lastSize = size();
        }
    }
    QDialog::hideEvent(event);
}

void InfoDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace framework
