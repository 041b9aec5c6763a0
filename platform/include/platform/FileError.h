#pragma once
// Failures of file operations. They carry the host-independent system code
// (2 file not found, 3 path not found, 4 too many open files, 5 access denied,
// anything else as the host reports it) and the German text the user reads.

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

/// The German text for a system error code: 2 "Datei nicht gefunden",
/// 3 "Ungültiger Dateiname", 4 "Zu viele geöffnete Dateien",
/// 5 "Dateizugriff verweigert", any other n "E/A-Fehler n".
[[nodiscard]] std::string errorText(int code);

/// "Datei NAME kann nicht geöffnet werden", for a file that cannot be opened as a stream.
[[nodiscard]] std::string cannotOpenText(std::string_view fileName);

/// The text an error box shows: the message with "." appended unless its last
/// byte is "." or sorts below it (so "" stays "", and "x " stays "x ").
[[nodiscard]] std::string errorBoxText(std::string_view message);

/// A failed file operation. what() is the German text without the closing ".".
class FileError : public std::runtime_error {
public:
    /// Builds the error for a system code, with errorText(code) as its text.
    explicit FileError(int code);
    /// Builds an error with a text of its own (code 0 when there is none).
    FileError(int code, const std::string& text);

    [[nodiscard]] int code() const noexcept { return m_code; }

private:
    int m_code;
};

} // namespace platform
