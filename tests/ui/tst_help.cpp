// The help window with real files in a temporary current directory: the RTF
// document, the plain-text fallback, the error boxes, reloading, keys and
// placement.

#include "FailingFileSystem.h"
#include "Hilfe.h"
#include "ModalAnswers.h"
#include "ProgramMain.h"
#include "WriteFile.h"

#include "framework/Application.h"

#include <platform/FileSystem.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

const QString kInitialText = QStringLiteral("Hilfedatei nicht gefunden!");

// Looks the document view up by its object name; findChild returns null if the form has no such
// child, and every caller dereferences the result unchecked.
QTextEdit* richEdit(THelpForm& form) {
    return form.findChild<QTextEdit*>(QStringLiteral("HelpRichEdit"));
}

// Shows the form modally; `inside` runs while it is up, then it is closed.
QString showAndRead(THelpForm& form, std::vector<ModalAnswers::Step> before = {},
                    const std::function<void()>& inside = {}) {
    QString text;
    // The form's own step is appended after the caller's `before` steps, so those steps answer
    // windows such as an error box that come up first. Any other window reaching this step is
    // closed, and the step returns without reading the text.
    before.emplace_back([&](QWidget* window) {
        if (window != &form) {
            window->close();
            return;
        }
        // The text is read only once the form itself is up, so it is what the form shows after it
        // has loaded the document for this showing.
        text = richEdit(form)->toPlainText();
        if (inside)
            inside();
        // Closing the form ends the exec() below, which is what lets showAndRead return.
        form.close();
    });
    // The script must live for the whole exec(), because its steps run from inside that modal
    // loop; it is destroyed when the function returns.
    ModalAnswers script(std::move(before));
    // exec() blocks until the form closes. The step's captured references to `text` and `inside`
    // are therefore still valid whenever it runs.
    form.exec();
    return text;
}

} // namespace

// The form reads a file named Quendal.rtf by relative name. Because init makes a fresh temporary
// directory current, each test controls exactly which document, if any, is found.
class TestHelp : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowAsLaidOut();
    void shippedHelpDocumentIsRtf();
    void showsTheRtfDocument();
    void notRtfIsShownAsText_data();
    void notRtfIsShownAsText();
    void missingFileGivesErrorThenKeepsText();
    void unopenableFileGivesTheSameError();
    void oversizedFileFailsToLoad();
    void readErrorFailsToLoad_data();
    void readErrorFailsToLoad();
    void changedFileIsReloaded();
    void readOnlyButKeyboardScrolls();
    void escapeDoesNothingAltBCloses();
    void keepsPositionAndSize();

private:
    // Held by pointer so that each test gets a new directory from init and loses it again in
    // cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
};

