#pragma once
// The URLs a browser fetches from a style sheet, found by the tokenizer of
// CSS Syntax Level 3 and the rule structure browsers parse around it.
//
// Tokens. CR LF, CR and FF are one newline each, NUL is U+FFFD. Comments are
// skipped (an unterminated one runs to the end). Escapes are resolved: "\" and
// 1-6 hex digits and one optional whitespace give that code point (0,
// surrogates and anything past U+10FFFF give U+FFFD), "\" and any other
// character give that character, "\" at the end of the text gives U+FFFD; in a
// string "\" and a newline is a line continuation. A string that meets an
// unescaped newline is a bad string, and an unquoted url() holding a quote,
// "(", whitespace inside or a non-printable character is a bad url: neither
// names a URL. "url(" is the ident "url" in any letter case, escapes allowed;
// url( with a quoted string, and src( with one, name the string.
//
// Which URLs count:
//   - Import: @import with a string, url() or src() first, at the top level,
//     ended by ";" or the end of the text (not by a block), and only before
//     every other valid rule except @charset and @layer statements (and an
//     @layer statement ends the imports once one came before it). A style
//     rule, @namespace, or a block at-rule browsers know (@media, @supports,
//     @font-face, @keyframes, @page, @layer with a block, @container, ...)
//     ends the imports; an unknown at-rule or one in the wrong form (@media
//     with ";") is dropped by browsers and does not. The import's conditions
//     (media, supports(), layer) are not weighed: it counts whatever they say.
//   - FontSource: in the block of an @font-face (at any depth), of each src
//     declaration only its first non-empty url(), which is what a browser
//     fetches when it has no local() font named before it. The later
//     alternatives of that list (other formats) are not fetched and not
//     reported, nor is any other URL of that declaration.
//   - Url: every other url() inside a block: declarations of style rules,
//     nested rules, @media, @supports, custom properties, other descriptors.
// Not counted: url()s in the prelude of any rule (selectors, @namespace,
// @supports conditions, a late @import), anything outside a block that is not
// an import, anything in the block of an at-rule browsers drop (an unknown
// one, or @import with a block), and empty URLs (url(), url("")).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace analysis {

/// What a URL in a style sheet stands for.
enum class CssReferenceKind {
    Import,     ///< @import: another style sheet, fetched and read in turn
    Url,        ///< url() in a declaration: an image, cursor, … (fetched)
    FontSource, ///< the url() a browser fetches from an @font-face src list
};

struct CssReference {
    std::string url; ///< as the browser reads it: escapes resolved, UTF-8; not percent-decoded
    CssReferenceKind kind = CssReferenceKind::Url;
    /// 1-based line of the text where the url starts: the first character of
    /// an unquoted url(), the opening quote of a quoted one.
    std::uint64_t line = 1;
};

/// Every URL a browser would fetch from the style sheet text css (UTF-8; other bytes are
/// taken as they are), in text order. Never throws on any input but std::bad_alloc; linear
/// in its size, without recursion.
[[nodiscard]] std::vector<CssReference> findCssReferences(std::string_view css);

/// The same for a list of declarations, as a style="" attribute holds them: read as the
/// contents of a style rule's block, so they are never Import or FontSource.
[[nodiscard]] std::vector<CssReference> findCssDeclarationReferences(std::string_view declarations);

} // namespace analysis
