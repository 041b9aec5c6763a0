// The real program on a virtual X display: under a window manager (openbox)
// the About box and the open dialog stand where their placement puts their
// outer frame, from the first showing on; and a density set as the server's
// resolution or as the font dpi (Xft.dpi) gives the same windows. Skipped
// where Xvfb, openbox or the X tools it is driven and measured with are
// missing.

#include "TempDir.h"

#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTest>

#include <optional>

namespace {

const QStringList kTools = {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"};
constexpr QSize kScreen(1024, 768);

struct Setup {
    int serverDpi = 96;
    int fontDpi = 0; // Xft.dpi; none if 0
    bool windowManager = true;
    bool startFolder = true;
};

// A virtual display with the program on it.
class Desktop {
public:
    explicit Desktop(const Setup& setup) {
        // The server picks a free display itself and names it once it is ready.
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(QStringLiteral("Xvfb"),
                       {"-displayfd", "1", "-screen", "0",
                        QStringLiteral("%1x%2x24").arg(kScreen.width()).arg(kScreen.height()),
                        "-dpi", QString::number(setup.serverDpi), "-nolisten", "tcp",
                        // Else the server forgets Xft.dpi when xprop, its only
                        // client, leaves.
                        "-noreset"});
        if (!QTest::qWaitFor([&] { return m_server.canReadLine(); }, 10000))
            return;
        const QString display =
            QLatin1Char(':') + QString::fromLatin1(m_server.readLine()).trimmed();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), QString::fromStdString(m_home.path().string()));
        if (setup.startFolder)
            m_home.mkdir("homepage/varnholm");
        for (QProcess* p : {&m_windowManager, &m_program, &m_tool})
            p->setProcessEnvironment(env);
        for (QProcess* p : {&m_windowManager, &m_program}) {
            p->setStandardOutputFile(QProcess::nullDevice());
            p->setStandardErrorFile(QProcess::nullDevice());
        }
        if (setup.fontDpi > 0 &&
            !run("xprop", {"-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                           QStringLiteral("Xft.dpi:\t%1\n").arg(setup.fontDpi)}))
            return;
        if (setup.windowManager) {
            m_windowManager.start(QStringLiteral("openbox"), {});
            if (!QTest::qWaitFor(
                    [&] {
                        return run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"})
                            .value_or(QString())
                            .contains('#');
                    },
                    10000))
                return;
        }
        m_program.setWorkingDirectory(QString::fromStdString(m_home.path().string()));
        m_program.start(QStringLiteral(QUENDAL_PROGRAM), {});
        // Without the start folder the first window is the error box.
        m_ready = window(QStringLiteral("Varnholm Quendal 1.1"), 30000).has_value();
    }
    ~Desktop() {
        // Ended, not killed: the server then removes its lock file.
        for (QProcess* p : {&m_program, &m_windowManager, &m_server}) {
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished();
            }
        }
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    [[nodiscard]] bool ready() const { return m_ready; }

    // A tool's output, or nothing if it failed.
    std::optional<QString> run(const char* tool, const QStringList& args) {
        m_tool.start(QString::fromLatin1(tool), args);
        if (!m_tool.waitForFinished(10000) || m_tool.exitStatus() != QProcess::NormalExit ||
            m_tool.exitCode() != 0)
            return std::nullopt;
        return QString::fromLocal8Bit(m_tool.readAllStandardOutput());
    }

    // The id of the visible window with exactly this title, once it is up.
    std::optional<QString> window(const QString& title, int timeoutMs = 10000) {
        std::optional<QString> id;
        const bool up = QTest::qWaitFor(
            [&] {
                id = run("xdotool", {"search", "--onlyvisible", "--name",
                                     QLatin1Char('^') + title + QLatin1Char('$')});
                return id.has_value();
            },
            timeoutMs);
        if (!up)
            return std::nullopt;
        return id->section(QLatin1Char('\n'), 0, 0);
    }

    // The window's client area on the screen.
    QRect client(const QString& id) {
        const QString info = run("xwininfo", {"-id", id}).value_or(QString());
        const auto value = [&](const char* label) {
            const qsizetype at = info.indexOf(QLatin1String(label));
            return at < 0 ? -1
                          : info.mid(at + qsizetype(qstrlen(label)))
                                .section(QLatin1Char('\n'), 0, 0)
                                .trimmed()
                                .toInt();
        };
        return {value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
                value("Height:")};
    }

    // The window's outer frame on the screen, once the window manager has
    // framed it.
    QRect frame(const QString& id) {
        QMargins extents;
        const bool framed = QTest::qWaitFor(
            [&] {
                const QStringList e = run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"})
                                          .value_or(QString())
                                          .section(QLatin1Char('='), 1)
                                          .split(QLatin1Char(','));
                if (e.size() != 4)
                    return false;
                extents = QMargins(e[0].trimmed().toInt(), e[2].trimmed().toInt(),
                                   e[1].trimmed().toInt(), e[3].trimmed().toInt());
                return !extents.isNull();
            },
            5000);
        return framed ? client(id).marginsAdded(extents) : QRect();
    }

    bool key(const char* name) { return run("xdotool", {"key", name}).has_value(); }

private:
    TempDir m_home;
    QProcess m_server;
    QProcess m_windowManager;
    QProcess m_program;
    QProcess m_tool;
    bool m_ready = false;
};

} // namespace

class TestXServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void outerFrameStandsWherePlaced_data();
    void outerFrameStandsWherePlaced();
    void densityFromServerOrFontDpiGivesOneErrorBox_data();
    void densityFromServerOrFontDpiGivesOneErrorBox();
};

void TestXServer::initTestCase() {
    for (const QString& tool : kTools)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(tool + QStringLiteral(" is not installed")));
}