// The old current directory is saved before switching, so cleanup can return to it.
void TestHelp::init() {
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // If the switch fails, QVERIFY ends the test at once instead of letting it read files from
    // some other directory.
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestHelp::cleanup() {
    // The old directory is made current again before m_dir.reset() deletes the temporary one, so
    // the directory being removed is not the process's current directory.
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

void TestHelp::windowAsLaidOut() {
    THelpForm form;
    QCOMPARE(form.windowTitle(), QString("Hilfe"));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    // Differing minimum and maximum sizes mean the help window can be resized, unlike a fixed-size
    // window.
    QVERIFY(form.minimumSize() != form.maximumSize());
    QCOMPARE(form.windowIcon().pixmap(32, 32).size(), QSize(32, 32));
    // The form carries its own icon rather than the application's; equal cache keys would mean the
    // same icon.
    QVERIFY(form.windowIcon().cacheKey() != QApplication::windowIcon().cacheKey());

    auto* menu = form.findChild<QMenuBar*>(QStringLiteral("MainMenu1"));
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QAction* beenden = menu->actions().first();
    QCOMPARE(beenden->objectName(), QString("Beenden1"));
    QCOMPARE(beenden->text(), QString("&Beenden"));
    // The only menu entry has no submenu, so choosing "&Beenden" acts at once.
    QVERIFY(!beenden->menu());
    // value(0) returns an empty QSize when the icon has no sizes at all, so a missing icon also
    // fails this comparison.
    QCOMPARE(beenden->icon().availableSizes().value(0), QSize(16, 16));

    QTextEdit* edit = richEdit(form);
    QVERIFY(edit->isReadOnly());
    QCOMPARE(edit->toPlainText(), kInitialText);
    QCOMPARE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(edit->lineWrapMode(), QTextEdit::WidgetWidth);
    // The document background uses the tooltip base colour, not the ordinary text base colour.
    QCOMPARE(edit->palette().color(QPalette::Base),
             QApplication::palette().color(QPalette::ToolTipBase));

    auto* status = form.findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    QVERIFY(status);
    QVERIFY(status->isSizeGripEnabled());
    // A readable document is put in place before the form is shown, so no error box comes up while
    // the geometry is being checked.
    writeFile("Quendal.rtf", "{\\rtf1 x}");
    form.show();
    QCOMPARE(status->height(), 19);
    QCOMPARE(status->geometry().bottom(), form.rect().bottom());
    // QRect::bottom() is inclusive, hence the +1: the edit ends on the pixel row just above the
    // status bar, with no gap between them.
    QCOMPARE(edit->geometry().bottom() + 1, status->geometry().top());
    QVERIFY(edit->geometry().top() >= menu->geometry().bottom());
    form.hide();
}

void TestHelp::shippedHelpDocumentIsRtf() {
    // QUENDAL_SOURCE_DIR is a string macro naming the source tree; the document shipped in
    // resources and the copy in the example site must be byte-for-byte equal.
    const QString source = QStringLiteral(QUENDAL_SOURCE_DIR);
    QFile shipped(source + "/resources/Quendal.rtf");
    QFile example(source + "/examples/site/Quendal.rtf");
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QVERIFY(example.open(QIODevice::ReadOnly));
    const QByteArray bytes = shipped.readAll();
    QCOMPARE(example.readAll(), bytes);

    // The shipped file is copied into the temporary current directory under the name the form
    // loads.
    QVERIFY(QFile::copy(shipped.fileName(), "Quendal.rtf"));
    THelpForm form;
    const QString text = showAndRead(form);
    QVERIFY(text.startsWith("Varnholm Quendal 1.1\n"));
    // The phrases contain non-ASCII characters, so they are built with fromUtf8. Finding them
    // shows that the document's escaped characters were decoded.
    for (const char* phrase : {"Gesamtgröße", "35.000 Byte", "Bits = Bytes × 8",
                               "Sekunden = Bits / Rate", "128.000 Bit/s", "Öffnen", "„Hilfedatei"})
        QVERIFY2(text.contains(QString::fromUtf8(phrase)), phrase);
    QVERIFY(text.contains(QStringLiteral("C:\\homepage\\varnholm\\ (")));
    QVERIFY(!text.contains(QStringLiteral("\\par")));
}

void TestHelp::showsTheRtfDocument() {
    // \'f6 and \'df are hex escapes for single ANSI bytes; \fs20 gives the size in half-points,
    // which the checks below expect as 10 pt.
    writeFile("Quendal.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 "
                             "{\\b Hilfe zu Quendal}\\par Die Gr\\'f6\\'dfe aller Dateien\\par}");
    THelpForm form;
    QTextEdit* edit = richEdit(form);
    bool focused = false;
    QTextCharFormat heading;
    const QString text = showAndRead(form, {}, [&] {
        // Shown with no other window of the program active (Wine without a
        // window manager then leaves it inactive), it is activated as the
        // user's click would; the focus then goes to the document.
        form.activateWindow();
        // qWaitFor keeps polling while events are processed and gives up after its default
        // timeout. On timeout `focused` stays false and the check at the end fails.
        focused = QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; });
        // find() returns a cursor selecting the match, and charFormat() reports the format just
        // before its position, which is inside the bold group.
        QTextCursor cursor = edit->document()->find("Hilfe zu");
        heading = cursor.charFormat();
    });
    // Each \par becomes a newline, and the two hex escapes become ö and ß.
    QCOMPARE(text, u"Hilfe zu Quendal\nDie Größe aller Dateien"_qs);
    QCOMPARE(heading.fontWeight(), int(QFont::Bold));
    QCOMPARE(heading.fontPointSize(), 10.0);
    QVERIFY(focused);
}

