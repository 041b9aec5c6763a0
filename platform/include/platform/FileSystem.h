#pragma once
// The host file system as the analysis sees it. One implementation per host
// (PosixFileSystem, WindowsFileSystem); tests use the real one on temporary
// folders and may wrap it to inject failures.
//
// Paths are UTF-8 byte strings. Every operation that fails throws FileError.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

/// An open file, read front to back. Closing happens in the destructor.
class ByteReader {
public:
    virtual ~ByteReader() = default;
    /// Reads up to buffer.size() bytes; returns how many, 0 only at the end.
    /// Throws FileError on a read error.
    [[nodiscard]] virtual std::size_t read(std::span<char> buffer) = 0;

    /// Whether readAt() works, also on a second thread while this one reads:
    /// a regular file, where the file system allows a second thread.
    [[nodiscard]] virtual bool readsInTurns() const noexcept { return false; }

    /// Reads up to buffer.size() bytes from offset (counted from the first
    /// byte read() gives) without moving read() on; returns how many, 0 only
    /// at the end. Only where readsInTurns(). Throws FileError on a read error.
    [[nodiscard]] virtual std::size_t readAt(std::uint64_t offset, std::span<char> buffer) {
        (void)offset;
        (void)buffer;
        throw std::logic_error("readAt() on a reader that reads front to back only");
    }

    /// The whole file's bytes, where this reader holds them in memory already
    /// (read ahead), for a caller to look at them again; valid while the reader is.
    [[nodiscard]] virtual std::optional<std::string_view> heldBytes() const noexcept {
        return std::nullopt;
    }
};

/// The first entry a directory search returned.
struct FoundEntry {
    std::string name; ///< the entry's own name as stored on disk
    /// The entry's full path on disk as the look-up found it: the real name
    /// of every folder and of the file, wildcards resolved. Two look-ups of
    /// the same file give paths with equal pathKey().
    std::string path;
    bool isDirectory = false;
    std::int64_t size = 0; ///< length in bytes (64-bit, no truncation)
    int lastWriteYear = 0; ///< year of the last write, in local time
    /// The examination showed a regular file: no FIFO, device or socket.
    /// Only POSIX hosts tell.
    bool isRegular = false;
};

/// What findName() found: the entry, and whether every name asked for is
/// spelt on disk exactly as asked.
struct NamedLookUp {
    FoundEntry entry;
    bool exactCase = true;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    /// The folder separator of this host's paths ('\\' or '/').
    [[nodiscard]] virtual char separator() const noexcept = 0;

    /// The process's current directory as a full path.
    [[nodiscard]] virtual std::string currentDirectory() const = 0;

    /// Makes dir the current directory. Throws FileError (2, 3, 5, ...).
    virtual void setCurrentDirectory(std::string_view dir) = 0;

    /// Expands a reference against the current directory into a full path.
    /// The reference may use either '\\' or '/' as separator; the result uses
    /// separator(). "." and ".." are resolved. Never throws for odd input:
    /// a path that cannot name a file comes back as it is and simply is not found.
    /// The rules are those of platform::winpath::expand on Windows and
    /// platform::posixpath::expand elsewhere (PathRules.h). The result is not
    /// cut to any length; findFirst finds nothing for a path longer than the
    /// host allows.
    [[nodiscard]] virtual std::string expandPath(std::string_view reference) const = 0;

    /// The full path of a page named on the command line or in the open
    /// dialog, as the host names it: a relative name is joined to
    /// currentDirectory(); only "." names and doubled separators are dropped.
    /// On POSIX ".." stays for the system to follow (a link's ".." is its
    /// target's parent) and "\\" is an ordinary byte of a name; on Windows
    /// the system's own expansion applies.
    [[nodiscard]] virtual std::string pagePath(std::string_view name) const = 0;

    /// Looks up the page at a full path from pagePath(): its folders as the
    /// host names them, the file name exactly or else without regard to letter
    /// case, no wildcards. Returns nothing when there is no such entry; never
    /// throws for a missing page. The entry's path keeps the folders as given
    /// (a symbolic link to a folder keeps its own name), so that it equals
    /// what findFirst() gives for a reference to the same file made relative
    /// to the page's folder. Touches nothing the look-ups keep and needs no
    /// current directory, so it may run on another thread while they do.
    [[nodiscard]] virtual std::optional<FoundEntry> findPage(std::string_view fullPath) = 0;

    /// A text that is equal for two FoundEntry::path values exactly when the
    /// host takes them for the same name: the path itself on POSIX, compared
    /// without regard to letter case on Windows.
    [[nodiscard]] virtual std::string pathKey(std::string_view path) const = 0;
    /// Whether pathKey(path) is path itself.
    [[nodiscard]] virtual bool keysArePaths() const { return false; }
    /// pathKey(path) without a copy where the key is the path itself: a
    /// view of path, or of scratch holding the key.
    [[nodiscard]] std::string_view pathKeyIn(std::string_view path, std::string& scratch) const {
        if (keysArePaths())
            return path;
        scratch = pathKey(path);
        return scratch;
    }

