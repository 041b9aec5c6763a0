#include "platform/FolderListings.h"

#include "ExaminedAhead.h"
#include "base/KeyedHash.h"
#include "platform/Wildcard.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

EntryInfo infoOf(const struct stat& st) {
    EntryInfo info;
    info.isDirectory = S_ISDIR(st.st_mode);
    info.isRegular = S_ISREG(st.st_mode);
    info.size = static_cast<std::int64_t>(st.st_size);
    info.lastWrite = st.st_mtime;
    info.stamp = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                  nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
    return info;
}

// name in folder, looked up by its whole path: through every link on the way.
std::optional<EntryInfo> statIn(std::string_view folder, std::string_view name) {
    return statAt(AT_FDCWD, joinPath(folder, name).c_str());
}

// The folder's stamp as a fresh open shows it: network file systems check
// with the server on open, where a plain stat() may answer from a cache.
std::optional<FolderStamp> freshStamp(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return infoOf(st).stamp;
}

bool isDotEntry(std::string_view name) {
    return name == "." || name == "..";
}

// The listing order: "." and ".." first (as NTFS lists them), then by
// case-folded name, then by bytes.
bool listedBefore(std::string_view aName, std::string_view aFolded, std::string_view bName,
                  std::string_view bFolded) {
    const bool aDot = isDotEntry(aName);
    const bool bDot = isDotEntry(bName);
    if (aDot != bDot)
        return aDot;
    if (aFolded != bFolded)
        return aFolded < bFolded;
    return aName < bName;
}

// The link rule. A link is followed from the path it is reached by, never
// from an open folder: the system follows only so many links in one path
// (40 on Linux), and an entry the path cannot reach is missing. So an entry
// that may be a link is examined by its whole path every time, and nothing
// found through it is kept for the folder.
bool mayBeLink(const dirent& entry) {
    return entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN;
}

// The wildcard rule. Whether a link is reached depends on the path to the
// folder, so which entry comes first may too: a wildcard's first match is
// kept for the folder only when no link matched before it (or was it).
bool firstMatchHoldsForFolder(bool metLink) {
    return !metLink;
}

// Closes a DIR on every way out.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Finds, as the folder streams past, the first entry in listing order whose
// name matches (matches(name, folded)) and that can be examined and passes
// accept. Nothing is kept but the best entry so far, and an entry is
// examined only when it would come before it. compared counts the names
// read; folderError, when given, gets the errno of a folder that cannot be
// opened.
template <typename Matches, typename Accept>
std::optional<NamedEntry> streamFind(const std::string& folder, Matches matches, Accept accept,
                                     std::size_t& compared, int* folderError = nullptr) {
    const DirHandle dir(::opendir(folder.c_str()));
    if (!dir) {
        if (folderError != nullptr)
            *folderError = errno;
        return std::nullopt;
    }
    std::optional<NamedEntry> best;
    std::string bestFolded;
    while (const dirent* entry = ::readdir(dir.get())) {
        ++compared;
        const std::string_view name(entry->d_name);
        std::string folded = foldCase(name);
        if (!matches(name, folded))
            continue;
        if (best && !listedBefore(name, folded, best->name, bestFolded))
            continue;
        const auto info =
            mayBeLink(*entry) ? statIn(folder, name) : statAt(::dirfd(dir.get()), entry->d_name);
        if (!info || !accept(*info))
            continue;
        best = NamedEntry{std::string(name), *info};
        bestFolded = std::move(folded);
    }
    return best;
}

// The name of the entry a seekdir() just went to, and whether it may be a
// link. readdir() would fill its whole buffer from there, which on a large
// folder makes the system read and hash several blocks of it; on Linux the
// folder is read from the same place (seekdir moved the descriptor there)
// with room for about one entry.
std::optional<std::pair<std::string, bool>> entryAtSeek(DIR* dir) {
#ifdef __linux__
    alignas(8) char buffer[1024]; // one record: a name is at most 255 bytes
    const ssize_t got = ::getdents64(::dirfd(dir), buffer, sizeof buffer);
    if (got > 0) {
        const auto* record = reinterpret_cast<const dirent64*>(buffer);
        return std::pair{std::string(record->d_name),
                         record->d_type == DT_LNK || record->d_type == DT_UNKNOWN};
    }
    if (got == 0)
        return std::nullopt;
#endif
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr)
        return std::nullopt;
    return std::pair{std::string(entry->d_name), mayBeLink(*entry)};
}

