// The main window as the user meets it: start-up with and without the start
// folder, the empty window and its layout, a whole analysis through the real
// open dialog, cancelling, a typed name of a missing page, the keyboard, and
// the text measurement that shortening relies on.

#include "About.h"
#include "Hilfe.h"
#include "MainUnit.h"
#include "ModalAnswers.h"
#include "TempDir.h"

#include "FailingFileSystem.h"
#include "analysis/PageScan.h"
#include "analysis/TextWidth.h"
#include "framework/Application.h"
#include "framework/AutoSizeLabel.h"
#include "framework/Bevel.h"
#include "framework/FlatSpeedButton.h"
#include "framework/StringGrid.h"
#include "platform/FileError.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHelpEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using framework::AutoSizeLabel;
using framework::FlatSpeedButton;
using framework::StringGrid;

namespace {

// A path as the window shows it: with the host's own separators.
QString qpath(const fs::path& p) {
    // fromStdString takes the path's bytes as UTF-8, and the separators are then turned into the
    // host's own, as the window shows them.
    return QDir::toNativeSeparators(QString::fromStdString(p.string()));
}

ModalAnswers::Step cancelDialog(const std::function<void(QFileDialog*)>& inspect = {}) {
    // A failed QVERIFY2 inside this lambda only returns from the lambda, so reject() is never
    // called on a null dialog. The test itself is still marked as failed.
    return [inspect](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog != nullptr, "expected the open dialog");
        if (inspect)
            inspect(dialog);
        dialog->reject();
    };
}

// What kind of window came up; message boxes on the way (the help window's
// "cannot open" box) are answered and noted too.
ModalAnswers::Step noteKind(QStringList& kinds) {
    return [&kinds](QWidget* w) {
        // A message box is noted as "box" and its OK button clicked, with no other handling.
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            kinds << QStringLiteral("box");
            box->button(QMessageBox::Ok)->click();
            return;
        }
        // The file dialog is recognised with qobject_cast, while the program's own about and help
        // windows are recognised with dynamic_cast. Anything else counts as "other".
        kinds << (qobject_cast<QFileDialog*>(w) != nullptr ? QStringLiteral("open")
                  : dynamic_cast<TAboutBox*>(w) != nullptr ? QStringLiteral("about")
                  : dynamic_cast<THelpForm*>(w) != nullptr ? QStringLiteral("help")
                                                           : QStringLiteral("other"));
        // Every noted window is closed so that its modal loop ends and the key press that opened
        // it returns.
        w->close();
    };
}

// One run of the program with its own home folder (the start folder lives there).
struct Program {
    // On Windows the start folder is a fixed path. Elsewhere it lies in a per-run home folder, and
    // HOME points there before QuendalWindows is built, so the program's start-up looks for the
    // start folder in that home.
    explicit Program(bool withStartFolder = true,
                     std::unique_ptr<platform::FileSystem> fs = nullptr) {
#ifdef Q_OS_WIN
        // The start folder is C:\homepage\varnholm; the Wine prefix the
        // suites run in starts without it.
        if (withStartFolder) {
            startFolder = "C:\\homepage\\varnholm";
            fs::create_directories(startFolder);
        }
#else
        if (withStartFolder)
            startFolder = home.mkdir("homepage/varnholm");
        qputenv("HOME", QByteArray::fromStdString(home.path().string()));
#endif
        // The windows are built only after HOME and the start folder are in place;
        // startUpWithStartFolder shows that construction makes the start folder current.
        windows = std::make_unique<QuendalWindows>(std::move(fs));
#ifdef Q_OS_WIN
        // These tests drive OpenDialog as a Qt widget; tst_systemdialog
        // drives the system's dialog that the program shows by default.
        windows->MainForm.setSystemOpenDialog(false);
#endif
        // The window is shown and activated so that keys sent to the grid reach its accelerators.
        // If it never becomes active, a warning is printed and the test goes on.
        windows->MainForm.show();
        windows->MainForm.activateWindow();
        if (!QTest::qWaitForWindowActive(&windows->MainForm))
            qWarning("main window did not become active");
    }

    [[nodiscard]] TMainForm& form() const {
        return windows->MainForm;
    }
    // qFatal aborts the whole run when a name is wrong, so callers never get a null pointer back.
    template <class T> [[nodiscard]] T* control(const char* name) const {
        T* found = form().findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr)
            qFatal("no control %s", name);
        return found;
    }
    [[nodiscard]] StringGrid* grid() const {
        return control<StringGrid>("StringGrid");
    }
    [[nodiscard]] QString caption(const char* label) const {
        return control<AutoSizeLabel>(label)->caption();
    }
    // Each table row becomes "name|size", with the header as row 0.
    [[nodiscard]] QStringList rows() const {
        QStringList out;
        for (int r = 0; r < grid()->rowCount(); ++r)
            out << grid()->cell(0, r) + QLatin1Char('|') + grid()->cell(1, r);
        return out;
    }
    // Gives eight label captions, then whether the red and the green verdict label are visible
    // ("1" or "0"), then the first column's width: eleven entries in all.
    [[nodiscard]] QStringList results() const {
        QStringList out;
        for (const char* name : {"FileNameLabel", "SizeLabel", "Label14", "Label28", "Label33",
                                 "Label56", "Label64", "Label128"})
            out << caption(name);
        out << QString::number(control<AutoSizeLabel>("HinweisLabel")->isVisible())
            << QString::number(control<AutoSizeLabel>("OKLabel")->isVisible())
            << QString::number(grid()->columnWidth(0));
        return out;
    }
    // Presses a key in the table, as the user does with the window in front.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::keyClick(grid(), key, modifiers);
    }

    // Members are destroyed in reverse order, so `windows` goes before `home`, and the window is
    // gone before its home folder is deleted.
    TempDir home;
    fs::path startFolder;
    std::unique_ptr<QuendalWindows> windows;
};

