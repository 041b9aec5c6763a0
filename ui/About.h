#pragma once
// The About box "Info": program name, version and copyright line. Shown
// modally with exec(); OK (Enter, Space) closes it with QDialog::Accepted,
// the close box with QDialog::Rejected, Esc does nothing.
//
// The first showing centres the box on the primary screen by its outer size;
// every later showing puts it where it was when it last closed.

#include "ui_About.h"

#include <QDialog>
#include <QPoint>

class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void placeForShowing();

    Ui::AboutBox ui;
    bool m_shownBefore = false;
    QPoint m_lastPosition; // of the client area, without the frame
};
