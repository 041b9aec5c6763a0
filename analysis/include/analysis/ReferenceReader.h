#pragma once
// Reads a page line by line and takes at most one reference from each line.
//
// A line ends at CR; an LF right after it belongs to the line end, an LF
// anywhere else is an ordinary byte. Ctrl-Z ends the page. Lines have no
// length limit and the last needs no line end. Each line is upper-cased
// (a–z only); from its first "SRC" on, the reference is the text between the
// first two double quotes, or the rest after a single quote, or the rest from
// "SRC" when there is no quote; '/' becomes '\\'.
//
// Memory stays bounded: the page is read in fixed blocks, and of a line only
// the reference is kept, up to kMaxReference bytes.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class ByteReader;
}

namespace analysis {

class ReferenceReader {
public:
    /// Longer references cannot name a file on any host and are dropped whole.
    static constexpr std::size_t kMaxReference = 64 * 1024;

    /// Reads from source, which must outlive the reader.
    explicit ReferenceReader(platform::ByteReader& source);
    ~ReferenceReader();
    ReferenceReader(const ReferenceReader&) = delete;
    ReferenceReader& operator=(const ReferenceReader&) = delete;

    /// The next line's reference, or nothing when the page is exhausted.
    /// Lines without "SRC" are passed over. Throws what the source throws.
    [[nodiscard]] std::optional<std::string> next();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace analysis
