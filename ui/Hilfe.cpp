#include "Hilfe.h"

THelpForm::THelpForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Hilfe"));
}
