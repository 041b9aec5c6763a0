#include "analysis/PageScan.h"

#include "analysis/Formatting.h"
#include "analysis/ReferenceReader.h"
#include "analysis/WindowTexts.h"
#include "base/Encoding.h"
#include "platform/FileSystem.h"
#include "platform/HeapPages.h"
#include "platform/PathRules.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace analysis {
namespace {

constexpr std::int64_t kMaxTotal = std::numeric_limits<std::int64_t>::max();

// Up to this many rows (header included) the first column gets the wide setting.
constexpr std::size_t kMaxRowsForWideColumn = 5;

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The full path a reference is looked up by first; empty where it names
// nothing. Bytes that are not UTF-8 come from a Windows editor:
// "gr\xF6\xDFe.gif" means "größe.gif".
std::string firstLookUp(const platform::FileSystem& fs, const PageReference& reference) {
    if (reference.tooLong)
        return {};
    const std::string name = isAscii(reference.asWritten)
                                 ? lookupName(reference.asWritten)
                                 : lookupName(base::asUtf8(reference.asWritten));
    const std::string_view before = platform::beforeNul(name);
    return before.empty() ? std::string() : fs.expandPath(before);
}

// The page's references, read a batch ahead of the analysis. On a page of
// many, each batch's look-ups are announced to the file system before the
// batch before it is analysed, so that the host can examine the files on a
// thread of its own meanwhile (FileSystem::lookAhead). A read error is
// thrown where the references before it end, as without the batches.
class ReferencesAhead {
public:
    struct Reference {
        PageReference reference;
        std::string firstPath; ///< firstLookUp()
    };

    ReferencesAhead(ReferenceReader& reader, platform::FileSystem& fs)
        : m_reader(reader), m_fs(fs) {}

    Reference* next() {
        if (m_at == m_batch.size()) {
            if (!m_started) {
                m_started = true;
                fill(m_next);
                // A page that fits one batch is over before a thread could help.
                m_announce = !m_ended;
                announce(m_next);
            }
            std::swap(m_batch, m_next);
            m_at = 0;
            if (m_batch.empty()) {
                if (m_error)
                    std::rethrow_exception(std::exchange(m_error, nullptr));
                return nullptr;
            }
            fill(m_next);
            announce(m_next);
        }
        return &m_batch[m_at++];
    }

private:
    // Up to this many references, or bytes of them, a batch: two batches of
    // references too long to name a file still take little memory.
    static constexpr std::size_t kBatch = 256;
    static constexpr std::size_t kBatchBytes = std::size_t{256} * 1024;
    static constexpr std::size_t kSmallPage = 32;

    void fill(std::vector<Reference>& batch) {
        // The batches before grew the table: its memory in huge pages.
        platform::adviseHeapGrowth();
        batch.clear();
        // Most pages name a few dozen files at most.
        batch.reserve(m_announce ? kBatch : kSmallPage);
        std::size_t bytes = 0;
        while (!m_ended && batch.size() < kBatch && bytes < kBatchBytes) {
            try {
                auto reference = m_reader.next();
                if (!reference) {
                    m_ended = true;
                    break;
                }
                std::string path = firstLookUp(m_fs, *reference);
                bytes += reference->asWritten.size() + path.size();
                batch.push_back({std::move(*reference), std::move(path)});
            } catch (...) {
                m_error = std::current_exception();
                m_ended = true;
            }
        }
    }

    void announce(const std::vector<Reference>& batch) {
        if (!m_announce || batch.empty())
            return;
        m_paths.clear();
        for (const Reference& reference : batch) {
            if (!reference.firstPath.empty())
                m_paths.emplace_back(reference.firstPath);
        }
        m_fs.lookAhead(m_paths);
    }

    ReferenceReader& m_reader;
    platform::FileSystem& m_fs;
    std::vector<Reference> m_batch;
    std::vector<Reference> m_next;
    std::vector<std::string_view> m_paths;
    std::size_t m_at = 0;
    bool m_started = false;
    bool m_ended = false;
    bool m_announce = false;
    std::exception_ptr m_error;
};

} // namespace

