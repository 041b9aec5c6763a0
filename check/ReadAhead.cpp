#include "ReadAhead.h"

#include "platform/ThreadName.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace check {
namespace {

constexpr std::size_t kChunk = std::size_t{64} * 1024;

// Each thread's own buffer to read pages into: most pages fit it whole. A
// plain pointer, freed by ReadingThread::freeBuffer: a thread_local with a
// destructor is not safe where thread-local storage is emulated (MinGW
// frees the storage before the destructor runs).
thread_local char* g_chunk = nullptr;

char* readingChunk() {
    if (g_chunk == nullptr)
        g_chunk = new char[kChunk];
    return g_chunk;
}

// The bytes read ahead, then the open file where they stop, then what
// opening or reading failed with.
class ReadAheadReader : public platform::ByteReader {
public:
    std::size_t read(std::span<char> buffer) override {
        if (at < bytes.size()) {
            const std::size_t count = std::min(buffer.size(), bytes.size() - at);
            std::memcpy(buffer.data(), bytes.data() + at, count);
            at += count;
            // A page of the run is kept only while it is needed: whole, to the
            // end of its analysis (heldBytes), else up to the open file.
            if (at == bytes.size() && rest)
                bytes = {};
            return count;
        }
        if (error)
            std::rethrow_exception(std::exchange(error, nullptr));
        return rest ? rest->read(buffer) : 0;
    }

    // A large page is read in turns from the open file, which gives the
    // same bytes at the same offsets; not where reading ahead failed.
    [[nodiscard]] bool readsInTurns() const noexcept override {
        return rest && !error && rest->readsInTurns();
    }
    [[nodiscard]] std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
        return rest->readAt(offset, buffer);
    }

    [[nodiscard]] std::optional<std::string_view> heldBytes() const noexcept override {
        if (rest || error)
            return std::nullopt;
        return std::string_view(bytes);
    }

    std::string bytes;
    std::size_t at = 0;
    std::unique_ptr<platform::ByteReader> rest; ///< null once the page ended
    std::exception_ptr error;
};

} // namespace

analysis::PageAhead readPageAhead(platform::FileSystem& fs, const std::string& fullPath,
                                  std::size_t upTo) {
    analysis::PageAhead ahead;
    try {
        ahead.entry = fs.findPage(fullPath);
        ahead.lookedUp = true;
    } catch (...) {
        // The analysis looks again and fails there, as without reading ahead.
        return ahead;
    }
    auto reader = std::make_unique<ReadAheadReader>();
    try {
        reader->rest =
            ahead.entry ? fs.openFound(fullPath, *ahead.entry) : fs.openForReading(fullPath);
        char* const chunk = readingChunk();
        while (reader->bytes.size() < upTo) {
            const std::size_t want = std::min(kChunk, upTo - reader->bytes.size());
            const std::size_t got = reader->rest->read({chunk, want});
            reader->bytes.append(chunk, got);
            if (got == 0) {
                reader->rest.reset(); // closed now, not when the analysis gets to it
                break;
            }
        }
    } catch (...) {
        reader->rest.reset();
        reader->error = std::current_exception();
    }
    ahead.page = std::move(reader);
    return ahead;
}

ReadingThread::ReadingThread() noexcept {
    platform::nameThisThread("quendal-read");
}

void ReadingThread::freeBuffer() noexcept {
    delete[] std::exchange(g_chunk, nullptr);
}

unsigned readingThreads(unsigned most, unsigned keptForMain) {
    if (const char* given = std::getenv("QUENDAL_THREADS"); given != nullptr) {
        const std::string_view text(given);
        unsigned threads = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
        if (error == std::errc() && end == text.data() + text.size() && threads >= 1)
            return std::min(threads - 1, most);
    }
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp(processors > keptForMain ? processors - keptForMain : 0U, 1U, most);
}

} // namespace check
