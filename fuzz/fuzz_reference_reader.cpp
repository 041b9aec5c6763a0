// Reads fuzzer bytes as a page, handed out in fuzzer-chosen pieces, and checks
// the references against a line-by-line model of the page rules: the result
// must not depend on how the bytes arrive.

#include "analysis/ReferenceReader.h"
#include "platform/FileSystem.h"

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

// Hands the page out in the given piece sizes, in turn; a zero-sized piece
// means a short read of one byte, never a premature end.
class PiecewiseReader final : public platform::ByteReader {
public:
    PiecewiseReader(std::string_view data, std::vector<std::size_t> pieces)
        : m_data(data), m_pieces(std::move(pieces)) {}

    std::size_t read(std::span<char> buffer) override {
        if (buffer.empty() || m_pos == m_data.size())
            return 0;
        std::size_t want = buffer.size();
        if (!m_pieces.empty()) {
            want = std::max<std::size_t>(1, m_pieces[m_next++ % m_pieces.size()]);
            want = std::min(want, buffer.size());
        }
        const std::size_t n = std::min(want, m_data.size() - m_pos);
        std::copy_n(m_data.data() + m_pos, n, buffer.data());
        m_pos += n;
        return n;
    }

private:
    std::string_view m_data;
    std::vector<std::size_t> m_pieces;
    std::size_t m_pos = 0;
    std::size_t m_next = 0;
};

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The page rules written out plainly: whole lines, then the reference steps.
std::vector<std::string> model(std::string_view page) {
    page = page.substr(0, page.find('\x1a'));
    std::vector<std::string> references;
    std::size_t pos = 0;
    while (pos < page.size()) {
        std::size_t end = page.find('\r', pos);
        if (end == std::string_view::npos)
            end = page.size();
        std::string line(page.substr(pos, end - pos));
        pos = end + 1;
        if (pos < page.size() && page[pos] == '\n' && end < page.size())
            ++pos;

        std::transform(line.begin(), line.end(), line.begin(), upper);
        const std::size_t src = line.find("SRC");
        if (src == std::string::npos)
            continue;
        std::string rest = line.substr(src);
        if (const std::size_t q = rest.find('"'); q != std::string::npos)
            rest.erase(0, q + 1);
        if (const std::size_t q = rest.find('"'); q != std::string::npos)
            rest.erase(q);
        std::replace(rest.begin(), rest.end(), '/', '\\');
        if (rest.size() <= analysis::ReferenceReader::kMaxReference)
            references.push_back(std::move(rest));
    }
    return references;
}

std::vector<std::string> readAll(std::string_view page, std::vector<std::size_t> pieces) {
    PiecewiseReader source(page, std::move(pieces));
    analysis::ReferenceReader reader(source);
    std::vector<std::string> references;
    while (auto reference = reader.next())
        references.push_back(std::move(*reference));
    // An exhausted reader stays exhausted.
    if (reader.next())
        std::abort();
    return references;
}

[[noreturn]] void mismatch(const char* what, const std::vector<std::string>& got,
                           const std::vector<std::string>& want) {
    std::fprintf(stderr, "%s: %zu references, expected %zu\n", what, got.size(), want.size());
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        if (got[i] != want[i]) {
            std::fprintf(stderr, "first difference at %zu: got %zu bytes, expected %zu\n", i,
                         got[i].size(), want[i].size());
            break;
        }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    // A few piece sizes first, the page from the rest.
    std::vector<std::size_t> pieces;
    const int pieceCount = provider.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < pieceCount; ++i)
        pieces.push_back(provider.ConsumeIntegralInRange<std::size_t>(0, 70000));
    const std::string page = provider.ConsumeRemainingBytesAsString();

    const auto want = model(page);
    const auto whole = readAll(page, {});
    if (whole != want)
        mismatch("read whole", whole, want);
    const auto pieced = readAll(page, pieces);
    if (pieced != want)
        mismatch("read in pieces", pieced, want);
    const auto bytewise = readAll(page, {1});
    if (bytewise != want)
        mismatch("read byte by byte", bytewise, want);
    return 0;
}
