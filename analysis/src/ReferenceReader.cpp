#include "analysis/ReferenceReader.h"

#include "analysis/SrcAttribute.h"

#include "platform/FileSystem.h"
#include "platform/PathRules.h"
#include "platform/ThreadName.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define QUENDAL_FIND_SRC_AVX2 1
#endif

namespace analysis {
namespace {

// Small pages (most of them) need no big buffer; a page that fills the first
// block is read in large ones from then on.
constexpr std::size_t kFirstBlockSize = std::size_t{64} * 1024;
constexpr std::size_t kBlockSize = std::size_t{512} * 1024;
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFile = '\x1a';
constexpr char kQuote = '"';

constexpr char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

bool isSrcAt(const char* p) {
    return upper(p[0]) == 'S' && upper(p[1]) == 'R' && upper(p[2]) == 'C';
}

bool isStop(const char* p) {
    return *p == kEndOfFile || isSrcAt(p);
}

constexpr std::size_t kNoStop = SIZE_MAX;

// The first stop among the candidates the search found from data + at (bit
// k: the byte at + k), or kNoStop: a candidate "SR" may lack its "C".
std::size_t firstStop(const char* data, std::size_t at, std::uint64_t candidates) {
    for (; candidates != 0; candidates &= candidates - 1) {
        const std::size_t k = at + static_cast<std::size_t>(std::countr_zero(candidates));
        if (isStop(data + k))
            return k;
    }
    return kNoStop;
}

#if defined(QUENDAL_FIND_SRC_AVX2)
// Where "SR" or a Ctrl-Z starts in the 32 bytes at data (each lane a set
// bit); the loads reach 1 byte past them. "SR" is rare in text, so the "C"
// is looked at only where it stands.
__attribute__((target("avx2"))) __m256i srOrCtrlZAvx2(const char* data) {
    const __m256i fold = _mm256_set1_epi8(0x20);
    const __m256i at0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
    const __m256i at1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 1));
    const __m256i s = _mm256_cmpeq_epi8(_mm256_or_si256(at0, fold), _mm256_set1_epi8('s'));
    const __m256i r = _mm256_cmpeq_epi8(_mm256_or_si256(at1, fold), _mm256_set1_epi8('r'));
    const __m256i eof = _mm256_cmpeq_epi8(at0, _mm256_set1_epi8(kEndOfFile));
    return _mm256_or_si256(_mm256_and_si256(s, r), eof);
}

// findStop 64 bytes at a time, where the processor has AVX2, while 66 bytes
// are left from i: the index of the first stop, or size with i moved on to
// where the rest is to be searched.
__attribute__((target("avx2"))) std::size_t findStopAvx2(const char* data, std::size_t& i,
                                                         std::size_t size) {
    while (i + 66 <= size) {
        const __m256i low = srOrCtrlZAvx2(data + i);
        const __m256i high = srOrCtrlZAvx2(data + i + 32);
        if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high)) == 0) {
            const auto candidates =
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(low))) |
                (std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32);
            if (const std::size_t hit = firstStop(data, i, candidates); hit != kNoStop)
                return hit;
        }
        i += 64;
    }
    return size;
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}

