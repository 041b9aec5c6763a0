// Reads fuzzer bytes as a page, handed out in fuzzer-chosen pieces, and checks
// the references against a line-by-line model of the page rules: the result
// must not depend on how the bytes arrive. Where each SRC stands (in a tag or
// not) must be what one SrcAttributeScan says that reads the whole page in
// one go, told of each line's first SRC.

#include "analysis/ReferenceReader.h"
#include "analysis/SrcAttribute.h"
#include "platform/FileSystem.h"

#include "PiecewiseReader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

struct Expected {
    std::uint64_t line;
    std::string asWritten; // whole, however long
    bool inTag;
};

// The page rules written out plainly: whole lines, then the reference steps.
std::vector<Expected> model(std::string_view page) {
    page = page.substr(0, page.find('\x1a'));
    std::vector<Expected> references;
    analysis::SrcAttributeScan tags;
    std::size_t tagsRead = 0;
    std::size_t pos = 0;
    std::uint64_t number = 0;
    while (pos < page.size()) {
        std::size_t end = page.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = page.size();
        const std::string line(page.substr(pos, end - pos));
        const std::size_t lineStart = pos;
        ++number;
        pos = end + 1;
        if (end < page.size() && page[end] == '\r' && pos < page.size() && page[pos] == '\n')
            ++pos;

        std::string upperLine = line;
        std::transform(upperLine.begin(), upperLine.end(), upperLine.begin(), upper);
        const std::size_t src = upperLine.find("SRC");
        if (src == std::string::npos)
            continue;
        // The tags read everything up to the SRC, then the line with its end.
        tags.read(page.substr(tagsRead, lineStart + src - tagsRead));
        tags.startSrc();
        tagsRead = std::min(end + 1, page.size());
        tags.read(page.substr(lineStart + src, tagsRead - (lineStart + src)));
        const bool inTag = tags.srcIsAttribute();
        std::string rest = line.substr(src);
        if (const std::size_t q = rest.find('"'); q != std::string::npos)
            rest.erase(0, q + 1);
        if (const std::size_t q = rest.find('"'); q != std::string::npos)
            rest.erase(q);
        if (const std::size_t nul = rest.find('\0'); nul != std::string::npos)
            rest.erase(nul);
        references.push_back({number, std::move(rest), inTag});
    }
    return references;
}

std::vector<analysis::PageReference> readAll(std::string_view page,
                                             std::vector<std::size_t> pieces) {
    PiecewiseReader source(std::string(page), std::move(pieces));
    analysis::ReferenceReader reader(source, analysis::ReferenceReader::LineNumbers::Counted,
                                     analysis::ReferenceReader::Tags::Read);
    std::vector<analysis::PageReference> references;
    while (auto reference = reader.next())
        references.push_back(std::move(*reference));
    // An exhausted reader stays exhausted.
    if (reader.next())
        std::abort();
    return references;
}

// A reference longer than the reader keeps must come out marked, holding the
// start of the whole one; every other one exactly.
bool agrees(const analysis::PageReference& got, const Expected& want) {
    if (got.line != want.line || got.inTag != want.inTag)
        return false;
    constexpr std::size_t kKept = analysis::ReferenceReader::kMaxReference;
    if (want.asWritten.size() > kKept)
        return got.tooLong && got.asWritten == std::string_view(want.asWritten).substr(0, kKept);
    return !got.tooLong && got.asWritten == want.asWritten;
}

void check(const char* what, const std::vector<analysis::PageReference>& got,
           const std::vector<Expected>& want) {
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        if (!agrees(got[i], want[i])) {
            std::fprintf(stderr,
                         "%s: reference %zu: got line %llu, %zu bytes%s%s; expected line %llu, %zu "
                         "bytes%s\n",
                         what, i, static_cast<unsigned long long>(got[i].line),
                         got[i].asWritten.size(), got[i].tooLong ? " (too long)" : "",
                         got[i].inTag ? " in a tag" : "",
                         static_cast<unsigned long long>(want[i].line), want[i].asWritten.size(),
                         want[i].inTag ? " in a tag" : "");
            std::abort();
        }
    }
    if (got.size() != want.size()) {
        std::fprintf(stderr, "%s: %zu references, expected %zu\n", what, got.size(), want.size());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    // A few piece sizes first, then how often to repeat a stretch of the page
    // (so that long lines and long references come up from small inputs), the
    // page from the rest.
    std::vector<std::size_t> pieces;
    const int pieceCount = provider.ConsumeIntegralInRange<int>(0, 8);
    pieces.reserve(static_cast<std::size_t>(pieceCount));
    for (int i = 0; i < pieceCount; ++i)
        pieces.push_back(provider.ConsumeIntegralInRange<std::size_t>(0, 70000));
    // Doubling steps keep most pages small and fast while some pass 64 KiB.
    const int doublings = provider.ConsumeIntegralInRange<int>(0, 17);
    const std::size_t repeats = doublings == 0 ? 0 : std::size_t{1} << (doublings - 1);
    const auto stretchStart = provider.ConsumeIntegral<std::uint16_t>();
    const auto stretchLength = provider.ConsumeIntegralInRange<std::size_t>(1, 4);
    std::string page = provider.ConsumeRemainingBytesAsString();
    if (repeats > 0 && !page.empty()) {
        const std::size_t at = stretchStart % page.size();
        const std::string stretch = page.substr(at, stretchLength);
        std::string grown = page.substr(0, at);
        grown.reserve(page.size() + stretch.size() * repeats);
        for (std::size_t i = 0; i < repeats; ++i)
            grown += stretch;
        grown += page.substr(at);
        page = std::move(grown);
    }

    const auto want = model(page);
    check("read whole", readAll(page, {}), want);
    check("read in pieces", readAll(page, pieces), want);
    if (page.size() <= 20000)
        check("read byte by byte", readAll(page, {1}), want);
    return 0;
}
