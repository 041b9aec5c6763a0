// The RTF reader: formatting, escapes, skipped destinations, malformed and
// hostile input.

#include "richtext/RtfReader.h"
#include "richtext/TextDecoding.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>
#include <string>

using richtext::RtfError;

// Registers the optional error with Qt's metatype system so that errors_data can put it in a QTest
// data column and errors can read it back with QFETCH.
Q_DECLARE_METATYPE(std::optional<RtfError>)

namespace {

// The character format at the first occurrence of `fragment`.
QTextCharFormat formatAt(const QTextDocument& document, const QString& fragment) {
    // QTextDocument::find searches from the start of the document, so only the first occurrence is
    // inspected; fragments used by the tests must not appear earlier inside other words.
    const QTextCursor found = document.find(fragment);
    // A missing fragment gives a default, empty format, so the following comparison fails on its
    // value instead of reading through a null cursor.
    if (found.isNull())
        return {};
    QTextCursor inside(found);
    // A cursor's charFormat is the format of the character before its position, so the cursor is
    // moved one past the match start; in "normal fett" the match starts at 7 and position 8 reads
    // the format of the 'f' rather than the space before it.
    inside.setPosition(found.selectionStart() + 1);
    return inside.charFormat();
}

// Gives the block format of the paragraph holding the first match, or a default QTextBlockFormat
// when the fragment is absent.
QTextBlockFormat blockWith(const QTextDocument& document, const QString& fragment) {
    const QTextCursor found = document.find(fragment);
    return found.isNull() ? QTextBlockFormat() : found.block().blockFormat();
}

} // namespace

// QTEST_MAIN runs every private slot below as a test, and each slot ending in _data supplies the
// rows for the slot of the same name without the suffix.
class TestRichText : public QObject {
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void errors_data();
    void errors();
    void characterFormats();
    void fontAndColourTables();
    void paragraphFormats();
    void replacesEarlierContent();
    void deepNestingIsRefused();
    void nestingJustBelowTheLimitWorks();
    void hugeNumbersAreClamped();
    void plainTextDecoding_data();
    void plainTextDecoding();
    void longRunsAreBroken();
};

