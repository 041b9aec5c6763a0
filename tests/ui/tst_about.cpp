// The About box as the user meets it: its texts and layout, the wrapped
// version line, the OK button's keys, Esc, modality and placement.

#include "About.h"
#include "ProgramMain.h"

#include "framework/Application.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Runs `act` on the box once it is the active modal window, from inside
// its exec(). Fails the test if it never comes up.
void whenModal(QWidget* expected, const std::function<void()>& act) {
    // The timer has no parent and is started before exec(), so it ticks inside the box's own event
    // loop; each way out stops it and hands it to deleteLater, which removes it once that loop
    // runs again.
    auto* timer = new QTimer;
    // The lambda captures by value and is not mutable, so the try count lives behind a shared
    // pointer that the lambda can still increment.
    auto tries = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (QApplication::activeModalWidget() == expected && expected->isVisible()) {
            timer->stop();
            timer->deleteLater();
            // The timer is stopped before act runs, so act may close the box or wait for events
            // without this check running again.
            act();
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            // Closing the box lets exec() return, so after the failure is recorded the test
            // function can finish instead of hanging.
            expected->close();
            QFAIL("the window never became modal");
        }
    });
    timer->start();
}

// Callers dereference the result at once, so a missing child ends the whole run with qFatal rather
// than failing a single test.
template <class T> T* child(QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void layoutAndTexts();
    void keysAndResult_data();
    void keysAndResult();
    void escapeDoesNothingAndBoxIsModal();
    void placedCentredFirstThenWhereItWasClosed();
};

void TestAbout::layoutAndTexts() {
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QString("Info"));
    QCOMPARE(box.size(), QSize(298, 213));
    // Equal minimum and maximum sizes mean the box cannot be resized.
    QCOMPARE(box.minimumSize(), box.maximumSize());
    const Qt::WindowFlags flags = box.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                       Qt::WindowContextHelpButtonHint)));
    QCOMPARE(box.font().family(), QString("MS Sans Serif"));

    auto* panel = child<QFrame>(box, "Panel1");
    QCOMPARE(panel->geometry(), QRect(8, 8, 281, 161));
    QCOMPARE(panel->frameWidth(), 2);

    auto* icon = child<QLabel>(box, "ProgramIcon");
    QCOMPARE(icon->parentWidget(), panel);
    QCOMPARE(icon->geometry(), QRect(32, 24, 33, 33));
    QCOMPARE(icon->pixmap().size(), QSize(32, 32));

    auto* product = child<QLabel>(box, "ProductName");
    QCOMPARE(product->text(), QString("Varnholm Quendal"));
    QCOMPARE(product->pos(), QPoint(88, 16));
    // A width equal to the caption's advance means the label is sized to fit its text.
    QCOMPARE(product->width(), product->fontMetrics().horizontalAdvance(product->text()));

    // The narrow label breaks its one caption into exactly two 13-pixel lines.
    auto* version = child<QLabel>(box, "Version");
    QCOMPARE(version->text(), QString("Version 1.1 Mai-2000"));
    QCOMPARE(version->geometry(), QRect(88, 40, 53, 26));
    QVERIFY(version->wordWrap());
    const QFontMetrics metrics = version->fontMetrics();
    QCOMPARE(metrics.height(), 13);
    // "Version 1.1" fits in the 53 pixels but "Version 1.1 Mai-" does not, so the wrap falls after
    // "1.1"; two lines of 13 pixels fill the label's height of 26.
    QVERIFY(metrics.horizontalAdvance("Version 1.1") <= 53);
    QVERIFY(metrics.horizontalAdvance("Version 1.1 Mai-") > 53);

    auto* copyright = child<QLabel>(box, "Copyright");
    QVERIFY(copyright->text().startsWith(u"Copyright © "_qs));
    QCOMPARE(copyright->pos(), QPoint(8, 80));
    QCOMPARE(copyright->width(), copyright->fontMetrics().horizontalAdvance(copyright->text()));

    auto* comments = child<QLabel>(box, "Comments");
    QCOMPARE(comments->text(), QString());
    QCOMPARE(comments->geometry(), QRect(8, 112, 213, 39));

    auto* ok = child<QPushButton>(box, "OKButton");
    QCOMPARE(ok->text(), QString("OK"));
    QCOMPARE(ok->geometry(), QRect(111, 180, 75, 25));
    QCOMPARE(ok->parentWidget(), &box);
    QVERIFY(ok->isDefault());

    // Drawn over its whole 75 x 25: a black default outline, then the bevel
    // (white top and left, dark shadow bottom and right).
    const QImage drawn = ok->grab().toImage();
    const QColor black(Qt::black);
    // With a width of 75 and a height of 25, the corners are at x 0 and 74 and at y 0 and 24.
    for (const QPoint corner : {QPoint(0, 0), QPoint(74, 0), QPoint(0, 24), QPoint(74, 24)})
        QCOMPARE(drawn.pixelColor(corner), black);
    QCOMPARE(drawn.pixelColor(1, 1), QColor(Qt::white));
    QCOMPARE(drawn.pixelColor(73, 23), ok->palette().color(QPalette::Shadow));
    QCOMPARE(drawn.pixelColor(72, 22), ok->palette().color(QPalette::Dark));
}

