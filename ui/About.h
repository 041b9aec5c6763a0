#pragma once
// The About box: program name, version and copyright, shown modally.

#include <QDialog>

class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};
