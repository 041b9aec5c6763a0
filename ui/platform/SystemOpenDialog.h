#pragma once
// The system's own open dialog (Windows only): the common file dialog with
// the program's filter and default extension, placed by the program.

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace framework {

/// One open dialog for the whole run. Like the Qt dialog it stands in for,
/// it remembers the last file chosen and the filter used then; a cancelled
/// run changes neither.
class SystemOpenDialog {
public:
    /// filters: pairs of a description and its patterns, e.g. "HTML-Dateien",
    /// "*.html;*.htm". defaultExtension goes to the system dialog unchanged.
    SystemOpenDialog(QStringList filters, QString defaultExtension);

    /// Runs the dialog modally over owner's window: no title and no initial
    /// folder of its own, read-only box hidden, resizable, the file need not
    /// exist. It is placed on the monitor that shows owner, its left edge at
    /// (monitor width - dialog width) / 2 and its top edge at
    /// (monitor height - dialog height) / 3, truncated. From the second run
    /// on, the file-name field holds the last file chosen, so the dialog
    /// starts in its folder.
    /// Returns the chosen file's full path with "\" separators, or nothing
    /// when the user cancels or the dialog cannot run at all.
    [[nodiscard]] std::optional<QString> exec(QWidget* owner);

    /// The file chosen last (empty before the first choice).
    [[nodiscard]] const QString& lastFile() const { return m_lastFile; }
    /// The filter used at the last choice, counted from 1.
    [[nodiscard]] int filterIndex() const { return m_filterIndex; }

private:
    QStringList m_filters;
    QString m_defaultExtension;
    QString m_lastFile;
    int m_filterIndex = 1;
};

} // namespace framework
