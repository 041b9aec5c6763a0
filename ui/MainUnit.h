#pragma once
// The main window: the file table, the result labels and the buttons. The
// page analysis writes into it through analysis::PageWindow.

#include "ui_MainUnit.h"

#include "analysis/PageScan.h"
#include "analysis/PageWindow.h"
#include "platform/FileSystem.h"

#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QFileDialog;
class QLineEdit;
class TAboutBox;
class THelpForm;
namespace framework {
#ifdef Q_OS_WIN
class SystemOpenDialog;
#else
class UndecodableNameRows;
#endif
} // namespace framework

class TMainForm : public QWidget, public analysis::PageWindow {
public:
    /// Builds the window from its layout and runs FormCreate, which makes the
    /// start folder current; a failure there is shown in the error box (before
    /// the window is shown) and start-up goes on in the starting directory.
    /// fs defaults to the host's file system.
    explicit TMainForm(std::unique_ptr<platform::FileSystem> fs = nullptr,
                       QWidget* parent = nullptr);
    ~TMainForm() override;

    /// The windows that AboutButton and the H accelerator open modally. Not
    /// owned; until set, those buttons do nothing.
    void setInfoWindows(TAboutBox* aboutBox, THelpForm* helpForm);

    /// The open dialog, kept for the whole run so it remembers the last page
    /// and filter.
    [[nodiscard]] QFileDialog* openDialog() const { return m_openDialog; }

#ifdef Q_OS_WIN
    /// On Windows pages are chosen in the system's open dialog. Switched off,
    /// openDialog() is used instead, so tests can drive it as a Qt widget.
    void setSystemOpenDialog(bool on);
    /// The system's open dialog, or null while it is switched off.
    [[nodiscard]] const framework::SystemOpenDialog* systemOpenDialog() const {
        return m_systemDialog.get();
    }
#endif

    std::int64_t TotalSize = 0;
    std::size_t NextRow = 0;

    /// Handlers. Each is a complete event: failures end in the error box.
    void FormCreate();
    void FormShow();
    void OpenButtonClick();
    void AboutButtonClick();
    void ExitButtonClick();
    void SpeedButton1Click();

    /// Adds one file to the table (see analysis::PageScan::AddFile). Throws
    /// nothing of its own; meant to be called from within OpenButtonClick.
    void AddFile(std::string_view reference);

    // analysis::PageWindow
    [[nodiscard]] std::optional<std::string> runOpenDialog() override;
    void clearRow(std::size_t row) override;
    [[nodiscard]] std::size_t rowCount() const override;
    void setRowCount(std::size_t rows) override;
    [[nodiscard]] std::string cell(int column, std::size_t row) const override;
    void setCell(int column, std::size_t row, std::string_view text) override;
    [[nodiscard]] int firstColumnWidth() const override;
    void setFirstColumnWidth(int pixels) override;
    void setCaption(analysis::Caption label, std::string_view text) override;
    void setVerdictVisible(analysis::Verdict label, bool visible) override;
    [[nodiscard]] int textWidth(std::string_view text) override;

    /// The designer-made controls, by their names (ui.StringGrid, ui.OpenButton, ...).
    [[nodiscard]] const Ui::TMainForm& controls() const {
        return ui;
    }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void wireUp();
    void placeOpenDialog();
    [[nodiscard]] QLineEdit* openDialogNameField() const;
    [[nodiscard]] framework::AutoSizeLabel* captionLabel(analysis::Caption label) const;
    /// hostPath, when given, is the page's own bytes; otherwise they come
    /// from path (framework::hostBytesOfDialogPath).
    [[nodiscard]] std::string pageChosen(const QString& path,
                                         std::optional<std::string> hostPath = std::nullopt);

    Ui::TMainForm ui;
    std::unique_ptr<platform::FileSystem> m_fs;
    analysis::PageScan m_scan;
    QFileDialog* m_openDialog = nullptr;
#ifdef Q_OS_WIN
    std::unique_ptr<framework::SystemOpenDialog> m_systemDialog;
#else
    framework::UndecodableNameRows* m_undecodableNames = nullptr; // owned by m_openDialog
#endif
    TAboutBox* m_aboutBox = nullptr;
    THelpForm* m_helpForm = nullptr;
    bool m_shownOnce = false;
    // What the dialog shows on its next opening: the last page chosen and the
    // filter used then; both stay when the user cancels.
    QString m_lastPage;
    QString m_lastFilter;
    // The last page's bytes when it was chosen as a row whose name is not
    // UTF-8: its shown name may read like another file's.
    std::optional<std::string> m_lastHostPath;
};

/// The windows the program creates at start-up, in this order: MainForm
/// (FormCreate runs here), then AboutBox and HelpForm, both hidden. They live
/// until the object is destroyed.
struct QuendalWindows {
    explicit QuendalWindows(std::unique_ptr<platform::FileSystem> fs = nullptr);
    ~QuendalWindows();

    TMainForm MainForm;
    std::unique_ptr<TAboutBox> AboutBox;
    std::unique_ptr<THelpForm> HelpForm;
};