// The bytes a name holds, one bit for each value modulo 64: a name can match
// a wildcard only when it holds every byte the wildcard's literal text does.
std::uint64_t byteSignature(std::string_view text) {
    std::uint64_t bits = 0;
    for (const char c : text)
        bits |= std::uint64_t{1} << (static_cast<unsigned char>(c) & 63);
    return bits;
}

// The bytes of a folded pattern that every name it matches holds: its
// literal text, without the ".*" that Windows lets a name go without.
std::uint64_t requiredSignature(std::string_view foldedPattern) {
    if (foldedPattern.size() >= 2 && foldedPattern.ends_with(".*"))
        foldedPattern.remove_suffix(2);
    std::uint64_t bits = 0;
    for (const char c : foldedPattern) {
        if (c != '*' && c != '?')
            bits |= std::uint64_t{1} << (static_cast<unsigned char>(c) & 63);
    }
    return bits;
}

// a before b when read from their ends, byte by byte.
bool endsBefore(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(
        a.rbegin(), a.rend(), b.rbegin(), b.rend(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
}

// The first 16 bytes of a folded name as two numbers that compare as the
// bytes do (a shorter name is padded with 0, which no name holds); "." and
// ".." get 0, before every other name.
std::pair<std::uint64_t, std::uint64_t> sortPrefix(std::string_view name, std::string_view folded) {
    if (isDotEntry(name))
        return {0, 0};
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint64_t byte = i < folded.size() ? static_cast<unsigned char>(folded[i]) : 0;
        (i < 8 ? high : low) = ((i < 8 ? high : low) << 8) | byte;
    }
    return {high, low};
}

// Puts entries in listing order. The folder hands them out in an order of
// its own; sorting their positions and moving each entry once is cheaper
// than moving the entries about as they are compared, and most comparisons
// are settled by the names' first bytes held beside the positions.
template <typename Entry> void sortEntries(std::vector<Entry>& entries) {
    struct Key {
        std::pair<std::uint64_t, std::uint64_t> prefix;
        std::uint32_t index;
    };
    std::vector<Key> keys(entries.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = {sortPrefix(entries[i].name, entries[i].folded), static_cast<std::uint32_t>(i)};
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return listedBefore(entries[a.index].name, entries[a.index].folded, entries[b.index].name,
                            entries[b.index].folded);
    });
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (const Key& key : keys)
        sorted.push_back(std::move(entries[key.index]));
    entries = std::move(sorted);
}

} // namespace

void joinPathInto(std::string& path, std::string_view folder, std::string_view name) {
    path.reserve(folder.size() + 1 + name.size()); // one allocation, not two
    path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path;
    joinPathInto(path, folder, name);
    return path;
}

std::optional<EntryInfo> statAt(int folderFd, const char* path) {
    struct stat st {};
    if (::fstatat(folderFd, path, &st, 0) != 0)
        return std::nullopt;
    return infoOf(st);
}

std::optional<EntryInfo> statPath(const std::string& path) {
    return statAt(AT_FDCWD, path.c_str());
}

std::optional<NamedEntry> caseBlindEntry(const std::string& folder, std::string_view name,
                                         int& folderError) {
    folderError = 0;
    const std::string folded = foldCase(name);
    std::size_t compared = 0;
    return streamFind(
        folder,
        [&](std::string_view, std::string_view entryFolded) { return entryFolded == folded; },
        [](const EntryInfo&) { return true; }, compared, &folderError);
}

struct FolderListings::Listing {
    struct Entry {
        std::string name;
        std::string folded;
        // Examined on first use in each analysis only: a folder of thousands
        // of files costs one stat per file actually looked up.
        Generations::Generation generation = 0;
        bool examinable = false;
        bool mayBeLink = false;
        EntryInfo info;
    };

    Listing() = default;
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    ~Listing() {
        if (fd >= 0)
            ::close(fd);
    }

