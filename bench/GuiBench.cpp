// The window's own figures, on the platform Qt is given (offscreen in bench/run):
//   quendal-bench-gui start        shows the main window and ends at once; the
//                                  caller times the process from start to exit
//   quendal-bench-gui page FILE    prints "seconds: S", the time the real
//                                  TMainForm takes from the dialog's answer
//                                  (FILE) to its labels written
#include "MainUnit.h"

#include "framework/Application.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The main window with the dialog answered at once by the given page.
class AnsweredForm : public TMainForm {
public:
    explicit AnsweredForm(std::string page) : m_page(std::move(page)) {}
    [[nodiscard]] std::optional<std::string> runOpenDialog() override {
        // As a choice in the dialog does: the page's folder becomes current.
        QDir::setCurrent(QFileInfo(QString::fromStdString(m_page)).absolutePath());
        return m_page;
    }

private:
    std::string m_page;
};

} // namespace

int main(int argc, char** argv) {
    framework::Application app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "start") {
        QuendalWindows windows;
        windows.MainForm.show();
        QCoreApplication::processEvents();
        if (!windows.MainForm.isVisible())
            return 1;
        std::fflush(stdout);
        std::_Exit(0); // the figure ends with the window shown, not with tear-down
    }
    if (mode == "page" && argc > 2) {
        AnsweredForm form(argv[2]);
        form.show();
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        form.OpenButtonClick();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const QString total = form.controls().SizeLabel->caption();
        std::printf("seconds: %.4f\nrows: %d\ntotal: %s\n", took.count(),
                    form.controls().StringGrid->rowCount(), total.toUtf8().constData());
        // Every reference names a file of its own: the page and each one are rows.
        return form.controls().StringGrid->rowCount() > 2 ? 0 : 1;
    }
    std::fprintf(stderr, "usage: quendal-bench-gui start | page FILE\n");
    return 2;
}
