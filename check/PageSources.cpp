/*
 * Finds the page files below a folder and tests whether a path is a folder. Windows uses
 * std::filesystem; other hosts use opendir and stat. Both collect pages and per-folder errors into
 * a SiteListing and sort the pages by their bytes at the end. Page names are recognised by a
 * case-insensitive .htm or .html suffix, and paths are built with joined.
 */
#include "PageSources.h"

#include "platform/FileError.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#ifdef _WIN32
#include <filesystem>
#include <system_error>
#else
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#endif

namespace check {
namespace {

// Only ASCII capitals are folded, so "INDEX.HTML" matches, and so does a name that is exactly
// ".htm".
bool isPageName(std::string_view name) {
    const auto endsWith = [&](std::string_view suffix) {
        if (name.size() < suffix.size())
            return false;
        return std::equal(suffix.begin(), suffix.end(),
                          name.end() - static_cast<long>(suffix.size()), [](char want, char got) {
                              return want == (got >= 'A' && got <= 'Z' ? got - 'A' + 'a' : got);
                          });
    };
    return endsWith(".htm") || endsWith(".html");
}

// An empty folder gives the bare name; a folder that already ends in '/' gets no second one.
std::string joined(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path.append(name);
}

#ifndef _WIN32
// Errors with their own entry in the table are mapped to its codes; any other errno value is
// passed on as it is.
std::string errnoText(int error) {
    // The codes of the error table, as the page analysis reports them.
    switch (error) {
    case ENOENT:
        return platform::errorText(3);
    case EACCES:
    case EPERM:
        return platform::errorText(5);
    case EMFILE:
    case ENFILE:
        return platform::errorText(4);
    default:
        return platform::errorText(error);
    }
}
#endif

} // namespace

#ifdef _WIN32

namespace {

// Paths go through u8string as UTF-8, so names beyond ASCII reach the host's wide-character file
// API intact.
std::filesystem::path hostPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Text(const std::u8string& text) {
    return std::string(text.begin(), text.end());
}

} // namespace

bool isFolder(const std::string& name) {
    std::error_code error;
    // A path that cannot be checked counts as not a folder; the error is dropped.
    return std::filesystem::is_directory(hostPath(name), error);
}

SiteListing listSite(const std::string& folder) {
    // Links and junctions are not followed here, so no loop can form.
    namespace fs = std::filesystem;
    SiteListing listing;
    const fs::path root = hostPath(folder);
    std::error_code error;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
    // Iteration stops at the first error, and that error is recorded as one line naming the root
    // folder, not the folder that failed.
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        // An entry whose type cannot be read counts as not a directory and is kept if it is named
        // like a page.
        if (it->is_directory(ignored) || !isPageName(utf8Text(it->path().filename().u8string())))
            continue;
        // Stored as the folder as given plus the generic relative path, so the separators are '/'
        // as on other hosts.
        listing.pages.push_back(
            joined(folder, utf8Text(it->path().lexically_relative(root).generic_u8string())));
    }
    if (error)
        listing.errors.push_back(folder + ": " + platform::errorText(5));
    std::sort(listing.pages.begin(), listing.pages.end());
    return listing;
}

#else

bool isFolder(const std::string& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

SiteListing listSite(const std::string& folder) {
    SiteListing listing;
    // Folders are identified by device and inode; the root goes in first, so a link back to it is
    // not followed.
    std::set<std::pair<dev_t, ino_t>> visited;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0)
        visited.insert({info.st_dev, info.st_ino});

    // Depth-first with an explicit stack, so a deeply nested site cannot
    // exhaust the call stack; only one folder is open at a time.
    std::vector<std::string> pending{folder};
    while (!pending.empty()) {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        DIR* dir = ::opendir(current.c_str());
        if (!dir) {
            // A folder that cannot be opened is reported and skipped, and the rest of the walk
            // goes on.
            listing.errors.push_back(current + ": " + errnoText(errno));
            continue;
        }
        // Entries in byte order, so that of two links to one folder always
        // the same one lists its pages.
        std::vector<std::pair<std::string, bool>> entries; // name, may be a folder
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            // Links and entries of unknown type are flagged as possible folders and resolved below
            // by stat, which follows links.
            entries.emplace_back(name, entry->d_type == DT_DIR || entry->d_type == DT_LNK ||
                                           entry->d_type == DT_UNKNOWN);
        }
        ::closedir(dir);
        std::sort(entries.begin(), entries.end());

        std::vector<std::string> subfolders;
        for (const auto& [name, maybeFolder] : entries) {
            std::string path = joined(current, name);
            // A possible folder whose stat fails, or that turns out not to be a folder, falls
            // through to the page-name test, so a dangling link named like a page is listed.
            if (maybeFolder && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
                // A folder already reached through another path is skipped without an error.
                if (visited.insert({info.st_dev, info.st_ino}).second)
                    subfolders.push_back(std::move(path));
            } else if (isPageName(name)) {
                listing.pages.push_back(std::move(path));
            }
        }
        // Reversed onto the stack, so the folders are read in byte order.
        pending.insert(pending.end(), std::make_move_iterator(subfolders.rbegin()),
                       std::make_move_iterator(subfolders.rend()));
    }
    // The final sort orders pages across all folders by their full path bytes, whatever order the
    // walk found them in.
    std::sort(listing.pages.begin(), listing.pages.end());
    return listing;
}

#endif

} // namespace check