    FolderStamp stamp;
    bool racy = false;
    Generations::Generation generation = 0; // the analysis that last confirmed it
    // Held open while the listing is kept (DescriptorBudget), so that
    // examining an entry does not walk the whole path again.
    int fd = -1;
    std::vector<Entry> entries; // in listing order
    std::size_t dots = 0;       // "." and "..", first in listing order
    // The first entry of each run of equal case-folded names.
    base::HashIndex firstFolded;
    // Case-folded wildcard -> the index of its first examinable match, for
    // this analysis.
    std::unordered_map<std::string, std::optional<std::uint32_t>> patterns;
    // Made on the first wildcard, when there is room: the entries after the
    // dots ordered by folded name read from its end (those that end alike
    // are neighbours), and each entry's byteSignature.
    std::vector<std::uint32_t> byEnding;
    std::vector<std::uint64_t> signatures;
    bool hasWildcardAids = false;
    std::size_t bytes = 0; // all of the above, as counted against the bound
    std::size_t patternBytes = 0;

    /// The first index of the run of entries whose folded name is folded.
    [[nodiscard]] std::optional<std::size_t> firstOf(const std::string& folded) const {
        const auto first = firstFolded.find(
            base::keyedHash(folded), [&](std::uint32_t i) { return entries[i].folded == folded; });
        if (!first)
            return std::nullopt;
        return *first;
    }

    /// The entries after the dots whose folded name begins with prefix: one
    /// run in listing order.
    [[nodiscard]] std::pair<std::size_t, std::size_t> beginningWith(std::string_view prefix) const {
        const auto begin = entries.begin() + static_cast<std::ptrdiff_t>(dots);
        const auto from = std::lower_bound(
            begin, entries.end(), prefix,
            [](const Entry& entry, std::string_view key) { return entry.folded < key; });
        const auto to = std::partition_point(from, entries.end(), [&](const Entry& entry) {
            return std::string_view(entry.folded).starts_with(prefix);
        });
        return {static_cast<std::size_t>(from - entries.begin()),
                static_cast<std::size_t>(to - entries.begin())};
    }

    /// The entries after the dots whose folded name ends with suffix, in
    /// listing order (needs the wildcard aids).
    [[nodiscard]] std::vector<std::uint32_t> endingWith(std::string_view suffix) const {
        const auto from = std::lower_bound(byEnding.begin(), byEnding.end(), suffix,
                                           [&](std::uint32_t i, std::string_view key) {
                                               return endsBefore(entries[i].folded, key);
                                           });
        const auto to = std::partition_point(from, byEnding.end(), [&](std::uint32_t i) {
            return std::string_view(entries[i].folded).ends_with(suffix);
        });
        std::vector<std::uint32_t> found(from, to);
        std::sort(found.begin(), found.end());
        return found;
    }
};

// A folder past the bound: where each entry lies in the folder's stream, by
// the hash of its folded name, so that a look-up reads only the entries its
// name's hash leads to. No names are kept.
struct FolderListings::Compact {
    struct Slot {
        std::uint64_t hash; // keyedHash of the folded name
        long position;      // telldir() just before the entry
    };

    Compact() = default;
    Compact(const Compact&) = delete;
    Compact& operator=(const Compact&) = delete;
    ~Compact() {
        if (dir != nullptr)
            ::closedir(dir);
    }

    FolderStamp stamp;
    bool racy = false;
    Generations::Generation generation = 0;
    // The stream the positions belong to, held open (DescriptorBudget): a
    // position is good for the stream telldir() gave it in only.
    DIR* dir = nullptr;
    std::vector<Slot> slots; // by hash
    std::size_t bytes = 0;
};

std::size_t FolderListings::IdentityHash::operator()(const Identity& id) const noexcept {
    // Inode numbers are not chosen by page authors, but a cheap mix keeps
    // neighbouring numbers apart.
    return static_cast<std::size_t>((id.second * 0x9e3779b97f4a7c15ULL) ^
                                    (id.first + (id.second >> 29)));
}

FolderListings::FolderListings(std::size_t memoryBound)
    : m_memory(memoryBound), m_examineAhead(std::thread::hardware_concurrency() > 1) {}

FolderListings::~FolderListings() = default;