void TestHelp::notRtfIsShownAsText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // The bytes F6 and DF are taken as Windows-1252, and CR LF collapses to one newline. The next
    // row is valid UTF-8 and is decoded as such, while a truncated RTF header is shown verbatim,
    // braces and backslashes included.
    QTest::newRow("cp1252 text") << QByteArray("Gr\xf6\xdf"
                                               "e\r\nzweite Zeile")
                                 << u"Größe\nzweite Zeile"_qs;
    QTest::newRow("utf-8 text") << QByteArray("Gr\xc3\xb6\xc3\x9f"
                                              "e")
                                << u"Größe"_qs;
    QTest::newRow("truncated rtf") << QByteArray("{\\rtf1 {\\b Hallo") << u"{\\rtf1 {\\b Hallo"_qs;
    // An empty file replaces the initial message with empty text.
    QTest::newRow("empty file") << QByteArray() << QString();
}

void TestHelp::notRtfIsShownAsText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    writeFile("Quendal.rtf", bytes.toStdString());
    THelpForm form;
    QCOMPARE(showAndRead(form), expected);
    // Plain text carries none of a failed rich-text attempt's formatting.
    QCOMPARE(richEdit(form)->document()->begin().charFormat().fontWeight(), int(QFont::Normal));
}

void TestHelp::missingFileGivesErrorThenKeepsText() {
    THelpForm form;
    ErrorBoxSeen error;
    // With no document there is one error box, and the edit keeps the text it was built with.
    QCOMPARE(showAndRead(form, {answerErrorBox(error)}), kInitialText);
    QCOMPARE(error.title, QString("Varnholm Quendal 1.1"));
    QCOMPARE(error.text, QString("Datei Quendal.rtf kann nicht geöffnet werden."));
    QCOMPARE(error.icon, QMessageBox::Critical);

    // After a good load, a vanished file leaves that document in place.
    writeFile("Quendal.rtf", "{\\rtf1 Erste Fassung}");
    // The same form is shown again, and each showing reads the file anew.
    QCOMPARE(showAndRead(form), QString("Erste Fassung"));
    QVERIFY(QFile::remove("Quendal.rtf"));
    ErrorBoxSeen again;
    // The load fails again with the same box, but the document from the last good load stays on
    // screen.
    QCOMPARE(showAndRead(form, {answerErrorBox(again)}), QString("Erste Fassung"));
    QCOMPARE(again.text, QString("Datei Quendal.rtf kann nicht geöffnet werden."));
}

