/*
 * Analyses one HTML page and writes its result as plain text or JSON. analysePage moves the file
 * system to the page's folder and runs a PageScan into a HeadlessWindow. It then reads the
 * window's table, captions and verdict, together with the full paths and sizes the scan reported
 * per row, into a PageResult. appendText and appendJson each write such a result. appendJsonString
 * escapes text so that UTF-8 passes through unchanged while stray high bytes and control bytes are
 * escaped.
 */
#include "CheckReport.h"

#include "analysis/Encoding.h"
#include "analysis/Formatting.h"
#include "analysis/HeadlessWindow.h"
#include "analysis/PageScan.h"
#include "platform/FileSystem.h"

#include <charconv>
#include <system_error>

namespace check {
namespace {

// "/site/index.html" gives "/site", "/index.html" gives "/", "C:\index.html" gives "C:\", and a
// path without a separator is returned unchanged.
std::string folderOf(const std::string& fullPath, char separator) {
    const std::size_t last = fullPath.rfind(separator);
    if (last == std::string::npos)
        return fullPath;
    // Keep the separator of a root ("/", "C:\") so it still names a folder.
    const bool root =
        fullPath.find(separator) == last && (last == 0 || (last == 2 && fullPath[1] == ':'));
    return fullPath.substr(0, root ? last + 1 : last);
}

std::string_view verdictText(bool overBudget) {
    return overBudget ? "Datei größer als 35 KB!" : "Dateigröße ist OK!";
}

// 24 chars hold any int64, which needs at most 20. Should to_chars still fail, nothing is
// appended.
void appendNumber(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc{} ? end : buffer);
}

void appendNumber(std::string& out, double value) {
    // Shortest text that reads back as the same double; always finite here.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc{} ? end : buffer);
}

void appendUnicodeEscape(std::string& out, unsigned code) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(code >> shift) & 0xF];
}

} // namespace

PageResult analysePage(platform::FileSystem& fs, const std::string& fullPagePath) {
    // Changes the file system's current directory before the scan and does not set it back
    // afterwards.
    fs.setCurrentDirectory(folderOf(fullPagePath, fs.separator()));

    analysis::HeadlessWindow window;
    std::int64_t totalSize = 0;
    std::size_t nextRow = 0;
    analysis::PageScan scan(window, fs, totalSize, nextRow);
    // The table shows display paths only; keep each row's full path and size.
    std::vector<ListedFile> listed;
    // Indexed by row number and grown to fit each reported row, so rows may be reported in any
    // order.
    scan.onRowListed([&](const analysis::ListedRow& row) {
        if (listed.size() <= row.row)
            listed.resize(row.row + 1);
        listed[row.row].path = row.fullPath;
        listed[row.row].bytes = row.bytes;
    });
    scan.analyse(fullPagePath);

    PageResult result;
    result.page = fullPagePath;
    result.fileNameLabel = window.caption(analysis::Caption::FileName);
    result.files.reserve(window.rowCount());
    // Starts at row 1, leaving row 0 out. listed.at throws std::out_of_range for a table row whose
    // callback never came.
    for (std::size_t row = 1; row < window.rowCount(); ++row) {
        ListedFile& file = listed.at(row);
        file.displayPath = window.cell(0, row);
        file.sizeText = window.cell(1, row);
        // Moving out of listed is fine, since listed is not read again.
        result.files.push_back(std::move(file));
    }
    result.totalBytes = totalSize;
    result.totalText = analysis::FormatSize(totalSize);
    result.sizeLabel = window.caption(analysis::Caption::Size);
    // The flag is whatever verdict the window shows; verdictText only picks the matching text.
    result.overBudget = window.verdictVisible(analysis::Verdict::Hinweis);
    result.verdict = verdictText(result.overBudget);
    // One RateLine for each entry of kRates, in that order, each with its seconds and formatted
    // text for the page's total size.
    for (const analysis::Rate& rate : analysis::kRates) {
        const double seconds = analysis::downloadSeconds(totalSize, rate);
        result.rates.push_back({std::string(rate.prefix), rate.bitsPerSecond, seconds,
                                analysis::FormatSeconds(seconds), window.caption(rate.label)});
    }
    return result;
}

// One caption or file per line, with a tab between path and size; fullPaths chooses between full
// and display paths.
void appendText(std::string& out, const PageResult& result, bool fullPaths) {
    out.append(result.fileNameLabel).append(1, '\n');
    for (const ListedFile& file : result.files)
        out.append(fullPaths ? file.path : file.displayPath)
            .append(1, '\t')
            .append(file.sizeText)
            .append(1, '\n');
    out.append(result.sizeLabel).append(1, '\n');
    out.append(result.verdict).append(1, '\n');
    for (const RateLine& rate : result.rates)
        out.append(rate.label).append(1, '\n');
}

void appendJson(std::string& out, const PageResult& result) {
    // Laid out to sit at an indent of two in the document, one file or rate per line.
    out += "{\"page\": ";
    appendJsonString(out, result.page);
    out += ",\n   \"files\": [";
    for (std::size_t i = 0; i < result.files.size(); ++i) {
        const ListedFile& file = result.files[i];
        out += i == 0 ? "\n     {\"path\": " : ",\n     {\"path\": ";
        appendJsonString(out, file.path);
        out += ", \"displayPath\": ";
        appendJsonString(out, file.displayPath);
        out += ", \"bytes\": ";
        appendNumber(out, file.bytes);
        out += ", \"sizeText\": ";
        appendJsonString(out, file.sizeText);
        out += '}';
    }
    out += "],\n   \"totalBytes\": ";
    appendNumber(out, result.totalBytes);
    out += ", \"totalText\": ";
    appendJsonString(out, result.totalText);
    out += ", \"overBudget\": ";
    out += result.overBudget ? "true" : "false";
    out += ", \"verdict\": ";
    appendJsonString(out, result.verdict);
    out += ",\n   \"rates\": [";
    for (std::size_t i = 0; i < result.rates.size(); ++i) {
        const RateLine& rate = result.rates[i];
        out += i == 0 ? "\n     {\"prefix\": " : ",\n     {\"prefix\": ";
        appendJsonString(out, rate.prefix);
        out += ", \"bitsPerSecond\": ";
        appendNumber(out, rate.bitsPerSecond);
        out += ", \"seconds\": ";
        appendNumber(out, rate.seconds);
        out += ", \"text\": ";
        appendJsonString(out, rate.text);
        out += ", \"label\": ";
        appendJsonString(out, rate.label);
        out += '}';
    }
    out += "]}";
}

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A valid UTF-8 sequence is copied as it is. A high byte that starts none, where
        // utf8SequenceLength gives 0, is read as a Windows-1252 character and escaped, so the
        // output stays valid JSON.
        if (byte >= 0x80) {
            if (const std::size_t length = analysis::utf8SequenceLength(text, i)) {
                out.append(text.substr(i, length));
                i += length;
            } else {
                appendUnicodeEscape(out, analysis::cp1252ToUnicode(byte));
                ++i;
            }
            continue;
        }
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F)
                appendUnicodeEscape(out, byte);
            else
                out += static_cast<char>(byte);
        }
        ++i;
    }
    out += '"';
}

} // namespace check
