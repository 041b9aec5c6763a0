// Hostile input through the real windows: help documents that are noise,
// huge or absurdly nested, and pages that end in the error box of the main
// window. Nothing may crash or hang, and each failure must show its text.

#include "FailingFileSystem.h"
#include "Hilfe.h"
#include "MainUnit.h"
#include "ModalAnswers.h"
#include "ProgramMain.h"
#include "WriteFile.h"

#include "framework/Application.h"
#include "framework/AutoSizeLabel.h"
#include "richtext/RtfReader.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

QByteArray noise(qsizetype size, unsigned seed) {
    std::mt19937 random(seed);
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random() & 0xff);
    return bytes;
}

// The help window's text after one showing; an error box, if one comes, is
// answered into `error`.
QString showHelp(THelpForm& form, ErrorBoxSeen* error = nullptr) {
    QString text;
    std::vector<ModalAnswers::Step> steps;
    if (error)
        steps.push_back(answerErrorBox(*error));
    steps.emplace_back([&](QWidget* window) {
        text = form.findChild<QTextEdit*>(QStringLiteral("HelpRichEdit"))->toPlainText();
        window->close();
    });
    ModalAnswers script(std::move(steps));
    form.exec();
    if (!script.done())
        return QStringLiteral("<no window>");
    return text;
}

QStringList labelTexts(const QWidget& form) {
    QStringList texts;
    for (const char* name :
         {"SizeLabel", "Label14", "Label28", "Label33", "Label56", "Label64", "Label128"})
        texts << form.findChild<framework::AutoSizeLabel*>(QString::fromLatin1(name))->caption();
    for (const char* name : {"HinweisLabel", "OKLabel"})
        texts << (form.findChild<QWidget*>(QString::fromLatin1(name))->isVisibleTo(&form)
                      ? "shown"
                      : "hidden");
    return texts;
}

} // namespace

class TestHostile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rtfReaderSurvives_data();
    void rtfReaderSurvives();
    void hostileHelpDocuments();
    void pageThatCannotBeOpenedEndsInTheErrorBox();
    void readErrorEndsInTheErrorBox();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
};

void TestHostile::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The main window makes HOME's start folder current; give it one.
#ifdef Q_OS_WIN
    QVERIFY(QDir().mkpath("C:/homepage/varnholm"));
#else
    qputenv("HOME", m_dir->path().toLocal8Bit());
    QVERIFY(QDir(m_dir->path()).mkpath("homepage/varnholm"));
#endif
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestHostile::cleanup() {
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

void TestHostile::rtfReaderSurvives_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");

    constexpr int kDeep = 100000;
    QTest::newRow("noise") << noise(1 << 20, 1) << false;
    // Braces taken out, so the groups balance and the noise must be read as text.
    QTest::newRow("noise after the header")
        << QByteArray("{\\rtf1 ") + noise(1 << 20, 2).replace('{', ' ').replace('}', ' ') + "}"
        << true;
    QTest::newRow("100,000 groups deep")
        << QByteArray("{\\rtf1 ") + QByteArray(kDeep, '{') + "x" + QByteArray(kDeep, '}') + "}"
        << false;
    QTest::newRow("100,000 groups opened, never closed")
        << QByteArray("{\\rtf1 ") + QByteArray(kDeep, '{') << false;
    QTest::newRow("100,000 groups deep inside a skipped group")
        << QByteArray("{\\rtf1 {\\*\\x ") + QByteArray(kDeep, '{') + QByteArray(kDeep, '}') + "}ok}"
        << false;
    QTest::newRow("\\bin larger than the file")
        << QByteArray("{\\rtf1 a\\bin999999999999999999999 xyz}") << false;
    QTest::newRow("control words and numbers without end")
        << QByteArray("{\\rtf1 \\") + QByteArray(1 << 20, 'a') + "-" + QByteArray(1 << 20, '9') +
               "}"
        << true;

    // 100 MB: a document whose bulk sits in destinations that are skipped.
    QByteArray big("{\\rtf1 Anfang");
    const QByteArray chunk =
        "{\\*\\unbekannt " + QByteArray(1000, 'z') + "}{\\info{\\title t}}\\'e4";
    while (big.size() < qsizetype{100} * 1024 * 1024)
        big += chunk;
    big += " Ende}";
    QTest::newRow("100 MB") << big << true;
}

void TestHostile::rtfReaderSurvives() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QTextDocument document;
    const std::string_view rtf(bytes.constData(), size_t(bytes.size()));
    const auto error = richtext::errorReadingRtf(rtf, document);
    QCOMPARE(!error.has_value(), readable);
    // Whatever was read, the document is whole and can be shown.
    (void)document.toPlainText();
    if (QByteArray(QTest::currentDataTag()) == "100 MB") {
        const QString text = document.toPlainText();
        QVERIFY(text.startsWith("Anfang"));
        QVERIFY(text.endsWith(QString::fromUtf8("ä Ende")));
        QVERIFY(!text.contains('z'));
    }
}

