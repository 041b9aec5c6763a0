#include "platform/SystemOpenDialog.h"

#include <QWidget>

#include <windows.h>

#include <commdlg.h>

#include <string>
#include <utility>
#include <vector>

namespace framework {
namespace {

// Long enough for any path the file system takes, so a deep folder never
// makes the dialog fail with "buffer too small".
constexpr std::size_t kFileBufferChars = 32768;

std::wstring toWide(const QString& text) {
    return text.toStdWString();
}

// The filter in the dialog's form: description and patterns, each ended by a
// NUL, the whole list by a second NUL.
std::wstring filterList(const QStringList& filters) {
    std::wstring list;
    for (const QString& part : filters) {
        list += toWide(part);
        list.push_back(L'\0');
    }
    list.push_back(L'\0');
    return list;
}

// The hook exists only to place the dialog: the system centres it over its
// owner otherwise. CDN_INITDONE comes once the dialog has its final size.
UINT_PTR CALLBACK placeDialog(HWND child, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* settings = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        ::SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(settings->hwndOwner));
        return 0;
    }
    if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != CDN_INITDONE)
        return 0;
    HWND dialog = ::GetParent(child);
    const auto owner = reinterpret_cast<HWND>(::GetWindowLongPtrW(child, GWLP_USERDATA));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT outer{};
    if (!::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor) ||
        !::GetWindowRect(dialog, &outer))
        return 0;
    const RECT& area = monitor.rcMonitor;
    // Integer division truncates toward zero, also for a dialog larger than the monitor.
    const int left = area.left + ((area.right - area.left) - (outer.right - outer.left)) / 2;
    const int top = area.top + ((area.bottom - area.top) - (outer.bottom - outer.top)) / 3;
    ::SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

} // namespace

SystemOpenDialog::SystemOpenDialog(QStringList filters, QString defaultExtension)
    : m_filters(std::move(filters)), m_defaultExtension(std::move(defaultExtension)) {}

std::optional<QString> SystemOpenDialog::exec(QWidget* owner) {
    const std::wstring filter = filterList(m_filters);
    const std::wstring extension = toWide(m_defaultExtension);
    std::vector<wchar_t> file(kFileBufferChars, L'\0');
    const std::wstring last = toWide(m_lastFile);
    if (last.size() < file.size())
        std::copy(last.begin(), last.end(), file.begin());

    OPENFILENAMEW settings{};
    settings.lStructSize = sizeof settings;
    settings.hwndOwner =
        owner != nullptr ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    settings.lpstrFilter = filter.c_str();
    settings.nFilterIndex = static_cast<DWORD>(m_filterIndex);
    settings.lpstrFile = file.data();
    settings.nMaxFile = static_cast<DWORD>(file.size());
    settings.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    // No OFN_NOCHANGEDIR and no OFN_FILEMUSTEXIST: a choice leaves the chosen
    // file's folder current, and a typed name of a missing file is returned.
    settings.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING | OFN_HIDEREADONLY;
    settings.lpfnHook = placeDialog;

    if (!::GetOpenFileNameW(&settings))
        return std::nullopt;
    m_lastFile = QString::fromWCharArray(file.data());
    m_filterIndex = static_cast<int>(settings.nFilterIndex);
    return m_lastFile;
}

} // namespace framework