// A small site whose total is exactly 42,000 bytes: the page, a.gif (1024),
// BILDER/B.GIF (1025, referenced in other letter case), c.js (the rest);
// a.gif is referenced twice and one reference names no file.
struct Site {
    // If P is the page size, the total is P + 1024 + 1025 + (42000 − P − 2049) = 42000 bytes. This
    // holds only if a.gif is counted once and the missing fehlt.gif adds nothing.
    Site() {
        const std::string page = "<html>\r\n<img src=\"a.gif\">\r\n<IMG SRC=\"Bilder/b.GIF\">\r\n"
                                 "<img src=\"a.gif\">\r\n<img src=\"fehlt.gif\">\r\n<script "
                                 "src=\"c.js\"></script>\r\n</html>\r\n";
        pagePath = dir.write("site/seite.html", page);
        dir.write("site/a.gif", std::string(1024, 'a'));
        dir.write("site/bilder/b.gif", std::string(1025, 'b'));
        // 2049 is the sum of a.gif and b.gif. c.js takes the rest of the 42,000 bytes, whatever
        // length the page text has.
        dir.write("site/c.js", std::string(42000 - page.size() - 2049, 'c'));
        folder = pagePath.parent_path();
    }
    TempDir dir;
    fs::path pagePath;
    fs::path folder;
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Opening a page makes its folder current, so each test gets back the directory it started
    // with.
    void init() { m_startDir = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_startDir); }

    void startUpWithoutStartFolder();
    void startUpWithStartFolder();
    void emptyWindowAndLayout();
    void analysisThroughOpenDialogThenCancel();
    void typedNameOfMissingPage();
    void typedPathAndEnterLeaveNoPopupBehind();
    void pageNameThatIsNotUtf8();
    void rowOfNameThatIsNotUtf8_data();
    void rowOfNameThatIsNotUtf8();
    void typedNameThatIsNotUtf8();
    void pageFailingExistenceTestLeavesOneUnfixedRow();
    void accelerators_data();
    void accelerators();
    void enterAndEscDoNothing();
    void keyboardComesBackAfterEachWindow();
    void tableKeysAndScrollBars();
    void hintsOnlyWhereGiven();
    void everyHintWaitsItsHalfSecond();
    void hintStaysItsTwoAndAHalfSeconds();
    void textWidthMatchesWidthTable();
    void acceleratorUnderlineIsOnePixelRow();
    void flatButtonEdgeFramesTheWholeButton();
    void screenReaderSeesNamesTextsAndTable();
    void exceptionEscapingAnyHandlerShowsOneErrorBox();
    void screenshotOfSampleSite();

private:
    QString m_startDir;
};

void TestMainWindow::startUpWithoutStartFolder() {
#ifdef Q_OS_WIN
    if (fs::exists("C:\\homepage\\varnholm"))
        QSKIP("C:\\homepage\\varnholm exists on this machine");
#endif
    ErrorBoxSeen seen;
    // The answers exist before Program is built, because the error box comes up during
    // construction.
    auto answers =
        std::make_unique<ModalAnswers>(std::vector<ModalAnswers::Step>{answerErrorBox(seen)});
    Program program(false);

    QCOMPARE(answers->used(), std::size_t{1});
    QCOMPARE(answers->unexpected(), 0);
    // The script is destroyed before the checks, so the later `cancel` script is the only one
    // answering windows.
    answers.reset();
    QCOMPARE(seen.title, QStringLiteral("Varnholm Quendal 1.1"));
    QCOMPARE(seen.text, QStringLiteral("Ungültiger Dateiname."));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    // The box must appear while the main window is still hidden.
    QVERIFY2(!seen.mainWindowVisible, "the error box must come before the main window");
    // Without a start folder, the current directory stays where the program was started.
    QCOMPARE(QDir::currentPath(), m_startDir);

    // Start-up went on: the window shows its header, and the open dialog starts
    // in the directory the program was started in.
    QVERIFY(program.form().isVisible());
    QCOMPARE(program.grid()->cell(0, 0), QStringLiteral("Dateiname"));
    QString dialogFolder;
    ModalAnswers cancel(
        {cancelDialog([&](QFileDialog* d) { dialogFolder = d->directory().absolutePath(); })});
    // A plain F press opens the dialog; its folder must be the directory the program was started
    // in.
    program.press(Qt::Key_F);
    QCOMPARE(cancel.used(), std::size_t{1});
    QCOMPARE(dialogFolder, QDir(m_startDir).absolutePath());
}

void TestMainWindow::startUpWithStartFolder() {
    // A script with no steps counts every modal window as unexpected, so start-up with a start
    // folder must open none.
    ModalAnswers none({});
    Program program;
    QCOMPARE(none.unexpected(), 0);
    QCOMPARE(fs::canonical(fs::current_path()), fs::canonical(program.startFolder));
}

void TestMainWindow::emptyWindowAndLayout() {
    Program program;
    TMainForm& form = program.form();

    QCOMPARE(form.windowTitle(), QStringLiteral("Varnholm Quendal 1.1"));
    // Equal minimum and maximum sizes, together with no minimise or maximise buttons, give a
    // window of fixed size.
    QCOMPARE(form.size(), QSize(322, 257));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.pos(), QPoint(207, 118));
    QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!form.windowIcon().isNull());

    // The empty window: captions, no verdict, header and one empty row.
    QCOMPARE(program.results(), QStringList({"Datei:", "Gesamtgröße:", "14,4K:", "28,8K:", "33,6K:",
                                             " 56K:", " 64K:", " 128K:", "0", "0", "229"}));
    QCOMPARE(program.rows(), QStringList({"Dateiname|Dateigröße", "|"}));
    QCOMPARE(program.grid()->columnWidth(1), 70);
    QCOMPARE(program.grid()->fixedRows(), 1);
    // Row 0 is the fixed header, so the selection starts on row 1.
    QCOMPARE(program.grid()->currentRow(), 1);
    QCOMPARE(QApplication::focusWidget(), program.grid());

    // Where every control sits; a label's width follows its caption.
    struct Place {
        const char* name;
        QRect rect;
        bool visible;
    };
    const auto labelRect = [](int x, int y, const char* text, bool bold = false) {
        const int width = analysis::msSansSerifWidth(text) +
                          (bold ? static_cast<int>(QString::fromUtf8(text).size()) : 0);
        return QRect(x, y, width, 13);
    };
    const Place places[] = {
        {"FileNameLabel", labelRect(8, 8, "Datei:"), true},
        {"StringGrid", {8, 24, 305, 113}, true},
        {"TempLabel", labelRect(152, 72, "TempLabel"), false},
        {"Bevel1", {14, 150, 105, 97}, true},
        {"Label14", labelRect(20, 152, "14,4K:"), true},
        {"Label28", labelRect(20, 168, "28,8K:"), true},
        {"Label33", labelRect(20, 184, "33,6K:"), true},
        {"Label56", labelRect(20, 200, " 56K:", true), true},
        {"Label64", labelRect(20, 216, " 64K:", true), true},
        {"Label128", labelRect(20, 232, " 128K:"), true},
        {"Bevel2", {132, 150, 181, 35}, true},
        {"SizeLabel", labelRect(136, 152, "Gesamtgröße:"), true},
        {"HinweisLabel", labelRect(136, 168, "Datei größer als 35 KB!", true), false},
        {"OKLabel", labelRect(136, 168, "Dateigröße ist OK!", true), false},
        {"OpenButton", {136, 192, 73, 22}, true},
        {"AboutButton", {224, 192, 89, 22}, true},
        {"SpeedButton1", {136, 224, 73, 22}, false},
        {"ExitButton", {224, 224, 89, 22}, true},
    };
    for (const Place& place : places) {
        const QWidget* w = program.control<QWidget>(place.name);
        QVERIFY2(w->geometry() == place.rect, place.name);
        QVERIFY2(w->isVisible() == place.visible, place.name);
        // Apart from the grid, no control may take focus, so the keyboard always stays with the
        // table.
        QVERIFY2(w->focusPolicy() == Qt::NoFocus || w == program.grid(), place.name);
    }
    QCOMPARE(program.control<FlatSpeedButton>("OpenButton")->caption(), QStringLiteral("Ö&ffnen"));
    QCOMPARE(program.control<FlatSpeedButton>("ExitButton")->caption(),
             QStringLiteral("&Schließen"));
    QCOMPARE(program.control<AutoSizeLabel>("HinweisLabel")->textColor(), QColor(255, 0, 0));
    QCOMPARE(program.control<AutoSizeLabel>("OKLabel")->textColor(), QColor(0, 128, 0));
    QCOMPARE(form.fontMetrics().height(), 13);
    QCOMPARE(form.fontMetrics().ascent(), 11);
}

