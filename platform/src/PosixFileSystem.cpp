#include "platform/PosixFileSystem.h"

#include "platform/FileError.h"
#include "platform/HashIndex.h"
#include "platform/PathRules.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int codeFromErrno(int error) noexcept {
    switch (error) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR: return 5;
    case EIO: return 1117;
    default: return error;
    }
}

// ---------------------------------------------------------------------------
// Reader

PosixFileReader::PosixFileReader(PosixFileReader&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_left(other.m_left) {}

PosixFileReader& PosixFileReader::operator=(PosixFileReader&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_left = other.m_left;
    }
    return *this;
}

PosixFileReader::~PosixFileReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::size_t PosixFileReader::read(std::span<char> buffer) {
    if (buffer.empty())
        return 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>({buffer.size(), SSIZE_MAX, m_left}));
    if (wanted == 0)
        return 0;
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer.data(), wanted);
        if (got >= 0) {
            m_left -= static_cast<std::uint64_t>(got);
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR)
            throw FileError(codeFromErrno(errno));
    }
}

// ---------------------------------------------------------------------------
// Folder listings

namespace {

struct EntryInfo {
    bool isDirectory = false;
    std::int64_t size = 0;
    std::time_t lastWrite = 0;
};

std::optional<EntryInfo> statAt(int folderFd, const char* path) {
    struct stat st {};
    if (::fstatat(folderFd, path, &st, 0) != 0)
        return std::nullopt;
    return EntryInfo{S_ISDIR(st.st_mode), static_cast<std::int64_t>(st.st_size), st.st_mtime};
}

std::optional<EntryInfo> statPath(const std::string& path) { return statAt(AT_FDCWD, path.c_str()); }

int localYear(std::time_t time) {
    std::tm local{};
    if (::localtime_r(&time, &local) == nullptr)
        return 0;
    return local.tm_year + 1900;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

bool isDotEntry(std::string_view name) { return name == "." || name == ".."; }

} // namespace

class PosixFileSystem::Listings {
public:
    struct Entry {
        std::string name;
        std::string folded;
        // Examined on first use only: a folder of thousands of files costs
        // one stat per file actually looked up.
        mutable std::optional<std::optional<EntryInfo>> info;
    };

    struct Listing {
        Listing() = default;
        Listing(const Listing&) = delete;
        Listing& operator=(const Listing&) = delete;
        ~Listing() {
            if (fd >= 0)
                ::close(fd);
        }

        std::string folder;
        bool readable = false;
        // Held open while the listing is cached, so that examining an entry
        // does not walk the whole path again.
        int fd = -1;
        std::vector<Entry> entries; // "." and "..", then by folded name, then by bytes
        // The first entry of each run of equal case-folded names.
        HashIndex firstFolded;

        /// The entry name stands for among those accept takes: the exact
        /// spelling first, then the first with the same case-folded name.
        /// One hash look-up: the exact spelling lies in the run of equal folds.
        template <typename Accept>
        std::optional<std::size_t> match(std::string_view name, Accept accept) const {
            const std::string folded = foldCase(name);
            const auto first = firstFolded.find(std::hash<std::string_view>{}(folded),
                                                [&](std::uint32_t i) { return entries[i].folded == folded; });
            if (!first)
                return std::nullopt;
            std::size_t end = *first;
            while (end < entries.size() && entries[end].folded == folded)
                ++end;
            for (std::size_t i = *first; i < end; ++i)
                if (entries[i].name == name && accept(entries[i]))
                    return i;
            for (std::size_t i = *first; i < end; ++i)
                if (entries[i].name != name && accept(entries[i]))
                    return i;
            return std::nullopt;
        }

        const std::optional<EntryInfo>& info(const Entry& entry) const {
            if (!entry.info)
                entry.info = fd >= 0 ? statAt(fd, entry.name.c_str()) : statPath(joinPath(folder, entry.name));
            return *entry.info;
        }
    };

    const Listing& listing(const std::string& folder) {
        auto found = m_byFolder.find(folder);
        if (found != m_byFolder.end())
            return *found->second;
        auto listing = std::make_unique<Listing>();
        listing->folder = folder;
        read(*listing);
        if (listing->readable && m_openFolders < kMaxOpenFolders) {
            listing->fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            m_openFolders += listing->fd >= 0 ? 1 : 0;
        }
        return *m_byFolder.emplace(folder, std::move(listing)).first->second;
    }

