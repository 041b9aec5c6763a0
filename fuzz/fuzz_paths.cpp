// Path expansion of both flavours, name matching, and the shortening of
// display paths, on fuzzer-made references, folders and column widths; on
// POSIX also real look-ups of long paths through links, in a small site made
// once in a temporary folder.

#include "analysis/FileTable.h"
#include "analysis/TextWidth.h"
#include "platform/PathRules.h"
#include "platform/Wildcard.h"

#include <fuzzer/FuzzedDataProvider.h>

#ifndef _WIN32
#include "platform/FolderListings.h"
#include "platform/PosixFileSystem.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        parts.emplace_back(text.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos)
            return parts;
        from = at + 1;
    }
}

// A current directory as getcwd() gives it: absolute, clean names.
std::string posixFolder(FuzzedDataProvider& in) {
    std::string dir;
    const int depth = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < depth; ++i) {
        std::string name = in.ConsumeRandomLengthString(12);
        std::erase_if(name, [](char c) { return c == '/' || c == '\\' || c == '\0'; });
        if (name.empty() || name == "." || name == "..")
            name = "d";
        dir += '/' + name;
    }
    return dir.empty() ? "/" : dir;
}

void checkPosixExpand(std::string_view reference, const std::string& cwd) {
    const std::string full = platform::posixpath::expand(reference, cwd);
    const std::string_view used = reference.substr(0, reference.find('\0'));
    if (used.empty()) {
        check(full.empty(), "posix: an empty reference expands to nothing");
        return;
    }
    check(!full.empty() && full.front() == '/', "posix: result is absolute");
    check(full.find('\\') == std::string::npos, "posix: result uses '/' only");
    check(full.find('\0') == std::string::npos, "posix: result holds no byte 0");
    check(full.find("//") == std::string::npos, "posix: no empty folder names");
    for (const std::string& name : split(full.substr(1), '/'))
        check(name != "." && name != "..", "posix: dots resolved");
    check(platform::posixpath::expand(full, "/elsewhere") == full, "posix: a full path stays");
}

void checkWindowsExpand(std::string_view reference, FuzzedDataProvider& in) {
    static const char* const folders[] = {"C:\\",
                                          "C:\\Site",
                                          "c:\\homepage\\varnholm",
                                          "\\\\server\\share",
                                          "\\\\server\\share\\dir",
                                          "D:\\a\\b\\c"};
    const std::string cwd = folders[in.ConsumeIntegralInRange<std::size_t>(0, 5)];
    const std::string full = platform::winpath::expand(reference, cwd);
    const std::string_view used = reference.substr(0, reference.find('\0'));
    if (used.empty()) {
        check(full.empty(), "windows: an empty reference expands to nothing");
        return;
    }
    check(full.find('\0') == std::string::npos, "windows: result holds no byte 0");
    check(full.find('/') == std::string::npos, "windows: result uses '\\' only");
    // Expanding twice may differ, as on Windows: one trailing dot of a folder
    // name goes per expansion, so "a..\x" gives "a.\x" and then "a\x".
    // Windows also turns a folder "..." into the plain name "..", which is
    // then kept as it is, so only a reference with such a name may show one.
    const bool threeDotFolder = std::string(used).find("...") != std::string::npos;
    // The server and share of "\\server\share" are the root, not folders
    // ("\\.\x" is the device namespace and keeps its dot).
    std::vector<std::string> names = split(full, '\\');
    if (full.starts_with("\\\\"))
        names.erase(names.begin(), names.begin() + std::min<std::ptrdiff_t>(std::ssize(names), 4));
    for (const std::string& name : names)
        check(name != "." && (name != ".." || threeDotFolder), "windows: dots resolved");
}

void checkMatching(std::string_view name, std::string_view pattern) {
    // The matcher taken apart once against the rule read byte by byte.
    const std::string foldedPattern = platform::foldCase(pattern);
    const std::string foldedName = platform::foldCase(name);
    const bool byBytes = platform::greedyWildcardMatch(foldedPattern, foldedName) ||
                         (foldedPattern.ends_with(".*") &&
                          platform::greedyWildcardMatch(
                              foldedPattern.substr(0, foldedPattern.size() - 2), foldedName));
    check(platform::wildcardMatch(pattern, name) == byBytes,
          "the wildcard matcher agrees with the rule read byte by byte");
    check(platform::wildcardMatch("*", name), "'*' matches every name");
    if (!platform::hasWildcards(name))
        check(platform::wildcardMatch(name, name), "a plain name matches itself");
    check(platform::foldCase(platform::foldCase(name)) == platform::foldCase(name),
          "folding twice changes nothing");
}

// The shortened path must be the input with its first k folders after the
// first separator turned into "...", the file name kept, and k as small as
// the width allows: one folder fewer would still not have fitted.
void checkShorten(const std::string& path, int limit, char separator) {
    const auto width = [](std::string_view text) { return analysis::msSansSerifWidth(text); };
    const std::string shortened = analysis::shortenPath(path, limit, separator, width);

    const std::size_t first = path.find(separator);
    if (first == std::string::npos) {
        check(shortened == path, "shorten: a path without folders stays");
        return;
    }
    const std::string head = path.substr(0, first + 1);
    const std::vector<std::string> names =
        split(std::string_view(path).substr(first + 1), separator);

    auto withDots = [&](std::size_t k) {
        std::string text = head;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0)
                text += separator;
            text += i < k ? std::string("...") : names[i];
        }
        return text;
    };
    // Folders literally named "..." make several k fit the same text.
    std::vector<std::size_t> fits;
    for (std::size_t k = 0; k < names.size(); ++k)
        if (withDots(k) == shortened)
            fits.push_back(k);
    check(!fits.empty(), "shorten: only whole folders become \"...\", the file name stays");
    const std::size_t fewest = fits.front();
    const std::size_t most = fits.back();
    if (fewest > 0)
        check(width(withDots(fewest - 1)) >= limit,
              "shorten: no folder replaced once the path fits");
    if (width(shortened) >= limit) {
        // Too wide still: every folder is gone, or what is left after the
        // last "..." is at most one character.
        const std::size_t rest = shortened.size() - (head.size() + 4 * most);
        check(most == names.size() - 1 || rest <= 1,
              "shorten: stops early only when nothing is left");
    }
}

