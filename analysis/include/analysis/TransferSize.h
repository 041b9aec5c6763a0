#pragma once
// What a file weighs on the wire when the server compresses it: the bytes a
// gzip and a brotli response carry, Content-Length as the browser sees it.
//
// gzip is level 6, the default of zlib, Apache's mod_deflate and nginx.
// It is computed with libdeflate, whose level 6 is faster than zlib's and
// about as small: on 40 texts of 8 to 300 KiB from /usr/share/doc (HTML,
// plain text) and the files of examples/site, libdeflate's level 6 made
// 0.2 % fewer bytes than `gzip -6 -n` in all, 1.1 % fewer on the larger
// texts, and up to 8 bytes more on files of a few hundred bytes.
//
// brotli is quality 4 with a window of 2^18 bytes. Servers compress brotli
// on the fly at 4 to 6 (Apache's mod_brotli defaults to 5, nginx's module
// to 6); 11, what precompressed sites use, is far too slow for a response.
// 4 is the low end of that range because a run must not take longer than
// half of what `gzip -6` takes over the same files: quality 5 took 1.6 times
// as long as 4 for about 5 % fewer bytes on HTML, CSS and JavaScript. A site
// that serves precompressed files sends fewer bytes than this figure.
//
// Files whose first bytes show a format that is compressed already (JPEG,
// PNG, GIF, WebP, AVIF and MP4, web fonts, gzip, ZIP, xz, 7-Zip, Zstandard,
// WebM, Ogg, FLAC, MP3) are sent as they are, as servers do: both figures
// are then the file's own size.
//
// A file is read and compressed in pieces of kCompressionPiece bytes, so its
// size does not bound the memory. brotli streams across the pieces and is
// exact; gzip compresses each piece on its own (libdeflate has no stream),
// which for a file larger than one piece costs a few bytes per piece more
// than one stream would. Up to that size the gzip figure is exact.

#include "platform/FileSystem.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace analysis {

inline constexpr int kGzipLevel = 6;
inline constexpr int kBrotliQuality = 4;
inline constexpr int kBrotliWindowBits = 18;
inline constexpr std::size_t kCompressionPiece = std::size_t{4} << 20;

namespace detail {
class SizeCounter;
}

/// The bytes a server sends for one file, compressed.
struct CompressedSizes {
    std::int64_t gzip = 0;   ///< gzip level 6, its 10-byte header and 8-byte trailer included
    std::int64_t brotli = 0; ///< brotli quality 4, window 2^18
    friend bool operator==(const CompressedSizes&, const CompressedSizes&) = default;
};

/// The compressed sizes of bytes. Throws std::bad_alloc only.
[[nodiscard]] CompressedSizes compressedSizes(std::span<const char> bytes);

/// The compressed sizes of the files of one run, each distinct file
/// compressed once however many pages name it. Files are opened on the
/// caller's thread (FileSystem is not shared with the workers) and read and
/// compressed by a small pool of workers, a few files at a time: the results
/// do not depend on the number of workers or the order of work. Memory stays
/// bounded: a few open files, and per worker one piece and the compressors.
class TransferSizeCache {
public:
    /// workers: threads that compress; 0 compresses on the caller's thread
    /// inside request(). files must outlive the cache.
    explicit TransferSizeCache(platform::FileSystem& files, unsigned workers = 2);
    /// Stops the workers; files still queued are not compressed.
    ~TransferSizeCache();
    TransferSizeCache(const TransferSizeCache&) = delete;
    TransferSizeCache& operator=(const TransferSizeCache&) = delete;

    /// Starts compressing the file at path, known by key (the caller's
    /// identity of the file, e.g. FileSystem::pathKey of the path the
    /// look-up found). A key already asked for costs nothing more; path is
    /// then not looked at. Waits while the workers are a few files behind.
    /// Throws platform::FileError if the file cannot be opened (the key is
    /// then not remembered).
    void request(std::string_view key, std::string_view path);

    /// request() and sizes() are called from one thread, the cache's owner.
    /// The sizes of the file known by key, waiting until it is compressed;
    /// requests it first if it was not. Throws platform::FileError if it
    /// could not be opened or read (every time it is asked for).
    [[nodiscard]] CompressedSizes sizes(std::string_view key, std::string_view path);

    /// How many distinct files were asked for.
    [[nodiscard]] std::size_t fileCount() const;

private:
    struct Entry {
        bool done = false;
        CompressedSizes sizes;
        std::exception_ptr error;
    };
    struct Job {
        Entry* entry;
        std::unique_ptr<platform::ByteReader> reader;
    };
    struct KeyHash {
        using is_transparent = void; // NOLINT(readability-identifier-naming): the standard's name
        [[nodiscard]] std::size_t operator()(std::string_view key) const noexcept;
    };

    void work();

    platform::FileSystem& m_files;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>> m_entries;
    std::deque<Job> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
    std::unique_ptr<detail::SizeCounter> m_counter; // with no workers
};

} // namespace analysis
