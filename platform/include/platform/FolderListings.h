#pragma once
// Case-blind look-ups on a POSIX disk, with each folder's listing read once
// and kept, for PosixFileSystem.
//
// A listing is kept per folder identity (device and inode), so links that
// lead back into a folder ("a -> .") never multiply it, and the memory all
// listings take stays below a bound. Past it a folder's names are not kept,
// only a compact index of them (the hash of each folded name and where the
// entry lies in the folder's stream) when that fits, else the folder is
// searched as it streams past. Between analyses (startAnalysis) a kept
// listing or index is used again only while its folder's identity and change
// times are those it was read with; what is known about each entry (size,
// type, date) and each wildcard's result is taken afresh in every analysis,
// so each one sees the disk as it is when it starts.
//
// Two rules hold whatever is kept:
// - The link rule: an entry that may be a symbolic link is examined by its
//   whole path every time, never from the open folder, since the system
//   follows only so many links in one path and an entry the path cannot
//   reach is missing.
// - The wildcard rule: a wildcard's first match is kept for the folder only
//   when no link matched before it (or was it), as another path to the
//   folder may reach that link or not.
// POSIX only.
#ifndef _WIN32

#include "base/HashIndex.h"
#include "platform/PathRules.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>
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
    bool isRegular = false;
    std::int64_t size = 0;
    std::time_t lastWrite = 0;
    FolderStamp stamp; ///< identity and change times, used for folders
};

/// The entry a look-up found: its name on disk and what stat() shows.
struct NamedEntry {
    std::string name;
    EntryInfo info;
};

/// folder and name joined by one '/'.
[[nodiscard]] std::string joinPath(std::string_view folder, std::string_view name);
/// The same written into path, whose buffer is used again (folder and name
/// must not be views of it).
void joinPathInto(std::string& path, std::string_view folder, std::string_view name);

/// What stat() (following links) shows of path; nothing when it fails, with
/// errno as stat() left it.
[[nodiscard]] std::optional<EntryInfo> statPath(const std::string& path);
/// The same for path taken from the open folder folderFd (or AT_FDCWD).
[[nodiscard]] std::optional<EntryInfo> statAt(int folderFd, const char* path);

/// The entry of folder whose name equals name without regard to letter case
/// (foldCase), read straight from the disk and kept nowhere: the first in
/// listing order that can be examined. folderError gets the errno of a folder
/// that cannot be opened, 0 otherwise.
[[nodiscard]] std::optional<NamedEntry> caseBlindEntry(const std::string& folder,
                                                       std::string_view name, int& folderError);

// The small rules the listings are kept by, each with what it guarantees.

/// Which analysis a piece of knowledge was last confirmed in.
/// Invariant: knowledge whose generation is not the current one is never
/// used as it stands; it is confirmed (or read) again first. advance() makes
/// everything known stale at once without visiting it, and 0 (what fresh
/// knowledge starts with) is never current.
class Generations {
public:
    using Generation = std::uint32_t;
    [[nodiscard]] Generation current() const noexcept { return m_current; }
    [[nodiscard]] bool isCurrent(Generation g) const noexcept { return g == m_current; }
    void advance() noexcept { m_current = m_current == UINT32_MAX ? 1 : m_current + 1; }

private:
    Generation m_current = 1;
};

/// When a listing read at one moment may be trusted in a later analysis.
/// Invariant: a folder whose entries changed within the margin before it was
/// read ("racy") is never trusted across analyses, since a second change in
/// the same tick of its time stamp would not show. Local file systems stamp
/// with the kernel's coarse clock (a few milliseconds behind): the fine
/// margin. A stamp of whole seconds comes from one that keeps seconds or,
/// like FAT, two: the coarse margin. A stamp ahead of the reading is racy.
struct ChangeTimeMargin {
    static constexpr std::int64_t kFineNs = 50'000'000;
    static constexpr std::int64_t kCoarseNs = 2'000'000'000;
    [[nodiscard]] static bool tooRecent(std::int64_t modifiedNs, std::int64_t readAtNs) noexcept {
        const bool wholeSeconds = modifiedNs % 1'000'000'000 == 0;
        return modifiedNs >= readAtNs - (wholeSeconds ? kCoarseNs : kFineNs);
    }
};

/// The folder descriptors kept listings hold open, so that examining an
/// entry does not walk its whole path again.
/// Invariant: held() is the number of kept listings and indexes holding a
/// descriptor, never above kMax; one that gets none works by path instead.
/// kMax leaves plenty of descriptors to the rest of the process.
class DescriptorBudget {
public:
    static constexpr int kMax = 256;
    /// Takes one descriptor's place; false when none is left.
    [[nodiscard]] bool take() noexcept {
        if (m_held >= kMax)
            return false;
        ++m_held;
        return true;
    }
    void giveBack() noexcept { --m_held; }
    [[nodiscard]] int held() const noexcept { return m_held; }

private:
    int m_held = 0;
};

