#include "platform/FileError.h"

namespace platform {

std::string errorText(int code) {
    switch (code) {
    case 2:
        return "Datei nicht gefunden";
    case 3:
        return "Ungültiger Dateiname";
    case 4:
        return "Zu viele geöffnete Dateien";
    case 5:
        return "Dateizugriff verweigert";
    default:
        return "E/A-Fehler " + std::to_string(code);
    }
}

std::string cannotOpenText(std::string_view fileName) {
    return "Datei " + std::string(fileName) + " kann nicht geöffnet werden";
}

std::string errorBoxText(std::string_view message) {
    std::string text(message);
    // Bytes compare unsigned, so umlauts and other non-ASCII endings sort above '.'.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

FileError::FileError(int code) : FileError(code, errorText(code)) {}

FileError::FileError(int code, const std::string& text) : std::runtime_error(text), m_code(code) {}

} // namespace platform
