#include "CheckReport.h"

#include "analysis/Encoding.h"
#include "analysis/Formatting.h"
#include "analysis/HeadlessWindow.h"
#include "analysis/PageScan.h"
#include "platform/FileSystem.h"

#include <charconv>
#include <optional>
#include <system_error>

namespace check {
namespace {

// The scan hands the window only display paths. The full path of a row is
// the one the scan looked up last before it wrote the row, so the file
// system remembers its last successful look-up and the window takes it
// along whenever a row's first cell is written.
class RecordingFileSystem : public platform::FileSystem {
public:
    explicit RecordingFileSystem(platform::FileSystem& inner) : m_inner(inner) {}

    char separator() const noexcept override { return m_inner.separator(); }
    std::string currentDirectory() const override { return m_inner.currentDirectory(); }
    void setCurrentDirectory(std::string_view dir) override { m_inner.setCurrentDirectory(dir); }
    std::string expandPath(std::string_view reference) const override {
        return m_inner.expandPath(reference);
    }
    std::optional<platform::FoundEntry> findFirst(std::string_view fullPath) override {
        auto entry = m_inner.findFirst(fullPath);
        if (entry) {
            m_lastPath.assign(fullPath);
            m_lastSize = entry->size;
        }
        return entry;
    }
    void forgetListings() override { m_inner.forgetListings(); }
    std::unique_ptr<platform::ByteReader> openForReading(std::string_view path) override {
        return m_inner.openForReading(path);
    }

    [[nodiscard]] const std::string& lastPath() const noexcept { return m_lastPath; }
    [[nodiscard]] std::int64_t lastSize() const noexcept { return m_lastSize; }

private:
    platform::FileSystem& m_inner;
    std::string m_lastPath;
    std::int64_t m_lastSize = 0;
};

struct RowOrigin {
    std::string path;
    std::int64_t bytes = 0;
};

class RecordingWindow : public analysis::HeadlessWindow {
public:
    explicit RecordingWindow(const RecordingFileSystem& fs) : m_fs(fs) {}

    void setCell(int column, std::size_t row, std::string_view text) override {
        HeadlessWindow::setCell(column, row, text);
        if (column != 0)
            return;
        if (m_origins.size() <= row)
            m_origins.resize(row + 1);
        m_origins[row] = {m_fs.lastPath(), m_fs.lastSize()};
    }

    [[nodiscard]] RowOrigin origin(std::size_t row) const {
        return row < m_origins.size() ? m_origins[row] : RowOrigin{};
    }

private:
    const RecordingFileSystem& m_fs;
    std::vector<RowOrigin> m_origins;
};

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

PageResult analysePage(platform::FileSystem& hostFs, const std::string& fullPagePath) {
    RecordingFileSystem fs(hostFs);
    fs.setCurrentDirectory(folderOf(fullPagePath, fs.separator()));

    RecordingWindow window(fs);
    std::int64_t totalSize = 0;
    std::size_t nextRow = 0;
    analysis::PageScan scan(window, fs, totalSize, nextRow);
    scan.analyse(fullPagePath);

    PageResult result;
    result.page = fullPagePath;
    result.fileNameLabel = window.caption(analysis::Caption::FileName);
    result.files.reserve(window.rowCount());
    for (std::size_t row = 1; row < window.rowCount(); ++row) {
        RowOrigin origin = window.origin(row);
        result.files.push_back(
            {std::move(origin.path), window.cell(0, row), origin.bytes, window.cell(1, row)});
    }
    result.totalBytes = totalSize;
    result.totalText = analysis::FormatSize(totalSize);
    result.sizeLabel = window.caption(analysis::Caption::Size);
    result.overBudget = window.verdictVisible(analysis::Verdict::Hinweis);
    result.verdict = verdictText(result.overBudget);
    for (const analysis::Rate& rate : analysis::kRates) {
        const double seconds =
            static_cast<double>(totalSize * 8) / static_cast<double>(rate.bitsPerSecond);
        result.rates.push_back({std::string(rate.prefix), rate.bitsPerSecond, seconds,
                                analysis::FormatSeconds(seconds), window.caption(rate.label)});
    }
    return result;
}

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
