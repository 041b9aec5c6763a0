#pragma once
// The analysis behind quendal-check: one page analysed exactly as the main
// window analyses it, and the result written as text or JSON.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class FileSystem;
}

namespace check {

/// One row of the file table.
struct ListedFile {
    std::string path;        ///< the full path, as AddFile resolved it
    std::string displayPath; ///< what the first column shows (possibly shortened)
    std::int64_t bytes = 0;
    std::string sizeText;
};

/// One of the six download-time lines.
struct RateLine {
    std::string prefix; ///< "14,4K: " … " 128K: "
    std::int64_t bitsPerSecond = 0;
    double seconds = 0.0;
    std::string text;  ///< the seconds text, "23.3"
    std::string label; ///< the whole line as the window shows it, "14,4K: 23.3 sec"
};

/// Everything the window shows after one analysis, plus the numbers behind it.
struct PageResult {
    std::string page;          ///< the page's full path
    std::string fileNameLabel; ///< "Datei: " and the full path
    std::vector<ListedFile> files;
    std::int64_t totalBytes = 0;
    std::string totalText; ///< the size text of totalBytes
    std::string sizeLabel; ///< "Gesamtgröße: " and totalText
    bool overBudget = false;
    std::string verdict; ///< "Datei größer als 35 KB!" or "Dateigröße ist OK!"
    std::vector<RateLine> rates;
};

/// Analyses the page at fullPagePath as a first analysis in a freshly shown
/// main window does: the page's folder becomes the current directory of fs,
/// then the page is scanned. Throws platform::FileError when the folder
/// cannot be made current or the page cannot be opened or read.
[[nodiscard]] PageResult analysePage(platform::FileSystem& fs, const std::string& fullPagePath);

/// Appends the result as the window's texts, one per line: "Datei: …", each
/// listed file as path, tab, size text, "Gesamtgröße: …", the verdict and the
/// six time lines. fullPaths lists full paths instead of display paths.
void appendText(std::string& out, const PageResult& result, bool fullPaths);

/// Appends the result as one JSON object (see the README for its members).
void appendJson(std::string& out, const PageResult& result);

/// Appends text as a JSON string literal with its quotes. Valid UTF-8 passes
/// through; quotes, backslashes and control characters are escaped; a byte
/// that is not part of valid UTF-8 is taken as a Windows-1252 character and
/// written as \uXXXX (0x80 → \u20ac, 0xE4 → \u00e4; the five bytes that
/// cp1252 leaves undefined map to U+0081, U+008D, U+008F, U+0090, U+009D).
void appendJsonString(std::string& out, std::string_view text);

} // namespace check
