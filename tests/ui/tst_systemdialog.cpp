// The Windows program's open dialog is the system's own. Driven here as a
// user does: the key strokes of a page's name and Enter go to the field that
// has the focus; then the analysis, the current directory, the dialog's
// placement and what it shows on the next opening are checked.

#include "MainUnit.h"
#include "TempDir.h"

#include "framework/Application.h"
#include "framework/AutoSizeLabel.h"
#include "framework/StringGrid.h"
#include "platform/SystemOpenDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// The common dialog this thread shows, if any.
HWND shownDialog() {
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM out) -> BOOL {
            wchar_t name[16] = {};
            if (::IsWindowVisible(window) && ::GetClassNameW(window, name, 16) > 0 &&
                std::wstring(name) == L"#32770") {
                *reinterpret_cast<HWND*>(out) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

QString windowText(HWND window) {
    wchar_t text[1024] = {};
    ::GetWindowTextW(window, text, 1024);
    return QString::fromWCharArray(text);
}

// What the dialog looked like when it came up.
struct Seen {
    bool came = false;
    RECT outer{};
    RECT monitor{};
    QString title;
    QString fileField;
    QString folder;
    QString filter;
};

// Waits for the system dialog to come up (the program is inside
// GetOpenFileNameW meanwhile; Qt's timers still run), notes what it shows and
// hands it to act. A dialog still open after 30 s is cancelled, so a broken
// test fails instead of hanging.
class DialogDriver : public QObject {
public:
    DialogDriver(HWND owner, Seen& seen, std::function<void(HWND)> act)
        : m_owner(owner), m_seen(seen), m_act(std::move(act)) {
        connect(&m_timer, &QTimer::timeout, this, &DialogDriver::poll);
        m_timer.start(50);
    }

private:
    void poll() {
        HWND dialog = shownDialog();
        if (dialog == nullptr)
            return;
        if (m_seen.came) {
            if (++m_waited > 600)
                ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        m_seen.came = true;
        ::GetWindowRect(dialog, &m_seen.outer);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoW(::MonitorFromWindow(m_owner, MONITOR_DEFAULTTONEAREST), &monitor);
        m_seen.monitor = monitor.rcMonitor;
        m_seen.title = windowText(dialog);
        m_seen.fileField = windowText(::GetFocus());
        wchar_t folder[MAX_PATH] = {};
        ::SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
        m_seen.folder = QString::fromWCharArray(folder);
        HWND filter = ::GetDlgItem(dialog, cmb1);
        const LRESULT index = ::SendMessageW(filter, CB_GETCURSEL, 0, 0);
        wchar_t entry[256] = {};
        if (index >= 0 && ::SendMessageW(filter, CB_GETLBTEXTLEN, index, 0) < 256)
            ::SendMessageW(filter, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(entry));
        m_seen.filter = QString::fromWCharArray(entry);
        m_act(dialog);
    }

    HWND m_owner;
    Seen& m_seen;
    std::function<void(HWND)> m_act;
    QTimer m_timer;
    int m_waited = 0;
};

// Key strokes into the file name field: focus it as a click does, select
// what it holds, type, Enter.
void typeAndEnter(HWND dialog, const QString& text) {
    HWND name = ::GetDlgItem(dialog, cmb13); // the Explorer-style dialog's name box
    if (name == nullptr)
        name = ::GetDlgItem(dialog, edt1);
    ::SetFocus(name);
    HWND field = ::GetFocus();
    ::SendMessageW(field, EM_SETSEL, 0, -1);
    for (const QChar c : text)
        ::PostMessageW(field, WM_CHAR, c.unicode(), 1);
    ::PostMessageW(field, WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageW(field, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001u));
}

// Picks "Alle Dateien" in the filter box, as a click in its list does.
void chooseSecondFilter(HWND dialog) {
    HWND filter = ::GetDlgItem(dialog, cmb1);
    ::SendMessageW(filter, CB_SETCURSEL, 1, 0);
    // A click in the list sends both; the dialog takes the new filter on the second.
    for (const WORD notification : {CBN_SELCHANGE, CBN_SELENDOK})
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, notification),
                       reinterpret_cast<LPARAM>(filter));
}

QString native(fs::path p) {
    return QString::fromStdWString(p.make_preferred().wstring());
}

QStringList rows(const framework::StringGrid& grid) {
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r)
        out << grid.cell(0, r) + QLatin1Char('|') + grid.cell(1, r);
    return out;
}

} // namespace