// Each row pairs RTF bytes with the raw text the reader must produce, with paragraph separators
// written as '\n'.
void TestRichText::text_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("simple") << QByteArray("{\\rtf1 Hallo Welt}") << u"Hallo Welt"_qs;
    QTest::newRow("header words ignored")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1 Text}") << u"Text"_qs;
    // The closing \par ends "zwei" without opening an empty block after it, so the expected text
    // has no trailing newline.
    QTest::newRow("paragraphs, final mark opens no line")
        << QByteArray("{\\rtf1 eins\\par zwei\\par\n}") << u"eins\nzwei"_qs;
    QTest::newRow("empty paragraph kept") << QByteArray("{\\rtf1 a\\par\\par b}") << u"a\n\nb"_qs;
    // \line becomes U+2028, a line break inside the paragraph, which stays distinct from a
    // paragraph break in raw text.
    QTest::newRow("line and tab") << QByteArray("{\\rtf1 a\\line b\\tab c}") << u"a\u2028b\tc"_qs;
    QTest::newRow("raw line ends ignored") << QByteArray("{\\rtf1 ab\r\ncd\n}") << u"abcd"_qs;
    QTest::newRow("backslash newline is a paragraph")
        << QByteArray("{\\rtf1 a\\\nb}") << u"a\nb"_qs;
    // The first space after \b only ends the control word and is consumed; the second space is
    // text.
    QTest::newRow("delimiter space eaten, second kept")
        << QByteArray("{\\rtf1 \\b  fett}") << u" fett"_qs;
    QTest::newRow("hex escapes in cp1252")
        << QByteArray("{\\rtf1 Gr\\'f6\\'dfe \\'80 \\'84x\\'93}") << u"Größe € „x“"_qs;
    QTest::newRow("raw high bytes are cp1252") << QByteArray("{\\rtf1 \xe4\xf6\xfc}") << u"äöü"_qs;
    // The escape has one hex digit before the closing brace; it is dropped and the document still
    // reads without error.
    QTest::newRow("truncated hex escape") << QByteArray("{\\rtf1 a\\'4}") << u"a"_qs;
    QTest::newRow("escaped braces and backslash")
        << QByteArray("{\\rtf1 \\{x\\}\\\\}") << u"{x}\\"_qs;
    QTest::newRow("control symbols")
        << QByteArray("{\\rtf1 a\\~b\\_c\\-d}") << u"a\u00A0b\u2011c\u00ADd"_qs;
    QTest::newRow("quote words") << QByteArray("{\\rtf1 \\ldblquote x\\rdblquote\\emdash\\bullet}")
                                 << u"\u201Cx\u201D\u2014\u2022"_qs;
    QTest::newRow("unicode with default skip") << QByteArray("{\\rtf1 \\u8364?x}") << u"€x"_qs;
    // Negative values wrap by 65536: -4064 + 65536 = 61472 = 0xF020.
    QTest::newRow("negative unicode") << QByteArray("{\\rtf1 \\u-4064?}") << u"\uF020"_qs;
    QTest::newRow("uc2 skips two fallback chars")
        << QByteArray("{\\rtf1\\uc2 \\u228 aeX}") << u"äX"_qs;
    QTest::newRow("uc skip counts a hex escape as one")
        << QByteArray("{\\rtf1\\uc1 \\u246\\'f6 x}") << u"ö x"_qs;
    QTest::newRow("uc0 skips nothing") << QByteArray("{\\rtf1\\uc0 \\u252 u}") << u"üu"_qs;
    QTest::newRow("uc is scoped to its group")
        << QByteArray("{\\rtf1 {\\uc2 \\u228 ae}\\u246 oX}") << u"äöX"_qs;
    QTest::newRow("skip stops at a group end")
        << QByteArray("{\\rtf1 {\\uc5 \\u228 a}b}") << u"äb"_qs;
    // -10179 + 65536 = 0xD83D and -8704 + 65536 = 0xDE00 are kept as two separate UTF-16 units,
    // which left(2) of the UCS-4 string also yields.
    QTest::newRow("surrogate pair")
        << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << QString::fromUcs4(U"\U0001F600").left(2);
    QTest::newRow("star destination skipped")
        << QByteArray("{\\rtf1 a{\\*\\generator Writer;}b}") << u"ab"_qs;
    QTest::newRow("unknown star destination with nesting skipped")
        << QByteArray("{\\rtf1 a{\\*\\foo x{y{z}}\\par}b}") << u"ab"_qs;
    QTest::newRow("stylesheet and info skipped")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}Body}")
        << u"Body"_qs;
    QTest::newRow("pict and object skipped")
        << QByteArray("{\\rtf1 a{\\pict\\wmetafile8 0123abcd}{\\object{\\objdata 00}}b}")
        << u"ab"_qs;
    QTest::newRow("field keeps its result")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt Link}} und "
                      "{\\field{\\fldinst PAGE}{\\fldrslt 3}}}")
        << u"Link und 3"_qs;
    QTest::newRow("font and colour tables produce no text")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Courier New;}}"
                      "{\\colortbl;\\red255\\green0\\blue0;}\\f1\\cf1 Code}")
        << u"Code"_qs;
    // \bin4 takes the four bytes after its delimiter space, "}{\}", as raw data, so these braces
    // are not counted; the next '}' closes the \blipuid group.
    QTest::newRow("bin skips its bytes, braces included")
        << QByteArray("{\\rtf1 a{\\*\\blipuid \\bin4 }{\\}}b}") << u"ab"_qs;
    // The three bytes "x}y" are skipped as data, so the '}' among them does not end the document.
    QTest::newRow("bin in text") << QByteArray("{\\rtf1 a\\bin3 x}yb}") << u"ab"_qs;
    QTest::newRow("bin without a parameter skips nothing")
        << QByteArray("{\\rtf1 a\\bin b}") << u"ab"_qs;
    QTest::newRow("text after the document ignored")
        << QByteArray("{\\rtf1 a}trailing{\\b x}") << u"a"_qs;
    // A control word of 100 letters is dropped together with its delimiter space instead of
    // failing the read.
    QTest::newRow("overlong control word ignored")
        << QByteArray("{\\rtf1 a\\") + QByteArray(100, 'x') + QByteArray(" b}") << u"ab"_qs;
    QTest::newRow("NUL characters dropped")
        << QByteArray("{\\rtf1 a\\'00\\u0?\0b}", 19) << u"ab"_qs;
    QTest::newRow("empty document") << QByteArray("{\\rtf1}") << QString();
    const QString zwsp(QChar(0x200B));
    // A break is inserted after every 200 characters without a space: 450 x become 200, 200 and
    // 50, and the 200 y also end in a break because reaching 200 is enough.
    QTest::newRow("overlong word gets break opportunities")
        << QByteArray("{\\rtf1 ") + QByteArray(450, 'x') + QByteArray(" ") + QByteArray(200, 'y') +
               QByteArray("}")
        << QString(200, 'x') + zwsp + QString(200, 'x') + zwsp + QString(50, 'x') + " " +
               QString(200, 'y') + zwsp;
}