void TestMainWindow::analysisThroughOpenDialogThenCancel() {
    Program program;
    Site site;
    const QString page = qpath(site.pagePath);

    QString firstFilter;
    QPoint dialogAt;
    QPoint dialogExpectedAt;
    ModalAnswers choose({typeInDialog(page, [&](QFileDialog* d) {
        const QRect screen = program.form().screen()->geometry();
        const QRect outer = d->frameGeometry();
        dialogAt = outer.topLeft();
        // The dialog's outer frame is centred horizontally and placed one third of the way down
        // the screen.
        dialogExpectedAt = screen.topLeft() + QPoint((screen.width() - outer.width()) / 2,
                                                     (screen.height() - outer.height()) / 3);
        firstFilter = d->selectedNameFilter();
        // The filter is switched to all files here so that the second opening shows it was
        // remembered.
        d->selectNameFilter(QStringLiteral("Alle Dateien (*)"));
    })});
    program.press(Qt::Key_F);
    QCOMPARE(choose.used(), std::size_t{1});
    QCOMPARE(choose.unexpected(), 0);
    QCOMPARE(firstFilter, QStringLiteral("HTML-Dateien (*.html *.htm)"));
    QCOMPARE(dialogAt, dialogExpectedAt);

    // Rows: page, a.gif once, b.gif found in other letter case, c.js; the
    // missing reference is skipped. Paths are shortened to the column.
    const auto shown = [&](const fs::path& tail) {
        const std::string full = (site.folder / tail).make_preferred().string();
        return QString::fromStdString(
            analysis::shortenPath(full, 229 - 18, static_cast<char>(fs::path::preferred_separator),
                                  analysis::msSansSerifWidth));
    };
    const std::string pageSize = std::to_string(fs::file_size(site.pagePath)) + " Byte";
    // Sizes above 1024 bytes are shown in whole KB, rounded down: b.gif with 1025 bytes shows as
    // "1 KB", while a.gif with exactly 1024 bytes shows as "1024 Byte".
    const std::string cSize = std::to_string(fs::file_size(site.folder / "c.js") / 1024) + " KB";
    // Referenced files appear upper-cased under the name used in the page. b.gif, referenced as
    // "Bilder/b.GIF", is found despite the different letter case, and fehlt.gif has no row at all.
    QCOMPARE(program.rows(),
             QStringList({"Dateiname|Dateigröße",
                          shown("seite.html") + "|" + QString::fromStdString(pageSize),
                          shown("A.GIF") + "|1024 Byte", shown("BILDER/B.GIF") + "|1 KB",
                          shown("C.JS") + "|" + QString::fromStdString(cSize)}));
    QVERIFY(program.grid()->cell(0, 3).endsWith(QDir::toNativeSeparators("/BILDER/B.GIF")));
    // 42,000 bytes is 41 KB after integer division. Each time is 42000 × 8 bits divided by the
    // rate: 336000 / 14400 gives 23.3 sec. The red verdict shows because the total exceeds 35 KB.
    const QStringList results = {"Datei: " + page,
                                 "Gesamtgröße: 41 KB",
                                 "14,4K: 23.3 sec",
                                 "28,8K: 11.7 sec",
                                 "33,6K: 10.0 sec",
                                 " 56K: 6.0 sec",
                                 " 64K: 5.3 sec",
                                 " 128K: 2.6 sec",
                                 "1",
                                 "0",
                                 "229"};
    QCOMPARE(program.results(), results);
    QCOMPARE(program.grid()->currentRow(), 1);
    // A successful analysis leaves the page's folder as the current directory.
    QCOMPARE(fs::canonical(fs::current_path()), fs::canonical(site.folder));

    // The second opening shows the last page and filter; cancelling changes nothing.
    const QStringList rowsBefore = program.rows();
    QStringList preselected;
    QString secondFilter;
    QString field;
    ModalAnswers cancel({cancelDialog([&](QFileDialog* d) {
        field = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        preselected = d->selectedFiles();
        secondFilter = d->selectedNameFilter();
        d->selectNameFilter(QStringLiteral("HTML-Dateien (*.html *.htm)"));
    })});
    // Alt+F opens the dialog just as a plain F does.
    program.press(Qt::Key_F, Qt::AltModifier);
    QCOMPARE(cancel.used(), std::size_t{1});
    // The second opening shows the last page in the name field, preselects it, and restores the
    // filter chosen last time.
    QCOMPARE(field, QDir::toNativeSeparators(page));
    QCOMPARE(preselected, QStringList({QDir::fromNativeSeparators(page)}));
    QCOMPARE(secondFilter, QStringLiteral("Alle Dateien (*)"));
    // Cancelling leaves the table, the labels and the current directory exactly as they were.
    QCOMPARE(program.rows(), rowsBefore);
    QCOMPARE(program.results(), results);
    QCOMPARE(fs::canonical(fs::current_path()), fs::canonical(site.folder));

    // Cancelling did not make the dialog forget: the third opening shows the same.
    ModalAnswers again({cancelDialog([&](QFileDialog* d) {
        preselected = d->selectedFiles();
        secondFilter = d->selectedNameFilter();
    })});
    program.press(Qt::Key_F);
    QCOMPARE(preselected, QStringList({QDir::fromNativeSeparators(page)}));
    QCOMPARE(secondFilter, QStringLiteral("Alle Dateien (*)"));
}

