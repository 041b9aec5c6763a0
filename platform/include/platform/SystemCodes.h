#pragma once
// The system codes the program reports. They are Windows' own numbers on
// every host, so that a failure reads the same on Windows and on POSIX. The
// set is open: a code without a name here (what Windows reports beyond
// these) is still a SystemCode, shown by its number ("E/A-Fehler 1234").

namespace platform {

enum class SystemCode : int {
    None = 0, ///< no system failure: the error's own text says what went wrong
    FileNotFound = 2,
    PathNotFound = 3, ///< "Ungültiger Dateiname": a folder on the way is missing
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    NotEnoughMemory = 8,
    ReadFault = 30,
    SharingViolation = 32,
    LockViolation = 33,
    NetworkError = 59,
    Busy = 170,
    FileTooLarge = 223,
    NotADirectory = 267, ///< "the directory name is invalid"
    IoDevice = 1117,
};

/// The code's number, as Windows and the error texts show it.
[[nodiscard]] constexpr int number(SystemCode code) noexcept {
    return static_cast<int>(code);
}

/// A code from its number, for what the host reports as a number (Windows'
/// GetLastError()).
[[nodiscard]] constexpr SystemCode systemCode(long number) noexcept {
    return static_cast<SystemCode>(number);
}

#ifndef _WIN32
/// The code closest in meaning to a POSIX errno; the one table every POSIX
/// caller uses. ENOENT FileNotFound; ENOTDIR, ENAMETOOLONG and ELOOP
/// PathNotFound; EMFILE and ENFILE TooManyOpenFiles; EACCES, EPERM, EISDIR
/// and what refuses to be read as a file (sockets, devices: ENXIO, ENODEV,
/// ENOTSOCK) AccessDenied; ETXTBSY SharingViolation; EINVAL from a read
/// ReadFault; EIO and any errno without a closer code IoDevice. Never the
/// raw errno, whose numbers mean other things as Windows codes.
[[nodiscard]] SystemCode codeFromErrno(int error) noexcept;
#endif

} // namespace platform
