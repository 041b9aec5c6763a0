/*
 * Checks analysis::compressedSizes against one-shot libdeflate gzip and brotli calls on the whole
 * buffer, and checks TransferSizeCache, which hands out those sizes per file through a file system
 * wrapper that counts opens and can make reads fail. All inputs come from two seeded generators,
 * so every run sees the same bytes. The cache tests run once for each of 0, 1 and 2 as the cache's
 * second constructor argument. They call request on files first and sizes afterwards, and expect
 * each file to be opened once and a failure to be reported again on later queries.
 */
#include "analysis/TransferSize.h"
#include "FailingFileSystem.h"
#include "FileErrorOf.h"
#include "TempDir.h"
#include "platform/FileSystem.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// Text that compresses as a page does: words repeating at varying distances.
std::string pageText(std::size_t size, unsigned seed) {
    // Markup, text with non-ASCII bytes and code fragments; picked at random, each followed by a
    // number, they repeat at irregular distances.
    static const char* const words[] = {"<div class=\"teaser\">",
                                        "Quendal ",
                                        "Seite ",
                                        "</p>\n",
                                        "<a href=\"bild.gif\">",
                                        "größe ",
                                        "function(x) ",
                                        "{ return ",
                                        "Varnholm ",
                                        "color: #336699; "};
    // A fixed seed makes the text reproducible, so a failing case reruns on identical bytes.
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        text += words[random() % std::size(words)];
        text += std::to_string(random() % 1000);
    }
    // The last word and number may overshoot, so the text is cut to exactly size bytes; a size of
    // 0 never enters the loop and yields an empty string.
    text.resize(size);
    return text;
}

// Each char keeps the low 8 bits of a 32-bit draw; such uniform bytes do not shrink, which the
// noise check below relies on.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// The sizes from the libraries' one-shot calls on the whole buffer: a gzip
// member as libdeflate writes it, and brotli with the same settings.
analysis::CompressedSizes oneShot(const std::string& bytes) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(analysis::kGzipLevel);
    // libdeflate returns 0 when the output does not fit; sizing the buffer by its bound rules that
    // out.
    std::vector<char> out(libdeflate_gzip_compress_bound(compressor, bytes.size()));
    const std::size_t gzip =
        libdeflate_gzip_compress(compressor, bytes.data(), bytes.size(), out.data(), out.size());
    libdeflate_free_compressor(compressor);

    // brotli starts as the buffer's capacity and BrotliEncoderCompress overwrites it with the
    // encoded length, so one variable carries both.
    std::size_t brotli = BrotliEncoderMaxCompressedSize(bytes.size());
    std::vector<std::uint8_t> encoded(brotli);
    EXPECT_TRUE(BrotliEncoderCompress(
        analysis::kBrotliQuality, analysis::kBrotliWindowBits, BROTLI_MODE_GENERIC, bytes.size(),
        reinterpret_cast<const std::uint8_t*>(bytes.data()), &brotli, encoded.data()));
    return {static_cast<std::int64_t>(gzip), static_cast<std::int64_t>(brotli)};
}

TEST(CompressedSizes, MatchTheLibrariesOnWholeFiles) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Besides empty and one-byte input, the case whose length is exactly kCompressionPiece must
    // still match a single stream, so a file of one piece is compressed whole.
    const Case cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"a small page", pageText(3000, 1)},
        {"a page of 1 MiB", pageText(1 << 20, 2)},
        {"a compressed picture", randomBytes(200000, 3)},
        {"exactly one piece", pageText(analysis::kCompressionPiece, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const analysis::CompressedSizes sizes = analysis::compressedSizes(c.bytes);
        EXPECT_EQ(sizes, oneShot(c.bytes));
    }
    // Text shrinks a lot, compressed pictures do not.
    const auto text = analysis::compressedSizes(pageText(100000, 5));
    // 100000 bytes of generated text must come out under 40% of their size, while random bytes
    // must not shrink at all under gzip.
    EXPECT_LT(text.gzip, 40000);
    EXPECT_LT(text.brotli, 40000);
    const auto noise = analysis::compressedSizes(randomBytes(100000, 6));
    EXPECT_GE(noise.gzip, 100000);
}

TEST(CompressedSizes, FilesCompressedAlreadyAreSentAsTheyAre) {
    const std::string body = pageText(20000, 8); // would shrink if it were compressed
    // Each head is the opening bytes of a format that is already compressed; followed by
    // compressible text, the file must still be reported at its raw size for both encodings.
    const std::string formats[] = {
        std::string("\xFF\xD8\xFF\xE0", 4),
        std::string("\x89PNG\r\n\x1A\n", 8),
        "GIF89a",
        std::string("RIFF\x10\0\0\0WEBPVP8 ", 16),
        std::string("\0\0\0\x1C"
                    "ftypavif",
                    12),
        "wOF2",
        "\x1F\x8B\x08",
        "PK\x03\x04",
    };
    for (const std::string& head : formats) {
        SCOPED_TRACE(testing::PrintToString(head));
        const std::string file = head + body;
        const auto size = static_cast<std::int64_t>(file.size());
        // The extra parentheses keep the brace initialiser's comma from splitting the macro
        // arguments.
        EXPECT_EQ(analysis::compressedSizes(file), (analysis::CompressedSizes{size, size}));
    }
    // Near misses are compressed.
    for (const std::string& head :
         {std::string("\xFF\xD8"), std::string("GIF90a"), std::string("RIFF\x10\0\0\0WAVE", 12)}) {
        SCOPED_TRACE(testing::PrintToString(head));
        EXPECT_EQ(analysis::compressedSizes(head + body), oneShot(head + body));
    }
}

