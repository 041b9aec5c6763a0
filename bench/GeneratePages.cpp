// Writes the inputs of bench/run quickly, in large blocks:
//   quendal-bench-gen crlf BYTES FILE   page of ~100-byte CRLF lines, no "src"
//   quendal-bench-gen line BYTES FILE   page that is one single line: an
//                                       unclosed src=" near the start, then text
//   quendal-bench-gen refs COUNT DIR    DIR/page.html with COUNT distinct
//                                       references to files in 100 folders
//                                       (names lower case on disk, 1 byte each)
//   quendal-bench-gen wildcard FILES DIR DIR/page.html with 1,000 lines "*.x"
//                                       beside FILES files that none matches
//   quendal-bench-gen alias FILES DIR    DIR/page.html with 1,000 lines that
//                                       each name a file through a different
//                                       walk of two links to "." (DIR/a, DIR/b)
//   quendal-bench-gen pages FILES DIR    FILES files and 4,000 pages in DIR,
//                                       each page naming three of the files
//   quendal-bench-gen wildcards FILES DIR
//                                       DIR/page.html with 1,000 distinct lines
//                                       "*" + 200 "a" + "b<n>" beside FILES files
//                                       named 235 "a" and a number, none matched
//   quendal-bench-gen pastbound FILES DIR
//                                       DIR/n/ with FILES empty files of 240-byte
//                                       names (past the listing bound from some
//                                       60,000) and DIR/page.html with 1,000
//                                       references to them in upper case
//   quendal-bench-gen flood crafted|plain DIR
//                                       DIR/n/ with 60,000 names and
//                                       DIR/page.html with 300,000 references
//                                       to them; "crafted" names all land in
//                                       one run of an unseeded std::hash table

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Letters without s, r and c, so that no "SRC" can come out in any case.
constexpr char kLetters[] = "abdefghijklmnopqtuvwxyzABDEFGHIJKLMNOPQTUVWXYZ";

std::string fillerBlock(std::size_t size, bool lineEnds) {
    std::string block;
    block.reserve(size);
    std::uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::size_t column = 0;
    while (block.size() < size) {
        if (column >= 98) {
            if (lineEnds)
                block += "\r\n";
            column = 0;
            continue;
        }
        const std::size_t word = 2 + next() % 8;
        for (std::size_t i = 0; i < word && column < 98; ++i, ++column)
            block += kLetters[next() % (sizeof kLetters - 1)];
        if (column < 98) {
            block += ' ';
            ++column;
        }
    }
    block.resize(size);
    if (lineEnds) // keep every block boundary on a line end
        block.replace(size - 2, 2, "\r\n");
    return block;
}

bool writeFiller(const std::string& file, std::uint64_t bytes, const std::string& head,
                 bool lineEnds) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    const std::string block = fillerBlock(std::size_t{1} << 20, lineEnds);
    std::uint64_t written = head.size();
    while (written < bytes) {
        const std::uint64_t n = std::min<std::uint64_t>(block.size(), bytes - written);
        out.write(block.data(), static_cast<std::streamsize>(n));
        written += n;
    }
    return static_cast<bool>(out.flush());
}

bool writeReferences(const std::filesystem::path& dir, unsigned count) {
    constexpr unsigned kFolders = 100;
    char name[64];
    for (unsigned f = 0; f < kFolders; ++f)
        std::filesystem::create_directories(dir / ("dir" + std::to_string(100 + f).substr(1)));
    std::string page = "<html>\r\n<body>\r\n";
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "dir%02u/file%05u.gif", i % kFolders, i);
        std::ofstream(dir / name, std::ios::binary) << 'x';
        page += "<img src=\"";
        page += name;
        page += "\" alt=\"\">\r\n";
    }
    page += "</body>\r\n</html>\r\n";
    std::ofstream out(dir / "page.html", std::ios::binary | std::ios::trunc);
    out << page;
    return static_cast<bool>(out.flush());
}

bool writePage(const std::filesystem::path& file, const std::string& body) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "<html>\r\n<body>\r\n" << body << "</body>\r\n</html>\r\n";
    return static_cast<bool>(out.flush());
}

std::string imageLine(std::string_view reference) {
    return "<img src=\"" + std::string(reference) + "\" alt=\"\">\r\n";
}

// count small files named f00000.gif, f00001.gif, ... in dir.
void writeFiles(const std::filesystem::path& dir, unsigned count) {
    std::filesystem::create_directories(dir);
    char name[32];
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "f%05u.gif", i);
        std::ofstream(dir / name, std::ios::binary) << 'x';
    }
}

bool writeWildcards(const std::filesystem::path& dir, unsigned files) {
    writeFiles(dir, files);
    std::string body;
    for (int i = 0; i < 1000; ++i)
        body += imageLine("*.x");
    return writePage(dir / "page.html", body);
}

// 235 "a" and a five-digit number: 240 bytes.
std::string longName(unsigned i) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05u", i);
    return std::string(235, 'a') + digits;
}