class TestSystemDialog : public QObject {
    Q_OBJECT

private slots:
    void typedPageIsAnalysedAndItsFolderBecomesCurrent();
};

void TestSystemDialog::typedPageIsAnalysedAndItsFolderBecomesCurrent() {
    // The start folder exists, so start-up shows no box.
    QVERIFY(QDir().mkpath(QStringLiteral("C:/homepage/varnholm")));
    TempDir dir;
    const fs::path page = dir.write("site/seite.html", "<img src=\"bilder\\bild.gif\">\r\n");
    dir.write("site/bilder/bild.gif", std::string(1000, 'g'));
    const QString folder = native(page.parent_path());

    QuendalWindows windows;
    TMainForm& form = windows.MainForm;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.systemOpenDialog() != nullptr);
    const auto owner = reinterpret_cast<HWND>(form.winId());

    Seen first;
    {
        DialogDriver driver(owner, first, [&](HWND dialog) {
            chooseSecondFilter(dialog);
            typeAndEnter(dialog, native(page));
        });
        QTest::keyClick(form.controls().StringGrid, Qt::Key_F);
    }
    QVERIFY2(first.came, "the system's open dialog did not come up");
    // No title of its own (the system's default), the first filter selected.
    QVERIFY(!first.title.contains(QStringLiteral("Quendal")));
    QVERIFY2(first.filter.startsWith(QStringLiteral("HTML-Dateien")), qPrintable(first.filter));
    // Placed by the program: centred across, a third down, on the main window's monitor.
    const LONG width = first.outer.right - first.outer.left;
    const LONG height = first.outer.bottom - first.outer.top;
    const RECT& area = first.monitor;
    QCOMPARE(first.outer.left, area.left + ((area.right - area.left) - width) / 2);
    QCOMPARE(first.outer.top, area.top + ((area.bottom - area.top) - height) / 3);

    // The analysis ran on the typed page; paths are shown with "\".
    const framework::StringGrid& grid = *form.controls().StringGrid;
    QCOMPARE(form.controls().FileNameLabel->caption(), QStringLiteral("Datei: ") + native(page));
    QCOMPARE(grid.rowCount(), 3);
    QVERIFY2(grid.cell(0, 1).endsWith(QStringLiteral("\\seite.html")),
             qPrintable(rows(grid).join(';')));
    QVERIFY2(grid.cell(0, 2).endsWith(QStringLiteral("\\BILDER\\BILD.GIF")),
             qPrintable(rows(grid).join(';')));
    QCOMPARE(grid.cell(1, 2), QStringLiteral("1000 Byte"));
    // The page's folder is current, as a choice in the system dialog leaves it.
    QCOMPARE(QDir::toNativeSeparators(QDir::currentPath()).toLower(), folder.toLower());

    // The next opening shows the page chosen last and the filter used then;
    // cancelling changes nothing.
    const QStringList before = rows(grid);
    Seen second;
    {
        DialogDriver driver(owner, second,
                            [](HWND dialog) { ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
        QTest::keyClick(form.controls().StringGrid, Qt::Key_F);
    }
    QVERIFY(second.came);
    // Handed the full path, the system shows the page's name in its folder.
    QVERIFY2(second.fileField.toLower().endsWith(QStringLiteral("seite.html")),
             qPrintable(second.fileField));
    QCOMPARE(second.folder.toLower(), folder.toLower());
    QVERIFY2(second.filter.startsWith(QStringLiteral("Alle Dateien")), qPrintable(second.filter));
    QCOMPARE(rows(grid), before);
    QCOMPARE(form.systemOpenDialog()->lastFile().toLower(), native(page).toLower());
    QCOMPARE(QDir::toNativeSeparators(QDir::currentPath()).toLower(), folder.toLower());
}

int main(int argc, char** argv) {
    framework::Application app(argc, argv);
    TestSystemDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_systemdialog.moc"
