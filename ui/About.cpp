#include "About.h"

#include "framework/PixelDoubling.h"
#include "framework/Placement.h"
#include "framework/ScreenDensity.h"
#include "framework/WindowFont.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace {

// The application icon, drawn at its own 32 x 32 size; where the program's
// pixels are enlarged, enlarged with them.
QPixmap programIcon() {
    QPixmap icon(QStringLiteral(":/icons/quendal.png"));
    if (icon.isNull())
        icon = QApplication::windowIcon().pixmap(32, 32);
    return framework::enlargedPixels(icon);
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : InfoDialog(parent,
                 Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                     Qt::MSWindowsFixedSizeDialogHint,
                 Keep::ClientPosition) {
    ui.setupUi(this);
    setFont(framework::windowFont());
    framework::scaleDesignedGeometry(*this);
    setFixedSize(framework::scaled(298), framework::scaled(213));

    ui.ProgramIcon->setPixmap(programIcon());
    ui.Panel1->setLineWidth(ui.Panel1->lineWidth() * framework::pixelFactor());
    // Labels without word wrap follow their caption; Version keeps its width
    // and grows to the wrapped text. The empty Comments keeps its three lines.
    ui.ProductName->adjustSize();
    ui.Copyright->adjustSize();
    ui.Version->resize(ui.Version->width(), ui.Version->heightForWidth(ui.Version->width()));

    connect(ui.OKButton, &QPushButton::clicked, this, &QDialog::accept);
    ui.OKButton->setFocus();
}

void TAboutBox::setVisible(bool visible) {
    if (visible && !isVisible()) {
        placeForShowing();
        ui.OKButton->setFocus();
    }
    QDialog::setVisible(visible);
}

void TAboutBox::placeForShowing() {
    if (reopenWhereClosed())
        return;
    winId(); // the native window, whose frame the system may know already
    const QSize outer = framework::expectedOuterSize(*this);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, outer.width(), outer.height());
    // Integer division rounds toward zero; a box larger than the screen goes to 0.
    const int left = std::max(0, (area.width() - outer.width()) / 2);
    const int top = std::max(0, (area.height() - outer.height()) / 2);
    framework::moveFrameTo(*this, area.topLeft() + QPoint(left, top));
}