// Rows are read into a fresh document; on failure the message names the error, and value_or keeps
// the describe call valid when the optional is empty.
void TestRichText::text() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QTextDocument document;
    const auto error = richtext::errorReadingRtf(rtf.toStdString(), document);
    // The message argument of QVERIFY2 is built from the same optional that is checked, so a
    // failing row reports which error the reader returned.
    QVERIFY2(!error, qPrintable(richtext::describe(error.value_or(RtfError::NotRtf))));
    // Raw text keeps line separators and no-break spaces apart from their look-alikes.
    QCOMPARE(document.toRawText().replace(QChar::ParagraphSeparator, u'\n'), expected);
}

// An empty expected optional means the input must be accepted.
void TestRichText::errors_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<std::optional<RtfError>>("expected");

    QTest::newRow("empty") << QByteArray() << std::optional(RtfError::NotRtf);
    QTest::newRow("plain text") << QByteArray("Hallo {\\rtf1 x}")
                                << std::optional(RtfError::NotRtf);
    // The input must begin exactly with "{\rtf": any leading byte, even a space, or a shorter
    // prefix is refused as NotRtf.
    QTest::newRow("leading space") << QByteArray(" {\\rtf1 x}") << std::optional(RtfError::NotRtf);
    QTest::newRow("html") << QByteArray("<html>{\\rtf</html>") << std::optional(RtfError::NotRtf);
    QTest::newRow("prefix only") << QByteArray("{\\rt") << std::optional(RtfError::NotRtf);
    QTest::newRow("truncated") << QByteArray("{\\rtf1 Hallo\\par We")
                               << std::optional(RtfError::Unbalanced);
    QTest::newRow("inner group open")
        << QByteArray("{\\rtf1 {\\b fett}{\\i x") << std::optional(RtfError::Unbalanced);
    QTest::newRow("ends in backslash")
        << QByteArray("{\\rtf1 a\\") << std::optional(RtfError::Unbalanced);
    // The huge \bin count swallows every remaining byte, closing braces included, so the outer
    // group never closes.
    QTest::newRow("huge bin runs to the end")
        << QByteArray("{\\rtf1 a\\bin2147483647 }}}}") << std::optional(RtfError::Unbalanced);
    // A \bin parameter past the int range still runs to the end of the input, giving Unbalanced.
    QTest::newRow("bin beyond int range") << QByteArray("{\\rtf1 a\\bin99999999999999999999 }")
                                          << std::optional(RtfError::Unbalanced);
    // "{\rtf}" with no version number is enough to be accepted.
    QTest::newRow("minimal") << QByteArray("{\\rtf}") << std::optional<RtfError>();
    QTest::newRow("closing brace ends it, rest ignored")
        << QByteArray("{\\rtf1 x}}}}") << std::optional<RtfError>();
}

void TestRichText::errors() {
    QFETCH(QByteArray, rtf);
    QFETCH(std::optional<RtfError>, expected);
    QTextDocument document;
    QCOMPARE(richtext::errorReadingRtf(rtf.toStdString(), document), expected);
}

