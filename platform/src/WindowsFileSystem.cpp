/*
 * Serves the platform file-system interface on Windows through the wide API, converting UTF-8
 * paths to UTF-16 on the way in and names back to UTF-8 on the way out. Paths longer than MAX_PATH
 * pass through longPathForm before each call so they still open. Lookups return FoundEntry values
 * built from one search result, and findName also reports whether the asked spelling matches the
 * spelling stored on disk, found through storedSpelling. openForReading hands out a
 * WindowsFileReader that owns the handle and stops at the file's length when opened. Failures
 * become FileError exceptions carrying the mapped system code.
 */
#include "platform/WindowsFileSystem.h"

#include "platform/FileError.h"
#include "platform/PathRules.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "WindowsApi.h"

namespace platform {

// Measures first, then converts into a string of exactly that many UTF-16 units; empty input
// returns at once, since a zero length would make the call fail.
std::wstring toWide(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int size =
        static_cast<int>(std::min<std::size_t>(utf8.size(), std::numeric_limits<int>::max()));
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

// The reverse of toWide, with the same two passes: the first call returns the byte count, the
// second fills it.
std::string toUtf8(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int size =
        static_cast<int>(std::min<std::size_t>(wide.size(), std::numeric_limits<int>::max()));
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

namespace {

// A NUL would end the wide string early in the C API, so a path holding one is refused rather than
// silently cut short.
bool holdsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// Maps the thread's last Windows error through systemCode, so callers see the same SystemCode
// values as on other hosts.
[[noreturn]] void throwLastError() {
    throw FileError(systemCode(static_cast<long>(::GetLastError())));
}

// The year of a file time in local time, with the time-zone rules of that
// date; 0 when the time cannot be shown as a date.
int localYear(const FILETIME& time) {
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (!::FileTimeToSystemTime(&time, &utc) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return 0;
    return local.wYear;
}

// The longest path the wide API takes in its long form.
constexpr std::size_t kLongestPath = 32767;

// The folder part of a full path, closing separator included, with every
// name as stored on disk where the system can tell.
std::string longFolder(const std::wstring& fullPath) {
    // The folder is everything up to and including the last separator; a bare name has no folder
    // and yields an empty string.
    const std::size_t last = fullPath.find_last_of(L"\\/");
    const std::wstring folder = fullPath.substr(0, last == std::wstring::npos ? 0 : last + 1);
    if (folder.empty())
        return {};
    // The size asked for counts the closing NUL, so a successful second call writes fewer
    // characters than needed; any other result falls back to the folder as given.
    const DWORD needed = ::GetLongPathNameW(folder.c_str(), nullptr, 0);
    if (needed != 0) {
        std::wstring buffer(needed, L'\0');
        const DWORD written = ::GetLongPathNameW(folder.c_str(), buffer.data(), needed);
        if (written != 0 && written < needed) {
            buffer.resize(written);
            if (buffer.back() != L'\\')
                buffer += L'\\';
            return toUtf8(buffer);
        }
    }
    return toUtf8(folder);
}

// Owns one FindFirstFileW search and closes it on scope exit; it cannot be copied, so the handle
// is closed exactly once.
class FindHandle {
public:
    explicit FindHandle(HANDLE handle) noexcept : m_handle(handle) {}
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle() {
        if (m_handle != INVALID_HANDLE_VALUE)
            ::FindClose(m_handle);
    }
    [[nodiscard]] bool valid() const noexcept { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

// The full path with every name below its root ("C:\\", "\\\\server\\share\\")
// as stored on disk, one search per name, since the long form may keep a
// folder's spelling as asked; a closing separator stays. Nothing when a name
// is missing.
std::optional<std::string> storedSpelling(std::string_view fullPath) {
    std::string asked(fullPath);
    std::replace(asked.begin(), asked.end(), '/', '\\');
    // The root is kept as asked: three bytes for "C:\\", or for "\\\\server\\share\\" everything
    // up to the separator after the share, or the whole path when that separator is missing.
    std::size_t at = std::min<std::size_t>(3, asked.size());
    if (asked.starts_with("\\\\")) {
        const std::size_t share = asked.find('\\', 2);
        const std::size_t end = share == std::string::npos ? share : asked.find('\\', share + 1);
        at = end == std::string::npos ? asked.size() : end + 1;
    }
    std::string real = asked.substr(0, at);
    while (at < asked.size()) {
        // Each round looks up one more name below what has been resolved so far; the stored name
        // from the search replaces the asked one. For "c:\\site\\docs\\" the rounds yield
        // "c:\\Site\\" and then "c:\\Site\\Docs\\", the closing separator coming from the end <
        // size check.
        const std::size_t end = std::min(asked.find('\\', at), asked.size());
        WIN32_FIND_DATAW data{};
        const FindHandle search(::FindFirstFileW(
            longPathForm(toWide(real + asked.substr(at, end - at))).c_str(), &data));
        if (!search.valid())
            return std::nullopt;
        real += toUtf8(data.cFileName);
        if (end < asked.size())
            real += '\\';
        at = end + 1;
    }
    return real;
}

} // namespace

// Paths under MAX_PATH (260) and paths already in device or long form are left as they are.
// "\\\\server\\share\\..." becomes "\\\\?\\UNC\\server\\share\\...", and "C:\\..." gains
// "\\\\?\\". Relative paths and drive paths with a forward slash after the colon stay unchanged,
// since the long form takes no relative parts.
std::wstring longPathForm(std::wstring path) {
    if (path.size() < MAX_PATH || path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\"))
        return path;
    if (path.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + path.substr(2);
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\')
        return L"\\\\?\\" + path;
    return path;
}

// ---------------------------------------------------------------------------
// Reader

WindowsFileReader::WindowsFileReader(WindowsFileReader&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_left(other.m_left) {}

// Closes the handle it holds before taking over the other's, so no handle leaks; the guard keeps
// self-assignment from closing its own handle.
WindowsFileReader& WindowsFileReader::operator=(WindowsFileReader&& other) noexcept {
    if (this != &other) {
        if (m_handle != nullptr)
            ::CloseHandle(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_left = other.m_left;
    }
    return *this;
}

WindowsFileReader::~WindowsFileReader() {
    if (m_handle != nullptr)
        ::CloseHandle(m_handle);
}

// Each read is capped at 2^30 bytes so the count fits a DWORD, and at m_left so the file is never
// read past the length it had when opened; once m_left is zero every call returns 0.
std::size_t WindowsFileReader::read(std::span<char> buffer) {
    if (buffer.empty())
        return 0;
    const auto wanted =
        static_cast<DWORD>(std::min<std::uint64_t>({buffer.size(), 1U << 30, m_left}));
    if (wanted == 0)
        return 0;
    DWORD got = 0;
    if (!::ReadFile(m_handle, buffer.data(), wanted, &got, nullptr)) {
        // End of file reported as an error counts as an empty read, like a normal end of data.
        if (::GetLastError() == ERROR_HANDLE_EOF)
            return 0;
        throwLastError();
    }
    m_left -= got;
    return got;
}

// ---------------------------------------------------------------------------
// File system

std::string WindowsFileSystem::currentDirectory() const {
    for (;;) {
        // Asking with no buffer returns the size including the NUL; a successful fill returns the
        // length without it, while a larger result means the directory grew in between, so the
        // loop asks again.
        const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
        if (needed == 0)
            throwLastError();
        std::wstring buffer(needed, L'\0');
        const DWORD written = ::GetCurrentDirectoryW(needed, buffer.data());
        if (written == 0)
            throwLastError();
        if (written < needed) { // the directory may have changed in between
            buffer.resize(written);
            return toUtf8(buffer);
        }
    }
}

void WindowsFileSystem::setCurrentDirectory(std::string_view dir) {
    if (holdsNul(dir))
        throw FileError(SystemCode::PathNotFound);
    if (!::SetCurrentDirectoryW(toWide(dir).c_str()))
        throwLastError();
}

std::string WindowsFileSystem::expandPath(std::string_view reference) const {
    // beforeNul runs before the empty check, so a reference that begins with a NUL expands to an
    // empty string.
    reference = beforeNul(reference);
    if (reference.empty())
        return {};
    const std::wstring wide = toWide(reference);
    for (;;) {
        const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        // When the system cannot expand the reference it is returned unchanged instead of raising
        // an error.
        if (needed == 0)
            return std::string(reference);
        std::wstring buffer(needed, L'\0');
        const DWORD written = ::GetFullPathNameW(wide.c_str(), needed, buffer.data(), nullptr);
        if (written == 0)
            return std::string(reference);
        if (written < needed) {
            buffer.resize(written);
            return toUtf8(buffer);
        }
    }
}

std::optional<FoundEntry> WindowsFileSystem::findFirst(std::string_view fullPath) {
    if (fullPath.empty() || holdsNul(fullPath))
        return std::nullopt;
    const std::wstring wide = toWide(fullPath);
    // Longer paths exceed what even the long form takes, so they are refused before the system
    // call.
    if (wide.size() > kLongestPath)
        return std::nullopt;
    WIN32_FIND_DATAW data{};
    const FindHandle search(::FindFirstFileW(longPathForm(wide).c_str(), &data));
    if (!search.valid())
        return std::nullopt;
    FoundEntry entry;
    entry.name = toUtf8(data.cFileName);
    // The folder's stored spelling is joined to the stored name, so the path reflects the disk,
    // not the caller's casing.
    entry.path = longFolder(wide) + entry.name;
    entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                           data.nFileSizeLow);
    entry.lastWriteYear = localYear(data.ftLastWriteTime);
    return entry;
}

std::optional<FoundEntry> WindowsFileSystem::findPage(std::string_view fullPath) {
    const std::size_t last = fullPath.find_last_of("\\/");
    const std::string_view name =
        last == std::string_view::npos ? fullPath : fullPath.substr(last + 1);
    // A wildcard in the last name would turn the lookup into a search, so such a path finds no
    // page.
    if (hasWildcards(name))
        return std::nullopt;
    return findFirst(fullPath);
}

std::optional<NamedLookUp> WindowsFileSystem::findName(std::string_view folder,
                                                       std::string_view relative) {
    // "*" and "?" are no bytes of a Windows name, so a path holding them names nothing.
    if (relative.empty() || relative.find_first_of("*?") != std::string_view::npos)
        return std::nullopt;
    std::string asked(relative);
    std::replace(asked.begin(), asked.end(), '/', '\\');
    std::string top(folder);
    if (!top.empty() && top.back() != '\\' && top.back() != '/')
        top += '\\';
    // findFirst checks that the entry exists; only then are both spellings resolved, the full path
    // and the folder alone.
    auto found = findFirst(top + asked);
    if (!found)
        return std::nullopt;
    const auto real = storedSpelling(top + asked);
    const auto realTop = storedSpelling(top);
    if (!real || !realTop)
        return std::nullopt;
    // The flag is true only when the stored spelling of the whole path equals the folder's stored
    // spelling followed by the name exactly as asked. For folder "C:\\Site" and "Docs/a.htm"
    // stored as "docs\\A.htm" it is false.
    NamedLookUp result{std::move(*found), *real == *realTop + asked};
    result.entry.path = *real;
    return result;
}

std::string WindowsFileSystem::pathKey(std::string_view path) const {
    // Upper-casing with the system's own rules lets two spellings of one path compare equal as
    // keys.
    std::wstring wide = toWide(path);
    if (!wide.empty())
        ::CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return toUtf8(wide);
}

std::unique_ptr<ByteReader> WindowsFileSystem::openForReading(std::string_view path) {
    // An empty path counts as a missing file, while a path holding a NUL counts as a bad path.
    if (path.empty())
        throw FileError(SystemCode::FileNotFound);
    if (holdsNul(path))
        throw FileError(SystemCode::PathNotFound);
    HANDLE handle =
        ::CreateFileW(longPathForm(toWide(path)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throwLastError();
    // Closes the handle when a check below fails.
    auto reader = std::make_unique<WindowsFileReader>(handle);
    // Pipes, consoles and character devices open but are refused, so only regular disk files are
    // read.
    if (::GetFileType(handle) != FILE_TYPE_DISK)
        throw FileError(SystemCode::AccessDenied);
    BY_HANDLE_FILE_INFORMATION info{};
    // The directory check applies only when the information call succeeds; a failed call does not
    // stop the open.
    if (::GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw FileError(SystemCode::AccessDenied);
    // A file that keeps growing is read up to the length it had now.
    LARGE_INTEGER size{};
    // The reader gives up its handle and is rebuilt around it with the file's current length as
    // its byte limit.
    if (!::GetFileSizeEx(handle, &size))
        throwLastError();
    *reader = WindowsFileReader(reader->release(), static_cast<std::uint64_t>(size.QuadPart));
    return reader;
}

std::unique_ptr<FileSystem> makeHostFileSystem() {
    return std::make_unique<WindowsFileSystem>();
}

std::string startFolder() {
    // A fixed starting folder, with a closing separator.
    return "C:\\homepage\\varnholm\\";
}

} // namespace platform
