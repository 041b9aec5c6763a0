#pragma once
// Case-blind look-ups on a POSIX disk, with each folder's listing read once
// and kept, for PosixFileSystem.
//
// A listing is kept per folder identity (device and inode), so links that
// lead back into a folder ("a -> .") never multiply it, and the memory all
// listings take stays below a bound: past it a folder is searched as it
// streams past instead of kept. Between analyses (startAnalysis) a kept
// listing is used again only while its folder's identity and change times are
// those it was read with; what is known about each entry (size, type, date)
// and each wildcard's result is taken afresh in every analysis, so each one
// sees the disk as it is when it starts. POSIX only.
#ifndef _WIN32

#include "base/HashIndex.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform {

/// What a folder's identity and change times were when it was examined.
struct FolderStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modifiedNs = 0; ///< last change of the folder's entries
    std::int64_t changedNs = 0;  ///< last change of the folder itself

    bool operator==(const FolderStamp&) const = default;
};

/// An entry as stat() (following links) shows it.
struct EntryInfo {
    bool isDirectory = false;
    std::int64_t size = 0;
    std::time_t lastWrite = 0;
    FolderStamp stamp; ///< identity and change times, used for folders
};

/// The entry a look-up found: its name on disk and what stat() shows.
struct NamedEntry {
    std::string name;
    EntryInfo info;
};

/// The names of a '/'-separated path, in order, without the empty ones that
/// doubled, leading and closing slashes leave.
[[nodiscard]] std::vector<std::string_view> pathNames(std::string_view path);

/// folder and name joined by one '/'.
[[nodiscard]] std::string joinPath(std::string_view folder, std::string_view name);

/// What stat() (following links) shows of path; nothing when it fails, with
/// errno as stat() left it.
[[nodiscard]] std::optional<EntryInfo> statPath(const std::string& path);

/// The entry of folder whose name equals name without regard to letter case
/// (foldCase), read straight from the disk and kept nowhere: the first in
/// listing order that can be examined. folderError gets the errno of a folder
/// that cannot be opened, 0 otherwise.
[[nodiscard]] std::optional<NamedEntry> caseBlindEntry(const std::string& folder,
                                                       std::string_view name, int& folderError);

class FolderListings {
public:
    /// Enough for some 300,000 names; most sites need a few hundred KiB.
    static constexpr std::size_t kDefaultMemoryBound = std::size_t{48} << 20;

    /// memoryBound: the bytes kept listings, and the wildcard results kept
    /// with them, may take together.
    explicit FolderListings(std::size_t memoryBound = kDefaultMemoryBound);
    ~FolderListings();
    FolderListings(const FolderListings&) = delete;
    FolderListings& operator=(const FolderListings&) = delete;

    /// Begins a new analysis: every entry and folder is examined again when
    /// next used, and a kept listing is read again unless its folder is
    /// unchanged since it was read.
    void startAnalysis();

    /// The folder on disk that a full folder path names (absolute, no byte
    /// 0), every name matched exactly first and then without regard to
    /// letter case; the result is the path built from the names found.
    /// Nothing when a folder on the way is missing or cannot be examined.
    [[nodiscard]] std::optional<std::string> resolveFolder(std::string_view asked);

    /// The entry of folder (a path resolveFolder gave) that name stands for:
    /// the exact spelling if it can be examined, else the first case-blind
    /// match that can. Without a readable listing only the exact name is tried.
    [[nodiscard]] std::optional<NamedEntry> findName(const std::string& folder,
                                                     std::string_view name);

    /// The first entry of folder, in listing order, that pattern matches
    /// (wildcardMatch) and that can be examined. Listing order: "." and ".."
    /// first, then by case-folded name, then by bytes.
    [[nodiscard]] std::optional<NamedEntry> findPattern(const std::string& folder,
                                                        std::string_view pattern);

    /// What the kept listings, wildcard results and resolved folders take, in bytes (an
    /// estimate of the heap they hold); never above the bound.
    [[nodiscard]] std::size_t keptBytes() const noexcept { return m_keptBytes; }
    /// How many folder listings are kept.
    [[nodiscard]] std::size_t keptFolders() const noexcept { return m_byIdentity.size(); }
    /// How many times a folder was read from disk, kept or not.
    [[nodiscard]] std::size_t folderReads() const noexcept { return m_folderReads; }
    /// How many times a wildcard was matched against a whole folder.
    [[nodiscard]] std::size_t patternScans() const noexcept { return m_patternScans; }

private:
    struct Listing;
    struct IdentityHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& id) const noexcept;
    };

    // The kept listing of the folder at path, examined as stamp; reads and
    // keeps it when there is room. Nothing when it cannot be read or kept.
    Listing* listing(const std::string& path, const FolderStamp& stamp);
    std::optional<EntryInfo> info(Listing& list, std::size_t index, const std::string& path);
    std::optional<NamedEntry> subfolder(const std::string& folder, const FolderStamp& stamp,
                                        std::string_view name);
    std::optional<NamedEntry> findIn(const std::string& folder, const FolderStamp& stamp,
                                     std::string_view name, bool folderOnly);
    std::optional<FolderStamp> stampOf(const std::string& folder);
    std::optional<std::pair<std::string, FolderStamp>> walk(std::string_view asked);

    std::size_t m_memoryBound;
    std::size_t m_keptBytes = 0;
    std::uint32_t m_generation = 1;
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::unique_ptr<Listing>,
                       IdentityHash>
        m_byIdentity;
    // The folder resolveFolder gave last, so that the findName or
    // findPattern that follows it need not examine it again.
    std::optional<std::pair<std::string, FolderStamp>> m_lastFolder;
    // Folder paths asked in this analysis and what they resolved to, so
    // that each reference does not walk its whole path again.
    std::unordered_map<std::string, std::optional<std::pair<std::string, FolderStamp>>> m_resolved;
    std::size_t m_resolvedBytes = 0;
    // Folders found too big to keep in this analysis, so they are not read
    // to the bound again before each search.
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, IdentityHash> m_tooLarge;
    int m_openFolders = 0;
    std::size_t m_folderReads = 0;
    std::size_t m_patternScans = 0;
};

} // namespace platform

#endif // _WIN32
