/*
 * Lets the site walk list and inspect folders on Windows through the wide API. Each path is first
 * made full and put in long form by apiPath, so deep trees still open. list reports names with
 * their kind and keeps what it gathered even when the listing ends early; examine reports link
 * status, identity (volume and file index), size and write time, following links for everything
 * but isLink. realKey yields an upper-cased final path so two names of one file give the same key.
 */
#include "platform/SiteWalk.h"
#include "platform/WindowsFileSystem.h"

#include "WindowsApi.h"

namespace platform {
namespace {

SystemCode lastError() {
    return systemCode(static_cast<long>(::GetLastError()));
}

// The full path of a name, in the form the wide API takes at any length.
std::wstring apiPath(const std::string& path) {
    // Falls back to the converted path as given whenever the full path cannot be had, including
    // when it changed length between the two calls.
    const std::wstring wide = toWide(path);
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return wide;
    std::wstring full(needed, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed)
        return wide;
    full.resize(written);
    return longPathForm(full);
}

// FILETIME counts 100-ns steps from 1601.
std::int64_t unixSeconds(const FILETIME& time) {
    // For example 116444736000000000 steps, the start of 1970, gives 0; earlier times give
    // negative seconds.
    constexpr std::int64_t kStepsPerSecond = 10'000'000;
    constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    const auto steps = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return steps / kStepsPerSecond - kSecondsFrom1601To1970;
}

// Unlike the reader, which uses nullptr, this owner treats INVALID_HANDLE_VALUE as empty, matching
// what CreateFileW returns on failure.
class Handle {
public:
    explicit Handle(HANDLE handle) noexcept : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid())
            ::CloseHandle(m_handle);
    }
    [[nodiscard]] bool valid() const noexcept { return m_handle != INVALID_HANDLE_VALUE; }
    [[nodiscard]] HANDLE get() const noexcept { return m_handle; }

private:
    HANDLE m_handle;
};

// Opens what path leads to (links followed) just to ask about it.
HANDLE openToExamine(const std::string& path, bool followLinks) {
    // Backup semantics are needed to open a folder at all; without following, the reparse flag
    // opens the link itself. Only attributes are read and all sharing is allowed, so other users
    // of the file are not blocked.
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return ::CreateFileW(apiPath(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, flags, nullptr);
}

class WindowsFolderAccess final : public FolderAccess {
public:
    [[nodiscard]] char separator() const noexcept override { return '\\'; }

    [[nodiscard]] FolderList list(const std::string& folder) override {
        FolderList list;
        std::wstring pattern = apiPath(folder);
        if (!pattern.empty() && pattern.back() != L'\\')
            pattern += L'\\';
        pattern += L'*';
        WIN32_FIND_DATAW data{};
        const HANDLE search = ::FindFirstFileW(pattern.c_str(), &data);
        if (search == INVALID_HANDLE_VALUE) {
            list.error = lastError();
            return list;
        }
        do {
            const std::wstring_view name = data.cFileName;
            // In a do-while, continue still runs FindNextFileW, so skipping "." and ".." does not
            // end the loop.
            if (name == L"." || name == L"..")
                continue;
            const DWORD attributes = data.dwFileAttributes;
            EntryKind kind = EntryKind::File;
            // Reparse points are tested first, so a linked folder is reported as a Link, not a
            // Folder.
            if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                kind = EntryKind::Link;
            else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                kind = EntryKind::Folder;
            list.entries.push_back({toUtf8(name), kind});
        } while (::FindNextFileW(search, &data));
        // Any stop other than running out of names is recorded, while the entries found so far are
        // kept.
        if (::GetLastError() != ERROR_NO_MORE_FILES)
            list.error = lastError();
        ::FindClose(search);
        return list;
    }

    [[nodiscard]] EntryFacts examine(const std::string& path) override {
        EntryFacts facts;
        const std::wstring wide = apiPath(path);
        // The attributes describe the entry itself, since this call does not follow links, so
        // isLink is about the name, not its target.
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            facts.error = lastError();
            return facts;
        }
        facts.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        const Handle handle(openToExamine(path, true));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!handle.valid() || !::GetFileInformationByHandle(handle.get(), &info)) {
            const DWORD error = ::GetLastError();
            // A link whose target is missing is dangling; other failures only set the error.
            facts.dangling =
                facts.isLink && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
            facts.error = systemCode(static_cast<long>(error));
            return facts;
        }
        facts.isFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        facts.volume = info.dwVolumeSerialNumber;
        facts.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        facts.size = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
        facts.lastWrite = unixSeconds(info.ftLastWriteTime);
        return facts;
    }

    [[nodiscard]] std::optional<std::string> realKey(const std::string& path) override {
        const Handle handle(openToExamine(path, true));
        if (!handle.valid())
            return std::nullopt;
        const DWORD needed = ::GetFinalPathNameByHandleW(handle.get(), nullptr, 0, 0);
        if (needed == 0)
            return std::nullopt;
        std::wstring real(needed, L'\0');
        const DWORD written = ::GetFinalPathNameByHandleW(handle.get(), real.data(), needed, 0);
        if (written == 0 || written >= needed)
            return std::nullopt;
        real.resize(written);
        // Closing separators are trimmed except the one after a drive colon, so the key for a root
        // ends in ":\\".
        while (real.size() > 1 && real.back() == L'\\' && real[real.size() - 2] != L':')
            real.pop_back();
        ::CharUpperBuffW(real.data(), static_cast<DWORD>(real.size()));
        return toUtf8(real);
    }
};

} // namespace

std::unique_ptr<FolderAccess> makeHostFolderAccess() {
    return std::make_unique<WindowsFolderAccess>();
}

} // namespace platform
