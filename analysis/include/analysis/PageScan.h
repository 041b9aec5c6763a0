#pragma once
// One complete analysis of a page: the handler behind "Ö&ffnen" and the
// file table's AddFile. TMainForm owns one PageScan and forwards to it.

#include "analysis/FileTable.h"
#include "analysis/PageWindow.h"
#include "analysis/Rates.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace analysis {

struct PageReference;

/// A file the scan has just listed in the table.
struct ListedRow {
    std::size_t row;
    /// The file's path on disk as the look-up found it (FoundEntry::path);
    /// the listener may take it, the scan has no more use for it.
    std::string& fullPath;
    std::int64_t bytes;
    bool isPage; ///< the page's own row, listed before any reference
};

/// A reference of the page that named no file the scan could list.
struct MissingReference {
    std::uint64_t line;         ///< 1-based line number in the page
    std::string_view asWritten; ///< the reference's bytes as the page holds them (before
                                ///< upper-casing and the '/' turn)
};

/// True for a reference that plainly names no local file: one that is empty
/// or blank, or starts (after blanks) with "#" (a place in the page itself),
/// with "//", or with a URL scheme of two or more characters and ":"
/// ("http:", "about:", "blob:", "mailto:"; a letter, then letters, digits,
/// "+", "-" or "."). A single letter before ":" is a drive, not a scheme.
[[nodiscard]] bool namesNoLocalFile(std::string_view asWritten);

/// Whether a reference that found no file is reported as missing (to
/// onReferenceMissing, and so by quendal-check's --missing, --strict, JSON and
/// JUnit): only when its SRC stands as an attribute name inside a tag
/// (reference.inTag) and it names a local file at all (namesNoLocalFile).
/// Words in running text and code samples shown as text also hold "SRC";
/// they name nothing a browser loads, and listing them would bury the files
/// that really are missing (analysis/SrcAttribute.h says more). The file a
/// reference names counts for the total wherever its SRC stands.
[[nodiscard]] bool reportedAsMissing(const PageReference& reference);

/// A page looked up and opened before its analysis, on another thread
/// perhaps (FileSystem::findPage and openForReading allow that), so that
/// a run of many small pages does its system calls beside the analyses.
struct PageAhead {
    bool lookedUp = false; ///< entry holds what FileSystem::findPage(pagePath) gave
    std::optional<platform::FoundEntry> entry;
    /// What FileSystem::openForReading(pagePath) gave, not read yet; null:
    /// the page is opened by the analysis, after its own row.
    std::unique_ptr<platform::ByteReader> page;
};

class PageScan {
public:
    /// totalSize and nextRow are the window's own state; the scan keeps
    /// references to them, so they must outlive it, as must window and fs.
    PageScan(PageWindow& window, platform::FileSystem& fs, std::int64_t& totalSize,
             std::size_t& nextRow);

    /// The whole analysis: open dialog, table rebuilt from the chosen page
    /// and its references, result texts written. Cancel changes nothing.
    /// Throws platform::FileError when the page cannot be opened or read;
    /// what was written before that stays, as the user then sees it.
    void OpenButtonClick();

    /// Analyses the page at pagePath (a full path as FileSystem::pagePath
    /// gives it) without asking the dialog; the page's folder must already be
    /// current. The page itself is looked up with FileSystem::findPage, not by
    /// the rules for references. Same results and errors as above. ahead,
    /// when given, holds what was done for the page before its analysis.
    void analyse(const std::string& pagePath, PageAhead ahead = {});

    /// Adds one file to the table: expands reference against the current
    /// directory, skips it silently unless it names an existing file (whatever
    /// its date), shortens the path to the first column, drops the same file
    /// on disk listed before (however it was spelled), appends the row and
    /// adds the size to the total.
    void AddFile(std::string_view reference);

    /// True when the sizes of the last analysis added up to more than the
    /// largest count: the total then stays at INT64_MAX, and the size and
    /// time texts say "mehr als" (more than). It never wraps.
    [[nodiscard]] bool totalSaturated() const noexcept { return m_totalSaturated; }

    /// The size and time texts the last analysis wrote into the labels.
    [[nodiscard]] const TotalTexts& totalTexts() const noexcept { return m_totalTexts; }

    /// Calls listener after each row AddFile appends (not for duplicates or
    /// skipped references), for callers that need more than the table shows.
    void onRowListed(std::function<void(const ListedRow&)> listener) {
        m_rowListed = std::move(listener);
    }

    /// Calls listener for each reference of the page that names no file the
    /// scan could list: nothing found, a folder, or too long to name a file
    /// (asWritten then holds its first ReferenceReader::kMaxReference bytes).
    /// Duplicates are not reported, nor references for which
    /// reportedAsMissing() does not hold. Set it before the analysis: line
    /// numbers and tags are read only while a listener is set.
    void onReferenceMissing(std::function<void(const MissingReference&)> listener) {
        m_referenceMissing = std::move(listener);
    }

private:
    enum class Added { Listed, Duplicate, Missing };
    Added addFile(std::string_view reference);
    Added addPath(std::string path);
    // firstPath: the path the reference is looked up by first (empty: none).
    Added addReference(std::string_view asWritten, std::string&& firstPath);
    void addPage(const std::string& pagePath, PageAhead& ahead);
    Added list(std::string path, platform::FoundEntry& entry, bool isPage);
    void reportMissing(const PageReference& reference);
    // Reads page (its bytes, held whole) again, lines and tags counted, and
    // reports the references at indices (in page order) that are missing.
    void reportMissingIn(std::string_view page, const std::vector<std::size_t>& indices);
    void startTable();
    void readReferences(const std::string& pagePath, std::unique_ptr<platform::ByteReader> page);
    void writeResults();

    PageWindow& m_window;
    platform::FileSystem& m_fs;
    std::int64_t& m_totalSize;
    std::size_t& m_nextRow;
    bool m_totalSaturated = false;
    TotalTexts m_totalTexts;
    ListedFiles m_listed;
    std::string m_keyScratch; ///< where the host's path keys are no paths
    std::function<void(const ListedRow&)> m_rowListed;
    std::function<void(const MissingReference&)> m_referenceMissing;
};

} // namespace analysis