void TestAbout::keysAndResult_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(QDialog::Accepted);
    // A key of 0 marks the row that closes the window instead of pressing a key, and it expects
    // exec() to report Rejected.
    QTest::newRow("close box") << 0 << int(QDialog::Rejected);
}

void TestAbout::keysAndResult() {
    QFETCH(int, key);
    QFETCH(int, expected);
    TAboutBox box;
    auto* ok = child<QPushButton>(box, "OKButton");
    bool hadFocus = false;
    whenModal(&box, [&] {
        // Focus is read while the box is modal, since the OK button should hold it as soon as the
        // box is shown.
        hadFocus = box.focusWidget() == ok;
        if (key == 0) {
            box.close();
        } else {
            // Space acts on release, Enter on press; keyClick sends both.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : ok,
                            Qt::Key(key));
        }
    });
    // The answer runs inside exec(), so by the time exec() returns, the key or the close has
    // already decided the result.
    QCOMPARE(box.exec(), expected);
    QVERIFY(hadFocus);
    QVERIFY(!box.isVisible());
}

void TestAbout::escapeDoesNothingAndBoxIsModal() {
    QWidget mainWindow;
    mainWindow.show();
    TAboutBox box(&mainWindow);
    bool stillOpen = false;
    bool modal = false;
    whenModal(&box, [&] {
        modal = box.windowModality() == Qt::ApplicationModal;
        // Escape goes both to the box and to its button; after 50 ms of events, any close that
        // either key had queued would already have hidden the box.
        QTest::keyClick(&box, Qt::Key_Escape);
        QTest::keyClick(child<QPushButton>(box, "OKButton"), Qt::Key_Escape);
        QTest::qWait(50);
        stillOpen = box.isVisible() && QApplication::activeModalWidget() == &box;
        // This close ends exec(), so the assertions below run only after the box is gone.
        box.close();
    });
    box.exec();
    QVERIFY(modal);
    QVERIFY(stillOpen);
}

void TestAbout::placedCentredFirstThenWhereItWasClosed() {
    // The program's main window is up, so the frame is known before the box shows.
    QWidget mainWindow;
    mainWindow.show();
    // Waiting for exposure lets the window manager report frame sizes, so the box's outer size is
    // known before it is centred.
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    TAboutBox box;
    QPoint first;
    QSize outer;
    whenModal(&box, [&] {
        first = box.pos();
        outer = box.frameGeometry().size();
        // The new position is set just before accepting, and the second exec() below should reopen
        // the box there.
        box.move(40, 30);
        box.accept();
    });
    box.exec();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // For example, a 1024 × 768 screen and an outer size of 306 × 240 give (359, 264); a box
    // larger than the screen is placed at 0.
    QCOMPARE(first, QPoint(std::max(0, (screen.width() - outer.width()) / 2),
                           std::max(0, (screen.height() - outer.height()) / 2)));

    QPoint second;
    whenModal(&box, [&] {
        second = box.pos();
        box.accept();
    });
    box.exec();
    // The same box object is shown again, so the place where it was closed is kept from the first
    // exec().
    QCOMPARE(second, QPoint(40, 30));
}

QUENDAL_TEST_MAIN(TestAbout)
#include "tst_about.moc"
