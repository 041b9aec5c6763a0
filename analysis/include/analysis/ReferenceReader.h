#pragma once
// Reads a page line by line and takes at most one reference from each line.
//
// A line ends at CR, at CR LF or at LF alone: pages saved on Windows, on old
// Macs and on everything else all count every line. Ctrl-Z ends the page.
// Lines have no length limit and the last needs no line end. From a line's
// first "SRC" (any letter case) on, the reference is the text between the
// first two double quotes, or the rest of the line after a single quote, or
// the rest of the line from "SRC" when there is no quote. A reference ends at
// a byte 0, as the system calls that look it up read it.
//
// A reference is handed out only once its line has been read to its end, so
// a read error part-way through a line yields nothing from that line.
//
// Asked to, the reader also tells whether a reference's SRC stands as an
// attribute name inside a tag (analysis/SrcAttribute.h has the rule), which
// decides whether a reference that finds no file is reported as missing.
//
// Memory stays bounded: the page is read in fixed blocks, and of a line only
// the reference is kept, up to kMaxReference bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class ByteReader;
}

namespace analysis {

/// One line's reference.
struct PageReference {
    /// 1-based number of the line it stands on; 0 when the reader was told
    /// not to count lines.
    std::uint64_t line = 0;
    /// The bytes as the page holds them (original case and slashes), up to a
    /// byte 0. Of a reference that is too long, its first kMaxReference bytes.
    std::string asWritten;
    bool tooLong = false; ///< longer than kMaxReference bytes: it names no file
    /// Its SRC stands as an attribute name inside a tag (analysis/SrcAttribute.h);
    /// false when the reader was told not to read tags.
    bool inTag = false;
};

/// The name a reference is looked up by: "a"–"z" upper-cased, every other
/// byte as it is, "/" turned into "\\".
[[nodiscard]] std::string lookupName(std::string_view asWritten);

class ReferenceReader {
public:
    /// Longer references cannot name a file on any host.
    static constexpr std::size_t kMaxReference = std::size_t{64} * 1024;

    /// Counting lines costs a second look at every byte of a page, so a
    /// caller that does not need line numbers can skip it.
    enum class LineNumbers { Counted, NotCounted };

    /// Telling where each SRC stands costs another look at every byte, so
    /// only a caller that reports missing references asks for it.
    enum class Tags { Read, NotRead };

    /// Reads from source, which must outlive the reader.
    explicit ReferenceReader(platform::ByteReader& source,
                             LineNumbers lineNumbers = LineNumbers::Counted,
                             Tags tags = Tags::NotRead);
    ~ReferenceReader();
    ReferenceReader(const ReferenceReader&) = delete;
    ReferenceReader& operator=(const ReferenceReader&) = delete;

    /// The next line's reference, or nothing when the page is exhausted.
    /// Lines without "SRC" are passed over. Throws what the source throws;
    /// the reader is of no further use then.
    [[nodiscard]] std::optional<PageReference> next();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace analysis
