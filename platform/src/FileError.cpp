/*
 * Maps system error codes to German message texts, builds the text for a file that cannot be
 * opened and for an error box, and makes FileError exceptions that carry both a code and a text.
 */
#include "platform/FileError.h"

namespace platform {

std::string errorText(SystemCode code) {
    switch (code) {
    case SystemCode::FileNotFound:
        return "Datei nicht gefunden";
    case SystemCode::PathNotFound:
        return "Ungültiger Dateiname";
    case SystemCode::TooManyOpenFiles:
        return "Zu viele geöffnete Dateien";
    case SystemCode::AccessDenied:
        return "Dateizugriff verweigert";
    default:
        // Any code without its own text gets a generic text ending in its number.
        return "E/A-Fehler " + std::to_string(number(code));
    }
}

std::string cannotOpenText(std::string_view fileName) {
    return "Datei " + std::string(fileName) + " kann nicht geöffnet werden";
}

// Adds a period only after a last byte above '.': "Fehler" becomes "Fehler.", but "Fehler!" stays
// as it is. An empty message stays empty.
std::string errorBoxText(std::string_view message) {
    std::string text(message);
    // Bytes compare unsigned, so umlauts and other non-ASCII endings sort above '.'.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

FileError::FileError(SystemCode code) : FileError(code, errorText(code)) {}

FileError::FileError(SystemCode code, const std::string& text)
    : std::runtime_error(text), m_code(code) {}

} // namespace platform
