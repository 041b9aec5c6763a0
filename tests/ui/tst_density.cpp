// The windows on a denser screen: the density chosen for a dpi, the main
// window's designed geometry and font at 120 dpi (while its position and the
// column widths set at run time stay), and the shortening of long paths
// measured in the strike the window draws with.

#include "About.h"
#include "Hilfe.h"
#include "MainUnit.h"
#include "ModalAnswers.h"
#include "StrikeWidths.h"
#include "TempDir.h"

#include "analysis/PageScan.h"
#include "analysis/TextWidth.h"
#include "framework/Application.h"
#include "framework/AutoSizeLabel.h"
#include "framework/Bevel.h"
#include "framework/FlatSpeedButton.h"
#include "framework/ScreenDensity.h"
#include "framework/StringGrid.h"
#include "framework/WindowFont.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

// A main window made at a dpi (120 unless told); the density goes back to 96
// afterwards.
struct WindowAtDpi {
    explicit WindowAtDpi(double dpi = 120) {
        framework::setScreenDensity(framework::densityForDpi(dpi));
        framework::setUpApplication(*qApp);
#ifdef Q_OS_WIN
        startFolder = "C:\\homepage\\varnholm";
        fs::create_directories(startFolder);
#else
        startFolder = home.mkdir("homepage/varnholm");
        qputenv("HOME", QByteArray::fromStdString(home.path().string()));
#endif
        windows = std::make_unique<QuendalWindows>();
#ifdef Q_OS_WIN
        windows->MainForm.setSystemOpenDialog(false); // answered here as a Qt dialog
#endif
        windows->MainForm.show();
        windows->MainForm.activateWindow();
        if (!QTest::qWaitForWindowActive(&windows->MainForm))
            qWarning("main window did not become active");
    }
    ~WindowAtDpi() {
        windows.reset();
        framework::setScreenDensity(framework::densityForDpi(96));
        framework::setUpApplication(*qApp);
    }
    WindowAtDpi(const WindowAtDpi&) = delete;
    WindowAtDpi& operator=(const WindowAtDpi&) = delete;

    [[nodiscard]] TMainForm& form() const {
        return windows->MainForm;
    }
    template <class T> [[nodiscard]] T* control(const char* name) const {
        return form().findChild<T*>(QString::fromLatin1(name));
    }

    TempDir home;
    fs::path startFolder;
    std::unique_ptr<QuendalWindows> windows;
};

} // namespace

class TestDensity : public QObject {
    Q_OBJECT

private slots:
    void densityFollowsTheDpi_data();
    void densityFollowsTheDpi();
    void geometryAndFontScaleButNotPositionOrRunTimeSizes();
    void shorteningAt120DpiUsesTheSixteenPixelStrike();
    void wholeFactorDrawsTheNinetySixDpiPictureEnlarged();
    void qtWidgetsDrawTheNinetySixDpiTextEnlarged();
    void aboutAndErrorBoxesGrowWithTheirPictures();
    void tableBorderGrowsWithItsPicture();
    void errorBoxIconGrowsWithTheLine();
    void errorBoxLayoutGrowsWithItsPicture();
    void helpMenuBarGrowsWithItsPicture();
    void spacingInsideControlsGrowsWithTheLine_data();
    void spacingInsideControlsGrowsWithTheLine();
    void helpDocumentGrowsWithTheDensity();
    void helpStatusBarGrowsWithTheLine_data();
    void helpStatusBarGrowsWithTheLine();
};

void TestDensity::densityFollowsTheDpi_data() {
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("linePixels");
    QTest::addColumn<int>("pixelFactor");
    QTest::newRow("72") << 72.0 << 1.0 << 13 << 1;
    QTest::newRow("96") << 96.0 << 1.0 << 13 << 1;
    QTest::newRow("120") << 120.0 << 1.25 << 16 << 1;
    QTest::newRow("144") << 144.0 << 1.5 << 20 << 1;
    QTest::newRow("168") << 168.0 << 2.0 << 26 << 2;
    QTest::newRow("192") << 192.0 << 2.0 << 26 << 2;
    QTest::newRow("288") << 288.0 << 3.0 << 39 << 3;
}

void TestDensity::densityFollowsTheDpi() {
    QFETCH(double, dpi);
    QFETCH(double, scale);
    QFETCH(int, linePixels);
    QFETCH(int, pixelFactor);
    const framework::ScreenDensity density = framework::densityForDpi(dpi);
    QCOMPARE(density.scale, scale);
    QCOMPARE(density.linePixels, linePixels);
    QCOMPARE(density.pixelFactor, pixelFactor);
}