void TestRichText::characterFormats() {
    QTextDocument document;
    const std::string rtf =
        "{\\rtf1 normal {\\b fett} {\\i kursiv} {\\ul unter\\ulnone los} {\\strike weg}"
        " \\b an\\b0 aus {\\b\\i beides\\plain schlicht} {\\fs40 gross} {\\fs ohne}"
        " {\\b0 null}}";
    QVERIFY(!richtext::errorReadingRtf(rtf, document));

    QCOMPARE(formatAt(document, "normal").fontWeight(), int(QFont::Normal));
    // 12 points is the size of text with no \fs; \fs counts half-points, so \fs40 gives 20 points,
    // and \fs without a number leaves the size unchanged.
    QCOMPARE(formatAt(document, "normal").fontPointSize(), 12.0);
    QCOMPARE(formatAt(document, "fett").fontWeight(), int(QFont::Bold));
    QVERIFY(formatAt(document, "kursiv").fontItalic());
    QVERIFY(!formatAt(document, "kursiv").fontUnderline());
    QVERIFY(formatAt(document, "unter").fontUnderline());
    QVERIFY(!formatAt(document, "los").fontUnderline());
    QVERIFY(formatAt(document, "weg").fontStrikeOut());
    QCOMPARE(formatAt(document, "an").fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(document, "aus").fontWeight(), int(QFont::Normal));
    QVERIFY(formatAt(document, "beides").fontItalic());
    QCOMPARE(formatAt(document, "beides").fontWeight(), int(QFont::Bold));
    QVERIFY(!formatAt(document, "schlicht").fontItalic());
    QCOMPARE(formatAt(document, "schlicht").fontWeight(), int(QFont::Normal));
    QCOMPARE(formatAt(document, "gross").fontPointSize(), 20.0);
    QCOMPARE(formatAt(document, "ohne").fontPointSize(), 12.0);
    // A group's formatting ends with the group.
    QCOMPARE(formatAt(document, "null").fontWeight(), int(QFont::Normal));
    QVERIFY(!formatAt(document, "null").fontItalic());
}

// \deff1 makes Arial the font of text before any \f; the panose destination inside the f1 entry is
// skipped.
void TestRichText::fontAndColourTables() {
    QTextDocument document;
    const std::string rtf =
        "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
        "{\\f1\\fswiss{\\*\\panose 020b0604020202020204}Arial;}\\f2\\fmodern Courier\\'e4;"
        "{\\f3 Ohne Semikolon}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
        "standard \\f0 serif \\f2 mono \\f3 drei \\f9 unbekannt"
        " \\plain\\cf1 rot \\cf2 gruen \\cf0 auto \\cf7 ausserhalb {\\highlight2 markiert}}";
    QVERIFY(!richtext::errorReadingRtf(rtf, document));

    // An \f number missing from the table sets no family at all, so "unbekannt" does not fall back
    // to the default font either.
    QCOMPARE(formatAt(document, "standard").fontFamilies().toStringList(), QStringList{"Arial"});
    QCOMPARE(formatAt(document, "serif").fontFamilies().toStringList(),
             QStringList{"Times New Roman"});
    // The f2 entry has no braces of its own and ends at its semicolon; its \'e4 escape is decoded
    // in the font name.
    QCOMPARE(formatAt(document, "mono").fontFamilies().toStringList(), QStringList{u"Courierä"_qs});
    QCOMPARE(formatAt(document, "drei").fontFamilies().toStringList(),
             QStringList{"Ohne Semikolon"});
    QVERIFY(!formatAt(document, "unbekannt").hasProperty(QTextFormat::FontFamilies));

    // The colour table's first entry is empty, so \cf1 is red and \cf2 green; \cf0 and the
    // out-of-range \cf7 set no foreground, and \highlight2 takes its background from the same
    // table.
    QCOMPARE(formatAt(document, "rot").foreground().color(), QColor(255, 0, 0));
    QCOMPARE(formatAt(document, "gruen").foreground().color(), QColor(0, 128, 0));
    QVERIFY(!formatAt(document, "auto").hasProperty(QTextFormat::ForegroundBrush));
    QVERIFY(!formatAt(document, "ausserhalb").hasProperty(QTextFormat::ForegroundBrush));
    QCOMPARE(formatAt(document, "markiert").background().color(), QColor(0, 128, 0));
}

