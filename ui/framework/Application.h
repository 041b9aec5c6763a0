#pragma once
// The application object and its default error handler. Failures are C++
// exceptions; none may cross a Qt frame, so every handler entry runs through
// guarded(), and Application::notify catches whatever still slips through.

#include "base/Version.h"

#include <QApplication>
#include <QString>

#include <exception>
#include <utility>

class QWidget;

namespace framework {

/// The application title: task bar, main window caption, every error box.
inline constexpr char kApplicationTitle[] = QUENDAL_PRODUCT_AND_VERSION;

/// Gives an application the program's look: the window font (see
/// WindowFont.h), the classic Windows style and colours, German texts in Qt's
/// own dialogs, and the hint timing (up after 500 ms, gone after 2.5 s).
/// From then on Qt's settings (the file dialog's history and last folder)
/// live in memory only: nothing is read from or written to the disk.
/// Safe to call more than once. Used by Application and by the window tests,
/// whose QApplication Qt Test creates.
void setUpApplication(QApplication& app);

/// Shows the modal error box: title kApplicationTitle, error icon, OK button,
/// text as given. Returns when the user closes it. The box is parented to the
/// active window, if any, so it is modal for the whole program.
void showErrorBox(const QString& text);

/// The default error handler for the exception being handled: shows its
/// text in the error box with a "." appended unless it already ends in "." or
/// a byte below it (platform::errorBoxText). Call only from a catch block.
/// Never throws.
void handleCurrentException() noexcept;

/// Runs handler; an exception escaping it goes to the default error handler
/// and ends the handler there, as the framework's own event dispatch would.
template <class Handler> void guarded(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        handleCurrentException();
    }
}

/// QApplication with setUpApplication applied and a last safety net: an
/// exception escaping any event handler is shown by the default error handler
/// instead of unwinding through Qt.
class Application : public QApplication {
public:
    /// Takes Qt's own options (-platform, ...) out of argv; the program reads
    /// nothing else from its command line. Takes the screen density from the
    /// primary screen (see ScreenDensity.h) with Qt's own scaling turned off.
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace framework
