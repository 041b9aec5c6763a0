#include "framework/Application.h"

#include "framework/Accessibility.h"
#include "framework/ClassicStyle.h"
#include "framework/HintTiming.h"
#include "framework/PixelDoubling.h"
#include "framework/ScreenDensity.h"
#include "framework/WindowFont.h"

#include "platform/FileError.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPalette>
#include <QSettings>
#include <QTranslator>

#include <algorithm>

namespace framework {
namespace {

constexpr int kTitleGap = 4;
constexpr int kTitleButton = 18;

// The classic Windows colours the windows were designed in.
QPalette classicPalette() {
    const QColor buttonFace(212, 208, 200);
    const QColor shadow(128, 128, 128);
    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, buttonFace);
        p.setColor(group, QPalette::Button, buttonFace);
        p.setColor(group, QPalette::Midlight, buttonFace);
        p.setColor(group, QPalette::Light, Qt::white);
        p.setColor(group, QPalette::Mid, shadow);
        p.setColor(group, QPalette::Dark, shadow);
        p.setColor(group, QPalette::Shadow, QColor(64, 64, 64));
        p.setColor(group, QPalette::Base, Qt::white);
        p.setColor(group, QPalette::AlternateBase, Qt::white);
        p.setColor(group, QPalette::WindowText, Qt::black);
        p.setColor(group, QPalette::ButtonText, Qt::black);
        p.setColor(group, QPalette::Text, Qt::black);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, QColor(10, 36, 106));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, QColor(255, 255, 225));
        p.setColor(group, QPalette::ToolTipText, Qt::black);
        p.setColor(group, QPalette::Link, Qt::blue);
        p.setColor(group, QPalette::PlaceholderText, shadow);
    }
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, shadow);
    p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(10, 36, 106));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    return p;
}

void installGermanQtTexts(QApplication& app) {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator; // Qt's dialogs then speak English; nothing else depends on it.
}

// Qt's own dialogs keep state in a per-user settings file (the file dialog:
// history, last folder, view) and read it back at the next start. The
// program keeps nothing from one run to the next, so settings files are
// looked for and stored where no folder can be made: below a device file,
// which fails even for root. Qt keeps each dialog's state in memory, so the
// dialog still remembers within one run.
void keepNoSettings() {
#ifndef Q_OS_WIN
    const QString nowhere = QStringLiteral("/dev/null/quendal");
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, nowhere);
#endif
}

} // namespace

void setUpApplication(QApplication& app) {
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral(QUENDAL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quendal"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    keepNoSettings();
    installGermanQtTexts(app);
    QApplication::setStyle(makeHintTimingStyle(makeClassicStyle()));
    QApplication::setPalette(classicPalette());
    QApplication::setFont(windowFont());
    installHintTiming(app);
    installAccessibility();
}

void showErrorBox(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kApplicationTitle), text,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    // A short text would make the box narrower than its title, and a window
    // manager then cuts the title. Room for the title in the system's bold
    // title font or the window font, whichever is wider, with the window icon
    // before it and four title buttons after it.
    // The system's font grows with the density like the rest. Where pixels
    // are enlarged, measured at 96 dpi and enlarged too, so that the box is
    // its 96-dpi picture enlarged: a font twice as large is not exactly
    // twice as wide.
    const int factor = pixelFactor();
    QFont systemTitleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    if (systemTitleFont.pointSizeF() > 0)
        systemTitleFont.setPointSizeF(systemTitleFont.pointSizeF() * pointSizeFactor() / factor);
    int titleWidth = 0;
    for (QFont titleFont : {systemTitleFont, controlFont(box.font())}) {
        titleFont.setBold(true);
        titleWidth =
            std::max(titleWidth, QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()));
    }
    const int titleRoom =
        factor * (titleWidth + 5 * controlPixels(kTitleButton) + 6 * controlPixels(kTitleGap));
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // Qt's fixed gap between the icon and the text grows like the margins.
        for (int i = 0; i < grid->count(); ++i)
            if (QSpacerItem* gap = grid->itemAt(i)->spacerItem())
                gap->changeSize(scaled(gap->sizeHint().width()), gap->sizeHint().height(),
                                QSizePolicy::Fixed, QSizePolicy::Fixed);
        grid->invalidate();
        grid->addItem(new QSpacerItem(titleRoom, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void handleCurrentException() noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& error) {
            showErrorBox(QString::fromUtf8(platform::errorBoxText(error.what())));
        } catch (...) {
            showErrorBox(QString::fromUtf8(platform::errorBoxText("Unbekannter Fehler")));
        }
    } catch (...) {
        // The error box itself failed (out of memory): nothing left to show it with.
    }
}

namespace {
// The window font is built into the Windows program. Qt's GDI font database
// cannot take it from memory (no family comes back, so a substitute face
// would be drawn); FreeType draws it as on Linux, strike by strike, with the
// widths of the width table. A -platform option still wins.
void chooseFontEngine() {
#ifdef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
#endif
}

int& beforeQt(int& argc) {
    takeOverScaling();
    chooseFontEngine();
    return argc;
}
} // namespace

Application::Application(int& argc, char** argv) : QApplication(beforeQt(argc), argv) {
    detectScreenDensity();
    setUpApplication(*this);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleCurrentException();
        return true;
    }
}

} // namespace framework
