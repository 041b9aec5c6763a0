#pragma once
// The POSIX host file system: Windows' look-up rules on POSIX paths.
//
// Look-ups match names without regard to letter case (an exact match wins),
// on every folder of the path, and keep each folder's listing (FolderListings)
// so that an analysis of many references, and a run of many pages in one
// folder, stays fast. Paths up to the host's PATH_MAX are looked up.
//
// Sharing: POSIX has no mandatory locks. openForReading takes an advisory
// shared flock(); while another process of ours (or any program that takes
// flock(LOCK_EX)) holds an exclusive lock on the file, opening fails with
// SystemCode::SharingViolation ("E/A-Fehler 32"), the sharing violation Windows reports. Writers
// that take no lock are not noticed.

#include "platform/FileSystem.h"
#include "platform/PathRules.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <sys/types.h>

namespace platform {

/// An open file descriptor, read with read(2). Move-only; closes in the
/// destructor.
class PosixFileReader final : public ByteReader {
public:
    /// How a reader may be read: only front to back, or also in turns at
    /// offsets (a regular file, opened at its start).
    enum class Turns { No, Allowed };

    /// Takes ownership of fd; reads at most limit bytes in all.
    explicit PosixFileReader(int fd, std::uint64_t limit = UINT64_MAX,
                             Turns turns = Turns::No) noexcept
        : m_fd(fd), m_left(limit), m_limit(limit), m_turns(turns == Turns::Allowed) {}
    PosixFileReader(PosixFileReader&& other) noexcept;
    PosixFileReader& operator=(PosixFileReader&& other) noexcept;
    PosixFileReader(const PosixFileReader&) = delete;
    PosixFileReader& operator=(const PosixFileReader&) = delete;
    ~PosixFileReader() override;

    /// Reads up to buffer.size() bytes, retrying interrupted calls. Returns 0
    /// at the end (and for an empty buffer). Throws FileError(codeFromErrno()).
    [[nodiscard]] std::size_t read(std::span<char> buffer) override;

    [[nodiscard]] bool readsInTurns() const noexcept override { return m_turns; }
    /// pread(2), up to the limit; retries as read() does.
    [[nodiscard]] std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override;

private:
    int m_fd;
    std::uint64_t m_left;
    std::uint64_t m_limit;
    bool m_turns;
};

class PosixFileSystem final : public FileSystem {
public:
    PosixFileSystem();
    ~PosixFileSystem() override;
    PosixFileSystem(const PosixFileSystem&) = delete;
    PosixFileSystem& operator=(const PosixFileSystem&) = delete;

    [[nodiscard]] char separator() const noexcept override { return '/'; }

    /// The logical current directory, as a shell keeps it: the folder last
    /// made current by name (or $PWD at start), symbolic links to folders
    /// kept as named, while it still is the process's current directory;
    /// else getcwd(). Throws FileError when the current directory is gone.
    [[nodiscard]] std::string currentDirectory() const override;

    /// chdir(), falling back to a case-blind match of every folder of dir.
    /// A missing last folder gives FileNotFound ("Datei nicht gefunden"), a
    /// missing or malformed folder before it PathNotFound ("Ungültiger
    /// Dateiname"), as Windows reports them; an existing file that is no
    /// folder NotADirectory;
    /// otherwise codeFromErrno(). A name without ".." is remembered as the
    /// logical current directory; with ".." the system's own path is used.
    void setCurrentDirectory(std::string_view dir) override;

    /// posixpath::expand against currentDirectory() as the first expansion
    /// since forgetListings() or setCurrentDirectory() found it.
    [[nodiscard]] std::string expandPath(std::string_view reference) const override;

    /// See FileSystem::findFirst. Entries are ordered by their case-folded
    /// name, then by their bytes, with "." and ".." first (as NTFS lists
    /// them), so "*" finds the folder ".". Symbolic links are followed.
    [[nodiscard]] std::optional<FoundEntry> findFirst(std::string_view fullPath) override;

    /// See FileSystem::findName: the kept listings, without wildcards.
    [[nodiscard]] std::optional<NamedLookUp> findName(std::string_view folder,
                                                      std::string_view relative) override;