// MinGW does not align the stack for 64-byte registers, so Windows keeps to AVX2.
#if !defined(_WIN32)
#define QUENDAL_FIND_SRC_AVX512 1
// findStopAvx2 with 64 bytes to a register and one load a step, where the
// processor has AVX-512BW. Every "SRC" holds an "SR" or an "RC" that starts
// at an even offset of its step, so the step is compared two bytes at a
// time; an "RC" at the step's start belongs to an "S" just before it. Just
// after a read, that takes a third to two thirds of the time of a second,
// line-crossing load a step. i is left where the rest is to be searched
// from, the last step's last byte included: its "RC" was not looked at.
__attribute__((target("avx512bw"))) std::size_t findStopAvx512(const char* data, std::size_t& i,
                                                               std::size_t size) {
    const __m512i fold = _mm512_set1_epi8(0x20);
    const __m512i sr = _mm512_set1_epi16('s' | ('r' << 8)); // as the bytes stand in memory
    const __m512i rc = _mm512_set1_epi16('r' | ('c' << 8));
    const __m512i eof = _mm512_set1_epi8(kEndOfFile);
    const std::size_t from = i;
    while (i + 66 <= size) {
        const __m512i bytes = _mm512_loadu_si512(data + i);
        const __m512i folded = _mm512_or_si512(bytes, fold);
        const __mmask32 srAt = _mm512_cmpeq_epi16_mask(folded, sr);
        const __mmask32 rcAt = _mm512_cmpeq_epi16_mask(folded, rc);
        const __mmask64 eofAt = _mm512_cmpeq_epi8_mask(bytes, eof);
        if ((srAt | rcAt) != 0 || eofAt != 0) {
            if ((rcAt & 1U) != 0 && i > from && isSrcAt(data + i - 1))
                return i - 1;
            // Each pair found marks both its bytes; the "S" of an "RC" is the byte before.
            const std::uint64_t srBytes = _mm512_movepi8_mask(_mm512_movm_epi16(srAt));
            const std::uint64_t rcBytes = _mm512_movepi8_mask(_mm512_movm_epi16(rcAt));
            if (const std::size_t hit = firstStop(data, i, srBytes | (rcBytes >> 1U) | eofAt);
                hit != kNoStop)
                return hit;
        }
        i += 64;
    }
    if (i > from)
        --i;
    return size;
}

bool hasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512bw") != 0;
    return has;
}
#endif

// The widest search the processor has, as findStopAvx2.
std::size_t findStopWide(const char* data, std::size_t& i, std::size_t size) {
#if defined(QUENDAL_FIND_SRC_AVX512)
    if (hasAvx512())
        return findStopAvx512(data, i, size);
#endif
    return hasAvx2() ? findStopAvx2(data, i, size) : size;
}
#endif

// Index of the first stop in data[from, size), or size: a Ctrl-Z, or a
// case-blind "SRC" lying wholly in the range. Most lines have none, so this
// is the loop the whole page goes through, and the page's end is looked for
// in the same pass.
std::size_t findStop(const char* data, std::size_t from, std::size_t size) {
    std::size_t i = from;
#if defined(QUENDAL_FIND_SRC_AVX2)
    if (size - from >= 66) {
        if (const std::size_t hit = findStopWide(data, i, size); hit < size)
            return hit;
    }
#endif
#if defined(__SSE2__)
    // OR-ing 0x20 folds exactly 'S'/'s' and 'R'/'r' onto the lower-case letter.
    const __m128i fold = _mm_set1_epi8(0x20);
    const __m128i s = _mm_set1_epi8('s');
    const __m128i r = _mm_set1_epi8('r');
    const __m128i eof = _mm_set1_epi8(kEndOfFile);
    while (i + 18 <= size) {
        const __m128i at0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i at1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
        const __m128i hits = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(at0, fold), s),
                                                        _mm_cmpeq_epi8(_mm_or_si128(at1, fold), r)),
                                          _mm_cmpeq_epi8(at0, eof));
        const auto candidates = static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
        if (const std::size_t hit = firstStop(data, i, candidates); hit != kNoStop)
            return hit;
        i += 16;
    }
#endif
    for (; i + 3 <= size; ++i)
        if (isStop(data + i))
            return i;
    for (; i < size; ++i)
        if (data[i] == kEndOfFile)
            return i;
    return size;
}

// Number of line ends in data[from, to): each CR, and each LF that does not
// follow a CR (afterCr: the byte before from was a CR). Pages are mostly
// text between line ends, so this runs over every byte of a page.
std::uint64_t countLineEnds(const char* data, std::size_t from, std::size_t to, bool afterCr) {
    std::uint64_t count = 0;
    std::size_t i = from;
    // The first byte needs afterCr; from then on the byte before is in data.
    if (i < to) {
        if (data[i] == kCarriageReturn || (data[i] == kLineFeed && !afterCr))
            ++count;
        ++i;
    }
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(kCarriageReturn);
    const __m128i lf = _mm_set1_epi8(kLineFeed);
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= to) {
        // Each byte lane counts up to 255 line ends before it is summed up.
        __m128i lanes = zero;
        for (int round = 0; round < 255 && i + 16 <= to; ++round, i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i - 1));
            const __m128i lonelyLf =
                _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(bytes, lf));
            const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), lonelyLf);
            lanes = _mm_sub_epi8(lanes, ends); // a hit is -1
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; i < to; ++i) {
        if (data[i] == kCarriageReturn || (data[i] == kLineFeed && data[i - 1] != kCarriageReturn))
            ++count;
    }
    return count;
}

