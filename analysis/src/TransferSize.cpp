/*
 * Estimates how many bytes a file takes when sent with gzip and with brotli. SizeCounter splits
 * the file into pieces of kCompressionPiece bytes, deflates each piece on its own with libdeflate,
 * and streams all pieces through one brotli encoder; a file whose first bytes match a compressed
 * format counts at its own size for both. TransferSizeCache keeps one result per key. Its request
 * opens the file and either counts it at once, when there are no workers, or queues it for worker
 * threads, each with its own SizeCounter. sizes waits until the entry is done and rethrows any
 * error the count met, while one mutex and one condition variable guard the entries and the queue.
 */
#include "analysis/TransferSize.h"

#include "base/KeyedHash.h"

#include <brotli/encode.h>
#include <libdeflate.h>

#include <algorithm>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>

namespace analysis {

namespace {

// Every gzip count starts from these 18 bytes, so even an empty file counts 18 plus its deflate
// output.
constexpr std::int64_t kGzipFraming = 10 + 8; // header without a name, CRC-32 and length

// Leading bytes of the formats that are compressed already, and where they stand.
struct Signature {
    std::size_t offset;
    std::string_view bytes;
};
constexpr Signature kCompressedFormats[] = {
    {0, "\xFF\xD8\xFF"},             // JPEG
    {0, "\x89PNG\r\n\x1A\n"},        // PNG
    {0, "GIF87a"},                   // GIF
    {0, "GIF89a"},                   // GIF
    {8, "WEBP"},                     // WebP, after "RIFF" and a length
    {4, "ftyp"},                     // AVIF, HEIC, MP4, MOV
    {0, "wOFF"},                     // WOFF
    {0, "wOF2"},                     // WOFF2
    {0, "\x1F\x8B"},                 // gzip
    {0, "PK\x03\x04"},               // ZIP and the formats built on it
    {0, "\xFD\x37\x7A\x58\x5A"},     // xz
    {0, "\x37\x7A\xBC\xAF\x27\x1C"}, // 7-Zip
    {0, "\x28\xB5\x2F\xFD"},         // Zstandard
    {0, "\x1A\x45\xDF\xA3"},         // WebM, Matroska
    {0, "OggS"},                     // Ogg
    {0, "fLaC"},                     // FLAC
    {0, "ID3"},                      // MP3
};

// A head too short for a signature at its offset never matches it: WebP needs at least 8 + 4 = 12
// bytes.
[[nodiscard]] bool isCompressedFormat(std::string_view head) {
    return std::any_of(std::begin(kCompressedFormats), std::end(kCompressedFormats),
                       [head](const Signature& format) {
                           return head.size() >= format.offset + format.bytes.size() &&
                                  head.substr(format.offset, format.bytes.size()) == format.bytes;
                       });
}

struct DeflateFree {
    void operator()(libdeflate_compressor* compressor) const noexcept {
        libdeflate_free_compressor(compressor);
    }
};
struct BrotliFree {
    void operator()(BrotliEncoderState* state) const noexcept {
        BrotliEncoderDestroyInstance(state);
    }
};

} // namespace

// Counts the compressed bytes of one file after another, fed in any pieces.
// Everything it allocates is kept from file to file.
class detail::SizeCounter {
public:
    // The piece buffer and the deflate output buffer are allocated once and kept for every file.
    // m_deflatedSize is libdeflate's bound for a full piece, so the output of any piece fits.
    SizeCounter()
        : m_deflate(libdeflate_alloc_compressor(kGzipLevel)),
          m_piece(std::make_unique_for_overwrite<char[]>(kCompressionPiece)),
          m_deflatedSize(libdeflate_deflate_compress_bound(nullptr, kCompressionPiece)),
          m_deflated(std::make_unique_for_overwrite<char[]>(m_deflatedSize)) {
        if (!m_deflate)
            throw std::bad_alloc();
    }