void TestMainWindow::typedNameOfMissingPage() {
    Program program;
    Site site;
    // The relative name typed below is resolved against this folder.
    QDir::setCurrent(qpath(site.folder));

    ErrorBoxSeen seen;
    ModalAnswers answers({typeInDialog(QStringLiteral("fehlt.html")), answerErrorBox(seen)});
    program.press(Qt::Key_F);
    QCOMPARE(answers.used(), std::size_t{2});
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(seen.title, QStringLiteral("Varnholm Quendal 1.1"));
    QCOMPARE(seen.text, QStringLiteral("Datei nicht gefunden."));
    QCOMPARE(seen.icon, QMessageBox::Critical);

    // The table holds the header and one empty row; only the file name label changed.
    QCOMPARE(program.rows(), QStringList({"Dateiname|Dateigröße", "|"}));
    // Only the file name label changes, and it shows the full path the typed name resolved to. All
    // other results stay empty.
    QCOMPARE(program.results(),
             QStringList({"Datei: " + qpath(site.folder / "fehlt.html"), "Gesamtgröße:", "14,4K:",
                          "28,8K:", "33,6K:", " 56K:", " 64K:", " 128K:", "0", "0", "229"}));
    QVERIFY(program.form().isVisible());
}

void TestMainWindow::typedPathAndEnterLeaveNoPopupBehind() {
    // The user types the whole path, letting the name completion pop up as it
    // likes, and presses Enter; the next key belongs to the main window.
    Program program;
    Site site;
    QStringList kinds;
    ModalAnswers answers({[&](QWidget* w) {
                              auto* dialog = qobject_cast<QFileDialog*>(w);
                              QVERIFY2(dialog != nullptr, "expected the open dialog");
                              auto* edit =
                                  dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                              edit->setFocus();
                              // Characters are typed 5 ms apart, so the name completion has time
                              // to pop up as it would for a user.
                              QTest::keyClicks(edit, qpath(site.pagePath), Qt::NoModifier, 5);
                              QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                              // If the first Enter only closed the completion popup, a second
                              // Enter accepts the dialog.
                              if (dialog->isVisible()) // the completion took the Enter
                                  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                          },
                          noteKind(kinds)});
    program.press(Qt::Key_F);
    QCOMPARE(program.caption("FileNameLabel"), "Datei: " + qpath(site.pagePath));
    // The folder model may finish loading late; give it the time to.
    QTest::qWait(500);
    // No completion popup may stay behind the closed dialog, or it would catch the next key.
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QWidget* keyTarget = QApplication::focusWidget();
    QVERIFY(keyTarget != nullptr);
    QCOMPARE(keyTarget->window(), &program.form());
    // A opens the about box only if the key reaches the main window, and noteKind then records
    // "about".
    QTest::keyClick(keyTarget, Qt::Key_A);
    QCOMPARE(kinds, QStringList({"about"}));
    QCOMPARE(answers.unexpected(), 0);
}

void TestMainWindow::pageNameThatIsNotUtf8() {
    // Qt reads a name that is not UTF-8 with U+FFFD for the bad byte; a name
    // pasted so still opens the real file.
#ifdef Q_OS_WIN
    QSKIP("Windows file names are UTF-16; none is ill-formed.");
#endif
    Program program;
    TempDir dir;
    // The name contains the single byte E4, which is not valid UTF-8 on its own.
    const fs::path page = dir.write("seite-\xE4.html", "<img src=\"bild.gif\">\r\n");
    dir.write("bild.gif", std::string(100, 'g'));
    // Key clicks cannot type U+FFFD.
    const auto chooseShownName = [&dir](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog != nullptr, "expected the open dialog");
        dialog->setDirectory(qpath(dir.path()));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // The field gets the name the way Qt shows it, with U+FFFD in place of the bad byte.
        edit->setText(QStringLiteral("seite-\uFFFD.html"));
        QTest::keyClick(edit, Qt::Key_Return);
        // If Enter did not close the dialog, it is accepted directly.
        if (dialog->isVisible())
            static_cast<QDialog*>(dialog)->accept();
    };
    ModalAnswers answers({chooseShownName});
    program.press(Qt::Key_F);
    QCOMPARE(answers.unexpected(), 0);
    // The label shows the real file's name, with the byte shown as ä.
    QCOMPARE(program.caption("FileNameLabel"),
             "Datei: " + qpath(dir.path()) + QStringLiteral("/seite-ä.html"));
    // The rows are the header, the page and bild.gif, and the total below is the page plus 100
    // bytes.
    QCOMPARE(program.grid()->rowCount(), 3);
    QVERIFY(program.grid()->cell(0, 1).endsWith(QStringLiteral("/seite-ä.html")));
    QCOMPARE(program.caption("SizeLabel"),
             QStringLiteral("Gesamtgröße: %1 Byte").arg(fs::file_size(page) + 100));

    // Two names that read the same cannot be told apart: the box says why.
    dir.write("seite-\xF6.html", "");
    ErrorBoxSeen seen;
    ModalAnswers again({chooseShownName, answerErrorBox(seen)});
    program.press(Qt::Key_F);
    QCOMPARE(again.unexpected(), 0);
    QVERIFY2(seen.text.contains(QStringLiteral("kein gültiges UTF-8")), qPrintable(seen.text));
    QVERIFY(seen.text.endsWith(QLatin1Char('.')));
}

namespace {

// A folder with "p\xE4ge.html" and, beside it, the UTF-8 "päge.html", which
// reads the same in the dialog but holds another page.
struct TwinNames {
    // Only the stray page references bild.gif, so the total size tells which of the two files was
    // opened: the stray one adds 100 bytes.
    TwinNames() {
        stray = dir.write("p\xE4ge.html", "<img src=\"bild.gif\">\r\n");
        utf8 = dir.write("p\xC3\xA4ge.html", "<p>ohne Bilder</p>\r\n");
        dir.write("bild.gif", std::string(100, 'g'));
    }
    [[nodiscard]] QString sizeOfStray() const {
        return QStringLiteral("Gesamtgröße: %1 Byte").arg(fs::file_size(stray) + 100);
    }
    [[nodiscard]] QString sizeOfUtf8() const {
        return QStringLiteral("Gesamtgröße: %1 Byte").arg(fs::file_size(utf8));
    }
    TempDir dir;
    fs::path stray;
    fs::path utf8;
};

// The view of the open dialog the user sees, and its rows named name once
// the folder has loaded: the dialog's own first, then the added ones.
QAbstractItemView* shownView(QFileDialog* dialog) {
    // The dialog shows either its list view or its tree view; only the visible one counts.
    for (const char* name : {"listView", "treeView"}) {
        auto* view = dialog->findChild<QAbstractItemView*>(QLatin1String(name));
        if (view != nullptr && view->isVisible())
            return view;
    }
    return nullptr;
}
// Rows are matched on the display text of column 0 directly under the view's root.
QModelIndexList rowsNamed(const QAbstractItemView* view, const QString& name) {
    QModelIndexList found;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, view->rootIndex());
        if (index.data().toString() == name)
            found << index;
    }
    return found;
}

} // namespace

