#pragma once
// Failures of file operations. They carry the host-independent system code
// (SystemCodes.h) and the German text the user reads.

#include "platform/SystemCodes.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

/// The German text for a system code: FileNotFound "Datei nicht gefunden",
/// PathNotFound "Ungültiger Dateiname", TooManyOpenFiles "Zu viele geöffnete
/// Dateien", AccessDenied "Dateizugriff verweigert", any other n
/// "E/A-Fehler n".
[[nodiscard]] std::string errorText(SystemCode code);

/// "Datei NAME kann nicht geöffnet werden", for a file that cannot be opened as a stream.
[[nodiscard]] std::string cannotOpenText(std::string_view fileName);

/// The text an error box shows: the message with "." appended unless its last
/// byte is "." or sorts below it (so "" stays "", and "x " stays "x ").
[[nodiscard]] std::string errorBoxText(std::string_view message);

/// A failed file operation. what() is the German text without the closing ".".
class FileError : public std::runtime_error {
public:
    /// Builds the error for a system code, with errorText(code) as its text.
    explicit FileError(SystemCode code);
    /// Builds an error with a text of its own (SystemCode::None when no
    /// system call failed).
    FileError(SystemCode code, const std::string& text);

    [[nodiscard]] SystemCode code() const noexcept { return m_code; }

private:
    SystemCode m_code;
};

} // namespace platform