    // Must run before each file. It makes a new brotli encoder, with reset destroying any encoder
    // left over, and sets quality and window before any input. It then resets the sums to the gzip
    // framing and clears the as-is flags.
    void begin() {
        m_brotli.reset(BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
        if (!m_brotli)
            throw std::bad_alloc();
        BrotliEncoderSetParameter(m_brotli.get(), BROTLI_PARAM_QUALITY, kBrotliQuality);
        BrotliEncoderSetParameter(m_brotli.get(), BROTLI_PARAM_LGWIN, kBrotliWindowBits);
        m_sizes = {kGzipFraming, 0};
        m_used = 0;
        m_anyPiece = false;
        m_sentAsIs = false;
        m_sentAsIsBytes = 0;
    }

    // A full piece is compressed only when more bytes come: the last piece
    // goes to brotli together with the end, as one stream over the whole
    // file would, and costs no empty closing block.
    void add(std::span<const char> bytes) {
        // A piece is compressed only once it is full and another byte follows. With exactly
        // kCompressionPiece bytes, the loop copies them all and compresses nothing, which leaves
        // the piece to finish.
        while (!bytes.empty()) {
            if (full())
                compressPiece(BROTLI_OPERATION_PROCESS);
            const std::size_t n = std::min(bytes.size(), kCompressionPiece - m_used);
            std::copy_n(bytes.data(), n, m_piece.get() + m_used);
            bytes = bytes.subspan(n);
            m_used += n;
        }
    }

    [[nodiscard]] bool full() const { return m_used == kCompressionPiece; }

    /// The free part of the piece, to read straight into (not full()); then filled().
    [[nodiscard]] std::span<char> room() const {
        return {m_piece.get() + m_used, kCompressionPiece - m_used};
    }
    void filled(std::size_t bytes) { m_used += bytes; }

    // Compresses what is left, even nothing, with FINISH so that brotli closes its stream, then
    // drops the encoder. A file sent as-is counts its raw bytes for both sizes.
    [[nodiscard]] CompressedSizes finish() {
        compressPiece(BROTLI_OPERATION_FINISH);
        m_brotli.reset();
        if (m_sentAsIs)
            return {m_sentAsIsBytes, m_sentAsIsBytes};
        return m_sizes;
    }

private:
    void compressPiece(BrotliEncoderOperation operation) {
        // The format is judged once per file, from the first piece's bytes, and later pieces
        // follow that answer. A piece sent as-is is only counted and never reaches brotli.
        if (!m_anyPiece)
            m_sentAsIs = isCompressedFormat({m_piece.get(), m_used});
        m_anyPiece = true;
        if (m_sentAsIs) {
            m_sentAsIsBytes += static_cast<std::int64_t>(m_used);
            m_used = 0;
            return;
        }
        m_sizes.gzip += static_cast<std::int64_t>(libdeflate_deflate_compress(
            m_deflate.get(), m_piece.get(), m_used, m_deflated.get(), m_deflatedSize));
        streamBrotli({m_piece.get(), m_used}, operation);
        m_used = 0;
    }

    // No output buffer is given (noRoom is 0), so brotli keeps its output until
    // BrotliEncoderTakeOutput hands it over, and only its length is added. The loop runs until all
    // input is taken and no output waits, or, for FINISH, until the encoder reports the stream
    // finished.
    void streamBrotli(std::span<const char> bytes, BrotliEncoderOperation operation) {
        std::size_t available = bytes.size();
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the C API takes bytes
        const auto* next = reinterpret_cast<const std::uint8_t*>(bytes.data());
        std::size_t noRoom = 0;
        for (;;) {
            if (!BrotliEncoderCompressStream(m_brotli.get(), operation, &available, &next, &noRoom,
                                             nullptr, nullptr))
                throw std::bad_alloc(); // it fails only when it cannot allocate
            std::size_t taken = 0;
            (void)BrotliEncoderTakeOutput(m_brotli.get(), &taken);
            m_sizes.brotli += static_cast<std::int64_t>(taken);
            const bool more = BrotliEncoderHasMoreOutput(m_brotli.get()) != 0;
            if (operation == BROTLI_OPERATION_FINISH ? BrotliEncoderIsFinished(m_brotli.get()) != 0
                                                     : available == 0 && !more)
                return;
        }
    }

    std::unique_ptr<libdeflate_compressor, DeflateFree> m_deflate;
    std::unique_ptr<BrotliEncoderState, BrotliFree> m_brotli;
    std::unique_ptr<char[]> m_piece;
    std::size_t m_used = 0;
    std::size_t m_deflatedSize;
    std::unique_ptr<char[]> m_deflated;
    CompressedSizes m_sizes;
    bool m_anyPiece = false;
    bool m_sentAsIs = false;
    std::int64_t m_sentAsIsBytes = 0;
};

namespace {

using detail::SizeCounter;

// Reads straight into the counter's piece. When the piece is full, one more byte is read to learn
// whether the file goes on. If it does, add compresses the full piece with PROCESS; if not, finish
// compresses it with FINISH.
[[nodiscard]] CompressedSizes readAndCount(SizeCounter& counter, platform::ByteReader& reader) {
    counter.begin();
    for (;;) {
        if (counter.full()) { // is there more?
            char next = 0;
            if (reader.read({&next, 1}) == 0)
                return counter.finish();
            counter.add({&next, 1});
            continue;
        }
        const std::size_t got = reader.read(counter.room());
        if (got == 0)
            return counter.finish();
        counter.filled(got);
    }
}

} // namespace

CompressedSizes compressedSizes(std::span<const char> bytes) {
    SizeCounter counter;
    counter.begin();
    counter.add(bytes);
    return counter.finish();
}

std::size_t TransferSizeCache::KeyHash::operator()(std::string_view key) const noexcept {
    return static_cast<std::size_t>(base::keyedHash(key));
}

// Each worker thread runs work until the destructor stops it. With no workers, request counts
// files on the calling thread.
TransferSizeCache::TransferSizeCache(platform::FileSystem& files, unsigned workers)
    : m_files(files) {
    m_workers.reserve(workers);
    for (unsigned i = 0; i < workers; ++i)
        m_workers.emplace_back([this] { work(); });
}

// m_stopping is set under the lock, so no worker misses it between its check and its wait. A
// worker finishes the file it is counting, then returns at its next wait, even with jobs still
// queued.
TransferSizeCache::~TransferSizeCache() {
    {
        const std::scoped_lock lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

// A key already known returns at once, whether its count is done or still queued. The lock is let
// go while the file opens.
void TransferSizeCache::request(std::string_view key, std::string_view path) {
    std::unique_lock lock(m_mutex);
    if (m_entries.find(key) != m_entries.end())
        return;
    lock.unlock();
    // Opening may throw; the key is remembered only for a file that opened.
    std::unique_ptr<platform::ByteReader> reader = m_files.openForReading(path);
    // With no workers, the file is counted here with one counter that is made on first use and
    // kept. An error is stored in the entry, for sizes to rethrow.
    if (m_workers.empty()) {
        if (!m_counter)
            m_counter = std::make_unique<SizeCounter>();
        Entry entry;
        try {
            entry.sizes = readAndCount(*m_counter, *reader);
        } catch (...) {
            entry.error = std::current_exception();
        }
        entry.done = true;
        lock.lock();
        m_entries.emplace(key, std::move(entry));
        return;
    }
    lock.lock();
    // A few files waiting per worker keep them busy; more would only hold
    // open files.
    m_changed.wait(lock, [this] { return m_queue.size() < 2 * m_workers.size(); });
    // The entry sits in m_entries, not yet done, before its job is queued. The job points at it,
    // and the worker sets its result under the lock.
    Entry& entry = m_entries.emplace(key, Entry{}).first->second;
    m_queue.push_back({&entry, std::move(reader)});
    lock.unlock();
    m_changed.notify_all();
}

CompressedSizes TransferSizeCache::sizes(std::string_view key, std::string_view path) {
    request(key, path);
    std::unique_lock lock(m_mutex);
    // request either returns with the key in m_entries or throws, so find succeeds here. A stored
    // error is rethrown on every call for that key.
    const Entry& entry = m_entries.find(key)->second;
    m_changed.wait(lock, [&entry] { return entry.done; });
    if (entry.error)
        std::rethrow_exception(entry.error);
    return entry.sizes;
}

std::size_t TransferSizeCache::fileCount() const {
    const std::scoped_lock lock(m_mutex);
    return m_entries.size();
}

// Each worker keeps one SizeCounter for all its files. The lock is held only to take a job and to
// store its result, so reading and compressing run without it.
void TransferSizeCache::work() {
    SizeCounter counter;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        m_changed.notify_all(); // room in the queue
        CompressedSizes sizes;
        std::exception_ptr error;
        try {
            sizes = readAndCount(counter, *job.reader);
        } catch (...) {
            error = std::current_exception();
        }
        job.reader.reset();
        lock.lock();
        job.entry->sizes = sizes;
        job.entry->error = error;
        job.entry->done = true;
        m_changed.notify_all();
    }
}

} // namespace analysis
