#pragma once
// The files a browser fetches for one HTML document, found by gumbo's HTML
// parser: the references as written, where they stand and what they load as.
// No disk access: the bytes of a page in, its references out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace analysis {

/// The resource types of a Lighthouse budget.json, which a counted file is one of.
enum class WebKind { Document, Stylesheet, Script, Image, Font, Media, Other };
inline constexpr std::size_t kWebKindCount = 7;

/// The budget.json name of kind: "document", "stylesheet", "script", "image",
/// "font", "media", "other".
[[nodiscard]] std::string_view webKindName(WebKind kind);

/// What the browser does with a referenced file besides loading it.
enum class WebUse {
    Load,       ///< only loads it
    Stylesheet, ///< reads it as CSS and loads what it names (<link rel=stylesheet>, @import)
    Frame       ///< shows it as a page of its own, with its own resources (iframe, frame)
};

/// One reference of a document, in document order.
struct HtmlReference {
    std::string url;        ///< as written, character references decoded
    std::string element;    ///< "img", "link", …
    std::string attribute;  ///< "src", "srcset", "href", …
    std::uint64_t line = 1; ///< of the attribute's value, 1-based
    WebKind kind = WebKind::Other;
    WebUse use = WebUse::Load;
};

/// CSS text inside the document: a <style> element or a style attribute.
struct InlineCss {
    std::string text;
    std::string element;    ///< "style", or the element of the style attribute
    std::string attribute;  ///< "" for a <style> element, else "style"
    std::uint64_t line = 1; ///< where the text starts
};

/// What one document asks the browser to load.
struct HtmlScan {
    std::vector<HtmlReference> references;
    /// The href of the first <base> that has one, as written.
    std::optional<std::string> baseHref;
    std::vector<InlineCss> styles;
    /// srcset candidates (and the src of an <img> in a <picture> or with
    /// srcset) that a browser showing the page does not load.
    std::vector<HtmlReference> notLoaded;
};

/// The width of the viewport, in CSS pixels, that srcset "w" candidates are
/// chosen for.
inline constexpr double kViewportWidth = 1024;

/// Finds the references of a page given as its bytes. Valid UTF-8 is parsed
/// as it is (a byte order mark dropped); anything else is read character by
/// character as base/Encoding.h decodes, stray bytes as Windows-1252.
/// Line ends are CR, CR LF and LF.
///
/// What counts: img src; srcset (img, picture > source); script src;
/// link href for rel stylesheet (not with alternate), icon, preload (kind
/// by "as"), modulepreload, manifest; video poster; video, audio, their
/// source, and track src; object data; embed src; input type=image src;
/// iframe and frame src; <style> text and style attributes (in styles);
/// the first <base href>. Comments, <template> content and <noscript>
/// content are never fetched, and neither is anything in SVG or MathML.
///
/// srcset: the browser is taken to have a device pixel ratio of 1. Each
/// candidate's density is its "x" value, or its "w" value divided by the
/// slot width (the "sizes" value when it is one plain length in px, else
/// kViewportWidth); the candidate with the smallest density of at least 1 is
/// loaded, or when there is none the one with the largest density. An img's
/// src is a 1x candidate when srcset has no 1x and no "w" candidate. A
/// <picture> loads the first <source> before its <img> that has a srcset,
/// an image type browsers show (or none) and no media query (or "all"),
/// else the img. A video or audio with a src loads it, else its first
/// source with a src. Never throws for any input except std::bad_alloc.
[[nodiscard]] HtmlScan findHtmlReferences(std::string_view page);

} // namespace analysis
