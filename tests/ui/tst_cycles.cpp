// Every window opened and closed many times in one run, as a user clicking
// about for a while would: the About box, the help window, the open dialog
// (cancelled and answered) and the error box. Meant for the sanitizer build,
// where QUENDAL_CYCLES=300 makes a long run; the normal suite runs a few.

#include "Hilfe.h"
#include "MainUnit.h"
#include "ModalAnswers.h"
#include "TempDir.h"

#include "framework/Application.h"

#include <QDir>
#include <QTest>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

class TestCycles : public QObject {
    Q_OBJECT

private slots:
    void everyWindowOpensAndClosesManyTimes();
};

void TestCycles::everyWindowOpensAndClosesManyTimes() {
    // QUENDAL_CYCLES replaces the default of 5; because qEnvironmentVariableIntValue yields 0 for
    // text that is not a number, such a value runs no cycles.
    const int cycles = qEnvironmentVariableIsSet("QUENDAL_CYCLES")
                           ? qEnvironmentVariableIntValue("QUENDAL_CYCLES")
                           : 5;
    TempDir home;
    home.mkdir("homepage/varnholm");
    // The help file sits in homepage/varnholm, which each cycle makes the current folder.
    home.write("homepage/varnholm/Quendal.rtf", "{\\rtf1 Hilfe \\b fett\\b0\\par}");
    // The page points at bild.gif, which is written next to it, so opening the page finds its
    // picture.
    const fs::path page = home.write("site/seite.html", "<img src=\"bild.gif\">\r\n");
    home.write("site/bild.gif", "GIF89a");
    const QString startDir = QDir::currentPath();
#ifdef Q_OS_WIN
    QVERIFY(QDir().mkpath(QStringLiteral("C:/homepage/varnholm")));
#else
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
#endif

    // The windows live behind a unique_ptr so they are destroyed before the start folder is
    // restored.
    auto windows = std::make_unique<QuendalWindows>();
    TMainForm& form = windows->MainForm;
#ifdef Q_OS_WIN
    form.setSystemOpenDialog(false); // answered here as a Qt dialog
#endif
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const auto closeIt = [](QWidget* w) { w->close(); };
    ErrorBoxSeen seen;
    for (int i = 0; i < cycles; ++i) {
        QDir::setCurrent(QString::fromStdString((home.path() / "homepage/varnholm").string()));
        // Each ModalAnswers lives only for this cycle and answers, in order, the modal windows
        // opened by the click that follows it.
        ModalAnswers about({closeIt});
        form.AboutButtonClick();
        ModalAnswers help({closeIt});
        form.SpeedButton1Click();
        ModalAnswers cancel({closeIt});
        form.OpenButtonClick();
        ModalAnswers open({typeInDialog(QString::fromStdString(page.string()))});
        form.OpenButtonClick();
        // A missing name brings up the error box after the dialog; answerErrorBox stores its text
        // in seen.
        ModalAnswers missing({typeInDialog(QStringLiteral("fehlt.html")), answerErrorBox(seen)});
        form.OpenButtonClick();
        // References to all five answer sets, each with a name, let one loop check them and say
        // which step failed.
        const struct {
            const char* name;
            const ModalAnswers& answers;
        } steps[] = {{"about", about},
                     {"help", help},
                     {"cancel", cancel},
                     {"open", open},
                     {"missing", missing}};
        for (const auto& step : steps)
            QVERIFY2(step.answers.done(),
                     qPrintable(QStringLiteral("cycle %1, %2: %3 used, %4 unexpected")
                                    .arg(i)
                                    .arg(QLatin1String(step.name))
                                    .arg(step.answers.used())
                                    .arg(step.answers.unexpected())));
        // The relative name fehlt.html was resolved in the folder of the page opened just before,
        // so that full path is what the label shows.
        QCOMPARE(form.controls().FileNameLabel->caption(),
                 QStringLiteral("Datei: ") + QDir::toNativeSeparators(QString::fromStdString(
                                                 (page.parent_path() / "fehlt.html").string())));
        QCOMPARE(seen.text, QStringLiteral("Datei nicht gefunden."));
    }
    QVERIFY(form.isVisible());
    // Destroying the windows while the test still runs, rather than at exit, closes them during
    // the test.
    windows.reset();
    QDir::setCurrent(startDir);
}

int main(int argc, char** argv) {
    framework::Application app(argc, argv);
    TestCycles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cycles.moc"
