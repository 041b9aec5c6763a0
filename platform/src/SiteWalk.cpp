/*
 * Finds a site's pages by walking a folder tree depth-first through a FolderAccess. walkSite()
 * collects every path whose name ends in .htm or .html in either letter case, and returns them
 * sorted. Alongside the pages it returns the errors met, each tied to its path, and the links to
 * outside folders that were left unfollowed. Each folder is entered once, known by its volume and
 * index, so links that loop or lead into a folder already walked add nothing. The options'
 * leaveOut callback may drop any entry, and followLinksOut decides whether folders reached through
 * links outside the root are walked.
 */
#include "platform/SiteWalk.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

namespace platform {

bool isPageName(std::string_view name) {
    const auto endsWith = [&](std::string_view suffix) {
        if (name.size() < suffix.size())
            return false;
        // Compares the name's tail with a lower-case suffix, folding only ASCII A to Z:
        // "INDEX.HTM" matches ".htm". ".html" is tried separately, since it does not end in
        // ".htm".
        return std::equal(suffix.begin(), suffix.end(), name.end() - std::ssize(suffix),
                          [](char want, char got) {
                              return want == (got >= 'A' && got <= 'Z' ? got - 'A' + 'a' : got);
                          });
    };
    return endsWith(".htm") || endsWith(".html");
}

bool isFolder(FolderAccess& access, const std::string& path) {
    const EntryFacts facts = access.examine(path);
    return facts.error == SystemCode::None && facts.isFolder;
}

namespace {

class Walk {
public:
    Walk(FolderAccess& access, const std::string& root, const WalkOptions& options)
        : m_access(access), m_root(root), m_options(options) {}

    SiteWalk run() {
        const EntryFacts root = m_access.examine(m_root);
        if (root.error != SystemCode::None || !root.isFolder) {
            fail(m_root, root.error != SystemCode::None ? root.error : SystemCode::NotADirectory);
            return std::move(m_result);
        }
        // Marking the root visited first keeps a link back to it from walking the whole tree
        // again.
        m_visited.insert({root.volume, root.index});

        // Depth-first with an explicit stack, so a deeply nested site cannot
        // exhaust the call stack; only one folder is open at a time.
        std::vector<std::string> pending{m_root};
        while (!pending.empty()) {
            const std::string folder = std::move(pending.back());
            pending.pop_back();
            std::vector<std::string> subfolders = readFolder(folder);
            // Reversed onto the stack, so the folders are read in byte order.
            pending.insert(pending.end(), std::make_move_iterator(subfolders.rbegin()),
                           std::make_move_iterator(subfolders.rend()));
        }
        std::sort(m_result.pages.begin(), m_result.pages.end());
        return std::move(m_result);
    }

private:
    // Lists folder's pages and returns its subfolders to walk, in byte order.
    std::vector<std::string> readFolder(const std::string& folder) {
        FolderList list = m_access.list(folder);
        if (list.error != SystemCode::None) {
            fail(folder, list.error);
            return {};
        }
        std::sort(list.entries.begin(), list.entries.end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
        std::vector<std::string> subfolders;
        for (FolderEntry& entry : list.entries) {
            std::string path = joined(folder, entry.name);
            // Each entry is first offered to leaveOut as no folder. One that proves to be a folder
            // is offered again below with isFolder true.
            if (leftOut(path, false))
                continue;
            // An entry the listing calls a plain file, FIFOs, sockets and devices included, is
            // settled without examine(). Folders, links and unknown kinds need its facts.
            if (entry.kind == EntryKind::File) {
                if (isPageName(entry.name))
                    m_result.pages.push_back(std::move(path));
                continue;
            }
            const EntryFacts facts = m_access.examine(path);
            if (facts.error != SystemCode::None) {
                // Only a link that leads nowhere may stand for a file: it is
                // reported when it is read.
                if (!facts.dangling)
                    fail(path, facts.error);
                else if (isPageName(entry.name))
                    m_result.pages.push_back(std::move(path));
                continue;
            }
            if (!facts.isFolder) {
                if (isPageName(entry.name))
                    m_result.pages.push_back(std::move(path));
                continue;
            }
            if (leftOut(path, true) || (facts.isLink && !followLink(path)))
                continue;
            // insert() fails for a (volume, index) pair already seen, so a folder reached by a
            // second path, through a link or a loop, is walked only under the first.
            if (m_visited.insert({facts.volume, facts.index}).second)
                subfolders.push_back(std::move(path));
        }
        return subfolders;
    }

    // Whether to walk the folder a link leads to: not when it lies inside the
    // tree, where it is walked under its own path anyway.
    bool followLink(const std::string& link) {
        if (!m_rootKey) {
            m_rootKey = m_access.realKey(m_root);
            if (!m_rootKey) {
                fail(m_root, SystemCode::PathNotFound);
                // A key of one zero byte is a prefix of no real path, so every link target then
                // counts as outside the root.
                m_rootKey = std::string(1, '\0'); // a prefix of no real path
            }
        }
        const std::optional<std::string> target = m_access.realKey(link);
        if (!target) {
            fail(link, SystemCode::PathNotFound);
            return false;
        }
        const std::string& root = *m_rootKey;
        const char sep = m_access.separator();
        // Inside only at a separator boundary. With root "/site", "/site/a" is inside but
        // "/site2/a" is not, since its character after the prefix is '2'. A root that ends in the
        // separator, such as "/", contains every path it prefixes.
        const bool inside =
            *target == root ||
            (target->starts_with(root) && (root.ends_with(sep) || (*target)[root.size()] == sep));
        if (inside)
            return false;
        if (!m_options.followLinksOut) {
            m_result.linksNotFollowed.push_back(link);
            return false;
        }
        return true;
    }

    std::string joined(const std::string& folder, std::string_view name) const {
        std::string path = folder;
        const char sep = m_access.separator();
        // Adds a separator unless one already ends the folder: "/site" and "a.htm" give
        // "/site/a.htm", while "/" gives "/a.htm".
        if (!path.empty() && path.back() != sep && path.back() != '/')
            path += sep;
        return path.append(name);
    }

    bool leftOut(const std::string& path, bool isFolder) const {
        return m_options.leaveOut && m_options.leaveOut(path, isFolder);
    }

    void fail(const std::string& path, SystemCode code) { m_result.errors.push_back({path, code}); }

    FolderAccess& m_access;
    // Held by reference, like m_options, so a Walk must not outlive the arguments it was made
    // with. walkSite() meets this by running it at once.
    const std::string& m_root;
    const WalkOptions& m_options;
    std::optional<std::string> m_rootKey;
    std::set<std::pair<std::uint64_t, std::uint64_t>> m_visited;
    SiteWalk m_result;
};

} // namespace

SiteWalk walkSite(FolderAccess& access, const std::string& folder, const WalkOptions& options) {
    return Walk(access, folder, options).run();
}

} // namespace platform