void FolderListings::startAnalysis() {
    m_generations.advance();
    if (m_ahead)
        m_ahead->forget();
    m_lastFolder = nullptr;
    m_lastWalked.reset();
    m_resolved.clear();
    m_tooLarge.clear();
    m_memory.remove(m_resolvedBytes);
    m_resolvedBytes = 0;
}

std::optional<FolderStamp> FolderListings::stampOf(const std::string& folder) {
    if (m_lastFolder && (&m_lastFolder->first == &folder || m_lastFolder->first == folder))
        return m_lastFolder->second;
    const auto info = statAt(AT_FDCWD, folder.c_str());
    if (!info || !info->isDirectory)
        return std::nullopt;
    return info->stamp;
}

bool FolderListings::stillCurrent(Generations::Generation& generation, const FolderStamp& stamp,
                                  bool racy, const std::string& path) {
    if (m_generations.isCurrent(generation))
        return true;
    if (racy || freshStamp(path) != stamp)
        return false;
    generation = m_generations.current();
    return true;
}

void FolderListings::drop(Listing& list) {
    if (list.fd >= 0)
        m_descriptors.giveBack();
    m_memory.remove(list.bytes);
    m_byIdentity.erase(Identity{list.stamp.device, list.stamp.inode});
}

void FolderListings::drop(Compact& compact) {
    if (compact.dir != nullptr)
        m_descriptors.giveBack();
    m_memory.remove(compact.bytes);
    m_compact.erase(Identity{compact.stamp.device, compact.stamp.inode});
}

FolderListings::Kept FolderListings::kept(const std::string& path, const FolderStamp& stamp) {
    const Identity key{stamp.device, stamp.inode};
    if (auto found = m_byIdentity.find(key); found != m_byIdentity.end()) {
        Listing& list = *found->second;
        const bool confirmedBefore = m_generations.isCurrent(list.generation);
        if (stillCurrent(list.generation, list.stamp, list.racy, path)) {
            if (!confirmedBefore) { // wildcard results hold for one analysis
                list.patterns.clear();
                list.bytes -= list.patternBytes;
                m_memory.remove(list.patternBytes);
                list.patternBytes = 0;
            }
            return {&list, nullptr};
        }
        drop(list);
    }
    if (auto found = m_compact.find(key); found != m_compact.end()) {
        Compact& compact = *found->second;
        if (stillCurrent(compact.generation, compact.stamp, compact.racy, path))
            return {nullptr, &compact};
        drop(compact);
    }
    if (m_tooLarge.contains(key))
        return {};
    return read(path, key);
}