namespace {

// Whether every pixel of image repeats in factor × factor blocks, and how many
// pixels differ from the top-left one (so that a blank picture does not pass).
bool isEnlargedBy(const QImage& image, int factor, int& marked) {
    marked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(x - x % factor, y - y % factor))
                return false;
            marked += image.pixel(x, y) != image.pixel(0, 0) ? 1 : 0;
        }
    return true;
}

} // namespace

void TestDensity::wholeFactorDrawsTheNinetySixDpiPictureEnlarged() {
    const WindowAtDpi window(192);
    TMainForm& form = window.form();
    // Labels, bold ones too, the bevels and the buttons: every pixel a 2 x 2 block.
    for (const char* name :
         {"Label28", "Label56", "Bevel1", "Bevel2", "OpenButton", "AboutButton"}) {
        auto* control = window.control<QWidget>(name);
        QVERIFY2(control != nullptr, name);
        int marked = 0;
        QVERIFY2(isEnlargedBy(control->grab().toImage(), 2, marked), name);
        QVERIFY2(marked > 0, name);
    }
    // Text is measured in the 96-dpi strike, twice: labels and the shortening alike.
    for (const char* text : {"Dateiname", "Gesamtgröße: 61 KB", "/…/BILDER/LOGO.GIF", "Ä&&Ö\tß"})
        QCOMPARE(form.textWidth(text), 2 * analysis::msSansSerifWidth(text));
    auto* label = window.control<framework::AutoSizeLabel>("Label28");
    QCOMPARE(label->width(), 2 * analysis::msSansSerifWidth(label->caption().toStdString()));
    QCOMPARE(label->height(), 26);
}

void TestDensity::geometryAndFontScaleButNotPositionOrRunTimeSizes() {
    const WindowAtDpi window;
    TMainForm& form = window.form();
    QCOMPARE(form.size(), QSize(403, 321)); // 322 x 257
    QCOMPARE(form.pos(), QPoint(207, 118));
    QCOMPARE(form.fontMetrics().height(), 16);
    QCOMPARE(window.control<framework::Bevel>("Bevel1")->geometry(), QRect(18, 188, 131, 121));
    QCOMPARE(window.control<framework::FlatSpeedButton>("OpenButton")->geometry(),
             QRect(170, 240, 91, 28));
    QCOMPARE(window.control<QWidget>("Label28")->geometry().topLeft(), QPoint(25, 210));
    QCOMPARE(window.control<QWidget>("Label28")->height(), 16);
    auto* grid = window.control<framework::StringGrid>("StringGrid");
    QCOMPARE(grid->geometry(), QRect(10, 30, 381, 141));
    QCOMPARE(grid->defaultRowHeight(), 20);
    QCOMPARE(grid->columnWidth(0), 229);
    QCOMPARE(grid->columnWidth(1), 70);
    // Qt's open dialog grows with the line too, not only with its text.
    const auto* dialog = form.findChild<QDialog*>(QStringLiteral("OpenDialog"));
    QVERIFY(dialog != nullptr);
    QVERIFY2(dialog->width() >= 764 && dialog->height() >= 510,
             qPrintable(QStringLiteral("%1 x %2").arg(dialog->width()).arg(dialog->height())));
}

namespace {

// The density for windows made meanwhile; 96 dpi again afterwards.
struct DensityScope {
    explicit DensityScope(double dpi) {
        framework::setScreenDensity(framework::densityForDpi(dpi));
        framework::setUpApplication(*qApp);
    }
    ~DensityScope() {
        framework::setScreenDensity(framework::densityForDpi(96));
        framework::setUpApplication(*qApp);
    }
    DensityScope(const DensityScope&) = delete;
    DensityScope& operator=(const DensityScope&) = delete;
};

bool isDark(QRgb pixel) {
    return qGray(pixel) < 128;
}

// The first column from left on with a dark pixel between rows top and
// bottom (exclusive), or -1.
int firstDarkColumn(const QImage& image, int left = 0, int top = 0, int bottom = -1) {
    if (bottom < 0)
        bottom = image.height();
    for (int x = left; x < image.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (isDark(image.pixel(x, y)))
                return x;
    return -1;
}

int firstDarkRow(const QImage& image, int left, int right) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = left; x < right; ++x)
            if (isDark(image.pixel(x, y)))
                return y;
    return -1;
}

