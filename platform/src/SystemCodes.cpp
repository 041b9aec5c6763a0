#include "platform/SystemCodes.h"

#ifndef _WIN32

#include <cerrno>

namespace platform {

namespace {

// Host errors and the Windows code closest in meaning. Anything not listed
// is an I/O error of the device (IoDevice): a raw errno would read as an
// unrelated Windows code ("E/A-Fehler 6" for a socket).
struct ErrnoCode {
    int error;
    SystemCode code;
};
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, SystemCode::FileNotFound},
    {ENOTDIR, SystemCode::PathNotFound},
    {ENAMETOOLONG, SystemCode::PathNotFound},
    {ELOOP, SystemCode::PathNotFound}, // a loop of links leads nowhere
    {ESTALE, SystemCode::PathNotFound},
    {EMFILE, SystemCode::TooManyOpenFiles},
    {ENFILE, SystemCode::TooManyOpenFiles},
    {EACCES, SystemCode::AccessDenied},
    {EPERM, SystemCode::AccessDenied},
    {EISDIR, SystemCode::AccessDenied},
    {ENXIO, SystemCode::AccessDenied}, // a socket or a device without a driver
    {ENODEV, SystemCode::AccessDenied},
    {ENOTSOCK, SystemCode::AccessDenied},
    {EOPNOTSUPP, SystemCode::AccessDenied},
    {EROFS, SystemCode::AccessDenied},
    {ETXTBSY, SystemCode::SharingViolation},
    {EWOULDBLOCK, SystemCode::LockViolation},
    {EDEADLK, SystemCode::LockViolation},
    {ENOLCK, SystemCode::LockViolation},
    {EBUSY, SystemCode::Busy},
    {EBADF, SystemCode::InvalidHandle},
    {ENOMEM, SystemCode::NotEnoughMemory},
    {EINVAL, SystemCode::ReadFault}, // a file that refuses plain reads
    {EFBIG, SystemCode::FileTooLarge},
    {EOVERFLOW, SystemCode::FileTooLarge},
    {ETIMEDOUT, SystemCode::NetworkError},
    {ECONNRESET, SystemCode::NetworkError},
    {ECONNABORTED, SystemCode::NetworkError},
    {ENOTCONN, SystemCode::NetworkError},
    {EHOSTDOWN, SystemCode::NetworkError},
    {EHOSTUNREACH, SystemCode::NetworkError},
    {ENETDOWN, SystemCode::NetworkError},
    {ENETUNREACH, SystemCode::NetworkError},
    {EIO, SystemCode::IoDevice},
};

} // namespace

SystemCode codeFromErrno(int error) noexcept {
    for (const ErrnoCode& row : kErrnoCodes)
        if (row.error == error)
            return row.code;
    return SystemCode::IoDevice;
}

} // namespace platform

#endif