FolderListings::Kept FolderListings::read(const std::string& path, const Identity& key) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    auto list = std::make_unique<Listing>();
    list->fd = fd;
    struct stat st {};
    timespec readAt{};
    const int readFd = ::dup(fd);
    DirHandle dir(readFd >= 0 ? ::fdopendir(readFd) : nullptr);
    if (!dir) {
        if (readFd >= 0)
            ::close(readFd);
        return {};
    }
    // The stamp is taken before the entries are read, so a change while
    // they are read shows as a changed stamp next time.
    if (::fstat(fd, &st) != 0 || ::clock_gettime(CLOCK_REALTIME, &readAt) != 0)
        return {};
    ++m_folderReads;
    list->stamp = infoOf(st).stamp;
    list->racy = ChangeTimeMargin::tooRecent(list->stamp.modifiedNs, nanoseconds(readAt));

    // Whole entries while they fit; past the bound, hashes and positions.
    const std::size_t room = m_memory.room();
    std::size_t bytes = sizeof(Listing);
    std::vector<long> positions; // of the whole entries, while they are kept
    std::unique_ptr<Compact> compact;
    // A folder too big to be kept whole is indexed at once instead of
    // building names only to drop them. Each entry is counted at three times
    // the bytes its record takes in the folder or more, and a folder's
    // blocks are at least half full unless entries were deleted: so one whose
    // own size is more than two thirds of the room cannot be kept. One with
    // wide gaps left by deleted entries may be indexed though its names would
    // have fit; it gives the same results, its wildcards streaming past.
    // (A record: 8 bytes and the name padded to 4, at most 264 bytes; a
    // name of 16 bytes or more is counted twice with its closing 0.)
    constexpr std::size_t kLongestName = 255;
    constexpr std::size_t kLongestRecord = 8 + kLongestName + 1;
    static_assert(2 * sizeof(Listing::Entry) + 64 + 2 * (kLongestName + 1) >= 3 * kLongestRecord,
                  "a listed entry is counted at three times its record or more");
    if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) / 2 * 3 > room) {
        compact = std::make_unique<Compact>();
        compact->bytes = sizeof(Compact);
    }
    const auto tooLarge = [&] {
        m_tooLarge.insert(key); // searched as it streams past instead
        return Kept{};
    };
    if (!compact) {
        // Room for the entries a folder of this size holds when its records
        // are short, so that the vector is not moved as it grows.
        constexpr std::size_t kShortRecord = 32;
        const auto guess = static_cast<std::size_t>(st.st_size) / kShortRecord;
        list->entries.reserve(std::min(guess, room / sizeof(Listing::Entry)));
        positions.reserve(list->entries.capacity());
    }
    errno = 0;
    for (;;) {
        const long position = ::telldir(dir.get());
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr)
            break;
        if (!compact) {
            Listing::Entry item;
            item.name = entry->d_name;
            item.mayBeLink = mayBeLink(*entry);
            item.folded = foldCase(item.name);
            bytes += MemoryEstimate::listedEntry(sizeof(Listing::Entry), item.name, item.folded);
            if (bytes <= room) {
                list->entries.push_back(std::move(item));
                positions.push_back(position);
                errno = 0;
                continue;
            }
            compact = std::make_unique<Compact>();
            compact->bytes = sizeof(Compact);
            compact->slots.reserve(list->entries.size() * 2);
            for (std::size_t i = 0; i < list->entries.size(); ++i)
                compact->slots.push_back({base::keyedHash(list->entries[i].folded), positions[i]});
            compact->bytes += compact->slots.size() * MemoryEstimate::indexedEntry();
            list->entries = {};
            positions = {};
        }
        compact->slots.push_back({base::keyedHash(foldCase(entry->d_name)), position});
        compact->bytes += MemoryEstimate::indexedEntry();
        if (compact->bytes > room)
            return tooLarge();
        errno = 0;
    }
    if (errno != 0)
        return {};

    if (compact) {
        if (!m_descriptors.take())
            return tooLarge();
        std::sort(compact->slots.begin(), compact->slots.end(),
                  [](const Compact::Slot& a, const Compact::Slot& b) { return a.hash < b.hash; });
        compact->stamp = list->stamp;
        compact->racy = list->racy;
        compact->generation = m_generations.current();
        compact->dir = dir.release();
        m_memory.add(compact->bytes);
        Compact* kept = compact.get();
        m_compact.insert_or_assign(Identity{compact->stamp.device, compact->stamp.inode},
                                   std::move(compact));
        return {nullptr, kept};
    }
    dir.reset();

    sortEntries(list->entries);
    while (list->dots < list->entries.size() && isDotEntry(list->entries[list->dots].name))
        ++list->dots;
    for (std::size_t i = 0; i < list->entries.size(); ++i) {
        if (i == 0 || list->entries[i].folded != list->entries[i - 1].folded)
            list->firstFolded.insert(base::keyedHash(list->entries[i].folded),
                                     static_cast<std::uint32_t>(i));
    }
    list->bytes = bytes;
    list->generation = m_generations.current();
    if (!m_descriptors.take()) {
        ::close(list->fd);
        list->fd = -1;
    }
    m_memory.add(bytes);
    Listing* kept = list.get();
    m_byIdentity.insert_or_assign(Identity{list->stamp.device, list->stamp.inode}, std::move(list));
    return {kept, nullptr};
}

std::optional<EntryInfo> FolderListings::info(Listing& list, std::size_t index,
                                              const std::string& path) {
    Listing::Entry& entry = list.entries[index];
    // The link rule: the same folder reached by another path may have fewer
    // links behind it.
    if (entry.mayBeLink)
        return examine(-1, path, entry.name);
    if (!m_generations.isCurrent(entry.generation)) {
        const auto info = examine(list.fd, path, entry.name);
        entry.examinable = info.has_value();
        entry.info = info.value_or(EntryInfo{});
        entry.generation = m_generations.current();
    }
    if (!entry.examinable)
        return std::nullopt;
    return entry.info;
}