// image with each pixel a factor-square block.
QImage enlarged(const QImage& image, int factor) {
    return image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

void TestDensity::qtWidgetsDrawTheNinetySixDpiTextEnlarged() {
    // Qt's own label in the window font, at 96 dpi and then at 192 and 288.
    const QString text = QStringLiteral("Gesamtgröße: Öffnen (gjpqy) – 61 KB");
    QLabel small(text);
    small.setFont(framework::windowFont());
    small.resize(small.sizeHint());
    const QImage picture = small.grab().toImage();
    int marked = 0;
    QVERIFY(isEnlargedBy(picture, 1, marked) && marked > 0);

    for (const int factor : {2, 3}) {
        const DensityScope density(96.0 * factor);
        const QFont font = framework::windowFont();
        const QFontMetrics metrics(font);
        QCOMPARE(metrics.height(), 13 * factor);
        for (const char* caption : {"Dateiname", "Gesamtgröße: 61 KB", "/…/BILDER/LOGO.GIF"})
            QCOMPARE(metrics.horizontalAdvance(QString::fromUtf8(caption)),
                     factor * analysis::msSansSerifWidth(caption));
        QLabel large(text);
        large.setFont(font);
        large.resize(small.size() * factor);
        QCOMPARE(large.grab().toImage(), enlarged(picture, factor));
    }

    // A font without the strike asked for, or not a font at all, stays as it is.
    const QByteArray notAFont("EBLC EBDT, but no table directory");
    QCOMPARE(framework::withEnlargedStrike(notAFont, 13, 2), notAFont);
}

namespace {

// An error box's icon as drawn (in one pixel format: Windows' icons come in
// another at each size) and the size of its OK button.
std::pair<QImage, QSize> errorBoxPictures() {
    std::pair<QImage, QSize> pictures;
    ModalAnswers answers({[&](QWidget* window) {
        for (const auto* label : window->findChildren<QLabel*>())
            if (!label->pixmap().isNull())
                pictures.first = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        pictures.second = window->findChild<QPushButton*>()->size();
        window->close();
    }});
    framework::showErrorBox(QStringLiteral("Ungültiger Dateiname."));
    return pictures;
}

// A push button of size with the keyboard focus, as the style draws it: a
// window's own focus depends on the window system's timing.
QImage focusedButton(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(framework::windowFont());
    QStyleOptionButton option;
    option.rect = QRect(QPoint(0, 0), size);
    option.state =
        QStyle::State_Enabled | QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    option.features = QStyleOptionButton::DefaultButton;
    option.text = QStringLiteral("&OK");
    option.palette = QApplication::palette();
    option.fontMetrics = painter.fontMetrics();
    QApplication::style()->drawControl(QStyle::CE_PushButton, &option, &painter);
    return image;
}

} // namespace

void TestDensity::aboutAndErrorBoxesGrowWithTheirPictures() {
    const QImage about = TAboutBox().grab().toImage();
    const QImage icon = errorBoxPictures().first;
    QVERIFY(!icon.isNull());
    const QImage button = focusedButton({75, 23});

    for (const int factor : {2, 3}) {
        const DensityScope density(96.0 * factor);
        // Labels, icon, the panel's frame and the button: the 96-dpi box enlarged.
        QCOMPARE(TAboutBox().grab().toImage(), enlarged(about, factor));
        const auto [largeIcon, buttonSize] = errorBoxPictures();
        QCOMPARE(largeIcon, enlarged(icon, factor));
        QVERIFY(buttonSize.width() >= 75 * factor && buttonSize.height() >= 23 * factor);
        // Bevel, default outline, caption, accelerator and focus frame alike.
        QCOMPARE(focusedButton(QSize(75, 23) * factor), enlarged(button, factor));
    }
}

void TestDensity::tableBorderGrowsWithItsPicture() {
    // The sunken border: two lines, grey and dark above and left, white and
    // light below and right. (The columns keep the widths set at run time.)
    const auto border = [](double dpi) {
        const WindowAtDpi window(dpi);
        QImage image = window.control<framework::StringGrid>("StringGrid")->grab().toImage();
        const int width = 2 * framework::screenDensity().pixelFactor;
        QPainter(&image).fillRect(image.rect().adjusted(width, width, -width, -width), Qt::red);
        return image;
    };
    const QImage small = border(96);
    for (const int factor : {2, 3}) {
        QImage large = enlarged(small, factor);
        const int width = 2 * factor;
        QPainter(&large).fillRect(large.rect().adjusted(width, width, -width, -width), Qt::red);
        QCOMPARE(border(96.0 * factor), large);
    }
}

void TestDensity::errorBoxIconGrowsWithTheLine() {
    const QSize icon = errorBoxPictures().first.size();
    QVERIFY(!icon.isEmpty());
    for (const double dpi : {120.0, 144.0}) {
        const DensityScope density(dpi);
        QCOMPARE(errorBoxPictures().first.size(), icon * framework::screenDensity().scale);
    }
}

void TestDensity::errorBoxLayoutGrowsWithItsPicture() {
    // The box and where its text stands: the 96-dpi layout, enlarged.
    const auto layout = [] {
        QList<QRect> places;
        ModalAnswers answers({[&](QWidget* window) {
            places << window->rect()
                   << window->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->geometry();
            window->close();
        }});
        framework::showErrorBox(QStringLiteral("Ungültiger Dateiname."));
        return places;
    };
    const QList<QRect> small = layout();
    QCOMPARE(small.size(), 2);
    // (Three times as large, it would not fit the test screen.)
    const DensityScope density(192);
    QList<QRect> expected;
    for (const QRect& r : small)
        expected << QRect(r.topLeft() * 2, r.size() * 2);
    QCOMPARE(layout(), expected);
}

void TestDensity::helpMenuBarGrowsWithItsPicture() {
    // The help window's menu bar: icon and caption side by side.
    const auto menuBar = [] {
        THelpForm form;
        auto* bar = form.findChild<QMenuBar*>(QStringLiteral("MainMenu1"));
        // Its items, without the one-pixel gap a window keeps below a menu bar.
        return bar->grab().toImage().copy(0, 0, bar->width(), bar->sizeHint().height());
    };
    const QImage bar = menuBar();
    for (const int factor : {2, 3}) {
        const DensityScope density(96.0 * factor);
        QCOMPARE(menuBar(), enlarged(bar, factor));
    }
}

void TestDensity::spacingInsideControlsGrowsWithTheLine_data() {
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("tabStop");
    QTest::addColumn<int>("cellInset");
    QTest::addColumn<int>("glyphSpacing");
    QTest::newRow("96") << 96.0 << 40 << 2 << 4;
    QTest::newRow("120") << 120.0 << 50 << 3 << 5;
    QTest::newRow("144") << 144.0 << 60 << 3 << 6;
    QTest::newRow("192") << 192.0 << 80 << 4 << 8;
}

void TestDensity::spacingInsideControlsGrowsWithTheLine() {
    QFETCH(double, dpi);
    QFETCH(int, tabStop);
    QFETCH(int, cellInset);
    QFETCH(int, glyphSpacing);
    const DensityScope density(dpi);

    // Where the letter alone starts in a label: its bearing, and its top row.
    framework::AutoSizeLabel letter;
    letter.setCaption(QStringLiteral("Hl"));
    const QImage letterImage = letter.grab().toImage();
    const int bearing = firstDarkColumn(letterImage);
    const int letterTop = firstDarkRow(letterImage, 0, letterImage.width());
    QVERIFY(bearing >= 0 && letterTop >= 0);

    framework::AutoSizeLabel tabbed;
    tabbed.setCaption(QStringLiteral("\tHl"));
    QCOMPARE(tabbed.width(), tabStop + letter.width());
    QCOMPARE(firstDarkColumn(tabbed.grab().toImage()), tabStop + bearing);

    framework::StringGrid grid;
    grid.setDefaultRowHeight(framework::scaled(16));
    grid.setColumnCount(1);
    grid.setRowCount(3);
    grid.setColumnWidth(0, 200);
    grid.setCell(0, 2, QStringLiteral("Hl"));
    grid.resize(260, 200);
    const QImage cells = grid.viewport()->grab().toImage();
    const int rowTop = 2 * (grid.defaultRowHeight() + framework::screenDensity().pixelFactor);
    const int rowBottom = rowTop + grid.defaultRowHeight();
    QCOMPARE(firstDarkColumn(cells, 0, rowTop, rowBottom), cellInset + bearing);
    QCOMPARE(firstDarkRow(cells.copy(0, rowTop, 200, grid.defaultRowHeight()), 0, 200),
             cellInset + letterTop);

    // A solid glyph: its last column, then the gap, then the caption.
    QImage solid(16, 16, QImage::Format_RGB32);
    solid.fill(Qt::black);
    solid.setPixel(0, 15, qRgb(255, 255, 255)); // the transparent colour
    framework::FlatSpeedButton button;
    button.setGlyph(QPixmap::fromImage(solid));
    button.setCaption(QStringLiteral("Hl"));
    button.resize(framework::scaled(80), framework::scaled(22));
    const QImage face = button.grab().toImage();
    const int middle = face.height() / 2;
    const int glyphLeft = firstDarkColumn(face, 0, middle, middle + 1);
    int glyphEnd = glyphLeft;
    while (isDark(face.pixel(glyphEnd, middle)))
        ++glyphEnd;
    const int captionLeft = firstDarkColumn(face, glyphEnd);
    QCOMPARE(captionLeft - glyphEnd, glyphSpacing + bearing);
}

void TestDensity::shorteningAt120DpiUsesTheSixteenPixelStrike() {
    const WindowAtDpi window;
    TMainForm& form = window.form();
    const auto width16 = [](std::string_view text) {
        return strikewidths::msSansSerifWidthAt(text, 16);
    };
    for (const char* text : {"Dateiname", "Gesamtgröße: 61 KB", "/…/BILDER/LOGO.GIF", "Ä&&Ö\tß"})
        QCOMPARE(form.textWidth(text), width16(text));

    // A page whose shortened row keeps a folder more or less depending on
    // the strike; how long its folder's name must be depends on the
    // temporary folder's own path.
    TempDir site;
    const char separator = static_cast<char>(fs::path::preferred_separator);
    std::string full;
    std::string at16;
    for (std::string folder = "o";; folder += 'o') {
        QVERIFY2(folder.size() < 200, "no folder name tells the two strikes apart");
        full = (site.path() / folder / "seite.html").make_preferred().string();
        at16 = analysis::shortenPath(full, 229 - 18, separator, width16);
        if (at16 != analysis::shortenPath(full, 229 - 18, separator, analysis::msSansSerifWidth)) {
            site.write(folder + "/seite.html", "");
            break;
        }
    }

    ModalAnswers answers({typeInDialog(QString::fromStdString(full))});
    QTest::keyClick(&form, Qt::Key_F);
    QCOMPARE(answers.used(), std::size_t{1});
    QCOMPARE(answers.unexpected(), 0);
    const auto* grid = window.control<framework::StringGrid>("StringGrid");
    QCOMPARE(grid->cell(0, 1), QString::fromStdString(at16));
}

void TestDensity::helpDocumentGrowsWithTheDensity() {
    // Qt's font dpi is 96 here, so the document's 10 points must grow by 1.5,
    // and so must its lengths.
    framework::setScreenDensity(framework::densityForDpi(144));
    TempDir folder;
    folder.write("Quendal.rtf",
                 "{\\rtf1\\ansi\\fs20 Hilfe\\par\\li720\\fi-360 1.\\tab Liste\\par}");
    const QString before = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(folder.path().string()));
    double points = 0;
    QTextBlockFormat item;
    {
        THelpForm form;
        ModalAnswers answers({[&](QWidget* window) {
            const auto* edit = window->findChild<QTextEdit*>(QStringLiteral("HelpRichEdit"));
            points = edit->document()->find(QStringLiteral("Hilfe")).charFormat().fontPointSize();
            item = edit->document()->find(QStringLiteral("Liste")).blockFormat();
            window->close();
        }});
        form.exec();
    }
    QDir::setCurrent(before);
    framework::setScreenDensity(framework::densityForDpi(96));
    QCOMPARE(points, 15.0);
    // The list's indent (720 twips, 48 pixels at 96 dpi), its hanging first
    // line and the tab stop at the indent grow by 1.5 too.
    QCOMPARE(item.leftMargin(), 72.0);
    QCOMPARE(item.textIndent(), -36.0);
    QCOMPARE(item.tabPositions().value(0).position, 36.0);
}

