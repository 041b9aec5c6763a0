// The transfer sizes of many files, as a run of the web analysis asks for
// them: every file requested once, then each asked for by several pages.
//   quendal-bench-compress gen DIR N   writes N files of web content into DIR
//   quendal-bench-compress FILE...     →  "seconds: S", "files: N", "gzip: G",
//                                         "brotli: B", "max_rss_kib: K"

#include "analysis/TransferSize.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Markup, style sheets and scripts from a vocabulary of a few hundred words,
// so that they compress about as real ones do (4:1 to 6:1), and JPEG and
// PNG pictures: their signature, then random bytes, which do not compress.
void generate(const std::filesystem::path& dir, int count) {
    std::mt19937 random(20240601);
    std::vector<std::string> words;
    const char* const syllables[] = {"ver",  "an",   "holm", "quen", "dal",   "sei",  "te",
                                     "bild", "lei",  "ste",  "na",   "vi",    "ga",   "ti",
                                     "on",   "kopf", "fuss", "text", "block", "zeile"};
    for (int i = 0; i < 400; ++i) {
        std::string word;
        for (unsigned n = 1 + random() % 3; n > 0; --n)
            word += syllables[random() % std::size(syllables)];
        words.push_back(word);
    }
    const auto word = [&] { return words[random() % words.size()]; };
    std::filesystem::create_directories(dir);
    for (int i = 0; i < count; ++i) {
        std::string text;
        std::string name;
        const unsigned kind = static_cast<unsigned>(i) % 10;
        const std::size_t size = 4000 + random() % (kind < 7 ? 120000 : 400000);
        if (kind < 3) {
            name = "seite" + std::to_string(i) + ".html";
            text = "<!DOCTYPE html>\n<html lang=\"de\"><head><title>" + word() + "</title>\n";
            while (text.size() < size) {
                text += "<div class=\"" + word() + "\"><p>";
                for (unsigned n = 5 + random() % 30; n > 0; --n)
                    text += word() + ' ';
                text += "<a href=\"" + word() + ".html\">" + word() + "</a></p></div>\n";
            }
        } else if (kind < 5) {
            name = "stil" + std::to_string(i) + ".css";
            while (text.size() < size)
                text += '.' + word() + " ." + word() +
                        " {\n  margin: " + std::to_string(random() % 40) + "px;\n  color: #" +
                        std::to_string(100000 + random() % 900000) + ";\n}\n";
        } else if (kind < 7) {
            name = "skript" + std::to_string(i) + ".js";
            while (text.size() < size)
                text += "function " + word() + "(" + word() + ", " + word() + ") {\n  var " +
                        word() + " = " + word() + "." + word() + "(" +
                        std::to_string(random() % 1000) + ");\n  return " + word() + ";\n}\n";
        } else {
            name = "bild" + std::to_string(i) + (kind == 9 ? ".png" : ".jpg");
            text = kind == 9 ? std::string("\x89PNG\r\n\x1A\n") : std::string("\xFF\xD8\xFF\xE0");
            while (text.size() < size)
                text += static_cast<char>(random());
        }
        text.resize(size);
        std::ofstream(dir / name, std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(size));
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fprintf(stderr, "usage: quendal-bench-compress gen DIR N | FILE...\n");
        return 2;
    }
    try {
        if (args[0] == "gen" && args.size() == 3) {
            generate(args[1], std::stoi(args[2]));
            return 0;
        }
        const auto fs = platform::makeHostFileSystem();
        const auto start = std::chrono::steady_clock::now();
        analysis::TransferSizeCache cache(*fs);
        for (const std::string& file : args)
            cache.request(file, file);
        std::int64_t gzip = 0;
        std::int64_t brotli = 0;
        for (int page = 0; page < 3; ++page) // three pages name every file
            for (const std::string& file : args) {
                const analysis::CompressedSizes sizes = cache.sizes(file, file);
                if (page == 0) {
                    gzip += sizes.gzip;
                    brotli += sizes.brotli;
                }
            }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("seconds: %.4f\nfiles: %zu\ngzip: %lld\nbrotli: %lld\nmax_rss_kib: %ld\n",
                    elapsed.count(), cache.fileCount(), static_cast<long long>(gzip),
                    static_cast<long long>(brotli), usage.ru_maxrss);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quendal-bench-compress: %s\n",
                     platform::errorBoxText(e.what()).c_str());
        return 2;
    }
}
