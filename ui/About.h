#pragma once
// The About box "Info": program name, version and copyright line. Shown
// modally with exec(); OK (Enter, Space) closes it with QDialog::Accepted,
// the close box with QDialog::Rejected, Esc does nothing.
//
// The first showing centres the box on the primary screen by its outer size;
// every later showing puts it where it was when it last closed.

#include "ui_About.h"

#include "framework/InfoDialog.h"

class TAboutBox : public framework::InfoDialog {
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    void setVisible(bool visible) override;

private:
    void placeForShowing();

    Ui::AboutBox ui;
};
