#include "platform/PosixFileSystem.h"

#include "base/KeyedHash.h"
#include "platform/FileError.h"
#include "platform/FolderListings.h"
#include "platform/PathRules.h"
#include "platform/SystemCodes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// ---------------------------------------------------------------------------
// Reader

PosixFileReader::PosixFileReader(PosixFileReader&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_left(other.m_left), m_limit(other.m_limit),
      m_turns(other.m_turns) {}

PosixFileReader& PosixFileReader::operator=(PosixFileReader&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_left = other.m_left;
        m_limit = other.m_limit;
        m_turns = other.m_turns;
    }
    return *this;
}

PosixFileReader::~PosixFileReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

// Calls read (a read(2) or pread(2) of fd) until it does not fail with
// EINTR; throws FileError for any other failure.
template <typename Read> std::size_t retrying(int fd, Read read) {
    for (;;) {
        const ssize_t got = read();
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Opened without blocking, and this file system heeds that:
            // read as a blocking read would (the flag is cleared once).
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags != -1 && (flags & O_NONBLOCK) != 0 &&
                ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
                continue;
        }
        if (errno != EINTR)
            throw FileError(codeFromErrno(errno));
    }
}

} // namespace

std::size_t PosixFileReader::read(std::span<char> buffer) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>({buffer.size(), SSIZE_MAX, m_left}));
    if (wanted == 0)
        return 0;
    const std::size_t got = retrying(m_fd, [&] { return ::read(m_fd, buffer.data(), wanted); });
    m_left -= got;
    return got;
}

std::size_t PosixFileReader::readAt(std::uint64_t offset, std::span<char> buffer) {
    if (offset >= m_limit || offset > static_cast<std::uint64_t>(INT64_MAX))
        return 0;
    const auto wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>({buffer.size(), SSIZE_MAX, m_limit - offset}));
    if (wanted == 0)
        return 0;
    return retrying(
        m_fd, [&] { return ::pread(m_fd, buffer.data(), wanted, static_cast<off_t>(offset)); });
}

// ---------------------------------------------------------------------------
// Look-ups

namespace {

int localYear(std::time_t time) {
    std::tm local{};
    if (::localtime_r(&time, &local) == nullptr)
        return 0;
    return local.tm_year + 1900;
}

} // namespace

int PosixFileSystem::Years::yearOf(std::time_t time) {
    Known& known = m_known[static_cast<std::size_t>(time) % m_known.size()];
    if (!known.set || known.time != time)
        known = {time, localYear(time), true};
    return known.year;
}

class PosixFileSystem::Listings : public FolderListings {};

// ---------------------------------------------------------------------------
// File system