// Index of the first of a, b, c in data[from, size), or size.
std::size_t findAny(const char* data, std::size_t from, std::size_t size, char a, char b, char c) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    while (i + 16 <= size) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, va), _mm_cmpeq_epi8(bytes, vb)),
                         _mm_cmpeq_epi8(bytes, vc));
        if (const int mask = _mm_movemask_epi8(hits); mask != 0)
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
        i += 16;
    }
#endif
    for (; i < size; ++i)
        if (data[i] == a || data[i] == b || data[i] == c)
            return i;
    return size;
}

bool isLineEnd(char c) {
    return c == kCarriageReturn || c == kLineFeed;
}

// A read buffer whose bytes are not set first: every byte used was read
// into it, and a run of small pages would otherwise clear 64 KiB each. One
// first block is kept for the next page: freeing 64 KiB makes the allocator
// tidy all its small chunks, which for a site is once per page.
class Block {
public:
    explicit Block(std::size_t size) : m_size(size) {
        if (size == kFirstBlockSize)
            m_bytes.reset(g_spare.exchange(nullptr, std::memory_order_acquire));
        if (!m_bytes)
            m_bytes = allocate(size);
    }
    ~Block() { giveBack(); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    [[nodiscard]] char* data() noexcept { return m_bytes.get(); }
    [[nodiscard]] std::size_t size() const noexcept { return m_size; }
    /// Grows to size; the bytes held are not kept.
    void grow(std::size_t size) {
        giveBack();
        m_bytes = allocate(size);
        m_size = size;
    }

private:
    // The kernel copies a read into a buffer on a cache line's start a good
    // sixth faster than into one 16 bytes past it, where the allocator puts
    // a large block.
    static constexpr std::align_val_t kAlignment{64};
    struct Free {
        void operator()(char* bytes) const noexcept { ::operator delete[](bytes, kAlignment); }
    };
    using Bytes = std::unique_ptr<char[], Free>;

    static Bytes allocate(std::size_t size) {
        return Bytes(static_cast<char*>(::operator new[](size, kAlignment)));
    }

    // One for the process, not one per thread: a thread_local with a
    // destructor is not safe where thread-local storage is emulated (MinGW
    // frees the storage before the destructor runs).
    static inline std::atomic<char*> g_spare{nullptr};

    void giveBack() noexcept {
        if (m_size != kFirstBlockSize || !m_bytes)
            return;
        char* expected = nullptr;
        if (g_spare.compare_exchange_strong(expected, m_bytes.get(), std::memory_order_release))
            (void)m_bytes.release();
    }

    Bytes m_bytes;
    std::size_t m_size;
};

// Past kTurnsFrom bytes, a page whose reader allows it is read by two
// threads in turns: copying from the system's cache is most of a large
// page's time, and two processors copy it in half the time. Of the blocks
// that follow, this thread reads the even ones and a helper the odd ones,
// which it also searches for their first stop while the bytes are in its
// cache. The blocks are used in page order, so the result is the one a
// single thread gives; a read error is thrown where that one would meet it.
constexpr std::uint64_t kTurnsFrom = std::uint64_t{16} << 20;

class ReadInTurns {
public:
    // The blocks start at the page's byte from.
    ReadInTurns(platform::ByteReader& source, std::uint64_t from)
        : m_source(source), m_from(from), m_helper([this] { help(); }) {}
    ~ReadInTurns() { stop(); }
    ReadInTurns(const ReadInTurns&) = delete;
    ReadInTurns& operator=(const ReadInTurns&) = delete;

