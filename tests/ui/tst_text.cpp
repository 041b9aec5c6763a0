// The window's text: the program's bytes as Qt text, and a label's width for
// them, on both the quick way for plain text and the full caption rules.

#include "analysis/TextWidth.h"
#include "framework/Application.h"
#include "framework/AutoSizeLabel.h"
#include "framework/Text.h"

#include <QTest>

// Each data row feeds the test function of the same name once; the labels are built from bytes, so
// a row with non-ASCII text checks the conversion and the width table together.
class TestText : public QObject {
    Q_OBJECT

private slots:
    void bytesBecomeQtText_data();
    void bytesBecomeQtText();
    void labelWidthFollowsTheTable_data();
    void labelWidthFollowsTheTable();
    void captionMarksItsAccelerator_data();
    void captionMarksItsAccelerator();
};

// Pairs "&&" stand for a literal "&" and mark nothing, a trailing "&" is dropped, and only the
// first single "&" marks; the index counts in the readable text.
void TestText::captionMarksItsAccelerator_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("readable");
    QTest::addColumn<int>("index"); // of the marked character in readable
    QTest::newRow("open button") << u"Ö&ffnen"_qs << u"Öffnen"_qs << 1;
    QTest::newRow("first") << u"&Hilfe"_qs << u"Hilfe"_qs << 0;
    // "&&A&b" reads "&Ab": the pair gives "&", then "A", and the marked "b" lands at index 2.
    QTest::newRow("doubled before") << u"&&A&b"_qs << u"&Ab"_qs << 2;
    QTest::newRow("only doubled") << u"a&&b"_qs << u"a&b"_qs << -1;
    QTest::newRow("mark at the end") << u"ab&"_qs << u"ab"_qs << -1;
    QTest::newRow("after a tab") << u"x\t&y"_qs << u"x\ty"_qs << 2;
    QTest::newRow("second mark ignored") << u"&a&b"_qs << u"ab"_qs << 0;
}

void TestText::captionMarksItsAccelerator() {
    QFETCH(QString, caption);
    QFETCH(QString, readable);
    QFETCH(int, index);
    QCOMPARE(framework::readableCaption(caption), readable);
    // -1 means no character is marked, as in the doubled-only and trailing-mark rows.
    QCOMPARE(framework::captionAcceleratorIndex(caption), qsizetype{index});
}

void TestText::bytesBecomeQtText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("C:/site/index.html") << u"C:/site/index.html"_qs;
    QTest::newRow("empty") << QByteArray() << QString();
    // The literal is split so the greedy hex escape \x9f does not swallow the following "e".
    QTest::newRow("utf-8") << QByteArray("Gr\xc3\xb6\xc3\x9f"
                                         "e")
                           << u"Größe"_qs;
    // Bytes that are not valid UTF-8 are expected to map one by one, here 0x80 to "€" and 0xF6 to
    // "ö".
    QTest::newRow("stray byte as cp1252") << QByteArray("a\x80z\xf6") << u"a€zö"_qs;
    QTest::newRow("beyond 16 bits")
        << QByteArray("\xf0\x9f\x98\x80") << QString::fromUcs4(U"\U0001F600", 1);
    // Both sides are given length 3, so the NUL stays inside instead of ending the string.
    QTest::newRow("nul inside") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
}

void TestText::bytesBecomeQtText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // The size is passed explicitly so embedded NUL bytes reach fromBytes.
    QCOMPARE(framework::fromBytes(std::string_view(bytes.constData(), bytes.size())), text);
}

void TestText::labelWidthFollowsTheTable_data() {
    QTest::addColumn<QByteArray>("caption");
    QTest::newRow("ascii") << QByteArray("/.../BILDER/LOGO.GIF");
    QTest::newRow("latin-1") << QByteArray("Gesamtgr\xc3\xb6\xc3\x9f"
                                           "e: 61 KB");
    QTest::newRow("beyond latin-1") << QByteArray("\xe2\x80\xa6/\xe2\x82\xac");
    QTest::newRow("accelerator") << QByteArray("&\xc3\x96"
                                               "ffnen && mehr");
    QTest::newRow("tab") << QByteArray("a\tb");
}

// The width is measured from the raw bytes and must match the label's, which is sized from the
// converted text.
void TestText::labelWidthFollowsTheTable() {
    QFETCH(QByteArray, caption);
    const std::string_view bytes(caption.constData(), caption.size());
    framework::AutoSizeLabel label;
    label.setCaption(framework::fromBytes(bytes));
    QCOMPARE(label.width(), analysis::msSansSerifWidth(bytes));
    // Once more, now from the measured characters.
    QCOMPARE(label.captionWidth(label.caption()), analysis::msSansSerifWidth(bytes));
}

int main(int argc, char** argv) {
    // The application must exist before qExec, since the tests create widgets.
    framework::Application app(argc, argv);
    TestText test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_text.moc"