namespace {

// What the paths findFirst() remembers in a run may take, about: a site's
// 50,000 distinct paths of 40 bytes.
constexpr std::size_t kFoundBound = std::size_t{16} << 20;
// How many look-ups tell whether remembering pays: found again at least
// once in four.
constexpr std::size_t kFoundTrial = 4096;

// The folder part ("/" for a top-level name) and the last name of a full path.
std::pair<std::string_view, std::string_view> splitLast(std::string_view fullPath) {
    const std::size_t slash = fullPath.rfind('/');
    const std::string_view folder = slash == 0 ? fullPath.substr(0, 1) : fullPath.substr(0, slash);
    return {folder, fullPath.substr(slash + 1)};
}

bool holdsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// Calls visit(name) for each name between slashes, empty ones included,
// until it returns false; whether it never did.
template <typename Visit> bool everyName(std::string_view path, Visit visit) {
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        if (!visit(path.substr(start, slash - start)))
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

bool holdsDotDot(std::string_view path) {
    return !everyName(path, [](std::string_view name) { return name != ".."; });
}

// An absolute path without "." names and doubled slashes; ".." stays, since
// only the system knows where it leads through a link. A closing slash stays.
std::string tidyPath(std::string_view absolute) {
    // Nearly every path is tidy already: one pass tells, and it stays as it is.
    if (absolute.starts_with('/') && absolute.size() > 1 &&
        everyName(absolute.substr(1, absolute.size() - (absolute.ends_with('/') ? 2 : 1)),
                  [](std::string_view name) { return !name.empty() && name != "."; }))
        return std::string(absolute);
    std::string tidy;
    for (const std::string_view name : pathNames(absolute)) {
        if (name == ".")
            continue;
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

// What a look-up reports of entry, found in folder; year: the local year of
// its last write.
FoundEntry foundIn(std::string_view folder, const NamedEntry& entry, int year) {
    return FoundEntry{
        entry.name, joinPath(folder, entry.name), entry.info.isDirectory, entry.info.size,
        year,       entry.info.isRegular};
}

// Fails with access denied for anything that exists but is no regular file,
// before it is opened: opening a FIFO for reading would release a writer
// waiting on it. What changes between this and the open is caught by the
// check on the open descriptor.
void refuseUnlessRegular(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw FileError(SystemCode::AccessDenied);
}

// The host's own limit: PATH_MAX bytes with the closing byte 0.
bool withinHostPathLimit(std::string_view fullPath) {
    return fullPath.size() < PATH_MAX && !holdsNul(fullPath);
}

} // namespace

PosixFileSystem::PosixFileSystem()
    : m_listings(std::make_unique<Listings>()),
      m_readInTurns(std::thread::hardware_concurrency() > 1) {
    // Started from a shell in a linked folder, keep the name the user sees.
    if (const char* pwd = std::getenv("PWD"); pwd != nullptr && pwd[0] == '/')
        rememberLogicalDirectory(pwd, "");
}

PosixFileSystem::~PosixFileSystem() = default;

void PosixFileSystem::rememberLogicalDirectory(std::string_view dir, std::string_view base,
                                               bool entered) {
    m_logicalDirectory.clear();
    std::string candidate;
    const bool absolute = !dir.empty() && dir.front() == '/';
    if (absolute)
        candidate = dir;
    else if (!base.empty())
        candidate = std::string(base) + '/' + std::string(dir);
    if (candidate.empty() || holdsNul(candidate) || holdsDotDot(candidate))
        return;
    candidate = tidyPath(candidate);
    if (candidate.size() > 1 && candidate.back() == '/')
        candidate.pop_back();
    const auto identity = identityOf(".");
    // A chdir() by an absolute name without ".." just went where that name
    // leads, so only a relative name or an inherited one needs comparing.
    if (!(entered && absolute) && !sameIdentity(identity, identityOf(candidate.c_str())))
        return;
    if (!identity)
        return;
    m_logicalDirectory = std::move(candidate);
    m_logicalDevice = identity->device;
    m_logicalInode = identity->inode;
}

std::string PosixFileSystem::currentDirectory() const {
    // A run that holds its listings changes folder only through this file
    // system, so one look at the current directory serves all its pages.
    if (m_holdListings)
        return expansionBase().dir;
    return askedCurrentDirectory();
}

std::string PosixFileSystem::askedCurrentDirectory() const {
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
            throw FileError(errno == ENOENT ? SystemCode::PathNotFound : codeFromErrno(errno));
        buffer.resize(buffer.size() * 2);
    }
}

void PosixFileSystem::setCurrentDirectory(std::string_view dir) {
    // A run that holds its listings changes folder only here: the folder it
    // made current last is current still (most pages of a site share one).
    if (m_holdListings && m_expansionBase && m_expansionBase->dir == dir)
        return;
    m_expansionBase.reset();
    if (holdsNul(dir))
        throw FileError(SystemCode::PathNotFound);
    const std::string path(dir);
    // Only a relative name is taken against the folder it leaves.
    std::string before;
    const auto takeBefore = [&] {
        try {
            before = askedCurrentDirectory();
        } catch (const FileError&) {
            // A relative name then cannot be remembered by name; the system still knows it.
        }
    };
    if (path.empty() || path.front() != '/')
        takeBefore();
    if (::chdir(path.c_str()) == 0) {
        rememberLogicalDirectory(path, before, true);
        // Just compared with ".", so the next expansion need not compare again.
        if (!m_logicalDirectory.empty())
            m_expansionBase.emplace(m_logicalDirectory);
        return;
    }
    const int error = errno;
    if (error != ENOENT && error != ENOTDIR)
        throw FileError(codeFromErrno(error));
    if (before.empty())
        takeBefore();

    const std::string full = posixpath::expand(path, before.empty() ? "/" : before);
    std::string_view folder = full;
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    Listings fresh;
    if (!folder.empty()) {
        if (auto resolved = fresh.resolveFolder(folder);
            resolved && ::chdir(resolved->c_str()) == 0) {
            rememberLogicalDirectory(*resolved, "", true);
            return;
        }
    }
    if (const auto target = statPath(path); target && !target->isDirectory)
        throw FileError(SystemCode::NotADirectory);
    // Only the last folder missing is "file not found", as Windows says it.
    const std::string_view parent = folder.size() > 1 ? splitLast(folder).first : folder;
    const auto parentInfo = statPath(std::string(parent));
    const bool parentThere =
        (parentInfo && parentInfo->isDirectory) || fresh.resolveFolder(parent).has_value();
    throw FileError(parentThere ? SystemCode::FileNotFound : SystemCode::PathNotFound);
}

std::string PosixFileSystem::expandPath(std::string_view reference) const {
    // An absolute reference needs no current directory, even a deleted one.
    if (!reference.empty() && (reference.front() == '/' || reference.front() == '\\'))
        return posixpath::expand(reference, "/");
    const ExpansionBase& base = expansionBase();
    return posixpath::expand(reference, base.dir, base.tidy);
}

const PosixFileSystem::ExpansionBase& PosixFileSystem::expansionBase() const {
    if (!m_expansionBase)
        m_expansionBase.emplace(askedCurrentDirectory());
    return *m_expansionBase;
}

std::size_t PosixFileSystem::KeyedTextHash::operator()(std::string_view text) const noexcept {
    return static_cast<std::size_t>(base::keyedHash(text));
}

std::optional<FoundEntry> PosixFileSystem::findFirst(std::string_view fullPath) {
    // The year by this analysis's m_years, whenever the entry was found.
    const auto dated = [this](Found found) {
        found.entry.lastWriteYear = m_years.yearOf(found.lastWrite);
        return std::optional<FoundEntry>(std::move(found.entry));
    };
    if (!m_holdListings || !m_remember) {
        auto found = lookUpFirst(fullPath);
        return found ? dated(std::move(*found)) : std::nullopt;
    }
    ++m_foundAsked;
    auto known = m_found.find(fullPath);
    if (known != m_found.end()) {
        ++m_foundAgain;
    } else {
        // A run whose paths hardly repeat (one page of 100,000 distinct
        // files) would only pay for remembering them.
        if (m_foundAsked >= kFoundTrial && m_foundAgain < m_foundAsked / 4) {
            m_remember = false;
            forgetFound();
            return findFirst(fullPath);
        }
        auto found = lookUpFirst(fullPath);
        const std::size_t bytes =
            sizeof(Found) + 2 * fullPath.size() + (found ? found->entry.name.size() : 0) + 64;
        if (m_foundBytes + bytes > kFoundBound)
            forgetFound();
        m_foundBytes += bytes;
        known = m_found.emplace(std::string(fullPath), std::move(found)).first;
    }
    return known->second ? dated(*known->second) : std::nullopt;
}

void PosixFileSystem::forgetFound() {
    m_found.clear();
    m_foundBytes = 0;
}

std::optional<PosixFileSystem::Found> PosixFileSystem::lookUpFirst(std::string_view fullPath) {
    if (fullPath.empty() || fullPath.front() != '/' || !withinHostPathLimit(fullPath))
        return std::nullopt;
    const auto [folderPart, name] = splitLast(fullPath);
    if (name.empty())
        return std::nullopt;
    const std::string* folder = m_listings->resolvedFolder(folderPart);
    if (folder == nullptr)
        return std::nullopt;
    const auto found = hasWildcards(name) ? m_listings->findPattern(*folder, name)
                                          : m_listings->findName(*folder, name);
    if (!found)
        return std::nullopt;
    return Found{foundIn(*folder, *found, 0), found->info.lastWrite};
}

std::optional<NamedLookUp> PosixFileSystem::findName(std::string_view folder,
                                                     std::string_view relative) {
    if (relative.empty() || holdsNul(relative))
        return std::nullopt;
    const std::string fullPath = joinPath(folder, relative);
    if (fullPath.front() != '/' || !withinHostPathLimit(fullPath))
        return std::nullopt;
    const auto [folderPart, name] = splitLast(fullPath);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    const std::optional<std::string> found = m_listings->resolveFolder(folderPart);
    if (!found)
        return std::nullopt;
    const auto entry = m_listings->findName(*found, name);
    if (!entry)
        return std::nullopt;
    NamedLookUp result{foundIn(*found, *entry, m_years.yearOf(entry->info.lastWrite)), false};
    // The folder's names resolve the same way whatever follows them.
    if (const auto top = m_listings->resolveFolder(folder))
        result.exactCase = result.entry.path == joinPath(*top, relative);
    return result;
}

void PosixFileSystem::forgetListings() {
    m_years = {};
    // Only a run that holds the listings is sure that no one else changed
    // the current directory since this file system made it current.
    if (!m_holdListings) {
        m_expansionBase.reset();
        m_listings->startAnalysis();
    }
}

void PosixFileSystem::holdListings(bool hold) {
    if (hold && !m_holdListings) {
        m_listings->startAnalysis();
        m_expansionBase.reset();
    }
    if (!hold) {
        forgetFound();
        m_foundAsked = 0;
        m_foundAgain = 0;
        m_remember = true;
    }
    m_holdListings = hold;
}

void PosixFileSystem::lookAhead(std::span<const std::string_view> fullPaths) {
    m_listings->lookAhead(fullPaths);
}

void PosixFileSystem::examineAhead(bool allowed) {
    m_listings->examineAhead(allowed);
    m_readInTurns.store(allowed, std::memory_order_relaxed);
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
    NamedEntry found{std::string(name), {}};
    if (auto info = statPath(std::string(fullPath))) {
        found.info = *info;
    } else {
        if (errno != ENOENT)
            return std::nullopt;
        int folderError = 0;
        auto caseBlind = caseBlindEntry(std::string(folderPart), name, folderError);
        if (!caseBlind)
            return std::nullopt;
        found = std::move(*caseBlind);
    }
    // Not from m_years: this may run on another thread (FileSystem.h).
    return foundIn(hostFolder(folderPart), found, localYear(found.info.lastWrite));
}

std::unique_ptr<ByteReader> PosixFileSystem::openForReading(std::string_view path) {
    return openFile(path, false);
}

std::unique_ptr<ByteReader> PosixFileSystem::openFound(std::string_view fullPath,
                                                       const FoundEntry& found) {
    return openFile(fullPath, found.isRegular && found.path == fullPath);
}

std::unique_ptr<ByteReader> PosixFileSystem::openFile(std::string_view path, bool seenRegular) {
    if (holdsNul(path) || path.empty())
        throw FileError(path.empty() ? SystemCode::FileNotFound : SystemCode::PathNotFound);

    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    std::string opened(path);
    if (!seenRegular)
        refuseUnlessRegular(opened);
    int fd = ::open(opened.c_str(), kFlags);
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
            throw FileError(SystemCode::PathNotFound);
        if (!found)
            throw FileError(folderError != 0 ? codeFromErrno(folderError)
                                             : SystemCode::FileNotFound);
        opened = joinPath(folderPart, found->name);
        refuseUnlessRegular(opened);
        fd = ::open(opened.c_str(), kFlags);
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
    PosixFileReader reader(fd, S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0,
                           m_readInTurns.load(std::memory_order_relaxed)
                               ? PosixFileReader::Turns::Allowed
                               : PosixFileReader::Turns::No);
    if (!S_ISREG(st.st_mode))
        throw FileError(SystemCode::AccessDenied);
    // O_NONBLOCK stays: a regular file's reads do not heed it, and the
    // reader clears it where a file system would make one wait.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        throw FileError(SystemCode::SharingViolation);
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
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
            result != nullptr && result->pw_dir != nullptr)
            home = result->pw_dir;
    }
    while (!home.empty() && home.back() == '/')
        home.pop_back();
    return home + "/homepage/varnholm/";
}

} // namespace platform