bool namesNoLocalFile(std::string_view asWritten) {
    const std::size_t start = asWritten.find_first_not_of(" \t");
    // Nothing, or only a fragment, points into the page itself.
    if (start == std::string_view::npos)
        return true;
    const std::string_view text = asWritten.substr(start);
    if (text.starts_with("//") || text.starts_with('#'))
        return true;
    if (!isAsciiLetter(text[0]))
        return false;
    std::size_t end = 1;
    while (end < text.size() && (isAsciiLetter(text[end]) || isAsciiDigit(text[end]) ||
                                 text[end] == '+' || text[end] == '-' || text[end] == '.'))
        ++end;
    // A single letter before ":" is a drive.
    return end >= 2 && end < text.size() && text[end] == ':';
}

bool reportedAsMissing(const PageReference& reference) {
    return reference.inTag && !namesNoLocalFile(reference.asWritten);
}

PageScan::PageScan(PageWindow& window, platform::FileSystem& fs, std::int64_t& totalSize,
                   std::size_t& nextRow)
    : m_window(window), m_fs(fs), m_totalSize(totalSize), m_nextRow(nextRow) {}

void PageScan::OpenButtonClick() {
    if (const auto page = m_window.runOpenDialog())
        analyse(*page);
}

void PageScan::analyse(const std::string& pagePath, PageAhead ahead) {
    startTable();
    addPage(pagePath, ahead);
    m_window.setCaption(Caption::FileName,
                        std::string(startCaption(Caption::FileName)) + " " + pagePath);
    readReferences(pagePath, std::move(ahead.page));
    writeResults();
}

void PageScan::startTable() {
    m_totalSize = 0;
    m_totalSaturated = false;
    m_nextRow = 1;
    for (std::size_t row = 1; row < m_window.rowCount(); ++row)
        m_window.clearRow(row);
    m_window.setRowCount(2);
    m_listed.clear();
    m_fs.forgetListings();
}

void PageScan::readReferences(const std::string& pagePath,
                              std::unique_ptr<platform::ByteReader> page) {
    // The reader closes the page when it goes out of scope, also on a read error.
    if (!page)
        page = m_fs.openForReading(pagePath);
    // Only a listener for missing references needs line numbers and tags. Of
    // a page held in memory whole, they are read afterwards, and only where a
    // reference named no file: on most pages every reference names one.
    const bool listening = static_cast<bool>(m_referenceMissing);
    const std::optional<std::string_view> held =
        listening ? page->heldBytes() : std::optional<std::string_view>();
    const bool linesAndTags = listening && !held;
    ReferenceReader references(*page,
                               linesAndTags ? ReferenceReader::LineNumbers::Counted
                                            : ReferenceReader::LineNumbers::NotCounted,
                               linesAndTags ? ReferenceReader::Tags::Read
                                            : ReferenceReader::Tags::NotRead);
    ReferencesAhead ahead(references, m_fs);
    std::vector<std::size_t> unfound; // in page order, counted from 0
    for (std::size_t index = 0; auto* next = ahead.next(); ++index) {
        if (!next->reference.tooLong &&
            addReference(next->reference.asWritten, std::move(next->firstPath)) != Added::Missing)
            continue;
        if (linesAndTags)
            reportMissing(next->reference);
        else if (held && !namesNoLocalFile(next->reference.asWritten))
            unfound.push_back(index);
    }
    if (!unfound.empty())
        reportMissingIn(*held, unfound);

    // Drop the empty row a trailing duplicate left behind.
    while (m_nextRow > 0 && m_window.cell(0, m_nextRow).empty())
        --m_nextRow;
    m_window.setRowCount(m_nextRow + 1);
}