std::optional<EntryInfo> FolderListings::examine(int fd, const std::string& folder,
                                                 const std::string& name) {
    if (std::optional<EntryInfo> info; m_ahead && m_ahead->take(folder, name, info))
        return info;
    return fd >= 0 ? statAt(fd, name.c_str()) : statIn(folder, name);
}

void FolderListings::examineAhead(bool allowed) {
    m_examineAhead = allowed;
    if (!allowed)
        m_ahead.reset();
}

void FolderListings::lookAhead(std::span<const std::string_view> fullPaths) {
    if (!m_examineAhead)
        return;
    if (!m_ahead)
        m_ahead = std::make_unique<ExaminedAhead>();
    for (const std::string_view path : fullPaths) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string_view::npos)
            continue;
        const std::string_view name = path.substr(slash + 1);
        if (name.empty() || isDotEntry(name) || hasWildcards(name))
            continue;
        const auto known = m_resolved.find(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
        if (known == m_resolved.end() || !known->second)
            continue;
        const auto& [folder, stamp] = *known->second;
        const auto kept = m_byIdentity.find(Identity{stamp.device, stamp.inode});
        if (kept == m_byIdentity.end())
            continue;
        const Listing& list = *kept->second;
        const std::string folded = foldCase(name);
        const auto first = list.firstOf(folded);
        if (!first)
            continue;
        // The entry findIn() examines first: the exact spelling, else the
        // run's first.
        std::size_t pick = *first;
        for (std::size_t i = *first; i < list.entries.size() && list.entries[i].folded == folded;
             ++i) {
            if (list.entries[i].name == name) {
                pick = i;
                break;
            }
        }
        const Listing::Entry& entry = list.entries[pick];
        if (entry.mayBeLink || !m_generations.isCurrent(entry.generation)) {
            m_ahead->expect(folder, entry.name, entry.mayBeLink || list.fd < 0);
            ++m_announced;
        }
    }
    m_ahead->publish();
}

std::optional<NamedEntry> FolderListings::findIndexed(Compact& compact, const std::string& folder,
                                                      const std::string& folded, bool folderOnly) {
    struct Candidate {
        std::string name;
        bool mayBeLink;
    };
    std::vector<Candidate> candidates;
    const std::uint64_t hash = base::keyedHash(folded);
    const auto [from, to] = std::equal_range(
        compact.slots.begin(), compact.slots.end(), Compact::Slot{hash, 0},
        [](const Compact::Slot& a, const Compact::Slot& b) { return a.hash < b.hash; });
    bool stale = false;
    for (auto slot = from; slot != to && !stale; ++slot) {
        ++m_namesCompared;
        ::seekdir(compact.dir, slot->position);
        const auto entry = entryAtSeek(compact.dir);
        const std::string entryFolded = entry ? foldCase(entry->first) : std::string();
        // An entry that is not the one indexed there: the stream moved
        // under the index, which cannot be trusted any more.
        stale = !entry || base::keyedHash(entryFolded) != hash;
        if (!stale && entryFolded == folded)
            candidates.push_back({entry->first, entry->second});
    }
    const auto accept = [&](const EntryInfo& info) { return !folderOnly || info.isDirectory; };
    if (stale) {
        // Streamed past for the rest of this analysis instead.
        m_tooLarge.insert(Identity{compact.stamp.device, compact.stamp.inode});
        drop(compact);
        return streamFind(
            folder,
            [&](std::string_view, std::string_view entryFolded) { return entryFolded == folded; },
            accept, m_namesCompared);
    }
    // All fold alike: listing order is by bytes.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
    for (const Candidate& candidate : candidates) {
        const auto info = candidate.mayBeLink
                              ? statIn(folder, candidate.name)
                              : statAt(::dirfd(compact.dir), candidate.name.c_str());
        if (info && accept(*info))
            return NamedEntry{candidate.name, *info};
    }
    return std::nullopt;
}

