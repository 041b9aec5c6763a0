#pragma once
// Where quendal-check's pages come from besides the command line and page
// lists: the pages below a folder.

#include <string>
#include <string_view>
#include <vector>

namespace check {

/// Whether name (relative to the current directory) is a folder, following links.
[[nodiscard]] bool isFolder(const std::string& name);

/// The pages found below a folder.
struct SiteListing {
    std::vector<std::string> pages;  ///< folder + "/" + relative name, in byte order
    std::vector<std::string> errors; ///< "folder: text" for each folder that could not be read
};

/// Every file below folder whose name ends in ".htm" or ".html" in any
/// letter case, at any depth, sorted by the bytes of its path. Links to
/// folders are followed, but each folder (by device and inode) is read once,
/// so a link loop ends and a folder reached twice lists its pages once,
/// under the first of its paths when the folders are read in byte order.
/// Entries that are not folders are taken by name alone, so a dangling link
/// or a socket named like a page is reported when it is analysed.
[[nodiscard]] SiteListing listSite(const std::string& folder);

} // namespace check
