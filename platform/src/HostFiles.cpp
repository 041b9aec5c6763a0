/*
 * Provides a few host file services: it reopens closed standard descriptors onto the null device,
 * tells whether a descriptor is a terminal, gives the longest path the host accepts, and gives an
 * identity for a path or an open stream that names a regular file. On Windows both identity
 * lookups end in identityOf on a file handle. On other hosts they end in identityOf on stat
 * results. Directories, pipes and devices give no identity.
 */
#include "platform/HostFiles.h"

#ifdef _WIN32
#include "platform/WindowsFileSystem.h"

#include "WindowsApi.h"
#include <fcntl.h>
#include <io.h>
#else
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

namespace {

std::optional<FileIdentity> identityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
        ::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    // The file index joins its two 32-bit halves. For example, high 1 and low 5 give 0x100000005.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                            info.nFileIndexLow};
}

} // namespace

void openClosedStandardStreams() noexcept {
    // The C runtime's descriptors 0 to 2 stand for the process's standard handles.
    constexpr DWORD kStandard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int fd = 0; fd <= 2; ++fd) {
        const HANDLE handle = ::GetStdHandle(kStandard[fd]);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            continue;
        // A missing standard handle gets a read-only descriptor on NUL. If that open fails, the
        // loop stops and the later streams stay as they were.
        const int opened = ::_open("NUL", _O_RDONLY | _O_BINARY);
        if (opened < 0)
            return;
        // When the new descriptor came out at another number, _dup2 copies it onto fd and the
        // extra one is closed.
        if (opened != fd) {
            ::_dup2(opened, fd);
            ::_close(opened);
        }
    }
}

bool isTerminal(int fd) noexcept {
    return ::_isatty(fd) != 0;
}

std::size_t longestHostPath() noexcept {
    // 32767 UTF-16 units take at most 3 UTF-8 bytes each, since a surrogate pair of two units
    // takes 4 bytes. That gives 98301 bytes.
    return std::size_t{32767} * 3; // the wide API's long form, in UTF-8
}

std::optional<FileIdentity> regularFileIdentity(const std::string& path) {
    // No access asked for: the file's identity can be read even while
    // another program holds it open without sharing.
    const HANDLE handle = ::CreateFileW(toWide(path).c_str(), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const auto identity = identityOf(handle);
    ::CloseHandle(handle);
    return identity;
}

std::optional<FileIdentity> regularFileIdentity(std::FILE* stream) {
    const int fd = ::_fileno(stream);
    if (fd < 0)
        return std::nullopt;
    // For a descriptor with no handle, _get_osfhandle returns INVALID_HANDLE_VALUE, which
    // identityOf rejects.
    return identityOf(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
}

#else

namespace {

std::optional<FileIdentity> identityOf(const struct stat& info) {
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    // Device and inode number together tell one file on the host from another.
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace

void openClosedStandardStreams() noexcept {
    for (int fd = 0; fd <= 2; ++fd) {
        // Only a descriptor that fcntl reports as EBADF counts as closed. Any other error leaves
        // it alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened < 0)
            return;
        // The lowest free number is taken, which is fd once those below it are open.
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

bool isTerminal(int fd) noexcept {
    return ::isatty(fd) != 0;
}

std::size_t longestHostPath() noexcept {
    // PATH_MAX counts the closing NUL, so the path itself gets one byte less.
    return PATH_MAX - 1;
}

std::optional<FileIdentity> regularFileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return identityOf(info);
}

std::optional<FileIdentity> regularFileIdentity(std::FILE* stream) {
    struct stat info {};
    if (::fstat(::fileno(stream), &info) != 0)
        return std::nullopt;
    return identityOf(info);
}

#endif

} // namespace platform