/// The bytes kept listings, indexes, wildcard results and resolved paths take
/// (estimates of their heap, by MemoryEstimate).
/// Invariant: used() never exceeds bound(): a piece is added only after
/// fits() said yes, and taken off by the amount it was added with when it is
/// dropped.
class MemoryBudget {
public:
    explicit MemoryBudget(std::size_t bound) noexcept : m_bound(bound) {}
    [[nodiscard]] std::size_t bound() const noexcept { return m_bound; }
    [[nodiscard]] std::size_t used() const noexcept { return m_used; }
    /// What may still be added.
    [[nodiscard]] std::size_t room() const noexcept { return m_bound - m_used; }
    [[nodiscard]] bool fits(std::size_t bytes) const noexcept { return bytes <= room(); }
    void add(std::size_t bytes) noexcept { m_used += bytes; }
    void remove(std::size_t bytes) noexcept { m_used -= bytes; }

private:
    std::size_t m_bound;
    std::size_t m_used = 0;
};

/// What each kept piece is counted as against the MemoryBudget: its heap,
/// rounded up, with the slack of the containers it lives in.
struct MemoryEstimate {
    /// Heap of a text: short texts live inside the string object itself.
    [[nodiscard]] static std::size_t text(const std::string& text) noexcept {
        return text.capacity() > 15 ? text.capacity() + 1 : 0;
    }
    /// One entry of a kept listing (name, folded name, what is known of it),
    /// with the vector's slack and its index slots: at least three times the
    /// bytes of the entry's record in the folder, which lets a folder's own
    /// size tell that it cannot be kept.
    [[nodiscard]] static std::size_t listedEntry(std::size_t entrySize, const std::string& name,
                                                 const std::string& folded) noexcept {
        return 2 * entrySize + 64 + text(name) + text(folded);
    }
    /// One entry of a compact index: a hash and a position, twice for the
    /// vector's slack.
    [[nodiscard]] static std::size_t indexedEntry() noexcept { return std::size_t{2} * 16; }
    /// The order of a listing's names read from their ends and their
    /// byte signatures, for narrowing wildcards: per entry.
    [[nodiscard]] static std::size_t wildcardAidPerEntry() noexcept {
        return sizeof(std::uint32_t) + sizeof(std::uint64_t);
    }
    /// A wildcard's kept result.
    [[nodiscard]] static std::size_t wildcardResult(const std::string& folded) noexcept {
        return sizeof(std::pair<std::string, std::optional<std::uint32_t>>) + 32 + text(folded);
    }
    /// A folder path asked and what it resolved to.
    [[nodiscard]] static std::size_t resolvedPath(std::size_t askedSize,
                                                  std::size_t resolvedSize) noexcept {
        return 2 * askedSize + resolvedSize + 96;
    }
};

class ExaminedAhead;

class FolderListings {
public:
    /// Enough for some 300,000 names kept whole (or 1,500,000 in compact
    /// indexes); most sites need a few hundred KiB.
    static constexpr std::size_t kDefaultMemoryBound = std::size_t{48} << 20;

    /// memoryBound: the bytes kept listings, compact indexes, and the
    /// wildcard results and resolved folders kept with them, may take together.
    explicit FolderListings(std::size_t memoryBound = kDefaultMemoryBound);
    ~FolderListings();
    FolderListings(const FolderListings&) = delete;
    FolderListings& operator=(const FolderListings&) = delete;

    /// Begins a new analysis: every entry and folder is examined again when
    /// next used, and a kept listing or index is read again unless its
    /// folder is unchanged since it was read.
    void startAnalysis();

    /// The folder on disk that a full folder path names (absolute, no byte
    /// 0), every name matched exactly first and then without regard to
    /// letter case; the result is the path built from the names found.
    /// Nothing when a folder on the way is missing or cannot be examined.
    [[nodiscard]] std::optional<std::string> resolveFolder(std::string_view asked);

    /// As resolveFolder, without a copy: the path as the listings keep it,
    /// valid until the next resolveFolder, resolvedFolder or startAnalysis;
    /// null where resolveFolder gives nothing.
    [[nodiscard]] const std::string* resolvedFolder(std::string_view asked);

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

    /// The full paths (as PosixFileSystem::findFirst gets them) that the
    /// next look-ups will likely ask for, in order. Where a kept listing of
    /// a folder resolved already shows the entry a path names, a thread of
    /// its own examines it meanwhile, so that the look-up need not; what
    /// the look-ups find stays the same. Costs no system call here.
    void lookAhead(std::span<const std::string_view> fullPaths);

    /// Whether lookAhead() may start its thread: on where the machine has
    /// more than one processor.
    void examineAhead(bool allowed);

