#include "platform/PosixFileSystem.h"

#include "platform/FileError.h"
#include "platform/FolderListings.h"
#include "platform/PathRules.h"
#include "platform/SystemCodes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Host errors and the Windows code closest in meaning. Anything not listed
// is an I/O error of the device (kIoDevice): a raw errno would read as an
// unrelated Windows code ("E/A-Fehler 6" for a socket).
struct ErrnoCode {
    int error;
    int code;
};
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, syscode::kFileNotFound},
    {ENOTDIR, syscode::kPathNotFound},
    {ENAMETOOLONG, syscode::kPathNotFound},
    {ELOOP, syscode::kPathNotFound}, // a loop of links leads nowhere
    {ESTALE, syscode::kPathNotFound},
    {EMFILE, syscode::kTooManyOpenFiles},
    {ENFILE, syscode::kTooManyOpenFiles},
    {EACCES, syscode::kAccessDenied},
    {EPERM, syscode::kAccessDenied},
    {EISDIR, syscode::kAccessDenied},
    {ENXIO, syscode::kAccessDenied}, // a socket or a device without a driver
    {ENODEV, syscode::kAccessDenied},
    {ENOTSOCK, syscode::kAccessDenied},
    {EOPNOTSUPP, syscode::kAccessDenied},
    {EROFS, syscode::kAccessDenied},
    {ETXTBSY, syscode::kSharingViolation},
    {EWOULDBLOCK, syscode::kLockViolation},
    {EDEADLK, syscode::kLockViolation},
    {ENOLCK, syscode::kLockViolation},
    {EBUSY, syscode::kBusy},
    {EBADF, syscode::kInvalidHandle},
    {ENOMEM, syscode::kNotEnoughMemory},
    {EINVAL, syscode::kReadFault}, // a file that refuses plain reads
    {EFBIG, syscode::kFileTooLarge},
    {EOVERFLOW, syscode::kFileTooLarge},
    {ETIMEDOUT, syscode::kNetworkError},
    {ECONNRESET, syscode::kNetworkError},
    {ECONNABORTED, syscode::kNetworkError},
    {ENOTCONN, syscode::kNetworkError},
    {EHOSTDOWN, syscode::kNetworkError},
    {EHOSTUNREACH, syscode::kNetworkError},
    {ENETDOWN, syscode::kNetworkError},
    {ENETUNREACH, syscode::kNetworkError},
    {EIO, syscode::kIoDevice},
};

} // namespace

int codeFromErrno(int error) noexcept {
    for (const ErrnoCode& row : kErrnoCodes)
        if (row.error == error)
            return row.code;
    return syscode::kIoDevice;
}

// ---------------------------------------------------------------------------
// Reader

PosixFileReader::PosixFileReader(PosixFileReader&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

PosixFileReader& PosixFileReader::operator=(PosixFileReader&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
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
    const std::size_t wanted = std::min<std::size_t>(buffer.size(), SSIZE_MAX);
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer.data(), wanted);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw FileError(codeFromErrno(errno));
    }
}

// ---------------------------------------------------------------------------
// Folder listings

namespace {

std::optional<EntryInfo> statPath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    EntryInfo info;
    info.isDirectory = S_ISDIR(st.st_mode);
    info.size = static_cast<std::int64_t>(st.st_size);
    info.lastWrite = st.st_mtime;
    return info;
}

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

} // namespace

class PosixFileSystem::Listings : public FolderListings {};

// ---------------------------------------------------------------------------
// File system

namespace {

// The folder part ("/" for a top-level name) and the last name of a full path.
std::pair<std::string_view, std::string_view> splitLast(std::string_view fullPath) {
    const std::size_t slash = fullPath.rfind('/');
    const std::string_view folder = slash == 0 ? fullPath.substr(0, 1) : fullPath.substr(0, slash);
    return {folder, fullPath.substr(slash + 1)};
}

bool holdsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Fails with access denied for anything that exists but is no regular file,
// before it is opened: opening a FIFO for reading would release a writer
// waiting on it. What changes between this and the open is caught by the
// check on the open descriptor.
void refuseUnlessRegular(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw FileError(syscode::kAccessDenied);
}

// The host's own limit: PATH_MAX bytes with the closing byte 0.
bool withinHostPathLimit(std::string_view fullPath) {
    return fullPath.size() < PATH_MAX && !holdsNul(fullPath);
}

} // namespace

PosixFileSystem::PosixFileSystem() : m_listings(std::make_unique<Listings>()) {}

PosixFileSystem::~PosixFileSystem() = default;

std::string PosixFileSystem::currentDirectory() const {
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
    if (::chdir(path.c_str()) == 0)
        return;
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
        const std::string full = posixpath::expand(path, currentDirectory());
        std::string_view folder = full;
        while (folder.size() > 1 && folder.back() == '/')
            folder.remove_suffix(1);
        if (!folder.empty()) {
            Listings fresh;
            if (auto resolved = fresh.resolveFolder(folder); resolved && ::chdir(resolved->c_str()) == 0)
                return;
        }
        const auto target = statPath(path);
        throw FileError(target && !target->isDirectory ? 267 : 3);
    }
    throw FileError(codeFromErrno(error));
}

std::string PosixFileSystem::expandPath(std::string_view reference) const {
    // An absolute reference needs no current directory, even a deleted one.
    if (!reference.empty() && (reference.front() == '/' || reference.front() == '\\'))
        return posixpath::expand(reference, "/");
    return posixpath::expand(reference, currentDirectory());
}

std::optional<FoundEntry> PosixFileSystem::findFirst(std::string_view fullPath) {
    if (fullPath.empty() || fullPath.front() != '/' || !withinHostPathLimit(fullPath))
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
    FoundEntry entry;
    entry.name = found->name;
    entry.isDirectory = found->info.isDirectory;
    entry.size = found->info.size;
    entry.lastWriteYear = localYear(found->info.lastWrite);
    entry.path = joinPath(*folder, found->name);
    return entry;
}

void PosixFileSystem::forgetListings() {
    m_listings->startAnalysis();
}

std::unique_ptr<ByteReader> PosixFileSystem::openForReading(std::string_view path) {
    if (holdsNul(path) || path.empty())
        throw FileError(path.empty() ? 2 : 3);

    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    std::string opened(path);
    refuseUnlessRegular(opened);
    int fd = ::open(opened.c_str(), flags);
    if (fd < 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR)
            throw FileError(codeFromErrno(error));
        // Try the name without regard to letter case, as Windows would.
        const std::string full = posixpath::expand(path, currentDirectory());
        const auto [folderPart, name] = splitLast(full);
        Listings fresh;
        const std::optional<std::string> folder = fresh.resolveFolder(folderPart);
        if (!folder)
            throw FileError(3);
        const auto found = name.empty() ? std::nullopt : fresh.findName(*folder, name);
        if (!found)
            throw FileError(error == ENOTDIR ? 3 : 2);
        opened = joinPath(*folder, found->name);
        refuseUnlessRegular(opened);
        fd = ::open(opened.c_str(), flags);
        if (fd < 0)
            throw FileError(codeFromErrno(errno));
    }
    PosixFileReader reader(fd);

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw FileError(codeFromErrno(errno));
    if (!S_ISREG(st.st_mode))
        throw FileError(syscode::kAccessDenied);
    const int statusFlags = ::fcntl(fd, F_GETFL);
    if (statusFlags != -1)
        ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK);
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        throw FileError(syscode::kSharingViolation);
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