std::optional<NamedEntry> FolderListings::findIn(const std::string& folder,
                                                 const FolderStamp& stamp, std::string_view name,
                                                 bool folderOnly) {
    const auto accept = [&](const EntryInfo& info) { return !folderOnly || info.isDirectory; };
    const auto exact = [&]() -> std::optional<NamedEntry> {
        const auto info = statIn(folder, name);
        if (info && accept(*info))
            return NamedEntry{std::string(name), *info};
        return std::nullopt;
    };
    if (isDotEntry(name))
        return exact();

    const Kept kept = this->kept(folder, stamp);
    if (kept.listing == nullptr) {
        // Unreadable (only the exact name can be tried), indexed or not kept.
        if (auto found = exact())
            return found;
        const std::string folded = foldCase(name);
        if (kept.compact != nullptr)
            return findIndexed(*kept.compact, folder, folded, folderOnly);
        return streamFind(
            folder,
            [&](std::string_view, std::string_view entryFolded) { return entryFolded == folded; },
            accept, m_namesCompared);
    }

    Listing* list = kept.listing;
    const std::string folded = foldCase(name);
    ++m_namesCompared;
    const auto first = list->firstOf(folded);
    if (!first)
        return std::nullopt;
    std::size_t end = *first;
    while (end < list->entries.size() && list->entries[end].folded == folded)
        ++end;
    // The exact spelling lies in the run of equal folds, and wins.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = *first; i < end; ++i) {
            if ((list->entries[i].name == name) != (pass == 0))
                continue;
            const auto entryInfo = info(*list, i, folder);
            if (entryInfo && accept(*entryInfo))
                return NamedEntry{list->entries[i].name, *entryInfo};
        }
    }
    return std::nullopt;
}

std::optional<NamedEntry> FolderListings::subfolder(const std::string& folder,
                                                    const FolderStamp& stamp,
                                                    std::string_view name) {
    // The exact name wins; trying it first spares reading the big shared
    // folders above a site (/tmp, /home) just to pass through them.
    if (const auto info = statIn(folder, name); info && info->isDirectory)
        return NamedEntry{std::string(name), *info};
    return findIn(folder, stamp, name, true);
}

std::optional<std::string> FolderListings::resolveFolder(std::string_view asked) {
    const std::string* folder = resolvedFolder(asked);
    if (folder == nullptr)
        return std::nullopt;
    return *folder;
}

const std::string* FolderListings::resolvedFolder(std::string_view asked) {
    if (asked.empty() || asked.front() != '/')
        return nullptr;
    if (auto known = m_resolved.find(asked); known != m_resolved.end()) {
        if (!known->second)
            return nullptr;
        // Most references of a page lie in the folder the one before did.
        m_lastFolder = &*known->second;
        return &m_lastFolder->first;
    }
    auto result = walk(asked);
    const std::size_t bytes =
        MemoryEstimate::resolvedPath(asked.size(), result ? result->first.size() : 0);
    if (m_memory.fits(bytes) && m_resolvedBytes + bytes <= m_memory.bound() / 4) {
        const auto kept = m_resolved.emplace(std::string(asked), std::move(result)).first;
        m_resolvedBytes += bytes;
        m_memory.add(bytes);
        if (!kept->second)
            return nullptr;
        m_lastFolder = &*kept->second;
        return &m_lastFolder->first;
    }
    if (!result)
        return nullptr;
    m_lastWalked = std::move(result);
    m_lastFolder = &*m_lastWalked;
    return &m_lastFolder->first;
}

std::optional<std::pair<std::string, FolderStamp>> FolderListings::walk(std::string_view asked) {
    std::string resolved = "/";
    auto stamp = stampOf(resolved);
    if (!stamp)
        return std::nullopt;
    for (const std::string_view name : pathNames(asked)) {
        auto next = subfolder(resolved, *stamp, name);
        if (!next)
            return std::nullopt;
        if (resolved.back() != '/')
            resolved += '/';
        resolved += next->name;
        stamp = next->info.stamp;
    }
    // The link rule: a kept listing can lead through more links than the
    // system follows in one path; such a folder is missing, kept or not.
    const auto info = statAt(AT_FDCWD, resolved.c_str());
    if (!info || !info->isDirectory)
        return std::nullopt;
    return std::pair{std::move(resolved), info->stamp};
}