void TestXServer::outerFrameStandsWherePlaced_data() {
    QTest::addColumn<int>("dpi");
    QTest::newRow("96 dpi") << 96;
    QTest::newRow("144 dpi") << 144;
}

void TestXServer::outerFrameStandsWherePlaced() {
    QFETCH(int, dpi);
    Desktop desktop({.serverDpi = dpi});
    QVERIFY2(desktop.ready(), "the program did not come up under openbox");

    // The About box: centred by its outer size, first showing and again.
    for (int showing = 1; showing <= 2; ++showing) {
        QVERIFY(desktop.key("a"));
        const std::optional<QString> about = desktop.window(QStringLiteral("Info"));
        QVERIFY(about.has_value());
        const QRect frame = desktop.frame(*about);
        QCOMPARE(frame.topLeft(), QPoint((kScreen.width() - frame.width()) / 2,
                                         (kScreen.height() - frame.height()) / 2));
        QVERIFY(desktop.key("Return"));
        QTRY_VERIFY(
            !desktop.run("xdotool", {"search", "--onlyvisible", "--name", "^Info$"}).has_value());
    }

    // The open dialog: centred across, a third of the free height down.
    for (int opening = 1; opening <= 2; ++opening) {
        QVERIFY(desktop.key("f"));
        const std::optional<QString> dialog = desktop.window(QStringLiteral("Öffnen"));
        QVERIFY(dialog.has_value());
        const QRect frame = desktop.frame(*dialog);
        QCOMPARE(frame.topLeft(), QPoint((kScreen.width() - frame.width()) / 2,
                                         (kScreen.height() - frame.height()) / 3));
        QVERIFY(desktop.key("Escape"));
        QTRY_VERIFY(
            !desktop.run("xdotool", {"search", "--onlyvisible", "--name", "^Öffnen$"}).has_value());
    }
}

void TestXServer::densityFromServerOrFontDpiGivesOneErrorBox_data() {
    QTest::addColumn<int>("dpi");
    QTest::newRow("144 dpi") << 144;
    QTest::newRow("192 dpi") << 192;
}

void TestXServer::densityFromServerOrFontDpiGivesOneErrorBox() {
    // Without the start folder the program starts with an error box; Qt lays
    // it out and draws it with the program's margins, icon and font.
    QFETCH(int, dpi);
    const auto errorBox = [](const Setup& setup) {
        Desktop desktop(setup);
        const std::optional<QString> box =
            desktop.ready() ? desktop.window(QStringLiteral("Varnholm Quendal 1.1")) : std::nullopt;
        return box ? desktop.client(*box).size() : QSize();
    };
    const QSize fromServer =
        errorBox({.serverDpi = dpi, .windowManager = false, .startFolder = false});
    QVERIFY(fromServer.isValid());
    QCOMPARE(errorBox({.fontDpi = dpi, .windowManager = false, .startFolder = false}), fromServer);
}

QTEST_GUILESS_MAIN(TestXServer)
#include "tst_xserver.moc"