void TestMainWindow::rowOfNameThatIsNotUtf8_data() {
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("click, then Open") << false;
    QTest::newRow("double click") << true;
}

void TestMainWindow::rowOfNameThatIsNotUtf8() {
    // Qt's dialog lists no name that is not UTF-8; the window adds its row,
    // named as the table names it, and that row opens its own file even
    // beside a UTF-8 name that reads the same.
#ifdef Q_OS_WIN
    QSKIP("Windows file names are UTF-16; none is ill-formed.");
#endif
    QFETCH(bool, doubleClick);
    Program program;
    TwinNames twins;
    QStringList shown;
    QString fieldAfterClick;
    QStringList sizeColumn;
    const auto chooseAddedRow = [&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog != nullptr, "expected the open dialog");
        dialog->setDirectory(qpath(twins.dir.path()));
        QAbstractItemView* view = shownView(dialog);
        QVERIFY(view != nullptr);
        // The folder loads on the dialog's own thread, slowly on a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(rowsNamed(view, QStringLiteral("päge.html")).size(), 2, 30000);
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            shown << view->model()->index(row, 0, view->rootIndex()).data().toString();
        // last() is the row the window added for the name that is not UTF-8, because the dialog's
        // own rows come first.
        const QModelIndex added = rowsNamed(view, QStringLiteral("päge.html")).last();
        // The added row carries a real file name in FileNameRole.
        QVERIFY(!added.data(QFileSystemModel::FileNameRole).toString().isEmpty());
        for (const QModelIndex& twin : rowsNamed(view, QStringLiteral("päge.html")))
            sizeColumn << twin.siblingAtColumn(1).data().toString();
        const QPoint at = view->visualRect(added).center();
        if (doubleClick) {
            // The double-click is preceded by a single click, as a user's would be.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            return;
        }
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        fieldAfterClick = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr && buttons->button(QDialogButtonBox::Open) != nullptr);
        buttons->button(QDialogButtonBox::Open)->click();
    };
    ModalAnswers answers({chooseAddedRow});
    program.press(Qt::Key_F);
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(answers.used(), std::size_t{1});
    // Only the two pages are listed; bild.gif is filtered out by the HTML filter.
    QCOMPARE(shown, QStringList({"päge.html", "päge.html"})); // bild.gif is not a page
    // The size column gives each file its own size: the UTF-8 file first, then the stray one.
    QCOMPARE(sizeColumn, QStringList({QLocale::system().formattedDataSize(
                                          static_cast<qint64>(fs::file_size(twins.utf8))),
                                      QLocale::system().formattedDataSize(
                                          static_cast<qint64>(fs::file_size(twins.stray)))}));
    if (!doubleClick)
        QCOMPARE(fieldAfterClick, QStringLiteral("päge.html"));
    QCOMPARE(program.caption("FileNameLabel"),
             "Datei: " + qpath(twins.dir.path()) + QStringLiteral("/päge.html"));
    QCOMPARE(program.grid()->rowCount(), 3);
    // A total that includes bild.gif proves the stray file was opened, not its UTF-8 twin.
    QCOMPARE(program.caption("SizeLabel"), twins.sizeOfStray());
    QCOMPARE(fs::canonical(fs::current_path()), fs::canonical(twins.dir.path()));

    // The next opening offers the same file again, not its twin.
    QStringList selectedThen;
    ModalAnswers again({[&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog != nullptr, "expected the open dialog");
        selectedThen = dialog->selectedFiles();
        // Accepting without touching the selection reopens whatever the dialog preselected.
        static_cast<QDialog*>(dialog)->accept();
    }});
    program.press(Qt::Key_F);
    QCOMPARE(again.unexpected(), 0);
    QCOMPARE(selectedThen, QStringList({QDir::fromNativeSeparators(qpath(twins.dir.path())) +
                                        QStringLiteral("/päge.html")}));
    // The stray file's size shows again, so the preselection pointed at the stray file and not at
    // its twin.
    QCOMPARE(program.caption("SizeLabel"), twins.sizeOfStray());
}

void TestMainWindow::typedNameThatIsNotUtf8() {
    // A typed name is the UTF-8 file where one has it, else the file whose
    // name reads so in the table.
#ifdef Q_OS_WIN
    QSKIP("Windows file names are UTF-16; none is ill-formed.");
#endif
    Program program;
    TwinNames twins;
    // Key clicks type ASCII only; the field gets the name as a paste would.
    const auto typeName = [&twins](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog != nullptr, "expected the open dialog");
        dialog->setDirectory(qpath(twins.dir.path()));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog))
            qWarning("open dialog did not become active");
        edit->setFocus();
        edit->setText(QStringLiteral("päge.html"));
        QTest::keyClick(edit, Qt::Key_Return);
        if (dialog->isVisible())
            static_cast<QDialog*>(dialog)->accept();
    };
    ModalAnswers first({typeName});
    program.press(Qt::Key_F);
    QCOMPARE(first.unexpected(), 0);
    // While the UTF-8 file exists, the typed name opens it, and the total has no image in it.
    QCOMPARE(program.caption("SizeLabel"), twins.sizeOfUtf8());

    // Once the UTF-8 file is gone, the same typed name opens the stray file.
    fs::remove(twins.utf8);
    ModalAnswers second({typeName});
    program.press(Qt::Key_F);
    QCOMPARE(second.unexpected(), 0);
    QCOMPARE(program.caption("FileNameLabel"),
             "Datei: " + qpath(twins.dir.path()) + QStringLiteral("/päge.html"));
    QCOMPARE(program.grid()->rowCount(), 3);
    QCOMPARE(program.caption("SizeLabel"), twins.sizeOfStray());
}