std::optional<NamedEntry> FolderListings::findName(const std::string& folder,
                                                   std::string_view name) {
    const auto stamp = stampOf(folder);
    if (!stamp)
        return std::nullopt;
    return findIn(folder, *stamp, name, false);
}

std::optional<std::uint32_t> FolderListings::firstMatch(Listing& list, const std::string& folder,
                                                        const std::string& folded, bool& metLink) {
    const Wildcard wildcard(folded);
    if (!list.hasWildcardAids) {
        const std::size_t aidBytes = list.entries.size() * MemoryEstimate::wildcardAidPerEntry();
        if (m_memory.fits(aidBytes)) {
            list.byEnding.resize(list.entries.size() - list.dots);
            for (std::size_t i = 0; i < list.byEnding.size(); ++i)
                list.byEnding[i] = static_cast<std::uint32_t>(list.dots + i);
            std::sort(list.byEnding.begin(), list.byEnding.end(),
                      [&](std::uint32_t a, std::uint32_t b) {
                          return endsBefore(list.entries[a].folded, list.entries[b].folded);
                      });
            list.signatures.resize(list.entries.size());
            for (std::size_t i = 0; i < list.entries.size(); ++i)
                list.signatures[i] = byteSignature(list.entries[i].folded);
            list.hasWildcardAids = true;
            list.bytes += aidBytes;
            m_memory.add(aidBytes);
        }
    }
    const std::uint64_t required = requiredSignature(folded);
    const auto tryEntry = [&](std::size_t i) {
        if (list.hasWildcardAids && (list.signatures[i] & required) != required)
            return false;
        ++m_namesCompared;
        if (!wildcard.matches(list.entries[i].folded))
            return false;
        metLink = metLink || list.entries[i].mayBeLink;
        return info(list, i, folder).has_value();
    };

    // "." and ".." come first; then only the entries the pattern's literal
    // beginning or end leaves, the fewer of the two.
    for (std::size_t i = 0; i < list.dots; ++i) {
        if (tryEntry(i))
            return static_cast<std::uint32_t>(i);
    }
    std::pair<std::size_t, std::size_t> run{list.dots, list.entries.size()};
    if (!wildcard.literalPrefix().empty())
        run = list.beginningWith(wildcard.literalPrefix());
    if (list.hasWildcardAids && !wildcard.literalSuffix().empty()) {
        const auto ending = list.endingWith(wildcard.literalSuffix());
        if (ending.size() < run.second - run.first) {
            for (const std::uint32_t i : ending) {
                if (tryEntry(i))
                    return i;
            }
            return std::nullopt;
        }
    }
    for (std::size_t i = run.first; i < run.second; ++i) {
        if (tryEntry(i))
            return static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
}

std::optional<NamedEntry> FolderListings::findPattern(const std::string& folder,
                                                      std::string_view pattern) {
    const auto stamp = stampOf(folder);
    if (!stamp)
        return std::nullopt;
    std::string folded = foldCase(pattern);
    Listing* list = kept(folder, *stamp).listing;
    if (list == nullptr) {
        const Wildcard wildcard(folded);
        return streamFind(
            folder,
            [&](std::string_view, std::string_view entryFolded) {
                return wildcard.matches(entryFolded);
            },
            [](const EntryInfo&) { return true; }, m_namesCompared);
    }

    std::optional<std::uint32_t> first;
    if (auto known = list->patterns.find(folded); known != list->patterns.end()) {
        first = known->second;
    } else {
        ++m_patternScans;
        bool metLink = false;
        first = firstMatch(*list, folder, folded, metLink);
        const std::size_t bytes = MemoryEstimate::wildcardResult(folded);
        if (firstMatchHoldsForFolder(metLink) && m_memory.fits(bytes)) {
            list->patterns.emplace(std::move(folded), first);
            list->patternBytes += bytes;
            list->bytes += bytes;
            m_memory.add(bytes);
        }
    }
    if (!first)
        return std::nullopt;
    const auto entryInfo = info(*list, *first, folder);
    if (!entryInfo)
        return std::nullopt;
    return NamedEntry{list->entries[*first].name, *entryInfo};
}

} // namespace platform