// Past one piece gzip is compressed piece by piece: it stays within a few
// bytes per piece of one stream, and brotli, which streams, stays exact.
TEST(CompressedSizes, FilesOfManyPiecesStayCloseToOneStream) {
    // Two whole pieces and a remainder, so gzip works on at least three pieces here.
    const std::string text = pageText(2 * analysis::kCompressionPiece + 12345, 7);
    const analysis::CompressedSizes pieces = analysis::compressedSizes(text);
    const analysis::CompressedSizes whole = oneShot(text);
    EXPECT_EQ(pieces.brotli, whole.brotli);
    // Pieces may come out up to 64 bytes smaller than one stream.
    EXPECT_GE(pieces.gzip, whole.gzip - 64);
    // The upper bound allows 0.2% of the whole plus 64 bytes for each of three pieces: a
    // one-stream size of 50000 permits up to 50000 + 100 + 192 = 50292.
    EXPECT_LE(pieces.gzip, whole.gzip + whole.gzip / 500 + std::int64_t{3} * 64);
}

class TransferSizeCacheTest : public testing::TestWithParam<unsigned> {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = dir.path() / name;
        writeFile(path, bytes);
        return path.string();
    }

    TempDir dir;
    // The cache reads through this wrapper rather than the host file system, so the tests can
    // count opens and inject read faults.
    platform::FailingFileSystem files{platform::makeHostFileSystem()};
};

TEST_P(TransferSizeCacheTest, GivesEachFilesSizesAndReadsItOnce) {
    std::vector<std::string> contents;
    std::vector<std::string> paths;
    for (unsigned i = 0; i < 12; ++i) {
        // Every third file is random bytes (i = 0 gives 5000 of them); the others are text of i *
        // 7919 bytes, so no file is empty.
        contents.push_back(i % 3 == 0 ? randomBytes(5000 + std::size_t{i} * 997, i)
                                      : pageText(std::size_t{i} * 7919, i));
        paths.push_back(write("datei" + std::to_string(i), contents.back()));
    }
    // Longer than one piece, so the cache also meets a file compressed in pieces; static builds it
    // once for all parameter instances.
    static const std::string large = pageText(analysis::kCompressionPiece + 100, 99);
    contents.push_back(large);
    paths.push_back(write("gross.js", contents.back()));

    analysis::TransferSizeCache cache(files, GetParam());
    for (const std::string& path : paths)
        cache.request(path, path);
    // Asked again, by many pages, in another order.
    for (std::size_t round = 0; round < 3; ++round)
        for (std::size_t i = paths.size(); i-- > 0;) {
            SCOPED_TRACE(paths[i]);
            EXPECT_EQ(cache.sizes(paths[i], paths[i]), analysis::compressedSizes(contents[i]));
        }
    // Thirteen files, one request each and three rounds of queries, yet only thirteen opens: sizes
    // must be served from what request computed.
    EXPECT_EQ(files.openCount(), static_cast<int>(paths.size()));
    EXPECT_EQ(cache.fileCount(), paths.size());

    // A known key is answered from the cache, even when its file has gone
    // and the path given names nothing.
    std::filesystem::remove(paths[0]);
    // The first argument is the key and the second the path; a known key never reaches the path.
    EXPECT_EQ(cache.sizes(paths[0], dir.path().string() + "/fehlt"),
              analysis::compressedSizes(contents[0]));
}

TEST_P(TransferSizeCacheTest, ReportsFilesThatCannotBeOpenedOrRead) {
    const std::string good = write("gut.html", pageText(10000, 1));
    analysis::TransferSizeCache cache(files, GetParam());

    const std::string missing = (dir.path() / "fehlt.css").string();
    // Both request and sizes report the missing file with its file-not-found code.
    EXPECT_EQ(fileErrorCode([&] { cache.request(missing, missing); }),
              platform::SystemCode::FileNotFound);
    EXPECT_EQ(fileErrorCode([&] { (void)cache.sizes(missing, missing); }),
              platform::SystemCode::FileNotFound);

    const std::string broken = write("kaputt.js", pageText(300000, 2));
    // Reads fail after 70000 of the 300000 bytes; request itself does not throw here, the fault
    // surfaces from sizes.
    files.failReadsAfter(70000, platform::SystemCode::ReadFault);
    cache.request(broken, broken);
    // Healing before the queries shows the fault is kept, not retried: both later queries still
    // report ReadFault.
    files.heal();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(fileErrorCode([&] { (void)cache.sizes(broken, broken); }),
                  platform::SystemCode::ReadFault);

    // The failures touch no other file.
    EXPECT_EQ(cache.sizes(good, good), analysis::compressedSizes(pageText(10000, 1)));
}

// The parameter value becomes the instance name suffix, e.g. Workers/TransferSizeCacheTest.…/2.
INSTANTIATE_TEST_SUITE_P(Workers, TransferSizeCacheTest, testing::Values(0U, 1U, 2U),
                         [](const auto& info) { return std::to_string(info.param); });

} // namespace
