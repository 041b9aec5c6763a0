// Runs one analysis of a page, as the window does for a first analysis, and
// reports how long the analysis took and the process's peak memory:
//   quendal-bench-scan PAGE  →  "seconds: S", "rows: N", "max_rss_kib: K"

#include "analysis/Analysis.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quendal-bench-scan PAGE\n");
        return 2;
    }
    try {
        const auto fs = platform::makeHostFileSystem();
        const std::string page = fs->pagePath(argv[1]);
        analysis::makePageFolderCurrent(*fs, page);

        // The window's own scan, not analysePage: that one also numbers the
        // lines, to report references that name no file.
        analysis::HeadlessSession session;
        analysis::PageScan scan = session.scanner(*fs);
        const auto start = std::chrono::steady_clock::now();
        scan.analyse(page);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("seconds: %.4f\nrows: %zu\ntotal: %lld\nmax_rss_kib: %ld\n", elapsed.count(),
                    session.window.rowCount() - 1, static_cast<long long>(session.totalSize),
                    usage.ru_maxrss);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quendal-bench-scan: %s\n", platform::errorBoxText(e.what()).c_str());
        return 2;
    }
}