    // The next block's bytes, read into own or by the helper; none at the
    // end. They stay valid until the next call. firstStop is findStop() of
    // the whole block where the helper looked, else kNoStop.
    std::span<const char> next(Block& own, std::size_t& firstStop) {
        firstStop = kNoStop;
        release();
        if (m_tailAt != kNoTail) {
            const std::size_t got = m_source.readAt(m_tailAt, {own.data(), own.size()});
            m_tailAt += got;
            return {own.data(), got};
        }
        const std::uint64_t k = m_taken++;
        std::span<const char> bytes;
        if (k % 2 == 0) {
            bytes = {own.data(), m_source.readAt(offsetOf(k), {own.data(), kBlockSize})};
        } else {
            // The helper's buffer is read where it stands: handed to and fro,
            // every buffer would be written on one processor and read on the
            // other, and the copying takes twice as long.
            Slot& slot = slotOf(k);
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return slot.full; });
            }
            if (slot.error) {
                stop();
                std::rethrow_exception(slot.error);
            }
            m_held = &slot;
            bytes = {slot.block.data(), slot.size};
            firstStop = slot.firstStop;
        }
        // A short block ends the page, or the file changed meanwhile: the
        // rest is read front to back, as a single thread would.
        if (bytes.size() < kBlockSize) {
            stop();
            m_tailAt = offsetOf(k) + bytes.size();
        }
        return bytes;
    }

private:
    static constexpr std::uint64_t kNoTail = UINT64_MAX;

    struct Slot {
        Block block{kBlockSize};
        std::size_t size = 0;
        std::size_t firstStop = kNoStop;
        std::exception_ptr error;
        bool full = false; // the helper has read it; the mutex guards this
    };

    [[nodiscard]] std::uint64_t offsetOf(std::uint64_t k) const { return m_from + k * kBlockSize; }
    Slot& slotOf(std::uint64_t k) { return m_slots[(k / 2) % m_slots.size()]; }

    void help() noexcept {
        platform::nameThisThread("quendal-turns");
        for (std::uint64_t k = 1;; k += 2) {
            Slot& slot = slotOf(k);
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stopping || !slot.full; });
                if (m_stopping)
                    return;
            }
            // Until full is set, the slot is this thread's alone.
            try {
                slot.size = m_source.readAt(offsetOf(k), {slot.block.data(), kBlockSize});
                slot.firstStop = findStop(slot.block.data(), 0, slot.size);
            } catch (...) {
                slot.error = std::current_exception();
            }
            const bool last = slot.error || slot.size < kBlockSize;
            {
                const std::lock_guard lock(m_mutex);
                slot.full = true;
            }
            m_changed.notify_all();
            if (last)
                return;
        }
    }

    // The slot the last block came from goes back to the helper.
    void release() {
        if (m_held == nullptr)
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_held->full = false;
        }
        m_changed.notify_all();
        m_held = nullptr;
    }

    void stop() noexcept {
        if (!m_helper.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_helper.join();
    }

    platform::ByteReader& m_source;
    const std::uint64_t m_from;
    std::uint64_t m_taken = 0;        // blocks handed out
    std::uint64_t m_tailAt = kNoTail; // after a short block: where reading goes on
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::array<Slot, 2> m_slots;
    Slot* m_held = nullptr; // whose bytes next() gave last
    bool m_stopping = false;
    std::thread m_helper; // last: it starts once the rest is set up
};

} // namespace

std::string lookupName(std::string_view asWritten) {
    std::string name(asWritten);
    for (char& c : name)
        c = c == '/' ? '\\' : upper(c);
    return name;
}

struct ReferenceReader::State {
    enum class Mode {
        Searching,   // no "SRC" yet on this line
        BeforeQuote, // after "SRC", before the first quote
        InQuote,     // between the first quote and the second
        SkipLine,    // the line's reference is taken; wait for its end
    };