#ifndef _WIN32
// A site with links back into itself, up, in a circle and to nowhere, and
// names that differ only in letter case.
class LinkedSite {
public:
    LinkedSite() {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/quendal-fuzz-XXXXXX";
        check(::mkdtemp(pattern) != nullptr, "site: temporary folder");
        m_root = pattern;
        for (const char* file :
             {"a.gif", "B.GIF", "b.gif", "\xc3\x9c.gif", "Sub/c.gif", "Sub/Deep/d.gif"}) {
            const fs::path path = fs::path(m_root) / file;
            fs::create_directories(path.parent_path());
            std::ofstream(path) << file;
        }
        fs::create_directory_symlink(".", fs::path(m_root) / "self");
        fs::create_directory_symlink("..", fs::path(m_root) / "Sub" / "up");
        fs::create_directory_symlink("Sub", fs::path(m_root) / "s");
        fs::create_symlink("loop", fs::path(m_root) / "loop");
        fs::create_symlink("nowhere", fs::path(m_root) / "dangling");
    }
    LinkedSite(const LinkedSite&) = delete;
    LinkedSite& operator=(const LinkedSite&) = delete;
    ~LinkedSite() {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    [[nodiscard]] const std::string& root() const { return m_root; }

private:
    std::string m_root;
};

// A reference made of the site's names, repeated so that paths grow past
// any short limit, and of the fuzzer's own bytes.
std::string linkedReference(FuzzedDataProvider& in) {
    static const char* const names[] = {"self", "SELF",  "s",     "Sub",     "up",
                                        "Deep", "..",    ".",     "loop",    "a.gif",
                                        "*",    "B.GIF", "?.gif", "dangling"};
    std::string reference;
    const int steps = in.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < steps; ++i) {
        const char* name = names[in.ConsumeIntegralInRange<std::size_t>(0, std::size(names) - 1)];
        const int repeat = in.ConsumeBool() ? in.ConsumeIntegralInRange(1, 400) : 1;
        for (int r = 0; r < repeat; ++r)
            reference.append(name).append(in.ConsumeBool() ? "/" : "\\");
    }
    reference += in.ConsumeRandomLengthString(64);
    return reference;
}

// Kept listings, a cache without room and a fresh look-up must agree, a
// found entry must be what stat() shows at the path it reports, and the
// cache must stay within its bound.
void checkLookups(const std::string& reference) {
    static const LinkedSite site;
    static platform::PosixFileSystem kept;
    static platform::FolderListings bounded(std::size_t{16} * 1024);
    const std::string full = platform::posixpath::expand(reference, site.root());

    const auto found = kept.findFirst(full);
    // ".." can lead out of the site into folders that others change while
    // this runs: only the site itself stands still.
    if (!full.starts_with(site.root() + "/"))
        return;
    if (full.size() >= PATH_MAX || full.back() == '/') {
        check(!found, "links: nothing is found beyond the host's limit or for a folder path");
        return;
    }
    const std::size_t slash = full.rfind('/');
    const std::string folderPart = slash == 0 ? "/" : full.substr(0, slash);
    const std::string name = full.substr(slash + 1);
    std::optional<platform::NamedEntry> other;
    if (const auto folder = bounded.resolveFolder(folderPart))
        other = platform::hasWildcards(name) ? bounded.findPattern(*folder, name)
                                             : bounded.findName(*folder, name);
    check(found.has_value() == other.has_value(), "links: a cache without room finds the same");
    check(bounded.keptBytes() <= std::size_t{16} * 1024, "links: the cache stays within its bound");
    if (!found)
        return;
    check(other->name == found->name, "links: a cache without room finds the same entry");
    if (found->path.size() >= PATH_MAX)
        return; // a wildcard's match may be longer than the pattern
    struct stat st {};
    check(::stat(found->path.c_str(), &st) == 0, "links: the found path names a file");
    check(S_ISDIR(st.st_mode) == found->isDirectory &&
              (found->isDirectory || st.st_size == found->size),
          "links: the found entry is what is on disk");
    check(found->path.substr(found->path.rfind('/') + 1) == found->name,
          "links: the path ends in the name");
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
#ifndef _WIN32
    if (in.ConsumeBool()) {
        checkLookups(linkedReference(in));
        return 0;
    }
#endif
    const std::string cwd = posixFolder(in);
    const int limit = in.ConsumeIntegralInRange(-10, 400);
    const char separator = in.ConsumeBool() ? '/' : '\\';
    const std::string pattern = in.ConsumeRandomLengthString(64);
    const std::string reference = in.ConsumeRemainingBytesAsString();

    checkPosixExpand(reference, cwd);
    checkWindowsExpand(reference, in);
    checkMatching(reference.substr(0, 256), pattern);
    // Only paths that were found get shortened, and the host limits those;
    // the cut keeps the quadratic check quick.
    const std::string shortPath = reference.substr(0, 1024);
    checkShorten(shortPath, limit, separator);
    checkShorten(platform::posixpath::expand(shortPath, cwd), limit, '/');
    return 0;
}
