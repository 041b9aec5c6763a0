#include "platform/FolderListings.h"

#include "base/KeyedHash.h"
#include "platform/PathRules.h"

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A folder whose entries changed this close to the moment it was read may
// have changed again within the same tick of its time stamp, which would not
// show in the stamp; its listing is not trusted across analyses until it is
// read again later. Local file systems stamp with the kernel's coarse clock
// (a few milliseconds behind); a stamp of whole seconds comes from one that
// keeps seconds or, like FAT, two.
constexpr std::int64_t kFineRacyMarginNs = 50'000'000;
constexpr std::int64_t kCoarseRacyMarginNs = 2'000'000'000;

bool changedTooRecently(std::int64_t modifiedNs, std::int64_t readAtNs) {
    const bool wholeSeconds = modifiedNs % 1'000'000'000 == 0;
    return modifiedNs >= readAtNs - (wholeSeconds ? kCoarseRacyMarginNs : kFineRacyMarginNs);
}

// Leaves plenty of descriptors for the rest of the process.
constexpr int kMaxOpenFolders = 256;

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

EntryInfo infoOf(const struct stat& st) {
    EntryInfo info;
    info.isDirectory = S_ISDIR(st.st_mode);
    info.size = static_cast<std::int64_t>(st.st_size);
    info.lastWrite = st.st_mtime;
    info.stamp = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                  nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
    return info;
}

