// The style sheet reference finder on fuzzer-made style sheets, with a stretch
// of the text repeated up to 4,096 times so that nesting, strings, urls and
// comments run long (the finder's tests take megabytes of them; here the
// finder runs four times per input, through coverage hooks at every byte, and
// short inputs keep it fast enough to search). Besides running clean under the sanitizers (and
// within the time limit, so linear), the references must keep to what the finder promises:
// non-empty, in text order, on a line the text has, every @import before every other reference; the
// same whichever newline the text writes; a style attribute's declarations read as a rule's block
// read them; and each URL written back escaped into url("…") reads as itself.

#include "analysis/CssReferences.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool same(const analysis::CssReference& a, const analysis::CssReference& b) {
    return a.url == b.url && a.kind == b.kind && a.line == b.line;
}

bool same(const std::vector<analysis::CssReference>& a,
          const std::vector<analysis::CssReference>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i]))
            return false;
    return true;
}

// CR LF, CR and FF as LF: the lines the finder counts.
std::string withLineFeeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (text[i] == '\f') {
            out.push_back('\n');
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The URL as a quoted string that reads back as it: the characters a string
// cannot hold as they are, and "\" and hex digits' neighbours, as hex escapes.
std::string quoted(std::string_view url) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\f') {
            out += '\\';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
            out += ' ';
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void checkAll(std::string_view css) {
    const auto found = analysis::findCssReferences(css);
    const std::string unified = withLineFeeds(css);
    std::uint64_t lines = 1;
    for (const char c : unified)
        lines += c == '\n' ? 1 : 0;

    // Writing back every one of a repeated stretch's references adds nothing.
    constexpr std::size_t kWrittenBack = 1000;
    std::size_t written = 0;
    bool pastImports = false;
    std::uint64_t lastLine = 1;
    for (const auto& reference : found) {
        check(!reference.url.empty(), "a reference is never empty");
        check(reference.line >= lastLine, "references come in text order");
        check(reference.line <= lines, "a reference stands on a line of the text");
        lastLine = reference.line;
        const bool isImport = reference.kind == analysis::CssReferenceKind::Import;
        check(!(isImport && pastImports), "every @import comes before other references");
        pastImports = pastImports || !isImport;

        if (++written <= kWrittenBack) {
            const auto again =
                analysis::findCssReferences("a{b:url(" + quoted(reference.url) + ")}");
            check(again.size() == 1 && again[0].url == reference.url,
                  "a URL written back escaped reads as itself");
        }
    }

    if (unified != css)
        check(same(analysis::findCssReferences(unified), found),
              "CR LF, CR and FF read as LF does");

    // The declarations of a style attribute are a rule's block: up to the "}"
    // that would close it, the same references.
    const auto declared = analysis::findCssDeclarationReferences(css);
    const auto inRule = analysis::findCssReferences("a{" + std::string(css));
    check(declared.size() <= inRule.size(), "declarations read as a rule's block");
    for (std::size_t i = 0; i < declared.size(); ++i)
        check(same(declared[i], inRule[i]), "declarations read as a rule's block");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    // How often to repeat a stretch of the text, then the text from the rest.
    const int doublings = provider.ConsumeIntegralInRange<int>(0, 13);
    const std::size_t repeats = doublings == 0 ? 0 : std::size_t{1} << (doublings - 1);
    const auto stretchStart = provider.ConsumeIntegral<std::uint16_t>();
    const auto stretchLength = provider.ConsumeIntegralInRange<std::size_t>(1, 8);
    std::string css = provider.ConsumeRemainingBytesAsString();
    if (repeats > 0 && !css.empty()) {
        const std::size_t at = stretchStart % css.size();
        const std::string stretch = css.substr(at, stretchLength);
        std::string grown = css.substr(0, at);
        grown.reserve(css.size() + stretch.size() * repeats);
        for (std::size_t i = 0; i < repeats; ++i)
            grown += stretch;
        grown += css.substr(at);
        css = std::move(grown);
    }
    checkAll(css);
    return 0;
}
