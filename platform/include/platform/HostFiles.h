#pragma once
// What a command-line program needs of the host's files besides looking
// pages up: its standard streams, and whether two names are one file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace platform {

/// Opens each of the descriptors 0, 1 and 2 that is closed on the null
/// device, for reading only. A file the program opens later then cannot take
/// a standard stream's number (and get the text meant for that stream), and a
/// write to a stream that was closed fails as the caller expects it to.
void openClosedStandardStreams() noexcept;

/// Whether standard stream fd (0, 1 or 2) is a terminal, where a person reads.
[[nodiscard]] bool isTerminal(int fd) noexcept;

/// The longest path this host can name, in bytes: PATH_MAX less its closing
/// byte 0 on POSIX; on Windows 32,767 UTF-16 units of at most three bytes
/// each in UTF-8.
[[nodiscard]] std::size_t longestHostPath() noexcept;

/// A regular file as the host knows it: equal for two names of one file
/// (links, other spellings), different for two files.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// The identity of the regular file at path (links followed; a relative path
/// is taken against the process's current directory); nothing when there is
/// none, or it is a folder, device or pipe.
[[nodiscard]] std::optional<FileIdentity> regularFileIdentity(const std::string& path);

/// The identity of the regular file open as stream; nothing for a device,
/// pipe or terminal.
[[nodiscard]] std::optional<FileIdentity> regularFileIdentity(std::FILE* stream);

} // namespace platform
