#pragma once
// Answers the modal windows that the code under test opens, from inside their
// exec(): each window that comes up gets the next step, in order. A window
// beyond the steps is closed and counted as unexpected, and so is one that a
// step left open for too long, so a broken test fails instead of hanging.

#include "MainUnit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

class ModalAnswers : public QObject {
public:
    using Step = std::function<void(QWidget*)>;

    /// Starts answering at once. Only the newest ModalAnswers answers; older
    /// ones still alive in the same test fall silent.
    explicit ModalAnswers(std::vector<Step> steps) : m_steps(std::move(steps)) {
        g_newest = this;
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::poll);
        m_timer.start(kPollMs);
    }
    ~ModalAnswers() override {
        if (g_newest == this)
            g_newest = nullptr;
    }
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    /// How many steps have been given a window.
    [[nodiscard]] std::size_t used() const { return m_next; }
    /// Windows closed without a step of their own.
    [[nodiscard]] int unexpected() const { return m_unexpected; }
    /// Every step was used and nothing unexpected came up.
    [[nodiscard]] bool done() const { return m_next == m_steps.size() && m_unexpected == 0; }

private:
    static constexpr int kPollMs = 10;
    static constexpr int kPatiencePolls = 3000; // 30 s, far beyond any step

    void poll() {
        if (g_newest != this)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            m_answered = nullptr;
            return;
        }
        if (modal == m_answered) {
            if (++m_waited > kPatiencePolls) {
                ++m_unexpected;
                m_waited = 0;
                modal->close();
            }
            return;
        }
        m_answered = modal;
        m_waited = 0;
        if (m_next < m_steps.size()) {
            m_steps[m_next++](modal);
        } else {
            ++m_unexpected;
            modal->close();
        }
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    int m_unexpected = 0;
    int m_waited = 0;
    QWidget* m_answered = nullptr;
    QTimer m_timer;
    static inline ModalAnswers* g_newest = nullptr;
};

/// What an error box showed, and whether the main window was up by then.
struct ErrorBoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool mainWindowVisible = false;
};

inline bool mainWindowVisible() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<TMainForm*>(w) != nullptr && w->isVisible())
            return true;
    return false;
}

/// Notes what the error box shows and presses its OK button.
inline ModalAnswers::Step answerErrorBox(ErrorBoxSeen& seen) {
    return [&seen](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY2(box != nullptr, "expected the error box");
        seen = {box->windowTitle(), box->text(), box->icon(), mainWindowVisible()};
        QVERIFY(box->button(QMessageBox::Ok) != nullptr);
        box->button(QMessageBox::Ok)->click();
    };
}

/// Types name into the open dialog's file-name field and presses Enter;
/// before that, lets inspect look at the dialog as it opened. For a full path
/// the user goes to its folder first and types only the file name, as the
/// field may still hold the last page.
inline ModalAnswers::Step typeInDialog(const QString& name,
                                       const std::function<void(QFileDialog*)>& inspect = {}) {
    return [name, inspect](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog != nullptr, "expected the open dialog");
        if (inspect)
            inspect(dialog);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit != nullptr);
        QString typed = name;
        if (QFileInfo(name).isAbsolute()) {
            dialog->setDirectory(QFileInfo(name).absolutePath());
            typed = QFileInfo(name).fileName();
        }
        // The dialog drops the last page's selection for a typed name only
        // while the field has the keyboard, as it has when a user types.
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog))
            qWarning("open dialog did not become active");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        if (edit->completer() != nullptr && edit->completer()->popup()->isVisible())
            edit->completer()->popup()->hide();
        QTest::keyClick(edit, Qt::Key_Return);
        // On a busy machine the completer's popup can open late and take the
        // Enter; the dialog then still waits, so accept what was typed.
        if (dialog->isVisible())
            static_cast<QDialog*>(dialog)->accept();
    };
}
