#include "analysis/ReferenceReader.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace analysis {
namespace {

// Small pages (most of them) need no big buffer; a page that fills the first
// block is read in large ones from then on.
constexpr std::size_t kFirstBlockSize = 64 * 1024;
constexpr std::size_t kBlockSize = 1 << 20;
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfFile = '\x1a';
constexpr char kQuote = '"';

constexpr char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

bool isSrcAt(const char* p) {
    return upper(p[0]) == 'S' && upper(p[1]) == 'R' && upper(p[2]) == 'C';
}

// Index of the first case-blind "SRC" lying wholly in data[from, size), or size.
// Most lines have none, so this is the loop the whole page goes through.
std::size_t findSrc(const char* data, std::size_t from, std::size_t size) {
    std::size_t i = from;
#if defined(__SSE2__)
    // OR-ing 0x20 folds exactly 'S'/'s', 'R'/'r' and 'C'/'c' onto the lower-case letter.
    const __m128i fold = _mm_set1_epi8(0x20);
    const __m128i s = _mm_set1_epi8('s');
    const __m128i r = _mm_set1_epi8('r');
    const __m128i c = _mm_set1_epi8('c');
    auto load = [&](std::size_t at) {
        return _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), fold);
    };
    while (i + 18 <= size) {
        const __m128i hits = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(load(i), s), _mm_cmpeq_epi8(load(i + 1), r)),
            _mm_cmpeq_epi8(load(i + 2), c));
        if (const int mask = _mm_movemask_epi8(hits); mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        i += 16;
    }
#endif
    for (; i + 3 <= size; ++i)
        if (isSrcAt(data + i))
            return i;
    return size;
}

} // namespace

struct ReferenceReader::State {
    enum class Mode {
        Searching,   // no "SRC" yet on this line
        BeforeQuote, // after "SRC", before the first quote
        InQuote,     // between the first quote and the second
        SkipLine,    // the line's reference is taken; wait for its end
    };

    platform::ByteReader& source;
    std::vector<char> block = std::vector<char>(kFirstBlockSize);
    std::size_t pos = 0;
    std::size_t size = 0;
    bool pageEnded = false; // end of data or Ctrl-Z seen

    Mode mode = Mode::Searching;
    // Up to two bytes before the block, on the current line, that may start "SRC".
    std::string carry;
    std::string reference;
    bool overlong = false;

    explicit State(platform::ByteReader& s) : source(s) {}

    // Loads the next block; false at the end of the page.
    bool refill() {
        if (pageEnded)
            return false;
        if (size == block.size() && block.size() < kBlockSize)
            block.resize(kBlockSize);
        pos = 0;
        size = 0;
        while (size == 0) {
            size = source.read(std::span<char>(block.data(), block.size()));
            if (size == 0) {
                pageEnded = true;
                return false;
            }
        }
        if (const void* eof = std::memchr(block.data(), kEndOfFile, size)) {
            size = static_cast<std::size_t>(static_cast<const char*>(eof) - block.data());
            pageEnded = true;
        }
        return true;
    }

    void startReference(std::size_t afterSrc) {
        mode = Mode::BeforeQuote;
        reference = "SRC";
        overlong = false;
        carry.clear();
        pos = afterSrc;
    }

    void append(const char* from, const char* to) {
        if (overlong)
            return;
        if (reference.size() + static_cast<std::size_t>(to - from) > kMaxReference) {
            overlong = true;
            reference.clear();
            return;
        }
        for (const char* p = from; p != to; ++p)
            reference += *p == '/' ? '\\' : upper(*p);
    }

    // Ends the current reference; returns it unless it was too long to keep.
    std::optional<std::string> finishReference(Mode next) {
        mode = next;
        if (overlong) {
            overlong = false;
            reference.clear();
            return std::nullopt;
        }
        return std::move(reference);
    }

    // Looks for "SRC" in the block, including a start in the carried bytes.
    void search() {
        const char* data = block.data();
        for (std::size_t k = 0; k < carry.size(); ++k) {
            const std::size_t fromCarry = carry.size() - k;
            const std::size_t needed = 3 - fromCarry;
            if (size - pos < needed)
                break;
            char probe[3];
            std::memcpy(probe, carry.data() + k, fromCarry);
            std::memcpy(probe + fromCarry, data + pos, needed);
            if (isSrcAt(probe)) {
                startReference(pos + needed);
                return;
            }
        }
        const std::size_t hit = findSrc(data, pos, size);
        if (hit < size) {
            startReference(hit + 3);
            return;
        }
        // Keep the last two bytes, which may begin a "SRC" split across blocks.
        carry.append(data + std::max(pos, size - std::min<std::size_t>(size, 2)), data + size);
        if (carry.size() > 2)
            carry.erase(0, carry.size() - 2);
        pos = size;
    }

    std::optional<std::string> next() {
        for (;;) {
            if (pos == size && !refill()) {
                // The last line needs no line end.
                if (mode == Mode::BeforeQuote || mode == Mode::InQuote) {
                    if (auto ref = finishReference(Mode::Searching))
                        return ref;
                }
                mode = Mode::Searching;
                return std::nullopt;
            }
            const char* data = block.data();
            switch (mode) {
            case Mode::Searching:
                search();
                break;
            case Mode::SkipLine:
                if (const void* cr = std::memchr(data + pos, kCarriageReturn, size - pos)) {
                    pos = static_cast<std::size_t>(static_cast<const char*>(cr) - data) + 1;
                    mode = Mode::Searching;
                    carry.clear();
                } else {
                    pos = size;
                }
                break;
            case Mode::BeforeQuote:
            case Mode::InQuote: {
                const char* begin = data + pos;
                const char* end = data + size;
                const char* stop = begin;
                while (stop != end && *stop != kQuote && *stop != kCarriageReturn)
                    ++stop;
                append(begin, stop);
                pos = static_cast<std::size_t>(stop - data);
                if (stop == end)
                    break;
                ++pos;
                if (*stop == kCarriageReturn) {
                    carry.clear();
                    if (auto ref = finishReference(Mode::Searching))
                        return ref;
                } else if (mode == Mode::BeforeQuote) {
                    // The first quote: the reference starts after it.
                    mode = Mode::InQuote;
                    reference.clear();
                    overlong = false;
                } else if (auto ref = finishReference(Mode::SkipLine)) {
                    return ref;
                }
                break;
            }
            }
        }
    }
};

ReferenceReader::ReferenceReader(platform::ByteReader& source)
    : m_state(std::make_unique<State>(source)) {}

ReferenceReader::~ReferenceReader() = default;

std::optional<std::string> ReferenceReader::next() { return m_state->next(); }

} // namespace analysis