void TestHelp::unopenableFileGivesTheSameError() {
    // A folder of that name exists but cannot be read as a file.
    QVERIFY(QDir().mkdir("Quendal.rtf"));
    THelpForm form;
    ErrorBoxSeen error;
    QCOMPARE(showAndRead(form, {answerErrorBox(error)}), kInitialText);
    QCOMPARE(error.text, QString("Datei Quendal.rtf kann nicht geöffnet werden."));

#ifdef Q_OS_WIN
    // The document is opened with read sharing: while another program holds
    // it open for writing it cannot be opened; one that only reads it is no
    // obstacle.
    QVERIFY(QDir().rmdir("Quendal.rtf"));
    writeFile("Quendal.rtf", "{\\rtf1 geteilt}");
    // The returned handle is closed by CloseHandle when the unique_ptr goes out of scope. The
    // holder itself shares read and write, so any refusal comes from the share mode the form asks
    // for.
    const auto holdOpen = [](DWORD access) {
        return std::unique_ptr<void, decltype(&::CloseHandle)>(
            ::CreateFileW(L"Quendal.rtf", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
            &::CloseHandle);
    };
    {
        // The writer lives only inside this block, so it is closed before the reader below opens
        // the file.
        const auto writer = holdOpen(GENERIC_WRITE);
        QVERIFY(writer.get() != INVALID_HANDLE_VALUE);
        ErrorBoxSeen held;
        QCOMPARE(showAndRead(form, {answerErrorBox(held)}), kInitialText);
        QCOMPARE(held.text, QString("Datei Quendal.rtf kann nicht geöffnet werden."));
    }
    const auto reader = holdOpen(GENERIC_READ);
    QVERIFY(reader.get() != INVALID_HANDLE_VALUE);
    // A handle that only reads does not stop the form from opening the file.
    QCOMPARE(showAndRead(form), QString("geteilt"));
#endif
}

void TestHelp::oversizedFileFailsToLoad() {
    THelpForm form;
    writeFile("Quendal.rtf", "{\\rtf1 klein}");
    QCOMPARE(showAndRead(form), QString("klein"));

    // Total size is 7 header bytes plus kMaxDocumentBytes letters plus the closing brace, which is
    // kMaxDocumentBytes + 8 bytes, just over the limit.
    QByteArray huge("{\\rtf1 ");
    huge.append(QByteArray(qsizetype(THelpForm::kMaxDocumentBytes), 'x'));
    huge.append('}');
    writeFile("Quendal.rtf", huge.toStdString());
    ErrorBoxSeen error;
    // Too large a file gives the stream-load error and keeps the document from the earlier
    // showing.
    QCOMPARE(showAndRead(form, {answerErrorBox(error)}), QString("klein"));
    QCOMPARE(error.title, QString("Varnholm Quendal 1.1"));
    QCOMPARE(error.text, QString("Das Laden des Streams ist mißlungen."));
    QCOMPARE(error.icon, QMessageBox::Critical);

    // Exactly at the limit still loads.
    huge.chop(9);
    huge.append('}');
    QCOMPARE(qsizetype(huge.size()), qsizetype(THelpForm::kMaxDocumentBytes));
    writeFile("Quendal.rtf", huge.toStdString());
    QString shown = showAndRead(form);
    // The form may insert zero-width spaces into the long run of letters; they are removed before
    // counting.
    shown.remove(QChar(0x200B));
    // What is shown is the run of letters only: the 8 bytes of header and brace yield no text, so
    // the count is size − 8.
    QCOMPARE(shown.size(), huge.size() - 8);
}

void TestHelp::readErrorFailsToLoad_data() {
    QTest::addColumn<int>("failAfter");
    // The three rows fail the read at offset 0, at offset 5 inside the first block, and at offset
    // 70000 inside a later block. The second file written below is about 100,000 bytes long, so
    // all three offsets lie inside it.
    QTest::newRow("at the first byte") << 0;
    QTest::newRow("inside the first block") << 5;
    QTest::newRow("in a later block") << 70000;
}

void TestHelp::readErrorFailsToLoad() {
    QFETCH(int, failAfter);
    // The reference is taken before ownership moves to the form, so the test can arm and heal
    // faults later; it stays valid as long as `form` lives.
    auto failing = std::make_unique<platform::FailingFileSystem>(platform::makeHostFileSystem());
    platform::FailingFileSystem& faults = *failing;
    THelpForm form(std::move(failing));
    writeFile("Quendal.rtf", "{\\rtf1 Erste Fassung}");
    // The first load happens with no fault armed, so there is a good document to keep.
    QCOMPARE(showAndRead(form), QString("Erste Fassung"));

    writeFile("Quendal.rtf", "{\\rtf1 Zweite Fassung" + std::string(100000, ' ') + "}");
    // From the given byte on, reads fail with the IoDevice system code.
    faults.failReadsAfter(std::uint64_t(failAfter), platform::SystemCode::IoDevice);
    ErrorBoxSeen error;
    QCOMPARE(showAndRead(form, {answerErrorBox(error)}), QString("Erste Fassung"));
    QCOMPARE(error.title, QString("Varnholm Quendal 1.1"));
    QCOMPARE(error.text, QString("Das Laden des Streams ist mißlungen."));
    QCOMPARE(error.icon, QMessageBox::Critical);

    // After heal() the same file loads. trimmed() drops the 100,000 trailing spaces before the
    // comparison.
    faults.heal();
    QCOMPARE(showAndRead(form).trimmed(), QString("Zweite Fassung"));
}

void TestHelp::changedFileIsReloaded() {
    THelpForm form;
    writeFile("Quendal.rtf", "{\\rtf1 alt}");
    QCOMPARE(showAndRead(form), QString("alt"));
    // The same form rereads the changed file, and the italic group's text still counts as text.
    // The third version is plain text and is shown as such.
    writeFile("Quendal.rtf", "{\\rtf1 {\\i neu}\\par zweite}");
    QCOMPARE(showAndRead(form), QString("neu\nzweite"));
    writeFile("Quendal.rtf", "nur Text");
    QCOMPARE(showAndRead(form), QString("nur Text"));
}

void TestHelp::readOnlyButKeyboardScrolls() {
    QByteArray rtf("{\\rtf1 ");
    // 300 paragraphs make the document much taller than the view, so PageDown and Ctrl+End have
    // room to scroll.
    for (int line = 1; line <= 300; ++line)
        rtf += "Zeile " + QByteArray::number(line) + "\\par ";
    rtf += "Ende}";
    writeFile("Quendal.rtf", rtf.toStdString());
    THelpForm form;
    QTextEdit* edit = richEdit(form);
    int atStart = -1;
    int afterPageDown = -1;
    int atEnd = -1;
    bool endVisible = false;
    QString lineAtCursor;
    QString afterTyping;
    showAndRead(form, {}, [&] {
        atStart = edit->verticalScrollBar()->value();
        QTest::keyClick(edit, Qt::Key_PageDown);
        afterPageDown = edit->verticalScrollBar()->value();
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        atEnd = edit->verticalScrollBar()->value();
        // The cursor rectangle lies inside the viewport, so the scrolled view really shows the
        // end.
        endVisible = edit->viewport()->rect().contains(edit->cursorRect());
        lineAtCursor = edit->textCursor().block().text();
        // The typing and Backspace go to a read-only edit; the checks below confirm the text still
        // begins and ends as loaded.
        QTest::keyClicks(edit, "xyz");
        QTest::keyClick(edit, Qt::Key_Backspace);
        afterTyping = edit->toPlainText();
    });
    QCOMPARE(atStart, 0);
    QVERIFY(afterPageDown > 0);
    QVERIFY(atEnd > afterPageDown);
    QCOMPARE(lineAtCursor, QString("Ende"));
    QVERIFY(endVisible);
    QVERIFY(afterTyping.endsWith("Zeile 300\nEnde"));
    QVERIFY(afterTyping.startsWith("Zeile 1\n"));
}

void TestHelp::escapeDoesNothingAltBCloses() {
    writeFile("Quendal.rtf", "{\\rtf1 x}");
    THelpForm form;
    bool openAfterEscape = false;
    // This single step runs while the form is up, and every key is sent from inside it.
    ModalAnswers script({[&](QWidget*) {
        // Keys reach the menu's shortcuts once the window is active.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(richEdit(form), Qt::Key_Escape);
        // Escape goes both to the edit and to the form itself. A QDialog would normally close on
        // Escape, but here it must stay open.
        QTest::keyClick(&form, Qt::Key_Escape);
        openAfterEscape = form.isVisible();
        // Alt+B triggers the "&Beenden" menu action, which closes the form and ends exec().
        QTest::keyClick(richEdit(form), Qt::Key_B, Qt::AltModifier);
    }});
    // If Alt+B failed to close the form, exec() would never return; this timer closes it after 5
    // seconds.
    QTimer safety;
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, &form, &QWidget::close);
    safety.start(5000);
    form.exec();
    // A timer that is still active has not fired, so the form was closed by Alt+B.
    QVERIFY(safety.isActive()); // closed by Alt+B, not by the safety net
    QVERIFY(openAfterEscape);
    QVERIFY(!form.isVisible());
}

void TestHelp::keepsPositionAndSize() {
    writeFile("Quendal.rtf", "{\\rtf1 x}");
    THelpForm form;
    showAndRead(form, {}, [&] {
        form.move(123, 77);
        form.resize(400, 300);
    });
    QPoint position;
    QSize size;
    showAndRead(form, {}, [&] {
        position = form.pos();
        size = form.size();
    });
    QCOMPARE(position, QPoint(123, 77));
    QCOMPARE(size, QSize(400, 300));
}

QUENDAL_TEST_MAIN(TestHelp)
#include "tst_help.moc"
