// A whole run of the program under a fresh home: it reads nothing an earlier
// run could have left (Qt's file dialog keeps a settings file unless told
// not to) and leaves no file behind.

#include "About.h"
#include "MainUnit.h"
#include "ModalAnswers.h"
#include "TempDir.h"

#include "framework/Application.h"

#include <QFileDialog>
#include <QTest>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::set<std::string> filesBelow(const fs::path& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        found.insert(entry.path().string());
    return found;
}

} // namespace

class TestNoSettings : public QObject {
    Q_OBJECT

public:
    TestNoSettings(const TempDir& home, const TempDir& config) : m_home(home), m_config(config) {}

private slots:
    void wholeRunReadsAndWritesNoSettings();

private:
    const TempDir& m_home;
    const TempDir& m_config;
};

void TestNoSettings::wholeRunReadsAndWritesNoSettings() {
    TempDir site;
    const fs::path page = site.write("seite.html", "<img src=\"bild.gif\">\r\n");
    site.write("bild.gif", "GIF89a");
    const std::set<std::string> before = filesBelow(m_home.path());
    const std::set<std::string> configBefore = filesBelow(m_config.path());

    {
        QuendalWindows windows;
        windows.MainForm.show();
        QVERIFY(QTest::qWaitForWindowActive(&windows.MainForm));
        QStringList history;
        QFileDialog::ViewMode viewMode = QFileDialog::List;
        ModalAnswers open({typeInDialog(QString::fromStdString(page.string()), [&](QFileDialog* d) {
            history = d->history();
            viewMode = d->viewMode();
        })});
        windows.MainForm.OpenButtonClick();
        QCOMPARE(open.used(), std::size_t{1});
        ModalAnswers reopen({[](QWidget* w) { w->close(); }});
        windows.MainForm.OpenButtonClick();
        QCOMPARE(reopen.used(), std::size_t{1});
        ModalAnswers about({[](QWidget* w) { w->close(); }});
        windows.MainForm.AboutButtonClick();
        QCOMPARE(about.used(), std::size_t{1});
        QCOMPARE(open.unexpected() + reopen.unexpected() + about.unexpected(), 0);
        QVERIFY(windows.MainForm.controls().SizeLabel->caption().endsWith(QStringLiteral("Byte")));
        // The earlier run's history and view did not come back.
        QVERIFY2(!history.contains(QStringLiteral("/usr/share")), qPrintable(history.join(' ')));
        QCOMPARE(viewMode, QFileDialog::Detail);
        windows.MainForm.close();
    }
    QCoreApplication::processEvents();

    QVERIFY(filesBelow(m_home.path()) == before);
    QVERIFY(filesBelow(m_config.path()) == configBefore);
}

int main(int argc, char** argv) try {
    // The environment must be fresh before Qt looks up its settings paths.
    TempDir home;
    TempDir config;
    home.mkdir("homepage/varnholm");
    // What the file dialog of an earlier run would have left.
    config.write("QtProject.conf", "[FileDialog]\nhistory=file:///usr/share\n"
                                   "lastVisited=file:///usr/share\nviewMode=List\n");
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
    framework::Application app(argc, argv);
    TestNoSettings test(home, config);
    return QTest::qExec(&test, argc, argv);
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
} catch (...) {
    return 1;
}

#include "tst_nosettings.moc"