    /// Looks a full path up as a directory search does: names match without
    /// regard to letter case, '*' and '?' in the last component are wildcards,
    /// hidden files are found, and the first entry in a stable order is
    /// returned. Returns nothing when no entry matches, or the path is
    /// malformed, not absolute, holds a byte 0 or is longer than the host
    /// allows (PATH_MAX bytes on POSIX, 32,767 UTF-16 units on Windows,
    /// where long paths are looked up through the "\\?\" form); never
    /// throws for a missing file. Entries that cannot be examined (dangling
    /// links, link loops, no permission) count as missing.
    [[nodiscard]] virtual std::optional<FoundEntry> findFirst(std::string_view fullPath) = 0;

    /// Looks relative up below folder as a web server on a case-sensitive
    /// disk would, with a case-blind fallback to tell a misspelt name.
    /// folder is a full path taken as the host names it; relative holds
    /// names separated by '/' (on Windows '\\' too), without "." or "..".
    /// Every name of relative is matched exactly first, then without regard
    /// to letter case; no wildcards ('*' and '?' are bytes of a name where
    /// the host allows them in names, and name nothing where it does not).
    /// The entry's path is built from the names on disk; exactCase is true
    /// when every name of relative is spelt there exactly as asked (folder's
    /// own spelling is not judged). Returns nothing as findFirst() does
    /// (missing, malformed, empty relative, byte 0, too long, cannot be
    /// examined); never throws for a missing file.
    [[nodiscard]] virtual std::optional<NamedLookUp> findName(std::string_view folder,
                                                              std::string_view relative) = 0;

    /// Starts a new analysis: what the look-ups learnt about the disk is
    /// checked again, so that each analysis sees the disk as it is when it
    /// starts and then as it was when it first looked (folders that did not
    /// change need not be read again). The current directory is asked anew
    /// too, since the window's dialog may have changed it.
    virtual void forgetListings() {}

    /// For a run of analyses that check the disk as it stands when the run
    /// starts (quendal-check's pages): while held, forgetListings() keeps what
    /// the look-ups learnt, so that a folder or file many pages name is
    /// examined once in the run, and the current directory is the one this
    /// file system made current last (the run changes it only through
    /// setCurrentDirectory). Holding starts from the disk as it is then.
    /// Not held at first: each analysis of the window sees the disk anew.
    virtual void holdListings(bool hold) { (void)hold; }

    /// The full paths (as expandPath() gives them) that the next findFirst()
    /// calls will likely ask for, in order: a host may examine the files on
    /// a thread of its own meanwhile. What findFirst() finds stays the same.
    virtual void lookAhead(std::span<const std::string_view> fullPaths) { (void)fullPaths; }

    /// Whether a second thread may help: examine files for lookAhead(), and
    /// read a large file in turns with the reading thread (where the machine
    /// has more than one processor, it may unless told otherwise).
    virtual void examineAhead(bool allowed) { (void)allowed; }

    /// Opens a file for reading; others may read it meanwhile, but not write it
    /// (where the host can enforce that). Only regular files are accepted:
    /// anything else fails with code 5, where the host allows without being
    /// opened (a FIFO's writer is not released). The file is read up to the
    /// length it had when it was opened, so a file that keeps growing still
    /// ends. A relative path is taken against currentDirectory(); the folders
    /// are taken as the host names them, the file name exactly or else without
    /// regard to letter case. Touches nothing the look-ups keep, so it may run
    /// on another thread while they do; a full path may be opened there while
    /// the current directory changes, a relative one not. Throws FileError.
    [[nodiscard]] virtual std::unique_ptr<ByteReader> openForReading(std::string_view path) = 0;

    /// openForReading(fullPath) just after findPage(fullPath) gave found: a
    /// host that examines a file before opening it (to leave FIFOs unopened)
    /// takes what found says where it is the same path, and only checks the
    /// open file.
    [[nodiscard]] virtual std::unique_ptr<ByteReader> openFound(std::string_view fullPath,
                                                                const FoundEntry& found) {
        (void)found;
        return openForReading(fullPath);
    }
};

/// The implementation for the host this program was built for.
[[nodiscard]] std::unique_ptr<FileSystem> makeHostFileSystem();

/// The folder made current at start-up, with a closing separator:
/// "C:\homepage\varnholm\" on Windows, "$HOME/homepage/varnholm/" on POSIX
/// (the home folder from the password database when HOME is unset or empty).
[[nodiscard]] std::string startFolder();

} // namespace platform