    platform::ByteReader& source;
    const bool countLines;
    const bool readTags;
    SrcAttributeScan tags; // has read every byte before pos, except the carry
    Block block{kFirstBlockSize};
    const char* bytes = nullptr; // the block's, or the helper's reading in turns
    std::size_t pos = 0;
    std::size_t size = 0;
    std::size_t tagsAt = 0; // the tags have read the block's bytes before this
    // The block's bytes before this are known to hold no Ctrl-Z. The search
    // looks for one on its way, so only a line's rest after its reference is
    // looked through separately.
    std::size_t clearTo = 0;
    bool pageEnded = false; // end of data or Ctrl-Z seen
    // findStop() of the whole block, where the helper reading in turns
    // looked; else kNoStop.
    std::size_t knownStop = kNoStop;
    std::uint64_t readSoFar = 0;
    std::optional<ReadInTurns> turns;
    bool frontToBack = false; // reading in turns could not start

    Mode mode = Mode::Searching;
    std::uint64_t line = 1; // the line pos stands on
    bool afterCr = false;   // the byte before pos was a CR: an LF there ends nothing
    // Up to two bytes before the block, on the current line, that may start
    // "SRC". The tags have not read them yet: they come before a SRC's start.
    std::string carry;
    PageReference reference;
    bool cutAtNul = false;

    State(platform::ByteReader& s, bool count, bool tagsToo)
        : source(s), countLines(count), readTags(tagsToo) {}

    void feed(const char* from, std::size_t count) {
        if (readTags && count > 0)
            tags.read({from, count});
    }

    // The tags read the block's bytes up to to, from where they stopped, in
    // one piece: they are told only where a SRC starts and where a line ends.
    void tagsTo(std::size_t to) {
        if (to > tagsAt)
            feed(bytes + tagsAt, to - tagsAt);
        tagsAt = to;
    }

    void startSrc() {
        if (readTags)
            tags.startSrc();
    }

    // The reference with what the tags say of its SRC; its line is read.
    PageReference finished() {
        reference.inTag = readTags && tags.srcIsAttribute();
        return std::exchange(reference, PageReference{});
    }

    // Loads the next block; false at the end of the page.
    bool refill() {
        tagsTo(size);
        if (pageEnded)
            return false;
        if (size == block.size() && block.size() < kBlockSize)
            block.grow(kBlockSize);
        pos = 0;
        tagsAt = 0;
        if (turns) {
            const std::span<const char> got = turns->next(block, knownStop);
            bytes = got.data();
            size = got.size();
        } else {
            bytes = block.data();
            size = source.read(std::span<char>(block.data(), block.size()));
            knownStop = kNoStop;
        }
        if (size == 0) {
            pageEnded = true;
            return false;
        }
        clearTo = knownStop == kNoStop ? 0 : knownStop;
        readSoFar += size;
        if (!turns && !frontToBack && readSoFar >= kTurnsFrom && size == kBlockSize &&
            source.readsInTurns()) {
            try {
                turns.emplace(source, readSoFar);
            } catch (const std::exception&) {
                // No thread or buffers to spare: one thread reads on alone.
                frontToBack = true;
            }
        }
        return true;
    }

    // The page ends at the Ctrl-Z at data[at].
    void endAt(std::size_t at) {
        size = at;
        clearTo = at;
        pageEnded = true;
    }

    // Makes sure no Ctrl-Z is left in the block before size.
    void endAtCtrlZ() {
        if (clearTo >= size)
            return;
        if (const void* eof = std::memchr(bytes + clearTo, kEndOfFile, size - clearTo))
            endAt(static_cast<std::size_t>(static_cast<const char*>(eof) - bytes));
        clearTo = size;
    }

    // src holds the three bytes of "SRC" as written; the reference goes on at afterSrc.
    void startReference(const char* src, std::size_t afterSrc) {
        mode = Mode::BeforeQuote;
        reference.line = countLines ? line : 0;
        reference.asWritten.assign(src, 3);
        reference.tooLong = false;
        cutAtNul = false;
        carry.clear();
        afterCr = false;
        pos = afterSrc;
    }

    void restartReference() {
        reference.asWritten.clear();
        reference.tooLong = false;
        cutAtNul = false;
    }

    void append(const char* from, const char* to) {
        if (cutAtNul || reference.tooLong)
            return;
        const auto given = static_cast<std::size_t>(to - from);
        std::size_t count = platform::beforeNul({from, given}).size();
        cutAtNul = count < given;
        const std::size_t room = kMaxReference - reference.asWritten.size();
        if (count > room) {
            count = room;
            reference.tooLong = true;
        }
        reference.asWritten.append(from, count);
    }

