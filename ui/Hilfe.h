#pragma once
// The help window "Hilfe". Every time it is shown (FormShow) it loads
// "Quendal.rtf" from the current directory into HelpRichEdit: as rich text,
// or, when the file is not readable RTF, the same bytes as plain text.
// A file that cannot be opened or read is reported in the application's
// error box before the window opens; the window then shows what it held
// before ("Hilfedatei nicht gefunden!" at first).
//
// The first showing leaves the placement to the window system; later
// showings keep the last position and size. Esc does nothing; "&Beenden"
// (Alt+B) and the close box close it.

#include "ui_Hilfe.h"

#include "framework/InfoDialog.h"

#include <cstddef>
#include <memory>

namespace platform {
class FileSystem;
}

class THelpForm : public framework::InfoDialog {
public:
    /// The largest help document that is loaded (a real one has some ten
    /// kilobytes). A bigger file is reported as a failed load and is not read
    /// beyond this limit, so a stray huge file cannot stall the program.
    static constexpr std::size_t kMaxDocumentBytes = std::size_t{4} * 1024 * 1024;

    /// Builds the window from its layout; it reads the help document through
    /// fs, which defaults to the host's file system.
    explicit THelpForm(std::unique_ptr<platform::FileSystem> fs = nullptr,
                       QWidget* parent = nullptr);
    ~THelpForm() override;

    void setVisible(bool visible) override;

    /// Loads the help document into HelpRichEdit. Throws platform::FileError
    /// with the error box's text when the file cannot be opened
    /// ("Datei Quendal.rtf kann nicht geöffnet werden") or read ("Das Laden
    /// des Streams ist mißlungen"); HelpRichEdit is then unchanged.
    void FormShow();

    void Beenden1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::HelpForm ui;
    std::unique_ptr<platform::FileSystem> m_fileSystem;
};