void TestDensity::helpStatusBarGrowsWithTheLine_data() {
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("gripSide");
    QTest::newRow("96") << 96.0 << 19 << 13;
    QTest::newRow("120") << 120.0 << 24 << 16;
    QTest::newRow("144") << 144.0 << 29 << 20;
    QTest::newRow("192") << 192.0 << 38 << 26;
}

void TestDensity::helpStatusBarGrowsWithTheLine() {
    // The status bar is held to its designed height; it and its grip grow.
    QFETCH(double, dpi);
    QFETCH(int, height);
    QFETCH(int, gripSide);
    const DensityScope density(dpi);
    TempDir folder;
    folder.write("Quendal.rtf", "{\\rtf1 Hilfe\\par}");
    const QString before = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(folder.path().string()));
    QRect bar;
    QRect grip;
    {
        THelpForm form;
        ModalAnswers answers({[&](QWidget* window) {
            const auto* status = window->findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
            bar = status->geometry();
            if (const auto* sizeGrip = status->findChild<QSizeGrip*>())
                grip = sizeGrip->geometry();
            window->close();
        }});
        form.exec();
    }
    QDir::setCurrent(before);
    QCOMPARE(bar.height(), height);
    QCOMPARE(grip.size(), QSize(gripSide, gripSide));
}

int main(int argc, char** argv) {
    framework::Application app(argc, argv);
    TestDensity test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_density.moc"