void PageScan::writeResults() {
    m_totalTexts = analysis::totalTexts(m_totalSize, m_totalSaturated);
    m_window.setCaption(Caption::Size,
                        std::string(startCaption(Caption::Size)) + " " + m_totalTexts.size);
    m_window.setVerdictVisible(Verdict::Hinweis, overBudget(m_totalSize));
    m_window.setVerdictVisible(Verdict::OK, !overBudget(m_totalSize));

    for (std::size_t i = 0; i < std::size(kRates); ++i) {
        const Caption label = kRates[i].label;
        m_window.setCaption(label, std::string(startCaption(label)) + " " + m_totalTexts.times[i] +
                                       " sec");
    }
    m_window.setFirstColumnWidth(m_window.rowCount() <= kMaxRowsForWideColumn ? kWideColumn
                                                                              : kNarrowColumn);
}

namespace {

// A page's bytes in memory, to be read again.
class HeldBytes : public platform::ByteReader {
public:
    explicit HeldBytes(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t read(std::span<char> buffer) override {
        const std::size_t count = std::min(buffer.size(), m_bytes.size());
        std::copy_n(m_bytes.data(), count, buffer.data());
        m_bytes.remove_prefix(count);
        return count;
    }

private:
    std::string_view m_bytes;
};

} // namespace

void PageScan::reportMissingIn(std::string_view page, const std::vector<std::size_t>& indices) {
    HeldBytes bytes(page);
    ReferenceReader again(bytes, ReferenceReader::LineNumbers::Counted,
                          ReferenceReader::Tags::Read);
    std::size_t index = 0;
    for (const std::size_t wanted : indices) {
        std::optional<PageReference> reference;
        for (; index <= wanted; ++index)
            reference = again.next();
        if (reference)
            reportMissing(*reference);
    }
}

void PageScan::reportMissing(const PageReference& reference) {
    if (m_referenceMissing && reportedAsMissing(reference))
        m_referenceMissing({reference.line, reference.asWritten});
}

void PageScan::AddFile(std::string_view reference) {
    (void)addFile(reference);
}

PageScan::Added PageScan::addReference(std::string_view asWritten, std::string&& firstPath) {
    const Added added = firstPath.empty() ? Added::Missing : addPath(std::move(firstPath));
    // A file whose own name holds bytes that are not UTF-8 is still found.
    if (added != Added::Missing || isAscii(asWritten) || base::asUtf8(asWritten) == asWritten)
        return added;
    return addFile(lookupName(asWritten));
}

void PageScan::addPage(const std::string& pagePath, PageAhead& ahead) {
    // The page is named as the host names it; the reference rules do not apply.
    auto entry = ahead.lookedUp ? std::move(ahead.entry) : m_fs.findPage(pagePath);
    if (entry && !entry->isDirectory)
        (void)list(pagePath, *entry, true);
}

PageScan::Added PageScan::addFile(std::string_view reference) {
    reference = platform::beforeNul(reference);
    if (reference.empty())
        return Added::Missing;
    return addPath(m_fs.expandPath(reference));
}

PageScan::Added PageScan::addPath(std::string path) {
    auto entry = m_fs.findFirst(path);
    if (!entry || entry->isDirectory)
        return Added::Missing;
    return list(std::move(path), *entry, false);
}

PageScan::Added PageScan::list(std::string path, platform::FoundEntry& entry, bool isPage) {
    m_window.setRowCount(m_nextRow + 1);
    // The same file on disk is one row, however the page spelled it.
    if (!m_listed.insert(m_fs.pathKeyIn(entry.path, m_keyScratch)))
        return Added::Duplicate;

    // A path that fits goes into the cell without a copy.
    auto shortened =
        shortenedPath(path, m_window.firstColumnWidth() - kColumnMargin, m_fs.separator(),
                      [this](std::string_view text) { return m_window.textWidth(text); });
    m_window.takeIntoCell(0, m_nextRow, shortened ? std::move(*shortened) : std::move(path));
    m_window.takeIntoCell(1, m_nextRow, FormatSize(entry.size));
    if (entry.size > kMaxTotal - m_totalSize) {
        m_totalSize = kMaxTotal;
        m_totalSaturated = true;
    } else {
        m_totalSize += entry.size;
    }
    if (m_rowListed)
        m_rowListed({m_nextRow, entry.path, entry.size, isPage});
    ++m_nextRow;
    return Added::Listed;
}

} // namespace analysis
