// The least work an analysis needs, for the benchmarks to measure against:
//   quendal-bench-floor refs PAGE   read the page, one stat per reference
//   quendal-bench-floor site DIR    read every page below DIR once, one stat
//                                   per distinct file the pages name
//   quendal-bench-floor stat LIST   one stat per name in LIST (one a line):
//                                   the look-ups of a web analysis, whose
//                                   reading bench/run measures with cat
// A reference is the quoted text after a line's first "src=" in any letter
// case, taken relative to the page's folder, as the generated pages write
// them; nothing is upper-cased, listed, shortened or printed. Prints
// "seconds: S" (the work alone, without start-up) and "found: N".

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

std::string readWhole(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[1 << 16];
    for (ssize_t n = 0; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

/// Calls take(name) for the first src="…" of each line of page.
template <typename Take> void forEachReference(std::string_view page, Take take) {
    std::size_t lineStart = 0;
    while (lineStart < page.size()) {
        std::size_t lineEnd = page.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = page.size();
        const std::string_view line = page.substr(lineStart, lineEnd - lineStart);
        for (std::size_t at = 0; at + 5 <= line.size(); ++at) {
            if ((line[at] | 0x20) != 's' || (line[at + 1] | 0x20) != 'r' ||
                (line[at + 2] | 0x20) != 'c' || line[at + 3] != '=' || line[at + 4] != '"')
                continue;
            const std::size_t end = line.find('"', at + 5);
            if (end != std::string_view::npos)
                take(line.substr(at + 5, end - at - 5));
            break;
        }
        lineStart = lineEnd + 1;
    }
}

bool isPage(std::string_view name) {
    auto endsWith = [&](std::string_view suffix) {
        return name.size() >= suffix.size() &&
               std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(),
                          [](char a, char b) { return a == (b | 0x20); });
    };
    return endsWith(".html") || endsWith(".htm");
}

void collectPages(const std::string& folder, std::vector<std::string>& pages) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + std::string(name);
        if (entry->d_type == DT_DIR)
            collectPages(path, pages);
        else if (isPage(name))
            pages.push_back(path);
    }
    ::closedir(dir);
}

std::size_t refsFloor(const std::string& page) {
    const std::string folder = page.substr(0, page.rfind('/') + 1);
    const std::string bytes = readWhole(page);
    std::size_t found = 0;
    std::string path;
    struct stat facts {};
    forEachReference(bytes, [&](std::string_view name) {
        path.assign(folder).append(name);
        found += ::stat(path.c_str(), &facts) == 0 ? 1 : 0;
    });
    return found;
}

std::size_t siteFloor(const std::string& root) {
    std::vector<std::string> pages;
    collectPages(root, pages);
    std::unordered_set<std::string> seen;
    std::size_t found = 0;
    std::string path;
    struct stat facts {};
    for (const std::string& page : pages) {
        const std::string folder = page.substr(0, page.rfind('/') + 1);
        const std::string bytes = readWhole(page);
        found += ::stat(page.c_str(), &facts) == 0 ? 1 : 0;
        forEachReference(bytes, [&](std::string_view name) {
            path.assign(folder).append(name);
            if (seen.insert(path).second)
                found += ::stat(path.c_str(), &facts) == 0 ? 1 : 0;
        });
    }
    return found;
}

std::size_t statFloor(const std::string& list) {
    const std::string names = readWhole(list);
    std::size_t found = 0;
    std::string path;
    struct stat facts {};
    for (std::size_t start = 0; start < names.size();) {
        std::size_t end = names.find('\n', start);
        if (end == std::string::npos)
            end = names.size();
        path.assign(names, start, end - start);
        found += ::stat(path.c_str(), &facts) == 0 ? 1 : 0;
        start = end + 1;
    }
    return found;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc == 3 ? argv[1] : "";
    if (mode != "refs" && mode != "site" && mode != "stat") {
        std::fprintf(stderr, "usage: quendal-bench-floor refs PAGE | site DIR | stat LIST\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::size_t found = mode == "refs"   ? refsFloor(argv[2])
                              : mode == "site" ? siteFloor(argv[2])
                                               : statFloor(argv[2]);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("seconds: %.4f\nfound: %zu\n", elapsed.count(), found);
    return found > 0 ? 0 : 1;
}