// The same hostile documents as the help window's Quendal.rtf: each ends in
// the text it can show or in the error box, and the window still opens.
void TestHostile::hostileHelpDocuments() {
    THelpForm form;

    // Deep nesting is refused as RTF and shown as plain text.
    const QByteArray deep =
        QByteArray("{\\rtf1 ") + QByteArray(100000, '{') + "tief" + QByteArray(100000, '}') + "}";
    writeFile("Quendal.rtf", deep.toStdString());
    // The window may add invisible break opportunities to overlong words.
    const QString shown = showHelp(form).remove(QChar(0x200B));
    QCOMPARE(shown, QString::fromLatin1(deep));

    // Binary noise, not RTF: shown as text, without a box.
    writeFile("Quendal.rtf", noise(1 << 20, 3).toStdString());
    QVERIFY(!showHelp(form).isEmpty());

    // 100 MB: refused with the error box; the window keeps what it showed.
    writeFile("Quendal.rtf", "{\\rtf1 vorher}");
    QCOMPARE(showHelp(form), QString("vorher"));
    {
        QFile file("Quendal.rtf");
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(qint64{100} * 1024 * 1024)); // sparse: costs no disk
    }
    ErrorBoxSeen error;
    QCOMPARE(showHelp(form, &error), QString("vorher"));
    QCOMPARE(error.title, QString("Varnholm Quendal 1.1"));
    QCOMPARE(error.text, QString::fromUtf8("Das Laden des Streams ist mißlungen."));
    QCOMPARE(error.icon, QMessageBox::Critical);

#ifndef Q_OS_WIN
    // A pipe named like the document would block a reader: refused at once.
    QVERIFY(QFile::remove("Quendal.rtf"));
    QCOMPARE(::mkfifo("Quendal.rtf", 0644), 0);
    ErrorBoxSeen pipeError;
    QCOMPARE(showHelp(form, &pipeError), QString("vorher"));
    QCOMPARE(pipeError.text, QString::fromUtf8("Datei Quendal.rtf kann nicht geöffnet werden."));
#endif
}

// Typed names of pages that cannot be opened: one that does not exist, and a
// named pipe. Each ends in the error box; the results stay as they were.
void TestHostile::pageThatCannotBeOpenedEndsInTheErrorBox() {
    TMainForm form;
#ifdef Q_OS_WIN
    form.setSystemOpenDialog(false); // driven as a Qt widget below
#endif
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    writeFile("gut.htm", "<img src=\"a.gif\">\r\n");
    writeFile("A.GIF", std::string(40000, 'a'));
    {
        ModalAnswers script({typeInDialog(QDir::current().absoluteFilePath("gut.htm"))});
        form.OpenButtonClick();
        QVERIFY(script.done());
    }
    QCOMPARE(form.rowCount(), std::size_t{3});
    const QStringList before = labelTexts(form);
    QVERIFY(before.contains("shown")); // the red verdict of 40,000 bytes and more

    const QString missing = QDir::current().absoluteFilePath("fehlt.htm");
    ErrorBoxSeen error;
    {
        ModalAnswers script({typeInDialog(missing), answerErrorBox(error)});
        form.OpenButtonClick();
        QVERIFY(script.done());
    }
    QCOMPARE(error.title, QString("Varnholm Quendal 1.1"));
    QCOMPARE(error.text, QString("Datei nicht gefunden."));
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(form.rowCount(), std::size_t{2});
    QCOMPARE(form.cell(0, 1), std::string());
    QCOMPARE(form.cell(1, 1), std::string());
    QCOMPARE(form.findChild<framework::AutoSizeLabel*>("FileNameLabel")->caption(),
             "Datei: " + QDir::toNativeSeparators(missing));
    QCOMPARE(labelTexts(form), before);

#ifndef Q_OS_WIN
    // A named pipe typed as the page: refused at once instead of waiting for a writer.
    const QString pipe = QDir::current().absoluteFilePath("rohr.htm");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    ErrorBoxSeen pipeError;
    {
        ModalAnswers script({typeInDialog(pipe), answerErrorBox(pipeError)});
        form.OpenButtonClick();
        QVERIFY(script.done());
    }
    QCOMPARE(pipeError.text, QString("Dateizugriff verweigert."));
    QCOMPARE(form.rowCount(), std::size_t{2});
    QVERIFY(QString::fromStdString(form.cell(0, 1)).endsWith("rohr.htm"));
    QCOMPARE(form.cell(1, 1), std::string("0 Byte"));
    QCOMPARE(labelTexts(form), before);
#endif
}

void TestHostile::readErrorEndsInTheErrorBox() {
    auto failing = std::make_unique<platform::FailingFileSystem>(platform::makeHostFileSystem());
    platform::FailingFileSystem& faults = *failing;
    TMainForm form(std::move(failing));
#ifdef Q_OS_WIN
    form.setSystemOpenDialog(false); // driven as a Qt widget below
#endif
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    writeFile("A.GIF", "aaa");
    const QByteArray body = "<img src=\"a.gif\">\r\n<img src=\"a.gif\">\r\n";
    writeFile("seite.htm", (body + QByteArray(5000, '-')).toStdString());
    const QString page = QDir::current().absoluteFilePath("seite.htm");
    {
        ModalAnswers script({typeInDialog(page)});
        form.OpenButtonClick();
        QVERIFY(script.done());
    }
    const QStringList before = labelTexts(form);

    faults.failReadsAfter(std::uint64_t(body.size()), platform::SystemCode::IoDevice);
    ErrorBoxSeen error;
    {
        ModalAnswers script({typeInDialog(page), answerErrorBox(error)});
        form.OpenButtonClick();
        QVERIFY(script.done());
    }
    QCOMPARE(error.text, QString("E/A-Fehler 1117."));
    // The page, A.GIF, and the empty row its duplicate left behind.
    QCOMPARE(form.rowCount(), std::size_t{4});
    QVERIFY(QString::fromStdString(form.cell(0, 2)).endsWith("A.GIF"));
    QCOMPARE(form.cell(0, 3), std::string());
    QCOMPARE(labelTexts(form), before);
}

QUENDAL_TEST_MAIN(TestHostile)
#include "tst_hostile.moc"
