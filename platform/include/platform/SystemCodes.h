#pragma once
// The system codes the program reports, by name. They are Windows' own
// numbers on every host, so that a failure reads the same on Windows and on
// POSIX; FileError and errorText take them.

namespace platform::syscode {

inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kReadFault = 30;
inline constexpr int kSharingViolation = 32;
inline constexpr int kLockViolation = 33;
inline constexpr int kNetworkError = 59;
inline constexpr int kBusy = 170;
inline constexpr int kFileTooLarge = 223;
inline constexpr int kNotADirectory = 267; // "the directory name is invalid"
inline constexpr int kIoDevice = 1117;

} // namespace platform::syscode
