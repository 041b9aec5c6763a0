#pragma once
// The Windows host file system, on the wide Win32 API. Paths are UTF-8 inside
// the program and UTF-16 at the API boundary. The system does the look-up
// work itself (case-blind names, wildcards, hidden and system files), so
// nothing is cached. Error codes are GetLastError() as the system reports it.
#ifdef _WIN32

#include "platform/FileSystem.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

/// UTF-8 to UTF-16 and back; invalid sequences become U+FFFD.
[[nodiscard]] std::wstring toWide(std::string_view utf8);
[[nodiscard]] std::string toUtf8(std::wstring_view wide);

/// A full path as the wide API takes it at any length: from MAX_PATH
/// characters on, a drive path gets the prefix \\?\ and a UNC path
/// \\server\share\x becomes \\?\UNC\server\share\x. Shorter and other
/// paths stay as they are; the long form skips the system's own expansion,
/// so it only suits paths that are full and expanded already.
[[nodiscard]] std::wstring longPathForm(std::wstring path);

/// An open file handle, read with ReadFile. Move-only; closes in the
/// destructor.
class WindowsFileReader final : public ByteReader {
public:
    /// Takes ownership of handle (a HANDLE); reads at most limit bytes in all.
    explicit WindowsFileReader(void* handle, std::uint64_t limit = UINT64_MAX) noexcept
        : m_handle(handle), m_left(limit) {}
    WindowsFileReader(WindowsFileReader&& other) noexcept;
    WindowsFileReader& operator=(WindowsFileReader&& other) noexcept;
    WindowsFileReader(const WindowsFileReader&) = delete;
    WindowsFileReader& operator=(const WindowsFileReader&) = delete;
    ~WindowsFileReader() override;

    /// Gives up the handle without closing it.
    [[nodiscard]] void* release() noexcept { return std::exchange(m_handle, nullptr); }

    /// Returns 0 at the end (and for an empty buffer). Throws
    /// FileError(GetLastError()).
    [[nodiscard]] std::size_t read(std::span<char> buffer) override;

private:
    void* m_handle;
    std::uint64_t m_left;
};

class WindowsFileSystem final : public FileSystem {
public:
    [[nodiscard]] char separator() const noexcept override { return '\\'; }

    /// GetCurrentDirectoryW.
    [[nodiscard]] std::string currentDirectory() const override;

    /// SetCurrentDirectoryW; throws FileError(GetLastError()), or PathNotFound for a
    /// name holding a byte 0.
    void setCurrentDirectory(std::string_view dir) override;

    /// GetFullPathNameW, the system's own expansion (which
    /// winpath::expand models, and the tests compare them). The reference
    /// ends at a byte 0; "" and what the system cannot expand come back as
    /// given. The result is not cut; findFirst finds nothing for a path of
    /// more than 32,767 UTF-16 units, and looks longer ones than 259 up
    /// through the "\\?\" form.
    [[nodiscard]] std::string expandPath(std::string_view reference) const override;

    /// FindFirstFileW: the entry the system returns first. Its path is the
    /// folder's long form (GetLongPathNameW, names as stored) and the name found.
    [[nodiscard]] std::optional<FoundEntry> findFirst(std::string_view fullPath) override;

    /// The system's own expansion, as expandPath.
    [[nodiscard]] std::string pagePath(std::string_view name) const override {
        return expandPath(name);
    }

    /// findFirst for a name without wildcards ("*" and "?" name no file here).
    [[nodiscard]] std::optional<FoundEntry> findPage(std::string_view fullPath) override;

    /// findFirst for a path without wildcards; the entry's path gives the
    /// names as stored (the folders' long form), so a short 8.3 name or
    /// another spelling of any name makes exactCase false.
    [[nodiscard]] std::optional<NamedLookUp> findName(std::string_view folder,
                                                      std::string_view relative) override;

    /// The path upper-cased as the system compares names (CharUpperBuffW).
    [[nodiscard]] std::string pathKey(std::string_view path) const override;

    /// CreateFileW for reading with FILE_SHARE_READ: while another handle
    /// may write the file, this fails with SharingViolation, and while it is
    /// open nobody else can open it for writing. Anything but a disk file (a
    /// folder, a device, a pipe) gives AccessDenied. Reads up to the length the
    /// file had when it was opened.
    [[nodiscard]] std::unique_ptr<ByteReader> openForReading(std::string_view path) override;
};

} // namespace platform

#endif // _WIN32
