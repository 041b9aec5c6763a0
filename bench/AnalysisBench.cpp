// Micro benchmarks of the analysis on real files in a temporary folder.
// The end-to-end figures with their targets come from bench/run.

#include "TempDir.h"
#include "TextReport.h"

#include "analysis/Analysis.h"
#include "analysis/FileTable.h"
#include "analysis/Formatting.h"
#include "analysis/TextWidth.h"
#include "platform/FileSystem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>

namespace {

// The rows and total of one first analysis, as quendal-check runs it.
std::pair<std::size_t, std::int64_t> analyse(platform::FileSystem& fs, const std::string& page) {
    // One call of the full first analysis. Only the row count and the byte total are returned,
    // which gives DoNotOptimize a result to keep, so the compiler cannot drop the analysis as
    // unused.
    const analysis::PageResult result = analysis::analysePage(fs, page);
    return {result.files.size(), result.totalBytes};
}

// A page of CRLF lines of 100 bytes without references.
void BM_ScanPlainPage(benchmark::State& state) {
    TempDir dir;
    // The benchmark argument is the page size in bytes, for example 16 << 20 = 16,777,216.
    const auto bytes = static_cast<std::size_t>(state.range(0));
    // 98 filler bytes plus CRLF make each line exactly 100 bytes.
    std::string line(98, 'x');
    line += "\r\n";
    std::string text;
    text.reserve(bytes);
    // Only whole lines are appended. For 16,777,216 bytes that is 167,772 lines, or 16,777,200
    // bytes, which is why the throughput below uses text.size() and not the argument.
    while (text.size() + line.size() <= bytes)
        text += line;
    const std::string page = dir.write("page.html", text).string();
    const auto fs = platform::makeHostFileSystem();
    // The temporary folder becomes current before the timed loop, so that setup is not part of the
    // measurement.
    fs->setCurrentDirectory(dir.path().string());
    for (auto _ : state)
        benchmark::DoNotOptimize(analyse(*fs, page));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
// One run on a page of 16 MiB, reported in milliseconds.
BENCHMARK(BM_ScanPlainPage)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// Distinct references in 100 folders, upper-cased by the scan, lower case on disk.
void BM_References(benchmark::State& state) {
    TempDir dir;
    const auto count = static_cast<unsigned>(state.range(0));
    std::string text;
    char name[64];
    for (unsigned i = 0; i < count; ++i) {
        // The index picks both the folder and the file. For example, i = 7 gives
        // "dir07/file00007.gif" and i = 1234 gives "dir34/file01234.gif". Five digits cover the
        // 10,000 case.
        std::snprintf(name, sizeof name, "dir%02u/file%05u.gif", i % 100, i);
        dir.write(name, "x");
        text += "<img src=\"" + std::string(name) + "\">\r\n";
    }
    const std::string page = dir.write("page.html", text).string();
    const auto fs = platform::makeHostFileSystem();
    fs->setCurrentDirectory(dir.path().string());
    for (auto _ : state)
        benchmark::DoNotOptimize(analyse(*fs, page));
    // Throughput is counted in references, one per generated line.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}
// Two sizes show how the time grows from 1,000 to 10,000 distinct references.
BENCHMARK(BM_References)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CheckTextOutput(benchmark::State& state) {
    // The result is filled in memory, so this measures only the text output and never touches the
    // file system.
    analysis::PageResult result;
    result.fileNameLabel = "Datei: /home/autor/homepage/index.html";
    for (int i = 0; i < state.range(0); ++i)
        result.files.push_back({"/home/autor/homepage/DIR07/FILE" + std::to_string(i) + ".GIF",
                                "/.../.../DIR07/FILE" + std::to_string(i) + ".GIF", 1, "1 Byte"});
    result.rates.resize(6);
    for (auto _ : state) {
        std::string out;
        // Each iteration writes into a fresh string, so the string's growth is part of the
        // measured time.
        check::appendPageText(out, result, {}, false);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// A single run formats 100,000 rows.
BENCHMARK(BM_CheckTextOutput)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ShortenPath(benchmark::State& state) {
    const std::string path = "/home/autor/homepage/varnholm/unterseiten/kapitel/BILDER/LOGO.GIF";
    for (auto _ : state)
        benchmark::DoNotOptimize(analysis::shortenPath(path, 211, '/', analysis::msSansSerifWidth));
}
BENCHMARK(BM_ShortenPath);

void BM_FormatTexts(benchmark::State& state) {
    // The value advances by 0.37 on each pass (0, 0.37, 0.74, …), so neither formatter sees the
    // same input twice in a row. The size argument grows by about 370 per pass.
    double seconds = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(analysis::FormatSeconds(seconds));
        benchmark::DoNotOptimize(analysis::FormatSize(static_cast<std::int64_t>(seconds * 1000)));
        seconds += 0.37;
    }
}
BENCHMARK(BM_FormatTexts);

} // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