std::optional<EntryInfo> statAt(int folderFd, const char* path) {
    struct stat st {};
    if (::fstatat(folderFd, path, &st, 0) != 0)
        return std::nullopt;
    return infoOf(st);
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

std::size_t heapBytes(const std::string& text) {
    // Short texts live inside the string object itself.
    return text.capacity() > 15 ? text.capacity() + 1 : 0;
}

// A link is followed from the path it is reached by, not from the open
// folder: the system follows only so many links in one path (40 on Linux),
// and an entry the path cannot reach is missing.
bool mayBeLink(const dirent& entry) {
    return entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN;
}

// Closes a DIR on every way out.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The first entry in listing order among those matches takes that can be
// examined and accept takes, found as the folder streams past: nothing is
// kept but the best so far, and only an entry that would come before it is
// examined.
// folderError, when given, gets the errno of a folder that cannot be opened.
template <typename Matches, typename Accept>
std::optional<NamedEntry> streamFind(const std::string& folder, Matches matches, Accept accept,
                                     int* folderError = nullptr) {
    const DirHandle dir(::opendir(folder.c_str()));
    if (!dir) {
        if (folderError != nullptr)
            *folderError = errno;
        return std::nullopt;
    }
    std::optional<NamedEntry> best;
    std::string bestFolded;
    while (const dirent* entry = ::readdir(dir.get())) {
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

} // namespace

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

std::vector<std::string_view> pathNames(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::optional<EntryInfo> statPath(const std::string& path) {
    return statAt(AT_FDCWD, path.c_str());
}

std::optional<NamedEntry> caseBlindEntry(const std::string& folder, std::string_view name,
                                         int& folderError) {
    folderError = 0;
    const std::string folded = foldCase(name);
    return streamFind(
        folder,
        [&](std::string_view, std::string_view entryFolded) { return entryFolded == folded; },
        [](const EntryInfo&) { return true; }, &folderError);
}

struct FolderListings::Listing {
    struct Entry {
        std::string name;
        std::string folded;
        // Examined on first use in each analysis only: a folder of thousands
        // of files costs one stat per file actually looked up.
        std::uint32_t generation = 0;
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
    std::uint32_t generation = 0; // the analysis that last confirmed it
    // Held open while the listing is kept (up to a limit), so that examining
    // an entry does not walk the whole path again.
    int fd = -1;
    std::vector<Entry> entries; // in listing order
    // The first entry of each run of equal case-folded names.
    base::HashIndex firstFolded;
    // Case-folded wildcard -> the index of its first examinable match, for
    // this analysis.
    std::unordered_map<std::string, std::optional<std::uint32_t>> patterns;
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
};

std::size_t FolderListings::IdentityHash::operator()(
    const std::pair<std::uint64_t, std::uint64_t>& id) const noexcept {
    // Inode numbers are not chosen by page authors, but a cheap mix keeps
    // neighbouring numbers apart.
    return static_cast<std::size_t>((id.second * 0x9e3779b97f4a7c15ULL) ^
                                    (id.first + (id.second >> 29)));
}

FolderListings::FolderListings(std::size_t memoryBound) : m_memoryBound(memoryBound) {}

FolderListings::~FolderListings() = default;

void FolderListings::startAnalysis() {
    ++m_generation;
    m_lastFolder.reset();
    m_resolved.clear();
    m_tooLarge.clear();
    m_keptBytes -= m_resolvedBytes;
    m_resolvedBytes = 0;
}

std::optional<FolderStamp> FolderListings::stampOf(const std::string& folder) {
    if (m_lastFolder && m_lastFolder->first == folder)
        return m_lastFolder->second;
    const auto info = statAt(AT_FDCWD, folder.c_str());
    if (!info || !info->isDirectory)
        return std::nullopt;
    return info->stamp;
}

FolderListings::Listing* FolderListings::listing(const std::string& path,
                                                 const FolderStamp& stamp) {
    const std::pair key{stamp.device, stamp.inode};
    if (auto found = m_byIdentity.find(key); found != m_byIdentity.end()) {
        Listing& list = *found->second;
        if (list.generation == m_generation)
            return &list;
        if (!list.racy && freshStamp(path) == list.stamp) {
            list.generation = m_generation;
            list.patterns.clear();
            list.bytes -= list.patternBytes;
            m_keptBytes -= list.patternBytes;
            list.patternBytes = 0;
            return &list;
        }
        m_openFolders -= list.fd >= 0 ? 1 : 0;
        m_keptBytes -= list.bytes;
        m_byIdentity.erase(found);
    }

    if (m_tooLarge.contains(key))
        return nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto list = std::make_unique<Listing>();
    list->fd = fd;
    struct stat st {};
    timespec readAt{};
    const int readFd = ::dup(fd);
    DirHandle dir(readFd >= 0 ? ::fdopendir(readFd) : nullptr);
    if (!dir) {
        if (readFd >= 0)
            ::close(readFd);
        return nullptr;
    }
    // The stamp is taken before the entries are read, so a change while
    // they are read shows as a changed stamp next time.
    if (::fstat(fd, &st) != 0 || ::clock_gettime(CLOCK_REALTIME, &readAt) != 0)
        return nullptr;
    ++m_folderReads;
    list->stamp = infoOf(st).stamp;
    list->racy = changedTooRecently(list->stamp.modifiedNs, nanoseconds(readAt));

    const std::size_t room = m_memoryBound - std::min(m_memoryBound, m_keptBytes);
    std::size_t bytes = sizeof(Listing);
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        Listing::Entry item;
        item.name = entry->d_name;
        item.mayBeLink = mayBeLink(*entry);
        item.folded = foldCase(item.name);
        // Counts the vector's slack and the index slots as well.
        bytes += 2 * sizeof(Listing::Entry) + 64 + heapBytes(item.name) + heapBytes(item.folded);
        if (bytes > room) {
            m_tooLarge.insert(key); // searched as it streams past instead
            return nullptr;
        }
        list->entries.push_back(std::move(item));
        errno = 0;
    }
    if (errno != 0)
        return nullptr;
    dir.reset();

    std::sort(list->entries.begin(), list->entries.end(),
              [](const Listing::Entry& a, const Listing::Entry& b) {
                  return listedBefore(a.name, a.folded, b.name, b.folded);
              });
    for (std::size_t i = 0; i < list->entries.size(); ++i) {
        if (i == 0 || list->entries[i].folded != list->entries[i - 1].folded)
            list->firstFolded.insert(base::keyedHash(list->entries[i].folded),
                                     static_cast<std::uint32_t>(i));
    }
    list->bytes = bytes;
    list->generation = m_generation;
    if (m_openFolders < kMaxOpenFolders) {
        ++m_openFolders;
    } else {
        ::close(list->fd);
        list->fd = -1;
    }
    m_keptBytes += bytes;
    Listing* kept = list.get();
    m_byIdentity.insert_or_assign(std::pair{list->stamp.device, list->stamp.inode},
                                  std::move(list));
    return kept;
}

std::optional<EntryInfo> FolderListings::info(Listing& list, std::size_t index,
                                              const std::string& path) {
    Listing::Entry& entry = list.entries[index];
    // The same folder reached by another path may have fewer links behind it.
    if (entry.mayBeLink)
        return statIn(path, entry.name);
    if (entry.generation != m_generation) {
        const auto info =
            list.fd >= 0 ? statAt(list.fd, entry.name.c_str()) : statIn(path, entry.name);
        entry.examinable = info.has_value();
        entry.info = info.value_or(EntryInfo{});
        entry.generation = m_generation;
    }
    if (!entry.examinable)
        return std::nullopt;
    return entry.info;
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

    Listing* list = listing(folder, stamp);
    if (list == nullptr) {
        // Unreadable (only the exact name can be tried) or not kept.
        if (auto found = exact())
            return found;
        const std::string folded = foldCase(name);
        return streamFind(
            folder,
            [&](std::string_view, std::string_view entryFolded) { return entryFolded == folded; },
            accept);
    }

    const std::string folded = foldCase(name);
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
    if (asked.empty() || asked.front() != '/')
        return std::nullopt;
    const std::string key(asked);
    if (auto known = m_resolved.find(key); known != m_resolved.end()) {
        if (!known->second)
            return std::nullopt;
        m_lastFolder = known->second;
        return known->second->first;
    }
    auto result = walk(asked);
    const std::size_t bytes = 2 * key.size() + (result ? result->first.size() : 0) + 96;
    // A quarter of the bound at most, so that paths cannot crowd out listings.
    if (m_keptBytes + bytes <= m_memoryBound && m_resolvedBytes + bytes <= m_memoryBound / 4) {
        m_resolved.emplace(key, result);
        m_resolvedBytes += bytes;
        m_keptBytes += bytes;
    }
    if (!result)
        return std::nullopt;
    m_lastFolder = result;
    return result->first;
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
    // A kept listing can lead through more links than the system follows in
    // one path (40 on Linux); such a folder is missing, kept or not.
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

std::optional<NamedEntry> FolderListings::findPattern(const std::string& folder,
                                                      std::string_view pattern) {
    const auto stamp = stampOf(folder);
    if (!stamp)
        return std::nullopt;
    const auto examinable = [](const EntryInfo&) { return true; };
    std::string folded = foldCase(pattern);
    Listing* list = listing(folder, *stamp);
    if (list == nullptr) {
        return streamFind(
            folder,
            [&](std::string_view, std::string_view entryFolded) {
                return foldedWildcardMatch(folded, entryFolded);
            },
            examinable);
    }

    std::optional<std::uint32_t> first;
    if (auto known = list->patterns.find(folded); known != list->patterns.end()) {
        first = known->second;
    } else {
        ++m_patternScans;
        // Whether a link is reached depends on the path to the folder, so a
        // scan that met one holds for this path only.
        bool metLink = false;
        for (std::size_t i = 0; i < list->entries.size(); ++i) {
            if (!foldedWildcardMatch(folded, list->entries[i].folded))
                continue;
            metLink = metLink || list->entries[i].mayBeLink;
            if (info(*list, i, folder)) {
                first = static_cast<std::uint32_t>(i);
                break;
            }
        }
        const std::size_t bytes =
            sizeof(std::pair<std::string, std::optional<std::uint32_t>>) + 32 + heapBytes(folded);
        if (!metLink && m_keptBytes + bytes <= m_memoryBound) {
            list->patterns.emplace(std::move(folded), first);
            list->patternBytes += bytes;
            list->bytes += bytes;
            m_keptBytes += bytes;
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