    // The line ends at data[at]; the reference is complete.
    PageReference endLine(std::size_t at) {
        tagsTo(at + 1);
        afterCr = bytes[at] == kCarriageReturn;
        ++line;
        pos = at + 1;
        mode = Mode::Searching;
        carry.clear();
        return finished();
    }

    // Looks for "SRC" in the block, including a start in the carried bytes.
    void search() {
        const char* data = bytes;
        for (std::size_t k = 0; k < carry.size(); ++k) {
            const std::size_t fromCarry = carry.size() - k;
            const std::size_t needed = 3 - fromCarry;
            if (size - pos < needed)
                break;
            char probe[3];
            std::copy_n(carry.data() + k, fromCarry, probe);
            std::copy_n(data + pos, needed, probe + fromCarry);
            if (isSrcAt(probe)) {
                feed(carry.data(), k);
                startSrc();
                feed(carry.data() + k, fromCarry);
                startReference(probe, pos + needed);
                return;
            }
        }
        std::size_t hit = knownStop != kNoStop && pos <= knownStop ? std::min(knownStop, size)
                                                                   : findStop(data, pos, size);
        if (hit < size && data[hit] == kEndOfFile) {
            endAt(hit);
            hit = size;
        }
        clearTo = std::max(clearTo, hit == size ? size : hit + 3);
        if (hit < size) {
            if (countLines)
                line += countLineEnds(data, pos, hit, afterCr);
            feed(carry.data(), carry.size());
            tagsTo(hit);
            startSrc();
            startReference(data + hit, hit + 3);
            return;
        }
        if (pos < size && countLines) {
            line += countLineEnds(data, pos, size, afterCr);
            afterCr = data[size - 1] == kCarriageReturn;
        }
        // Keep the last two bytes, which may begin a "SRC" split across blocks;
        // the tags read everything before them.
        if (size - pos >= 2) {
            feed(carry.data(), carry.size());
            tagsTo(size - 2);
            carry.assign(data + size - 2, 2);
        } else {
            carry.append(data + pos, size - pos);
            if (carry.size() > 2) {
                feed(carry.data(), carry.size() - 2);
                carry.erase(0, carry.size() - 2);
            }
        }
        // The carried bytes are read from the carry.
        tagsAt = size;
        pos = size;
    }

    std::optional<PageReference> next() {
        for (;;) {
            if (pos == size && !refill()) {
                // The last line needs no line end.
                const bool pending = mode != Mode::Searching;
                mode = Mode::Searching;
                if (pending)
                    return finished();
                return std::nullopt;
            }
            const char* data = bytes;
            switch (mode) {
            case Mode::Searching:
                search();
                break;
            case Mode::SkipLine: {
                endAtCtrlZ();
                const std::size_t end =
                    findAny(data, pos, size, kCarriageReturn, kLineFeed, kLineFeed);
                if (end < size)
                    return endLine(end);
                pos = size;
                break;
            }
            case Mode::BeforeQuote:
            case Mode::InQuote: {
                endAtCtrlZ();
                const std::size_t stop =
                    findAny(data, pos, size, kQuote, kCarriageReturn, kLineFeed);
                append(data + pos, data + stop);
                pos = stop;
                if (stop == size)
                    break;
                if (isLineEnd(data[stop]))
                    return endLine(stop);
                ++pos;
                if (mode == Mode::BeforeQuote) {
                    // The first quote: the reference starts after it.
                    mode = Mode::InQuote;
                    restartReference();
                } else {
                    mode = Mode::SkipLine;
                }
                break;
            }
            }
        }
    }
};

ReferenceReader::ReferenceReader(platform::ByteReader& source, LineNumbers lineNumbers, Tags tags)
    : m_state(std::make_unique<State>(source, lineNumbers == LineNumbers::Counted,
                                      tags == Tags::Read)) {}

ReferenceReader::~ReferenceReader() = default;

std::optional<PageReference> ReferenceReader::next() {
    return m_state->next();
}

} // namespace analysis