    /// What the kept listings, indexes, wildcard results and resolved folders
    /// take, in bytes (an estimate of the heap they hold); never above the bound.
    [[nodiscard]] std::size_t keptBytes() const noexcept { return m_memory.used(); }
    /// How many folder listings are kept whole.
    [[nodiscard]] std::size_t keptFolders() const noexcept { return m_byIdentity.size(); }
    /// How many folders past the bound are kept as a compact index.
    [[nodiscard]] std::size_t indexedFolders() const noexcept { return m_compact.size(); }
    /// How many times a folder was read from disk to be kept or indexed.
    [[nodiscard]] std::size_t folderReads() const noexcept { return m_folderReads; }
    /// How many times a wildcard was matched against a whole folder.
    [[nodiscard]] std::size_t patternScans() const noexcept { return m_patternScans; }
    /// How many entries lookAhead() gave its thread to examine.
    [[nodiscard]] std::size_t announcedAhead() const noexcept { return m_announced; }
    /// How many names look-ups and wildcards compared, from kept listings,
    /// indexes or folders streaming past: the work that must stay near one
    /// per look-up whatever the folder's size.
    [[nodiscard]] std::size_t namesCompared() const noexcept { return m_namesCompared; }

private:
    struct Listing;
    struct Compact;
    using Identity = std::pair<std::uint64_t, std::uint64_t>;
    struct IdentityHash {
        std::size_t operator()(const Identity& id) const noexcept;
    };
    // What is kept of a folder: its listing, or past the bound its compact
    // index, or (both null) nothing.
    struct Kept {
        Listing* listing = nullptr;
        Compact* compact = nullptr;
    };

    // What is kept of the folder at path, examined as stamp; reads it when
    // nothing current is kept and there is room.
    Kept kept(const std::string& path, const FolderStamp& stamp);
    Kept read(const std::string& path, const Identity& key);
    // True when knowledge confirmed in generation of a folder read as stamp
    // (racy or not) still holds in this analysis; confirms it if so.
    bool stillCurrent(Generations::Generation& generation, const FolderStamp& stamp, bool racy,
                      const std::string& path);
    void drop(Listing& list);
    void drop(Compact& compact);
    std::optional<EntryInfo> info(Listing& list, std::size_t index, const std::string& path);
    // stat() of name in folder (through fd, when open), or what was examined ahead of it.
    std::optional<EntryInfo> examine(int fd, const std::string& folder, const std::string& name);
    std::optional<NamedEntry> subfolder(const std::string& folder, const FolderStamp& stamp,
                                        std::string_view name);
    std::optional<NamedEntry> findIn(const std::string& folder, const FolderStamp& stamp,
                                     std::string_view name, bool folderOnly);
    std::optional<NamedEntry> findIndexed(Compact& compact, const std::string& folder,
                                          const std::string& folded, bool folderOnly);
    std::optional<std::uint32_t> firstMatch(Listing& list, const std::string& folder,
                                            const std::string& folded, bool& metLink);
    std::optional<FolderStamp> stampOf(const std::string& folder);
    std::optional<std::pair<std::string, FolderStamp>> walk(std::string_view asked);

    MemoryBudget m_memory;
    Generations m_generations;
    DescriptorBudget m_descriptors;
    std::unordered_map<Identity, std::unique_ptr<Listing>, IdentityHash> m_byIdentity;
    std::unordered_map<Identity, std::unique_ptr<Compact>, IdentityHash> m_compact;
    // The folder resolveFolder gave last, so that the findName or
    // findPattern that follows it need not examine it again: one kept in
    // m_resolved, or else m_lastWalked.
    const std::pair<std::string, FolderStamp>* m_lastFolder = nullptr;
    std::optional<std::pair<std::string, FolderStamp>> m_lastWalked;
    // Folder paths asked in this analysis and what they resolved to, so
    // that each reference does not walk its whole path again; a quarter of
    // the bound at most, so that paths cannot crowd out listings.
    // Looked up by the asked text itself, so that a look-up makes no string.
    struct TextHash {
        using is_transparent = void; // NOLINT(readability-identifier-naming): the standard's name
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<std::string, std::optional<std::pair<std::string, FolderStamp>>, TextHash,
                       std::equal_to<>>
        m_resolved;
    std::size_t m_resolvedBytes = 0;
    // Folders found too big to keep even as an index in this analysis, so
    // they are not read to the bound again before each search.
    std::unordered_set<Identity, IdentityHash> m_tooLarge;
    bool m_examineAhead;
    std::unique_ptr<ExaminedAhead> m_ahead; // started by the first lookAhead()
    std::size_t m_announced = 0;
    std::size_t m_folderReads = 0;
    std::size_t m_patternScans = 0;
    std::size_t m_namesCompared = 0;
};

} // namespace platform

#endif // _WIN32