    void forgetListings() override;
    void holdListings(bool hold) override;
    /// The entries kept listings show are examined on a thread of their own.
    void lookAhead(std::span<const std::string_view> fullPaths) override;
    void examineAhead(bool allowed) override;

    [[nodiscard]] std::string pagePath(std::string_view name) const override;
    [[nodiscard]] std::optional<FoundEntry> findPage(std::string_view fullPath) override;
    [[nodiscard]] std::string pathKey(std::string_view path) const override {
        return std::string(path);
    }
    [[nodiscard]] bool keysArePaths() const override { return true; }

    /// open(2) without blocking on FIFOs or devices; anything but a regular
    /// file gives AccessDenied, and is refused before it is opened where
    /// stat() shows it. A missing file gives FileNotFound, a missing folder
    /// on the way PathNotFound. When the exact
    /// name is missing, a case-blind match of the name in its folder is opened
    /// instead (wildcards are not expanded). Fails with SharingViolation while another holds
    /// an exclusive flock() on the file.
    [[nodiscard]] std::unique_ptr<ByteReader> openForReading(std::string_view path) override;
    [[nodiscard]] std::unique_ptr<ByteReader> openFound(std::string_view fullPath,
                                                        const FoundEntry& found) override;

private:
    // seenRegular: path was just examined and found a regular file.
    [[nodiscard]] std::unique_ptr<ByteReader> openFile(std::string_view path, bool seenRegular);
    class Listings;
    std::unique_ptr<Listings> m_listings;
    // Readers may be read in turns by a second thread (see examineAhead).
    std::atomic<bool> m_readInTurns;
    // entered: chdir(dir) has just succeeded.
    void rememberLogicalDirectory(std::string_view dir, std::string_view base,
                                  bool entered = false);

    // The current directory as the first expansion since forgetListings() or
    // setCurrentDirectory() found it: only this program changes it, and only
    // between analyses, so one check serves every reference of a page. So
    // does the judgement whether references may be joined to it as they stand.
    struct ExpansionBase {
        explicit ExpansionBase(std::string folder)
            : dir(std::move(folder)), tidy(posixpath::isTidyFolder(dir)) {}
        std::string dir;
        bool tidy; ///< posixpath::isTidyFolder(dir)
    };
    mutable std::optional<ExpansionBase> m_expansionBase;
    [[nodiscard]] const ExpansionBase& expansionBase() const;
    // The current directory as the system says it (or the logical one, when still current).
    [[nodiscard]] std::string askedCurrentDirectory() const;
    bool m_holdListings = false;
    // The folder last made current by name, and its identity then; empty:
    // take getcwd().
    std::string m_logicalDirectory;
    dev_t m_logicalDevice = 0;
    ino_t m_logicalInode = 0;

    // The local years of the last-write times met lately, each by its exact
    // time, so that files written in the same second (as a site's files
    // mostly are) need one localtime_r() per analysis (forgetListings()
    // starts anew, as the time zone may have been set again meanwhile).
    class Years {
    public:
        int yearOf(std::time_t time);

    private:
        struct Known {
            std::time_t time = 0;
            int year = 0;
            bool set = false;
        };
        std::array<Known, 64> m_known{};
    };
    Years m_years;

    // What findFirst() found of each full path while the listings are held:
    // the run checks the site as it stands, so a path that a thousand pages
    // name is looked up once. Emptied where the listings are let go, and
    // where it would pass its bound.
    struct Found {
        FoundEntry entry; // lastWriteYear from lastWrite, by this analysis's m_years
        std::time_t lastWrite = 0;
    };
    struct KeyedTextHash {
        using is_transparent = void; // NOLINT(readability-identifier-naming): the standard's name
        std::size_t operator()(std::string_view text) const noexcept;
    };
    std::unordered_map<std::string, std::optional<Found>, KeyedTextHash, std::equal_to<>> m_found;
    std::size_t m_foundBytes = 0;
    std::size_t m_foundAsked = 0; // look-ups while held
    std::size_t m_foundAgain = 0; // of them, of a path remembered
    bool m_remember = true;
    [[nodiscard]] std::optional<Found> lookUpFirst(std::string_view fullPath);
    void forgetFound();
};

} // namespace platform
