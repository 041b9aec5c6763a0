/*
 * Runs the classic analysis of one page through a headless imitation of the window and turns what
 * the window shows into a PageResult. analysePage makes the page's folder current and lets a
 * PageScan fill the window, while its callbacks keep each row's full path and size and each
 * missing reference; it then pairs those with the table's cells. setTotal derives the size label,
 * verdict and download times from one total, so analysePage and leaveOutFiles write the same texts
 * for the same total.
 */
#include "analysis/Analysis.h"

#include "analysis/Formatting.h"
#include "analysis/Rates.h"
#include "analysis/WindowTexts.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <deque>
#include <limits>

namespace analysis {
// Inserts a dot every three digits from the right, never before the sign: -1234567 becomes
// "-1.234.567", while 999 or -999 stay as they are because the loop needs more than three digits
// after the sign.
std::string groupedNumber(std::int64_t value) {
    std::string digits = std::to_string(value);
    const std::size_t first = digits[0] == '-' ? 1 : 0;
    for (std::size_t at = digits.size(); at > first + 3;) {
        at -= 3;
        digits.insert(at, 1, '.');
    }
    return digits;
}

// Only the default budget uses the window's fixed texts; any other budget names its limit, e.g.
// 50000 over budget gives "Datei erreicht die Grenze von 50.000 Byte!".
std::string verdictText(bool overBudget, std::int64_t budget) {
    if (budget == kSizeLimit)
        return std::string(overBudget ? kHinweisText : kOkText);
    const std::string limit = groupedNumber(budget) + " Byte";
    return overBudget ? "Datei erreicht die Grenze von " + limit + "!"
                      : std::string(kOkText) + " (unter " + limit + ")";
}

namespace {

// texts.times is indexed like kRates and each entry is moved out, so texts cannot be used again
// afterwards; each label reads like "14,4K: " followed by the time and " sec".
std::vector<RateLine> rateLines(std::int64_t total, TotalTexts& texts) {
    std::vector<RateLine> lines;
    lines.reserve(std::size(kRates));
    for (std::size_t i = 0; i < std::size(kRates); ++i) {
        const Rate& rate = kRates[i];
        std::string prefix = std::string(startCaption(rate.label)) + " ";
        std::string label = prefix + texts.times[i] + " sec";
        lines.push_back({std::move(prefix), rate.bitsPerSecond, downloadSeconds(total, rate),
                         std::move(texts.times[i]), std::move(label)});
    }
    return lines;
}

} // namespace

std::vector<RateLine> rateLines(std::int64_t total, bool saturated) {
    TotalTexts texts = totalTexts(total, saturated);
    return rateLines(total, texts);
}

// Examples: "/page.html" gives "/", "C:\\a.htm" gives "C:\\", "C:\\x\\a.htm" gives "C:\\x", and a
// path with no separator comes back whole.
std::string pageFolder(std::string_view fullPagePath, char separator) {
    // Windows takes "/" for "\\" in a page's path as well.
    const std::size_t last =
        separator == '/' ? fullPagePath.rfind('/') : fullPagePath.find_last_of("\\/");
    if (last == std::string_view::npos)
        return std::string(fullPagePath);
    // Keep the separator of a root ("/", "C:\\") so it still names a folder.
    const bool root = last == 0 || (last == 2 && fullPagePath[1] == ':');
    return std::string(fullPagePath.substr(0, root ? last + 1 : last));
}

void makePageFolderCurrent(platform::FileSystem& fs, const std::string& fullPagePath) {
    try {
        fs.setCurrentDirectory(pageFolder(fullPagePath, fs.separator()));
    } catch (const platform::FileError&) {
        // Opening the page then reports the real problem, as the system
        // reports it for the page ("Ungültiger Dateiname" for a missing folder).
    }
}

namespace {

// The total and everything the window derives from it; texts are totalTexts(total, saturated).
void setTotal(PageResult& result, std::int64_t total, bool saturated, TotalTexts texts) {
    result.totalBytes = total;
    result.totalSaturated = saturated;
    result.totalText = std::move(texts.size);
    result.sizeLabel = std::string(startCaption(Caption::Size)) + " " + result.totalText;
    result.overBudget = overBudget(total, result.budget);
    result.verdict = verdictText(result.overBudget, result.budget);
    result.rates = rateLines(total, texts);
}

} // namespace

PageResult analysePage(platform::FileSystem& fs, const std::string& fullPagePath,
                       std::int64_t budget, PageAhead ahead) {
    makePageFolderCurrent(fs, fullPagePath);

    HeadlessSession session;
    HeadlessWindow& window = session.window;
    PageScan scan = session.scanner(fs);
    // The table shows display paths only; keep each row's full path and size
    // (in a deque, so that 100,000 rows are not moved as they come).
    struct Listed {
        std::string path;
        std::int64_t bytes = 0;
    };
    std::deque<Listed> listed;
    bool pageListed = false;
    // Rows may be reported out of order; the deque grows to fit each index, and a row reported
    // twice keeps its last report.
    scan.onRowListed([&](const ListedRow& row) {
        pageListed = pageListed || row.isPage;
        if (listed.size() <= row.row)
            listed.resize(row.row + 1);
        listed[row.row] = {std::move(row.fullPath), row.bytes};
    });
    std::vector<MissingFile> missing;
    scan.onReferenceMissing([&](const MissingReference& reference) {
        missing.push_back({reference.line, std::string(reference.asWritten)});
    });
    scan.analyse(fullPagePath, std::move(ahead));

    PageResult result;
    result.page = fullPagePath;
    result.fileNameLabel = window.caption(Caption::FileName);
    result.pageListed = pageListed;
    result.files.reserve(window.rowCount());
    // Row 0 of the table is skipped; listed.at throws std::out_of_range for a table row that was
    // never reported through onRowListed, and takeCell moves each cell's text out of the window.
    for (std::size_t row = 1; row < window.rowCount(); ++row) {
        Listed& file = listed.at(row);
        result.files.push_back(
            {std::move(file.path), window.takeCell(0, row), file.bytes, window.takeCell(1, row)});
    }
    result.budget = budget;
    // The texts the labels got from this very total.
    setTotal(result, session.totalSize, scan.totalSaturated(), scan.totalTexts());
    result.missing = std::move(missing);
    return result;
}

// The page itself, the first file, is never dropped because remove_if starts after it; when
// nothing is removed, the totals and texts stay as they were.
void leaveOutFiles(PageResult& result, const std::function<bool(const ListedFile&)>& leaveOut) {
    if (result.files.empty())
        return;
    const auto kept = std::remove_if(result.files.begin() + 1, result.files.end(), leaveOut);
    if (kept == result.files.end())
        return;
    result.files.erase(kept, result.files.end());
    constexpr std::int64_t kMaxTotal = std::numeric_limits<std::int64_t>::max();
    std::int64_t total = 0;
    bool saturated = false;
    for (const ListedFile& file : result.files) {
        // Comparing against kMaxTotal minus total avoids signed overflow: once the next file would
        // pass the largest int64_t, the total stops at that value and is marked saturated, making
        // it a lower bound.
        if (file.bytes > kMaxTotal - total) {
            total = kMaxTotal;
            saturated = true;
            break;
        }
        total += file.bytes;
    }
    setTotal(result, total, saturated, totalTexts(total, saturated));
}

} // namespace analysis