    /// The folder on disk that a full folder path names, every name matched
    /// exactly first and then without regard to letter case.
    std::optional<std::string> resolveFolder(std::string_view asked) {
        if (auto cached = m_resolved.find(std::string(asked)); cached != m_resolved.end())
            return cached->second;

        std::string resolved = "/";
        std::string prefix;
        std::size_t start = 0;
        while (start < asked.size()) {
            std::size_t end = asked.find('/', start);
            if (end == std::string_view::npos)
                end = asked.size();
            const std::string_view name = asked.substr(start, end - start);
            start = end + 1;
            if (name.empty())
                continue;
            prefix += '/';
            prefix += name;
            if (auto cached = m_resolved.find(prefix); cached != m_resolved.end()) {
                if (!cached->second)
                    return remember(asked, std::nullopt);
                resolved = *cached->second;
                continue;
            }
            std::optional<std::string> next = subfolder(resolved, name);
            m_resolved.emplace(prefix, next);
            if (!next)
                return remember(asked, std::nullopt);
            resolved = std::move(*next);
        }
        return remember(asked, resolved);
    }

    /// The entry of folder that name stands for: exact first, then the first
    /// case-blind match that can be examined. Without a readable listing only
    /// the exact name is tried.
    std::optional<std::pair<std::string, EntryInfo>> findName(const std::string& folder, std::string_view name) {
        const Listing& list = listing(folder);
        if (!list.readable) {
            if (auto info = statPath(joinPath(folder, name)))
                return std::pair{std::string(name), *info};
            return std::nullopt;
        }
        const auto index = list.match(name, [&](const Entry& entry) { return list.info(entry).has_value(); });
        if (!index)
            return std::nullopt;
        const Entry& entry = list.entries[*index];
        return std::pair{entry.name, *list.info(entry)};
    }

    /// The first entry of folder that pattern matches and that can be examined.
    std::optional<std::pair<std::string, EntryInfo>> findPattern(const std::string& folder, std::string_view pattern) {
        const Listing& list = listing(folder);
        for (const Entry& entry : list.entries) {
            if (!wildcardMatch(pattern, entry.name))
                continue;
            if (const auto& info = list.info(entry))
                return std::pair{entry.name, *info};
        }
        return std::nullopt;
    }

private:
    std::optional<std::string> remember(std::string_view asked, std::optional<std::string> result) {
        m_resolved.emplace(std::string(asked), result);
        return result;
    }

    // The subfolder of folder that name stands for: exact first, then the
    // first case-blind match that is a folder.
    std::optional<std::string> subfolder(const std::string& folder, std::string_view name) {
        const Listing& list = listing(folder);
        if (!list.readable || isDotEntry(name)) {
            std::string path = joinPath(folder, name);
            const auto info = statPath(path);
            if (info && info->isDirectory)
                return path;
            return std::nullopt;
        }
        const auto index = list.match(name, [&](const Entry& entry) {
            const auto& info = list.info(entry);
            return info && info->isDirectory;
        });
        if (!index)
            return std::nullopt;
        return joinPath(folder, list.entries[*index].name);
    }

    static void read(Listing& list) {
        DIR* dir = ::opendir(list.folder.c_str());
        if (dir == nullptr)
            return;
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            std::string name(entry->d_name);
            std::string folded = foldCase(name);
            list.entries.push_back(Entry{std::move(name), std::move(folded), std::nullopt});
        }
        const bool complete = errno == 0;
        ::closedir(dir);
        if (!complete) {
            list.entries.clear();
            return;
        }
        std::sort(list.entries.begin(), list.entries.end(), [](const Entry& a, const Entry& b) {
            const bool aDot = isDotEntry(a.name);
            const bool bDot = isDotEntry(b.name);
            if (aDot != bDot)
                return aDot;
            if (a.folded != b.folded)
                return a.folded < b.folded;
            return a.name < b.name;
        });
        for (std::size_t i = 0; i < list.entries.size(); ++i) {
            if (i == 0 || list.entries[i].folded != list.entries[i - 1].folded)
                list.firstFolded.insert(std::hash<std::string_view>{}(list.entries[i].folded),
                                        static_cast<std::uint32_t>(i));
        }
        list.readable = true;
    }

    // Leaves plenty of descriptors for the rest of the process.
    static constexpr int kMaxOpenFolders = 256;

    std::unordered_map<std::string, std::unique_ptr<Listing>> m_byFolder;
    std::unordered_map<std::string, std::optional<std::string>> m_resolved;
    int m_openFolders = 0;
};

// ---------------------------------------------------------------------------
// File system

namespace {

// The folder part ("/" for a top-level name) and the last name of a full path.
std::pair<std::string_view, std::string_view> splitLast(std::string_view fullPath) {
    const std::size_t slash = fullPath.rfind('/');
    const std::string_view folder = slash == 0 ? fullPath.substr(0, 1) : fullPath.substr(0, slash);
    return {folder, fullPath.substr(slash + 1)};
}

bool holdsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// The names of a path, in order, without empty and "." names.
std::vector<std::string_view> pathNames(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view name = path.substr(start, end - start);
        if (!name.empty() && name != ".")
            names.push_back(name);
        start = end + 1;
    }
    return names;
}

