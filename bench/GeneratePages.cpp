// Writes the inputs of bench/run quickly, in large blocks:
//   quendal-bench-gen crlf BYTES FILE   page of ~100-byte CRLF lines, no "src"
//   quendal-bench-gen line BYTES FILE   page that is one single line: an
//                                       unclosed src=" near the start, then text
//   quendal-bench-gen refs COUNT DIR    DIR/page.html with COUNT distinct
//                                       references to files in 100 folders
//                                       (names lower case on disk, 1 byte each)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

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

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: quendal-bench-gen crlf|line|refs AMOUNT TARGET\n";
        return 2;
    }
    const std::string kind = argv[1];
    const std::uint64_t amount = std::strtoull(argv[2], nullptr, 10);
    bool ok = false;
    if (kind == "crlf")
        ok = writeFiller(argv[3], amount, "", true);
    else if (kind == "line")
        ok = writeFiller(argv[3], amount, "<html><body><img src=\"", false);
    else if (kind == "refs")
        ok = writeReferences(argv[3], static_cast<unsigned>(amount));
    if (!ok)
        std::cerr << "quendal-bench-gen: cannot write " << argv[3] << '\n';
    return ok ? 0 : 1;
}
