#pragma once
// The one walk of a site's folders, for quendal-check and anything else that
// needs the pages below a folder, on both hosts.
//
// The walk goes down the folder's own tree. A link to a folder inside the
// tree is not followed: the folder it leads to is walked under its own path,
// so no link can choose the path a page is checked under (and with it where
// "../x.gif" leads). A link that leads out of the tree is not followed either
// unless asked for; then each folder, by identity, is walked once, so a loop
// ends. Every folder that cannot be read and every entry that cannot be
// examined is an error with its path and code; nothing is skipped without a
// word. Host access goes through FolderAccess, so tests can make any step fail.

#include "platform/SystemCodes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// What a folder's listing says an entry is, before it is examined.
enum class EntryKind {
    File,
    Folder,
    Link,    ///< a symbolic link, junction or other reparse point
    Unknown, ///< the listing does not say (some POSIX file systems)
};

struct FolderEntry {
    std::string name;
    EntryKind kind = EntryKind::Unknown;
};

/// A folder's entries without "." and "..", in the order the host lists them;
/// or the code the listing failed with.
struct FolderList {
    std::vector<FolderEntry> entries;
    SystemCode error = SystemCode::None;
};

/// What an entry is, following links.
struct EntryFacts {
    SystemCode error = SystemCode::None; ///< the entry, or where its link leads, cannot be examined
    bool isLink = false;                 ///< the entry itself is a link
    bool dangling = false;               ///< a link that leads to nothing (error is set)
    bool isFolder = false;
    std::uint64_t volume = 0; ///< with index, the identity of what the entry leads to
    std::uint64_t index = 0;
    std::int64_t size = 0;      ///< length in bytes of what the entry leads to
    std::int64_t lastWrite = 0; ///< its last write, in seconds since 1970 (UTC)
};

/// The host calls a walk makes. One implementation per host
/// (makeHostFolderAccess); tests wrap it to make a step fail.
class FolderAccess {
public:
    virtual ~FolderAccess() = default;

    /// The separator the walk joins names with ('/' or '\\').
    [[nodiscard]] virtual char separator() const noexcept = 0;

    /// The entries of folder. Never throws.
    [[nodiscard]] virtual FolderList list(const std::string& folder) = 0;

    /// What path is, following links. Never throws.
    [[nodiscard]] virtual EntryFacts examine(const std::string& path) = 0;

    /// A text naming where path really is, links resolved, such that a folder
    /// lies inside another exactly when the other's text followed by
    /// separator() starts its own (on Windows compared without regard to
    /// letter case, so it is upper-cased). Nothing when it cannot be
    /// resolved. Never throws.
    [[nodiscard]] virtual std::optional<std::string> realKey(const std::string& path) = 0;
};

/// The implementation for the host this program was built for.
[[nodiscard]] std::unique_ptr<FolderAccess> makeHostFolderAccess();

/// Whether a file name is a page's: it ends in ".htm" or ".html", in any
/// letter case.
[[nodiscard]] bool isPageName(std::string_view name);

/// Whether path names a folder, following links (false when it cannot be
/// examined).
[[nodiscard]] bool isFolder(FolderAccess& access, const std::string& path);

struct WalkOptions {
    /// Follow links that lead out of the walked folder's tree.
    bool followLinksOut = false;
    /// Entries to leave out, a folder with everything below it, unread:
    /// asked with the entry's path (folder, separator, name), first with
    /// isFolder false, and for a folder once more after it was examined.
    std::function<bool(const std::string& path, bool isFolder)> leaveOut;
};

/// A folder the walk could not read, or an entry it could not examine.
struct WalkError {
    std::string path;
    SystemCode code = SystemCode::None;
};

struct SiteWalk {
    /// folder + separator + the names below it, sorted by their bytes.
    std::vector<std::string> pages;
    /// In the order met; each makes the walk incomplete.
    std::vector<WalkError> errors;
    /// Links to folders out of the tree, not followed (without followLinksOut).
    std::vector<std::string> linksNotFollowed;
};

/// Every page below folder, at any depth (see the top of this file). A link
/// that leads nowhere is taken by its name alone, so one named like a page is
/// a page that will fail when it is read; a link that cannot be examined for
/// another reason (a loop of links, no permission) is an error.
[[nodiscard]] SiteWalk walkSite(FolderAccess& access, const std::string& folder,
                                const WalkOptions& options = {});

} // namespace platform
