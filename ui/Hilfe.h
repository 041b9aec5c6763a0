#pragma once
// The help window: shows the help document Quendal.rtf from the current directory.

#include <QDialog>

class THelpForm : public QDialog {
public:
    explicit THelpForm(QWidget* parent = nullptr);
};