void TestMainWindow::pageFailingExistenceTestLeavesOneUnfixedRow() {
    // A page that fails the existence test, yet can be read.
    auto failing = std::make_unique<platform::FailingFileSystem>(platform::makeHostFileSystem());
    platform::FailingFileSystem& files = *failing;
    // Every existence look-up now fails, although the file can still be read.
    files.failLookUps();
    Program program(true, std::move(failing));
    TempDir dir;
    const fs::path page = dir.write("alt.html", "<p>ohne Bilder</p>\r\n");

    ModalAnswers answers({typeInDialog(qpath(page))});
    program.press(Qt::Key_F);
    QCOMPARE(answers.unexpected(), 0);
    StringGrid* grid = program.grid();
    // The page leaves one row, with no fixed header row, the selection on row 0, and a total of 0
    // bytes.
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->fixedRows(), 0);
    QCOMPARE(grid->currentRow(), 0);
    QCOMPARE(program.caption("SizeLabel"), QStringLiteral("Gesamtgröße: 0 Byte"));

    // The header row stays an ordinary row for the rest of the run.
    files.heal();
    Site site;
    ModalAnswers next({typeInDialog(qpath(site.pagePath))});
    program.press(Qt::Key_F);
    // After heal() the site fills five rows, but fixedRows stays 0, so Home can still reach row 0.
    QCOMPARE(grid->rowCount(), 5);
    QCOMPARE(grid->fixedRows(), 0);
    program.press(Qt::Key_Home);
    QCOMPARE(grid->currentRow(), 0);
}

void TestMainWindow::accelerators_data() {
    // The keys and modifiers are stored as int because the data columns need a streamable type.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("opens");
    const int none = Qt::NoModifier;
    const int alt = Qt::AltModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("F") << int(Qt::Key_F) << none << "open";
    QTest::newRow("Shift+F") << int(Qt::Key_F) << shift << "open";
    QTest::newRow("Alt+F") << int(Qt::Key_F) << alt << "open";
    QTest::newRow("A") << int(Qt::Key_A) << none << "about";
    QTest::newRow("Alt+Shift+A") << int(Qt::Key_A) << (alt | shift) << "about";
    // H opens the help window even though the button that carries it is hidden.
    QTest::newRow("H (hidden button)") << int(Qt::Key_H) << none << "help";
    QTest::newRow("Alt+H (hidden button)") << int(Qt::Key_H) << alt << "help";
    QTest::newRow("S") << int(Qt::Key_S) << none << "closed";
    QTest::newRow("Alt+S") << int(Qt::Key_S) << alt << "closed";
    // Ctrl+F and a plain X open nothing.
    QTest::newRow("Ctrl+F") << int(Qt::Key_F) << int(Qt::ControlModifier) << "";
    QTest::newRow("X") << int(Qt::Key_X) << none << "";
}

void TestMainWindow::accelerators() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, opens);
    Program program;
    QStringList kinds;
    // Two steps are given: one for the window a key opens, and one more for a message box along
    // the way, such as the help window's box when no document is found.
    ModalAnswers answers({noteKind(kinds), noteKind(kinds)});
    program.press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(answers.unexpected(), 0);
    // Boxes on the way are dropped, so only the window the key opened is compared.
    kinds.removeAll(QStringLiteral("box"));
    if (opens == QLatin1String("closed")) {
        QVERIFY(kinds.isEmpty());
        QVERIFY(!program.form().isVisible());
    } else {
        QCOMPARE(kinds, opens.isEmpty() ? QStringList() : QStringList({opens}));
        QVERIFY(program.form().isVisible());
    }
    // No key in the table may change the table's contents.
    QCOMPARE(program.rows(), QStringList({"Dateiname|Dateigröße", "|"}));
}

void TestMainWindow::enterAndEscDoNothing() {
    Program program;
    ModalAnswers answers({});
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        program.press(key);
        // The short wait lets any window that a key queued come up, where it would be counted as
        // unexpected.
        QTest::qWait(50);
    }
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(program.form().isVisible());
}

void TestMainWindow::keyboardComesBackAfterEachWindow() {
    // Without a window manager nobody gives the main window the keyboard back
    // when a window in front of it closes.
    Program program;
    Site site;
    QDir::setCurrent(qpath(site.folder));
    // The help document lies in the current folder, so the help window opens without an error box.
    site.dir.write("site/Quendal.rtf", "{\\rtf1 Hilfe}");
    ErrorBoxSeen seen;
    const auto closeIt = [](QWidget* w) { w->close(); };
    const struct {
        const char* window;
        Qt::Key key;
        std::vector<ModalAnswers::Step> steps;
    } cases[] = {
        {"about", Qt::Key_A, {closeIt}},
        {"help", Qt::Key_H, {closeIt}},
        {"error box",
         Qt::Key_F,
         {typeInDialog(QStringLiteral("fehlt.html")), answerErrorBox(seen)}},
    };
    for (const auto& c : cases) {
        ModalAnswers answers(c.steps);
        program.press(c.key);
        QVERIFY2(answers.done(), c.window);
        // Activation happens asynchronously after the front window closes, so the check polls
        // until the main window is active.
        QTRY_VERIFY2(QApplication::activeWindow() == &program.form(), c.window);
        QVERIFY2(QApplication::focusWidget() == program.grid(), c.window);
    }
    QCOMPARE(seen.text, QStringLiteral("Datei nicht gefunden."));
}

void TestMainWindow::tableKeysAndScrollBars() {
    Program program;
    TMainForm& form = program.form();
    StringGrid* grid = program.grid();
    // The row count is set and rows 1 onward are named, while row 0 keeps the header.
    const auto fill = [&](std::size_t rows) {
        form.setRowCount(rows);
        for (std::size_t r = 1; r < rows; ++r)
            form.setCell(0, r, "Zeile " + std::to_string(r));
    };

    // Six rows fit; from seven on the vertical bar shows, and at 229 pixels the
    // columns then no longer fit beside it, at 213 they do.
    fill(6);
    QVERIFY(!grid->verticalScrollBar()->isVisible());
    QVERIFY(!grid->horizontalScrollBar()->isVisible());
    fill(7);
    QVERIFY(grid->verticalScrollBar()->isVisible());
    QVERIFY(grid->horizontalScrollBar()->isVisible());
    form.setFirstColumnWidth(213);
    QVERIFY(!grid->horizontalScrollBar()->isVisible());

    fill(20);
    const struct {
        Qt::Key key;
        int row;
    } moves[] = {{Qt::Key_Down, 2},     {Qt::Key_Up, 1},     {Qt::Key_Up, 1},
                 {Qt::Key_End, 19},     {Qt::Key_Down, 19},  {Qt::Key_Home, 1},
                 {Qt::Key_PageDown, 6}, {Qt::Key_PageUp, 1}, {Qt::Key_X, 1}};
    for (const auto& move : moves) {
        program.press(move.key);
        QCOMPARE(grid->currentRow(), move.row);
    }
    program.press(Qt::Key_End);
    // cellRect is null for a row scrolled out of view: at the end row 19 is visible and row 1 is
    // not, while the fixed header stays on screen.
    QVERIFY(!grid->cellRect(0, 19).isNull());
    QVERIFY(grid->cellRect(0, 1).isNull());
    QVERIFY(!grid->cellRect(0, 0).isNull()); // the header stays in place

    // Setting two rows brings the selection to row 1 and the view to the top.
    form.setRowCount(2);
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(grid->topRow(), 1);
    // Reading a cell beyond the row count gives an empty string.
    QCOMPARE(form.cell(0, 5), std::string());

    // A click selects the row under the pointer; the header cannot be selected.
    fill(4);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(1, 3).center());
    QCOMPARE(grid->currentRow(), 3);
    // A click on the header leaves the selection where it was.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(0, 0).center());
    QCOMPARE(grid->currentRow(), 3);
}