bool holdsDotDot(std::string_view path) {
    const auto names = pathNames(path);
    return std::find(names.begin(), names.end(), "..") != names.end();
}

// An absolute path without "." names and doubled slashes; ".." stays, since
// only the system knows where it leads through a link. A closing slash stays.
std::string tidyPath(std::string_view absolute) {
    std::string tidy;
    for (const std::string_view name : pathNames(absolute)) {
        tidy += '/';
        tidy += name;
    }
    if (tidy.empty())
        return "/";
    if (absolute.back() == '/' || absolute.ends_with("/."))
        tidy += '/';
    return tidy;
}

// The folder as a full path names it: as given, unless ".." makes only the
// system's own path say where it is.
std::string hostFolder(std::string_view folder) {
    std::string path(folder);
    if (holdsDotDot(folder)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    return path;
}

struct Identity {
    dev_t device;
    ino_t inode;
};

std::optional<Identity> identityOf(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

bool sameIdentity(const std::optional<Identity>& a, const std::optional<Identity>& b) {
    return a && b && a->device == b->device && a->inode == b->inode;
}

// The entry of folder whose name equals name without regard to letter case,
// the first in byte order that can be examined. folderError gets the errno of
// a folder that cannot be read (0 otherwise).
std::optional<std::pair<std::string, struct stat>>
caseBlindEntry(const std::string& folder, std::string_view name, int& folderError) {
    folderError = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        folderError = errno;
        return std::nullopt;
    }
    const std::string folded = foldCase(name);
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(dir)) {
        if (foldCase(entry->d_name) == folded)
            candidates.emplace_back(entry->d_name);
    }
    std::sort(candidates.begin(), candidates.end());
    std::optional<std::pair<std::string, struct stat>> found;
    for (std::string& candidate : candidates) {
        struct stat st {};
        if (::fstatat(::dirfd(dir), candidate.c_str(), &st, 0) == 0) {
            found.emplace(std::move(candidate), st);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

PosixFileSystem::PosixFileSystem() : m_listings(std::make_unique<Listings>()) {
    // Started from a shell in a linked folder, keep the name the user sees.
    if (const char* pwd = std::getenv("PWD"); pwd != nullptr && pwd[0] == '/')
        rememberLogicalDirectory(pwd, "");
}

PosixFileSystem::~PosixFileSystem() = default;

void PosixFileSystem::rememberLogicalDirectory(std::string_view dir, std::string_view base) {
    m_logicalDirectory.clear();
    std::string candidate;
    if (!dir.empty() && dir.front() == '/')
        candidate = dir;
    else if (!base.empty())
        candidate = std::string(base) + '/' + std::string(dir);
    if (candidate.empty() || holdsNul(candidate) || holdsDotDot(candidate))
        return;
    candidate = tidyPath(candidate);
    if (candidate.size() > 1 && candidate.back() == '/')
        candidate.pop_back();
    const auto identity = identityOf(candidate.c_str());
    if (!sameIdentity(identity, identityOf(".")))
        return;
    m_logicalDirectory = std::move(candidate);
    m_logicalDevice = identity->device;
    m_logicalInode = identity->inode;
}

std::string PosixFileSystem::currentDirectory() const {
    if (!m_logicalDirectory.empty()) {
        // Still the folder it named when it was made current?
        struct stat st {};
        if (::stat(".", &st) == 0 && st.st_dev == m_logicalDevice && st.st_ino == m_logicalInode)
            return m_logicalDirectory;
    }
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE)
            throw FileError(errno == ENOENT ? 3 : codeFromErrno(errno));
        buffer.resize(buffer.size() * 2);
    }
}

void PosixFileSystem::setCurrentDirectory(std::string_view dir) {
    if (holdsNul(dir))
        throw FileError(3);
    const std::string path(dir);
    std::string before;
    try {
        before = currentDirectory();
    } catch (const FileError&) {
        // A relative name then cannot be remembered by name; the system still knows it.
    }
    if (::chdir(path.c_str()) == 0) {
        rememberLogicalDirectory(path, before);
        return;
    }
    const int error = errno;
    if (error != ENOENT && error != ENOTDIR)
        throw FileError(codeFromErrno(error));

    const std::string full = posixpath::expand(path, before.empty() ? "/" : before);
    std::string_view folder = full;
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    Listings fresh;
    if (!folder.empty()) {
        if (auto resolved = fresh.resolveFolder(folder);
            resolved && ::chdir(resolved->c_str()) == 0) {
            rememberLogicalDirectory(*resolved, "");
            return;
        }
    }
    if (const auto target = statPath(path); target && !target->isDirectory)
        throw FileError(267);
    // Only the last folder missing is "file not found", as Windows says it.
    const std::string_view parent = folder.size() > 1 ? splitLast(folder).first : folder;
    const auto parentInfo = statPath(std::string(parent));
    const bool parentThere =
        (parentInfo && parentInfo->isDirectory) || fresh.resolveFolder(parent).has_value();
    throw FileError(parentThere ? 2 : 3);
}

std::string PosixFileSystem::expandPath(std::string_view reference) const {
    // An absolute reference needs no current directory, even a deleted one.
    if (!reference.empty() && (reference.front() == '/' || reference.front() == '\\'))
        return posixpath::expand(reference, "/");
    return posixpath::expand(reference, currentDirectory());
}

std::optional<FoundEntry> PosixFileSystem::findFirst(std::string_view fullPath) {
    if (fullPath.empty() || fullPath.front() != '/' || !withinPathLimit(fullPath))
        return std::nullopt;
    const auto [folderPart, name] = splitLast(fullPath);
    if (name.empty())
        return std::nullopt;
    const std::optional<std::string> folder = m_listings->resolveFolder(folderPart);
    if (!folder)
        return std::nullopt;
    const auto found = hasWildcards(name) ? m_listings->findPattern(*folder, name)
                                          : m_listings->findName(*folder, name);
    if (!found)
        return std::nullopt;
    return FoundEntry{found->first, joinPath(*folder, found->first), found->second.isDirectory,
                      found->second.size, localYear(found->second.lastWrite)};
}

void PosixFileSystem::forgetListings() {
    m_listings = std::make_unique<Listings>();
}

std::string PosixFileSystem::pagePath(std::string_view name) const {
    if (name.empty() || holdsNul(name))
        return std::string(name);
    if (name.front() == '/')
        return tidyPath(name);
    return tidyPath(currentDirectory() + '/' + std::string(name));
}

std::optional<FoundEntry> PosixFileSystem::findPage(std::string_view fullPath) {
    if (fullPath.empty() || fullPath.front() != '/' || holdsNul(fullPath))
        return std::nullopt;
    const auto [folderPart, name] = splitLast(fullPath);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    std::string realName(name);
    struct stat st {};
    if (::stat(std::string(fullPath).c_str(), &st) != 0) {
        if (errno != ENOENT)
            return std::nullopt;
        int folderError = 0;
        auto found = caseBlindEntry(std::string(folderPart), name, folderError);
        if (!found)
            return std::nullopt;
        realName = std::move(found->first);
        st = found->second;
    }
    return FoundEntry{realName, joinPath(hostFolder(folderPart), realName), S_ISDIR(st.st_mode),
                      static_cast<std::int64_t>(st.st_size), localYear(st.st_mtime)};
}

std::unique_ptr<ByteReader> PosixFileSystem::openForReading(std::string_view path) {
    if (holdsNul(path) || path.empty())
        throw FileError(path.empty() ? 2 : 3);

    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    std::string opened(path);
    int fd = ::open(opened.c_str(), flags);
    if (fd < 0) {
        const int error = errno;
        if (error != ENOENT)
            throw FileError(codeFromErrno(error));
        // Try the name without regard to letter case, as Windows would; the
        // folders are the ones the host names.
        const std::string full = pagePath(path);
        const auto [folderPart, name] = splitLast(full);
        int folderError = 0;
        const auto found = name.empty()
                               ? std::nullopt
                               : caseBlindEntry(std::string(folderPart), name, folderError);
        if (folderError == ENOENT || folderError == ENOTDIR)
            throw FileError(3);
        if (!found)
            throw FileError(folderError != 0 ? codeFromErrno(folderError) : 2);
        opened = joinPath(folderPart, found->first);
        fd = ::open(opened.c_str(), flags);
        if (fd < 0)
            throw FileError(codeFromErrno(errno));
    }

    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw FileError(codeFromErrno(error));
    }
    // A file that keeps growing is read up to the length it had now.
    PosixFileReader reader(fd, S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0);
    if (!S_ISREG(st.st_mode))
        throw FileError(5);
    const int statusFlags = ::fcntl(fd, F_GETFL);
    if (statusFlags != -1)
        ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK);
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        throw FileError(32);
    return std::make_unique<PosixFileReader>(std::move(reader));
}

std::unique_ptr<FileSystem> makeHostFileSystem() {
    return std::make_unique<PosixFileSystem>();
}

std::string startFolder() {
    std::string home;
    if (const char* env = std::getenv("HOME"); env != nullptr && *env != '\0') {
        home = env;
    } else {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* result = nullptr;
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
            result->pw_dir != nullptr)
            home = result->pw_dir;
    }
    while (!home.empty() && home.back() == '/')
        home.pop_back();
    return home + "/homepage/varnholm/";
}

} // namespace platform
