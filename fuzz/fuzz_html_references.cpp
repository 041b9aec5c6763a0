// The HTML reference finder and the URL rules on fuzzer-made pages: page bytes
// in, no disk. Besides running clean under the sanitizers, the references must
// keep to what the finder promises (on a line the page has, an element and an
// attribute named), and every URL they hold must resolve as a server would:
// only a local URL names a site path, and that path starts at the root with
// no "." or ".." segment and no empty name left in it.

#include "analysis/HtmlReferences.h"
#include "analysis/WebUrl.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The lines a browser counts: CR, CR LF and LF each end one.
std::uint64_t lineCount(std::string_view page) {
    std::uint64_t lines = 1;
    for (std::size_t i = 0; i < page.size(); ++i)
        if (page[i] == '\n' || (page[i] == '\r' && (i + 1 == page.size() || page[i + 1] != '\n')))
            ++lines;
    return lines;
}

void checkUrl(const std::string& url) {
    const analysis::UrlTarget target = analysis::classifyUrl(url);
    const auto path = analysis::resolveSitePath(url, "/teil/seite.html");
    check(!path || target == analysis::UrlTarget::Local, "only a local URL has a site path");
    if (!path)
        return;
    check(path->starts_with("/"), "a site path starts at the root");
    check(path->find("//") == std::string::npos, "no empty name in a site path");
    check(path->find(std::string_view("\0", 1)) == std::string::npos, "no byte 0 in a site path");
    for (std::size_t at = 0; at < path->size();) {
        std::size_t end = path->find('/', at + 1);
        if (end == std::string::npos)
            end = path->size();
        const std::string_view name = std::string_view(*path).substr(at + 1, end - at - 1);
        check(name != "." && name != "..", "no dot segment in a site path");
        at = end;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const analysis::HtmlScan scan = analysis::findHtmlReferences(page);
    const std::uint64_t lines = lineCount(page);
    for (const auto* list : {&scan.references, &scan.notLoaded}) {
        for (const analysis::HtmlReference& ref : *list) {
            check(ref.line >= 1 && ref.line <= lines, "a reference stands on a line of the page");
            check(!ref.element.empty() && !ref.attribute.empty(), "element and attribute named");
            checkUrl(ref.url);
        }
    }
    for (const analysis::InlineCss& css : scan.styles)
        check(css.line >= 1 && css.line <= lines, "CSS text starts on a line of the page");
    if (scan.baseHref)
        checkUrl(*scan.baseHref);
    return 0;
}