bool writeDistinctWildcards(const std::filesystem::path& dir, unsigned files) {
    std::filesystem::create_directories(dir);
    for (unsigned i = 0; i < files; ++i)
        std::ofstream(dir / longName(i), std::ios::binary);
    std::string body;
    for (int i = 0; i < 1000; ++i)
        body += imageLine("*" + std::string(200, 'a') + "b" + std::to_string(i));
    return writePage(dir / "page.html", body);
}

bool writePastBound(const std::filesystem::path& dir, unsigned files) {
    std::filesystem::create_directories(dir / "n");
    for (unsigned i = 0; i < files; ++i)
        std::ofstream(dir / "n" / longName(i), std::ios::binary);
    std::string body;
    for (unsigned line = 0; line < 1000; ++line) {
        std::string upper = longName(line * 7919u % files);
        for (char& c : upper)
            c = c == 'a' ? 'A' : c;
        body += imageLine("n/" + upper);
    }
    return writePage(dir / "page.html", body);
}

bool writeAliases(const std::filesystem::path& dir, unsigned files) {
    writeFiles(dir, files);
    std::filesystem::create_directory_symlink(".", dir / "a");
    std::filesystem::create_directory_symlink(".", dir / "b");
    // About 140 bytes per line: the bits of the line number spell which link
    // each step takes, so no two lines share more than a short start.
    std::string body;
    char name[32];
    for (unsigned line = 0; line < 1000; ++line) {
        std::string reference;
        for (unsigned step = 0; step < 64; ++step)
            reference += ((line * 2654435761u) >> (step % 32)) & 1 ? (step < 32 ? "a/" : "b/")
                                                                   : (step < 32 ? "b/" : "a/");
        std::snprintf(name, sizeof name, "f%05u.gif", line % files);
        body += imageLine(reference + name);
    }
    return writePage(dir / "page.html", body);
}

bool writeManyPages(const std::filesystem::path& dir, unsigned files) {
    writeFiles(dir, files);
    char name[32];
    for (unsigned page = 0; page < 4000; ++page) {
        std::string body;
        for (unsigned k = 0; k < 3; ++k) {
            std::snprintf(name, sizeof name, "F%05u.GIF", (page * 7 + k * 1013) % files);
            body += imageLine(name);
        }
        std::snprintf(name, sizeof name, "p%04u.html", page);
        if (!writePage(dir / name, body))
            return false;
    }
    return true;
}

// Names whose unseeded std::hash puts them all among the first 2,048 of the
// 131,072 slots that an open-addressed table of 60,000 names has: one run of
// probes that every look-up has to walk.
bool writeFlood(const std::filesystem::path& dir, bool crafted) {
    constexpr unsigned kNames = 60000;
    constexpr unsigned kLookups = 300000;
    std::filesystem::create_directories(dir / "n");
    std::vector<std::string> names;
    names.reserve(kNames);
    for (std::uint64_t counter = 0; names.size() < kNames; ++counter) {
        std::string name = "n" + std::to_string(counter * 2654435761u % 1000000007u) + ".gif";
        if (crafted && (std::hash<std::string_view>{}(name)&0x1FFFF) >= 2048)
            continue;
        std::ofstream(dir / "n" / name, std::ios::binary) << 'x';
        names.push_back(std::move(name));
    }
    std::string body;
    body.reserve(std::size_t{kLookups} * 40);
    for (unsigned i = 0; i < kLookups; ++i)
        body += imageLine("n/" + names[(i * 7919u) % kNames]);
    return writePage(dir / "page.html", body);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: quendal-bench-gen "
                     "crlf|line|refs|wildcard|wildcards|pastbound|alias|pages AMOUNT "
                     "TARGET\n"
                     "       quendal-bench-gen flood crafted|plain TARGET\n";
        return 2;
    }
    const std::string kind = argv[1];
    const std::uint64_t amount = std::strtoull(argv[2], nullptr, 10);
    const auto files = static_cast<unsigned>(amount);
    bool ok = false;
    if (kind == "crlf")
        ok = writeFiller(argv[3], amount, "", true);
    else if (kind == "line")
        ok = writeFiller(argv[3], amount, "<html><body><img src=\"", false);
    else if (kind == "refs")
        ok = writeReferences(argv[3], files);
    else if (kind == "wildcard")
        ok = writeWildcards(argv[3], files);
    else if (kind == "wildcards")
        ok = writeDistinctWildcards(argv[3], files);
    else if (kind == "pastbound" && files > 0)
        ok = writePastBound(argv[3], files);
    else if (kind == "alias" && files > 0)
        ok = writeAliases(argv[3], files);
    else if (kind == "pages" && files > 0)
        ok = writeManyPages(argv[3], files);
    else if (kind == "flood")
        ok = writeFlood(argv[3], std::string_view(argv[2]) == "crafted");
    if (!ok)
        std::cerr << "quendal-bench-gen: cannot write " << argv[3] << '\n';
    return ok ? 0 : 1;
}