// Alignment and indents hold until \pard resets them, and a paragraph format set inside a group
// ends with that group, so "danach" is left-aligned again.
void TestRichText::paragraphFormats() {
    QTextDocument document;
    const std::string rtf =
        "{\\rtf1 \\qc mitte\\par \\qr rechts\\par \\qj block\\par"
        " \\pard\\li720\\ri300\\fi-360\\sb120\\sa60\\tx360\\tx1440 einzug\\par \\pard links\\par"
        " {\\qc gruppe\\par}danach}";
    QVERIFY(!richtext::errorReadingRtf(rtf, document));

    QCOMPARE(blockWith(document, "mitte").alignment(), Qt::AlignHCenter);
    QCOMPARE(blockWith(document, "rechts").alignment(), Qt::AlignRight);
    QCOMPARE(blockWith(document, "block").alignment(), Qt::AlignJustify);
    const QTextBlockFormat indented = blockWith(document, "einzug");
    // Lengths in twips are divided by 15: \li720 gives 48, \ri300 20, \fi-360 -24, \sb120 8 and
    // \sa60 4.
    QCOMPARE(indented.leftMargin(), 48.0);
    QCOMPARE(indented.rightMargin(), 20.0);
    QCOMPARE(indented.textIndent(), -24.0);
    QCOMPARE(indented.topMargin(), 8.0);
    QCOMPARE(indented.bottomMargin(), 4.0);
    QCOMPARE(indented.tabPositions().size(), 2);
    QCOMPARE(indented.tabPositions().at(0).position, 24.0); // the hanging indent's own stop
    QCOMPARE(indented.tabPositions().at(1).position, 72.0);
    QCOMPARE(blockWith(document, "links").alignment(), Qt::AlignLeft);
    QCOMPARE(blockWith(document, "links").leftMargin(), 0.0);
    QVERIFY(blockWith(document, "links").tabPositions().isEmpty());
    QCOMPARE(blockWith(document, "gruppe").alignment(), Qt::AlignHCenter);
    QCOMPARE(blockWith(document, "danach").alignment(), Qt::AlignLeft);
}

// Reading clears what the document held before, leaving a single block with only the new text.
void TestRichText::replacesEarlierContent() {
    QTextDocument document;
    document.setPlainText("alter Inhalt\nzweite Zeile");
    QVERIFY(!richtext::errorReadingRtf("{\\rtf1 neu}", document));
    QCOMPARE(document.toPlainText(), QString("neu"));
    QCOMPARE(document.blockCount(), 1);
}

// Reading must stop at the depth limit rather than recurse or allocate per group.
void TestRichText::deepNestingIsRefused() {
    // 100,000 groups deep, balanced: refused quickly, no stack overflow.
    const std::string rtf =
        "{\\rtf1 " + std::string(100000, '{') + "x" + std::string(100000, '}') + "}";
    QTextDocument document;
    QCOMPARE(richtext::errorReadingRtf(rtf, document), std::optional(RtfError::TooDeep));

    // The same depth inside a skipped destination is no different.
    const std::string skipped =
        "{\\rtf1 {\\*\\x " + std::string(100000, '{') + std::string(100000, '}') + "}}";
    QCOMPARE(richtext::errorReadingRtf(skipped, document), std::optional(RtfError::TooDeep));
}

// The outer group plus kMaxGroupDepth - 1 inner groups reach the limit exactly, which must still
// be accepted; the bold ends when those groups close.
void TestRichText::nestingJustBelowTheLimitWorks() {
    const int inner = richtext::kMaxGroupDepth - 1;
    const std::string rtf =
        "{\\rtf1 " + std::string(inner, '{') + "\\b tief" + std::string(inner, '}') + " flach}";
    QTextDocument document;
    QVERIFY(!richtext::errorReadingRtf(rtf, document));
    QCOMPARE(document.toPlainText(), QString("tief flach"));
    QCOMPARE(formatAt(document, "tief").fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(document, "flach").fontWeight(), int(QFont::Normal));
}

