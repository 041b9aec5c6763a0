#pragma once
// One page analysed without a window, as a value: what the main window shows
// after its first analysis, plus the numbers and paths behind it. This is the
// seam for every headless caller (quendal-check, benchmarks, tests).

#include "analysis/HeadlessWindow.h"
#include "analysis/PageScan.h"
#include "analysis/Rates.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class FileSystem;
}

namespace analysis {

/// One row of the file table.
struct ListedFile {
    std::string path;        ///< the full path the row was made from
    std::string displayPath; ///< what the first column shows (possibly shortened)
    std::int64_t bytes = 0;
    std::string sizeText;
};

/// One of the six download-time lines.
struct RateLine {
    std::string prefix; ///< "14,4K: " … " 128K: "
    std::int64_t bitsPerSecond = 0;
    double seconds = 0.0;
    std::string text; ///< the seconds text, "23.3" ("mehr als …" when the total is a lower bound)
    std::string label; ///< the whole line as the window shows it, "14,4K: 23.3 sec"
};

/// A reference that named no file: where it stood and how it was written.
struct MissingFile {
    std::uint64_t line = 0; ///< 1-based line of the page
    std::string reference;  ///< as written in the page, before upper-casing
};

/// Everything one analysis yields.
struct PageResult {
    std::string page;          ///< the page's full path
    std::string fileNameLabel; ///< "Datei: " and the full path
    /// False when the page was read but its own look-up found nothing, so its
    /// size is missing from the table and the total (the window then shows
    /// whatever the references add up to).
    bool pageListed = false;
    std::vector<ListedFile> files; ///< the table's rows, the page itself first
    std::int64_t totalBytes = 0;
    /// The sizes added up past the largest count, and the total stopped
    /// there: totalBytes is then only a lower bound.
    bool totalSaturated = false;
    std::string totalText; ///< the size text of totalBytes, after "mehr als " when saturated
    std::string sizeLabel; ///< "Gesamtgröße: " and totalText
    std::int64_t budget = kSizeLimit;
    bool overBudget = false; ///< totalBytes reaches budget
    std::string verdict;     ///< verdictText(overBudget, budget)
    std::vector<RateLine> rates;
    std::vector<MissingFile> missing; ///< in page order; the window shows none of them
};

/// The verdict line: the window's texts for the 35,000-byte budget
/// ("Datei größer als 35 KB!", "Dateigröße ist OK!"), and texts that name
/// the budget for any other ("Datei erreicht die Grenze von 50.000 Byte!",
/// "Dateigröße ist OK! (unter 50.000 Byte)").
[[nodiscard]] std::string verdictText(bool overBudget, std::int64_t budget);

/// The six download-time lines of total bytes, slowest first, as the window
/// shows them ("mehr als …" when saturated: total is only a lower bound).
[[nodiscard]] std::vector<RateLine> rateLines(std::int64_t total, bool saturated);

/// A byte count with "." between groups of three digits, "50.000".
[[nodiscard]] std::string groupedNumber(std::int64_t value);

/// What one main window holds for its analyses, without its widgets: the
/// in-memory window and the TotalSize and NextRow the scan counts in, as a
/// freshly shown window starts them. Scans made from one session share that
/// state, as successive analyses in one window do.
struct HeadlessSession {
    HeadlessWindow window;
    std::int64_t totalSize = 0;
    std::size_t nextRow = 0;

    /// A scan of this session's state through fs; the session and fs must
    /// outlive it.
    [[nodiscard]] PageScan scanner(platform::FileSystem& fs) {
        return {window, fs, totalSize, nextRow};
    }
};

/// The folder of the page at fullPagePath, a full path whose folders are
/// separated by separator (on Windows, '\\', "/" too): everything before the
/// last separator, a root ("/", "C:\\") with its separator.
[[nodiscard]] std::string pageFolder(std::string_view fullPagePath, char separator);

/// Makes the folder of the page at fullPagePath (a full path in fs's form)
/// current in fs, as choosing the page in the open dialog does. When that
/// fails nothing changes and nothing is thrown: opening the page then says
/// what is wrong with it, so the window and quendal-check give one answer.
void makePageFolderCurrent(platform::FileSystem& fs, const std::string& fullPagePath);

/// Analyses the page at fullPagePath as a first analysis in a freshly shown
/// main window does: the page's folder becomes the current directory of fs,
/// then the page is scanned. budget (at least 1) only decides overBudget and
/// the verdict text; the window's labels stay those of 35,000 bytes.
/// Throws platform::FileError when the page cannot be opened or read.
/// ahead, when given, holds what was done for the page before its analysis.
[[nodiscard]] PageResult analysePage(platform::FileSystem& fs, const std::string& fullPagePath,
                                     std::int64_t budget = kSizeLimit, PageAhead ahead = {});

/// Drops the rows after the page's own for which leaveOut holds, and sums
/// up the rest anew: total, its texts, verdict and download times. The
/// display paths stay as the whole table had them.
void leaveOutFiles(PageResult& result, const std::function<bool(const ListedFile&)>& leaveOut);

} // namespace analysis