void TestMainWindow::hintsOnlyWhereGiven() {
    Program program;
    const struct {
        const char* name;
        const char* hint;
    } hints[] = {
        {"StringGrid", "Dateien, die geladen werden"},
        {"Bevel1", "Downloadzeit für die verschiedenen Modemtypen"},
        {"Bevel2", "Gesamtgröße: Größe aller Dateien"},
        {"Label56", "V.90 Standart"},
        {"Label64", "ISDN"},
        {"Label128", "ISDN mit Kabelbündelung"},
        {"Label14", ""},
        {"SizeLabel", ""},
        {"OpenButton", ""},
    };
    for (const auto& h : hints) {
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        auto* w = program.control<QWidget>(h.name);
        // The grid's hint is looked up through its viewport, which is where mouse and help events
        // land.
        QWidget* target = w == program.grid() ? program.grid()->viewport() : w;
        const QPoint at = target->rect().center();
        QHelpEvent event(QEvent::ToolTip, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        const QString expected = QString::fromUtf8(h.hint);
        // A control with an empty hint must show no tooltip at all.
        QVERIFY2(QToolTip::isVisible() == !expected.isEmpty(), h.name);
        if (!expected.isEmpty())
            QCOMPARE(QToolTip::text(), expected);
    }
    QToolTip::hideText();
    // The wake-up delay of 500 ms is the half second the next two tests wait for.
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
}

void TestMainWindow::everyHintWaitsItsHalfSecond() {
    // The pointer rests on a part without a hint, then on one with a hint,
    // then on the next: each hint still waits its half second.
    Program program;
    QToolTip::hideText();
    const auto restOn = [&](const char* name) {
        auto* w = program.control<QWidget>(name);
        QTest::mouseMove(w, w->rect().center());
    };
    restOn("Label14");
    // After 800 ms on an unhinted label, no tooltip has appeared.
    QTest::qWait(800);
    QVERIFY(!QToolTip::isVisible());
    for (const char* name : {"Label56", "Label64"}) {
        restOn(name);
        QTest::qWait(250);
        // 250 ms after the pointer reaches a hinted label, that label's own hint is not yet shown,
        // so moving from one hint to the next does not skip the delay.
        QVERIFY2(!QToolTip::isVisible() ||
                     QToolTip::text() != program.control<QWidget>(name)->toolTip(),
                 name);
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible() &&
                                     QToolTip::text() == program.control<QWidget>(name)->toolTip(),
                                 1000);
    }
    QToolTip::hideText();
}

void TestMainWindow::hintStaysItsTwoAndAHalfSeconds() {
    // The pointer rests on a hinted control and stays there.
    Program program;
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    auto* label = program.control<QWidget>("Label56");
    QTest::mouseMove(label, label->rect().center());
    // At 400 ms nothing shows. Within the next second the hint appears, it is still there 2
    // seconds later, and it is gone within one more second.
    QTest::qWait(400);
    QVERIFY(!QToolTip::isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible() && QToolTip::text() == label->toolTip(), 1000);
    QTest::qWait(2000);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), label->toolTip());
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 1000);
}

void TestMainWindow::screenReaderSeesNamesTextsAndTable() {
    Program program;
    Site site;
    ModalAnswers answers({typeInDialog(qpath(site.pagePath))});
    program.press(Qt::Key_F);
    QCOMPARE(answers.unexpected(), 0);

    // Everything a screen reader reaches from the window, as "role:name".
    QStringList seen;
    QAccessibleInterface* table = nullptr;
    // The walk records the table and does not enter it. It skips invisible widgets with their
    // whole subtree, and notes buttons and static texts as "role:name".
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (node->role() == QAccessible::Table) {
            table = node;
            return;
        }
        if (node->object() != nullptr && node->object()->isWidgetType() &&
            !static_cast<QWidget*>(node->object())->isVisible())
            return;
        if (node->role() == QAccessible::StaticText || node->role() == QAccessible::Button)
            seen << QStringLiteral("%1:%2").arg(node->role() == QAccessible::Button ? "button"
                                                                                    : "text",
                                                node->text(QAccessible::Name));
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(&program.form()));
    seen.sort();
    // Hidden controls such as the green verdict, TempLabel and SpeedButton1 must be missing from
    // the list.
    QStringList expected = {"button:Öffnen",           "button:About",
                            "button:Schließen",        "text:Datei: " + qpath(site.pagePath),
                            "text:Gesamtgröße: 41 KB", "text:Datei größer als 35 KB!",
                            "text:14,4K: 23.3 sec",    "text:28,8K: 11.7 sec",
                            "text:33,6K: 10.0 sec",    "text: 56K: 6.0 sec",
                            "text: 64K: 5.3 sec",      "text: 128K: 2.6 sec"};
    expected.sort();
    QCOMPARE(seen, expected);

    QVERIFY(table != nullptr);
    QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Dateien"));
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells != nullptr);
    QCOMPARE(cells->rowCount(), 5);
    QCOMPARE(cells->columnCount(), 2);
    // The table has 10 children, which is 5 rows × 2 columns.
    QCOMPARE(table->childCount(), 10);
    QCOMPARE(cells->cellAt(0, 1)->role(), QAccessible::ColumnHeader);
    QCOMPARE(cells->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("Dateigröße"));
    QAccessibleInterface* size = cells->cellAt(2, 1);
    QCOMPARE(size->role(), QAccessible::Cell);
    QCOMPARE(size->text(QAccessible::Name), QStringLiteral("1024 Byte"));
    // Children are counted row by row, so the cell at row 2, column 1 is child 2 × 2 + 1 = 5.
    QCOMPARE(table->indexOfChild(size), 5);
    QCOMPARE(size->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
             QStringLiteral("Dateigröße"));
    QVERIFY(cells->cellAt(1, 0)->text(QAccessible::Name).endsWith(QStringLiteral("seite.html")));
    QVERIFY(cells->cellAt(1, 0)->state().selected);
    program.press(Qt::Key_Down);
    QCOMPARE(cells->selectedRows(), QList<int>({2}));
    QVERIFY(size->state().selected);
    // Asking for a row past the last gives a null cell.
    QVERIFY(cells->cellAt(5, 0) == nullptr);
}

