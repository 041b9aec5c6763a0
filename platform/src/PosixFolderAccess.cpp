/*
 * Gives the site walk its POSIX view of folders: list() reads one folder's names with opendir and
 * readdir, examine() reports what one entry is, following a link once, and realKey() gives a path
 * with every link resolved. The walk lists a folder first and examines only the entries the
 * listing cannot settle. It compares realKey() results to tell whether a linked folder lies inside
 * the tree.
 */
#include "platform/SiteWalk.h"

#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <sys/stat.h>

namespace platform {
namespace {

// d_type is only a hint from the listing. DT_UNKNOWN, which some file systems always report, maps
// to Unknown so that the walk examines the entry instead of trusting it.
EntryKind kindOf(unsigned char type) {
    switch (type) {
    case DT_REG:
        return EntryKind::File;
    case DT_DIR:
        return EntryKind::Folder;
    case DT_LNK:
        return EntryKind::Link;
    case DT_UNKNOWN:
        return EntryKind::Unknown;
    default:
        return EntryKind::File; // a FIFO, socket or device is no folder
    }
}

// A folder that vanished into a file between listing and opening is no folder.
SystemCode folderCode(int error) {
    return error == ENOTDIR ? SystemCode::NotADirectory : codeFromErrno(error);
}

class PosixFolderAccess final : public FolderAccess {
public:
    [[nodiscard]] char separator() const noexcept override { return '/'; }

    [[nodiscard]] FolderList list(const std::string& folder) override {
        FolderList list;
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) {
            list.error = folderCode(errno);
            return list;
        }
        for (;;) {
            // errno is cleared first because readdir returns null both at the end and on failure.
            // Only a set errno marks a failure, and the names read before it stay in the list.
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) {
                if (errno != 0)
                    list.error = codeFromErrno(errno);
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            list.entries.push_back({std::string(name), kindOf(entry->d_type)});
        }
        ::closedir(dir);
        return list;
    }

    [[nodiscard]] EntryFacts examine(const std::string& path) override {
        EntryFacts facts;
        struct stat info {};
        // lstat runs first so that a link is seen as a link. For a followed link, the facts below
        // then describe its target, including the volume and index the walk uses to skip folders
        // it has already seen. Only ENOENT counts as dangling.
        if (::lstat(path.c_str(), &info) != 0) {
            facts.error = codeFromErrno(errno);
            return facts;
        }
        facts.isLink = S_ISLNK(info.st_mode);
        if (facts.isLink && ::stat(path.c_str(), &info) != 0) {
            facts.dangling = errno == ENOENT;
            facts.error = codeFromErrno(errno);
            return facts;
        }
        facts.isFolder = S_ISDIR(info.st_mode);
        facts.volume = static_cast<std::uint64_t>(info.st_dev);
        facts.index = static_cast<std::uint64_t>(info.st_ino);
        facts.size = static_cast<std::int64_t>(info.st_size);
        facts.lastWrite = static_cast<std::int64_t>(info.st_mtime);
        return facts;
    }

    [[nodiscard]] std::optional<std::string> realKey(const std::string& path) override {
        // With a null buffer, realpath allocates the result itself, which is why it is freed right
        // after copying.
        char* real = ::realpath(path.c_str(), nullptr);
        if (real == nullptr)
            return std::nullopt;
        std::string key = real;
        std::free(real);
        return key;
    }
};

} // namespace

std::unique_ptr<FolderAccess> makeHostFolderAccess() {
    return std::make_unique<PosixFolderAccess>();
}

} // namespace platform