// Out-of-range numbers are clamped, not wrapped: \li becomes 31680 twips, i.e. 2112 after dividing
// by 15.
void TestRichText::hugeNumbersAreClamped() {
    QTextDocument document;
    const std::string rtf = "{\\rtf1 {\\fs99999999999999999999 riesig}{\\fs-5 winzig}"
                            "{\\li99999999999\\fi-99999999999 weit\\par}"
                            "{\\uc99999999999 \\u99999999999 x}{\\u-99999999999 ?y}"
                            "{\\cf99999999999 farbe}{\\f-3 schrift}}";
    QVERIFY(!richtext::errorReadingRtf(rtf, document));
    QCOMPARE(formatAt(document, "riesig").fontPointSize(), double(richtext::kMaxFontPoints));
    QCOMPARE(formatAt(document, "winzig").fontPointSize(), 1.0);
    QCOMPARE(blockWith(document, "weit").leftMargin(), 31680.0 / 15);
    QCOMPARE(blockWith(document, "weit").textIndent(), -31680.0 / 15);
    QCOMPARE(document.toPlainText(), u"riesigwinzigweit\n\uFFFD\uFFFDyfarbeschrift"_qs);
}

// CR LF and lone CR become LF; valid UTF-8 is decoded without its BOM, and any other input is read
// as cp1252.
void TestRichText::plainTextDecoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii") << QByteArray("Hilfe\r\nZeile\rdrei\n") << u"Hilfe\nZeile\ndrei\n"_qs;
    // The literal is split so that "\x9f" is not read together with the next 'e' as the longer hex
    // escape "\x9fe"; the cp1252 row below is split for the same reason.
    QTest::newRow("utf-8") << QByteArray("Gr\xc3\xb6\xc3\x9f"
                                         "e \xe2\x82\xac")
                           << u"Größe €"_qs;
    QTest::newRow("utf-8 with bom") << QByteArray("\xef\xbb\xbfx") << u"x"_qs;
    QTest::newRow("cp1252") << QByteArray("Gr\xf6\xdf"
                                          "e \x80 \x93x\x94")
                            << u"Größe € “x”"_qs;
    // A single cut UTF-8 sequence is enough for the whole input to be read as cp1252 instead.
    QTest::newRow("cut utf-8 sequence falls back") << QByteArray("a\xc3") << u"aÃ"_qs;
    // Bytes with no cp1252 character map to the control code points of the same number.
    QTest::newRow("unassigned cp1252 bytes") << QByteArray("\x81\x8d") << u"\u0081\u008D"_qs;
}

void TestRichText::plainTextDecoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(richtext::decodePlainText(std::string_view(bytes.constData(), bytes.size())),
             expected);
}

// A zero-width space goes after every 200 characters that contain no space or line break; either
// of those starts the count again, so 150 + 150 letters around a space stay unchanged and 401
// letters get two breaks.
void TestRichText::longRunsAreBroken() {
    const QString zwsp(QChar(0x200B));
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {QString(), QString()},
        {QString(199, 'a'), QString(199, 'a')},
        {QString(200, 'a'), QString(200, 'a') + zwsp},
        {QString(150, 'a') + " " + QString(150, 'b'), QString(150, 'a') + " " + QString(150, 'b')},
        {QString(150, 'a') + "\n" + QString(250, 'b'),
         QString(150, 'a') + "\n" + QString(200, 'b') + zwsp + QString(50, 'b')},
        {QString(401, 'c'), QString(200, 'c') + zwsp + QString(200, 'c') + zwsp + "c"},
    };
    // breakLongRuns changes its argument in place, so each case works on a copy of its input.
    for (const auto& c : cases) {
        QString text = c.text;
        richtext::breakLongRuns(text);
        QCOMPARE(text, c.expected);
    }
}

// QTEST_MAIN supplies main, creating the application object and running the class's test slots.
QTEST_MAIN(TestRichText)
#include "tst_richtext.moc"