void TestMainWindow::acceleratorUnderlineIsOnePixelRow() {
    // "Ö&ffnen": one row of pixels under the "f", just below the baseline.
    Program program;
    auto* button = program.control<FlatSpeedButton>("OpenButton");
    const QImage drawn = button->grab().toImage();
    const QColor ink = button->palette().color(QPalette::ButtonText);
    // Only the caption, right of the 16-pixel glyph and its 4-pixel gap.
    const int textWidth = button->fontMetrics().horizontalAdvance(QStringLiteral("Öffnen"));
    // The glyph, the 4-pixel gap and the text are centred as one block, with +1 rounding the
    // halving up. On the 73-pixel button this is (73 − (20 + w) + 1) / 2 + 20, where w is the
    // text's width.
    const int textLeft = (button->width() - (16 + 4 + textWidth) + 1) / 2 + 16 + 4;
    const auto inkIn = [&](int y) {
        QList<int> columns;
        for (int x = textLeft; x < textLeft + textWidth; ++x)
            if (drawn.pixelColor(x, y) == ink)
                columns << x;
        return columns;
    };
    int lowest = drawn.height() - 1;
    // The scan climbs from the bottom pixel row to the lowest row that has ink inside the
    // caption's span.
    while (lowest > 0 && inkIn(lowest).isEmpty())
        --lowest;
    const QList<int> line = inkIn(lowest);
    const int fLeft = textLeft + button->fontMetrics().horizontalAdvance(QStringLiteral("Ö"));
    const int fWidth = button->fontMetrics().horizontalAdvance(QStringLiteral("f"));
    // That row must span exactly the "f": it starts after "Ö" and is as wide as "f".
    QCOMPARE(line.first(), fLeft);
    QCOMPARE(line.size(), fWidth);
    QCOMPARE(line.last(), fLeft + fWidth - 1);
    QVERIFY2(inkIn(lowest - 1).isEmpty(), "one pixel thick, a row below the letters");
}

void TestMainWindow::flatButtonEdgeFramesTheWholeButton() {
    // Under the pointer the edge is light above and left, dark below and
    // right; pressed the other way round. It runs along the outermost pixels.
    Program program;
    auto* button = program.control<FlatSpeedButton>("OpenButton");
    const QColor light = button->palette().color(QPalette::Light);
    const QColor dark = button->palette().color(QPalette::Dark);
    // The top row and left column are checked for one colour, and the bottom row and right column,
    // shifted by one, for the other. The top-right and bottom-left corner pixels, where the two
    // colours meet, are not checked.
    const auto framed = [&](const QColor& topLeft, const QColor& bottomRight) {
        const QImage drawn = button->grab().toImage();
        const int right = drawn.width() - 1;
        const int bottom = drawn.height() - 1;
        for (int x = 0; x < right; ++x)
            if (drawn.pixelColor(x, 0) != topLeft || drawn.pixelColor(x + 1, bottom) != bottomRight)
                return false;
        for (int y = 0; y < bottom; ++y)
            if (drawn.pixelColor(0, y) != topLeft || drawn.pixelColor(right, y + 1) != bottomRight)
                return false;
        return true;
    };
    QTest::mouseMove(button, button->rect().center());
    QTRY_VERIFY(button->underMouse());
    QVERIFY2(framed(light, dark), "under the pointer");
    button->setDown(true);
    QVERIFY2(framed(dark, light), "pressed");
    button->setDown(false);
}

void TestMainWindow::textWidthMatchesWidthTable() {
    Program program;
    const std::string texts[] = {
        "",
        "Datei:",
        "Gesamtgröße: 41 KB",
        "äöüÄÖÜß",
        "A&B",
        "A&&B",
        "&",
        "&&&",
        "a\tb",
        "\t\tx",
        "Tab\tmit Ümlaut\t&&Ende",
        "/home/anna/homepage/varnholm/bilder/sehr-langer-Dateiname-mit-Umlauten-äöü.gif",
        "C:\\homepage\\varnholm\\BILDER\\LOGO.GIF",
        "€ „Anführung“ – ‰",
        "\xE4\xF6\xFC raw cp1252",
        "WWWWWWWWWWiiiiiiiiii",
        "INDEX.HTML TM fi ffl",
    };
    // Every sample, with umlauts, ampersands, tabs, raw Windows-1252 bytes and long paths, must
    // measure the same through the window as through the width table.
    for (const std::string& text : texts)
        QVERIFY2(program.form().textWidth(text) == analysis::msSansSerifWidth(text), text.c_str());

    // Bold labels draw every character one pixel wider.
    QCOMPARE(program.control<AutoSizeLabel>("Label56")->width(),
             analysis::msSansSerifWidth(" 56K:") + 5);
}

void TestMainWindow::exceptionEscapingAnyHandlerShowsOneErrorBox() {
    // The application's last safety net: a failure escaping an event handler
    // that no one wrapped ends in the error box, and the program goes on.
    Program program;
    ErrorBoxSeen seen;
    ModalAnswers answers({answerErrorBox(seen)});
    // The exception is thrown from a timer callback, with no handler around it. The application
    // catches it and shows the system code as "E/A-Fehler 32.".
    QTimer::singleShot(0,
                       [] { throw platform::FileError(platform::SystemCode::SharingViolation); });
    QTRY_COMPARE(answers.used(), std::size_t{1});
    QCOMPARE(seen.text, QStringLiteral("E/A-Fehler 32."));
    QCOMPARE(seen.title, QStringLiteral("Varnholm Quendal 1.1"));
    // The pause gives a second box time to come up, where the next check would count it as
    // unexpected.
    QTest::qWait(50);
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(program.form().isVisible());
}

void TestMainWindow::screenshotOfSampleSite() {
    // Makes the README picture; runs only when asked to, on a real display.
    const QByteArray out = qgetenv("QUENDAL_SCREENSHOT");
    if (out.isEmpty())
        QSKIP("set QUENDAL_SCREENSHOT to a .png path to take the README screenshot");
    Program program;
    const QString page = QStringLiteral(QUENDAL_SOURCE_DIR "/examples/site/index.html");
    ModalAnswers answers({typeInDialog(page)});
    program.press(Qt::Key_F);
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(program.caption("SizeLabel").startsWith(QStringLiteral("Gesamtgröße: ")));
    // The pause lets the window finish painting before it is grabbed and saved to the given path.
    QTest::qWait(200);
    QVERIFY(program.form().grab().save(QString::fromLocal8Bit(out)));
}

int main(int argc, char** argv) {
    // The program's own framework::Application is used instead of a plain QApplication. Its
    // handling of escaped exceptions is what exceptionEscapingAnyHandlerShowsOneErrorBox relies
    // on.
    framework::Application app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
