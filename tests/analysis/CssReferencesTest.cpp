/*
 * Checks the CSS reference scanner against stylesheets whose expected references are given as a
 * URL, a kind and the line where the URL starts. The equality and PrintTo functions sit in
 * namespace analysis so that argument-dependent lookup finds them when gtest compares and prints
 * vectors of CssReference. A table of cases runs through findCssReferences. A second test reads a
 * style attribute's text through findCssDeclarationReferences. A third feeds inputs of two
 * mebibytes, each built to leave one construct open to the end of the text.
 */
#include "analysis/CssReferences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace analysis {

// Two references are equal only when URL, kind and line all match, so a right URL reported on the
// wrong line still fails.
bool operator==(const CssReference& a, const CssReference& b) {
    return a.url == b.url && a.kind == b.kind && a.line == b.line;
}

void PrintTo(const CssReference& reference, std::ostream* out) {
    // Any kind other than Import or FontSource prints as Url.
    const char* kind = reference.kind == CssReferenceKind::Import       ? "Import"
                       : reference.kind == CssReferenceKind::FontSource ? "FontSource"
                                                                        : "Url";
    *out << "{\"" << reference.url << "\", " << kind << ", line " << reference.line << "}";
}

} // namespace analysis

namespace {

using analysis::CssReference;
using Refs = std::vector<CssReference>;
// Short names keep the rows of the case table on one line each.
constexpr auto kImport = analysis::CssReferenceKind::Import;
constexpr auto kUrl = analysis::CssReferenceKind::Url;
constexpr auto kFont = analysis::CssReferenceKind::FontSource;
// The expected result wherever an escape names 0, a surrogate or a code point past U+10FFFF, where
// a NUL byte appears, and where a url() ends in a backslash.
const std::string kFffd = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// One row of the table: a name streamed into the failure message, the stylesheet text, and the
// references expected, in the order they appear in the text.
struct Case {
    const char* name;
    std::string css;
    Refs references;
};

// Each case isolates one rule: escapes, bad strings and bad urls, comments, where @import still
// counts, which url() of an @font-face src counts, nesting, and how lines advance over LF, CR, CR
// LF and FF, each counted once. Lines count from 1 and give where the URL token starts, not where
// it ends. The NUL case builds its string with an explicit length of 19 so that the zero byte is
// kept and not taken as the end.
const Case kCases[] = {
    {"unquoted url", "a{background:url(img/a.png)}", {{"img/a.png", kUrl, 1}}},
    {"quoted url, both quotes",
     "a{b:url(\"a.png\");c:url('b.png')}",
     {{"a.png", kUrl, 1}, {"b.png", kUrl, 1}}},
    {"whitespace around the value trimmed",
     "a{b:url(  a.png\t );c:url( \"b c.png\" )}",
     {{"a.png", kUrl, 1}, {"b c.png", kUrl, 1}}},
    {"upper-case URL( and escapes in the ident",
     "a{b:URL(a.png);c:Url(\"b.png\");d:u\\72l(c.png);e:\\75 RL(d.png)}",
     {{"a.png", kUrl, 1}, {"b.png", kUrl, 1}, {"c.png", kUrl, 1}, {"d.png", kUrl, 1}}},
    {"src() with a string, not without",
     "a{b:src(\"a.png\");c:src(b.png);d:SRC('c.png')}",
     {{"a.png", kUrl, 1}, {"c.png", kUrl, 1}}},
    {"hex escape with its trailing space",
     "a{b:url(\\61 \\62.png);c:url(\"\\41  x\")}",
     {{"ab.png", kUrl, 1}, {"A x", kUrl, 1}}},
    {"six hex digits at most", "a{b:url(\\0000411)}", {{"A1", kUrl, 1}}},
    {"escaped ) and quote",
     "a{b:url(a\\).png);c:url(\"a\\\"b\")}",
     {{"a).png", kUrl, 1}, {"a\"b", kUrl, 1}}},
    {"0, surrogate and past U+10FFFF give U+FFFD",
     "a{b:url(\\0 a\\D800 b\\110000 c)}",
     {{kFffd + "a" + kFffd + "b" + kFffd + "c", kUrl, 1}}},
    {"escapes of non-ASCII code points",
     "a{b:url(\\e4\\1F600)}",
     {{"\xC3\xA4\xF0\x9F\x98\x80", kUrl, 1}}},
    {"backslash at the end: U+FFFD in url()", "a{b:url(a\\", {{"a" + kFffd, kUrl, 1}}},
    {"backslash at the end: nothing in a string", "a{b:url(\"a\\", {{"a", kUrl, 1}}},
    {"string and url() unterminated at the end still count",
     "a{b:url(\"a.png",
     {{"a.png", kUrl, 1}}},
    {"escaped newline in a string continues it",
     "a{b:url(\"a\\\nb.png\");c:url(c.png)}",
     {{"ab.png", kUrl, 1}, {"c.png", kUrl, 2}}},
    {"newline in a string: bad string", "a{b:url(\"a.png\n);c:url(b.png)}", {{"b.png", kUrl, 2}}},
    {"bad url: whitespace, quote, ( inside",
     "a{b:url(a b.png);c:url(a\"b);d:url(a(b);e:url(e.png)}",
     {{"e.png", kUrl, 1}}},
    {"bad url runs past escaped ) to the next )",
     "a{b:url(a b\\) url(x.png));c:url(c.png)}",
     {{"c.png", kUrl, 1}}},
    {"bad url: escaped newline or non-printable",
     "a{b:url(a\\\nb);c:url(a\x01);d:url(d.png)}",
     {{"d.png", kUrl, 2}}},
    {"comments skipped, url() in one too",
     "/* a{b:url(a.png)} */a{b:/**/url(b.png)/* url(c.png) */}",
     {{"b.png", kUrl, 1}}},
    {"unterminated comment runs to the end",
     "a{b:url(a.png)} /* a{b:url(c.png)}",
     {{"a.png", kUrl, 1}}},
    {"url, comment, ( is no url", "a{b:url/**/(a.png)}", {}},
    {"other idents ending in url", "a{b:xurl(a.png) -url(b.png) 5url(c.png) #url(d.png)}", {}},
    {"empty urls", "a{b:url();c:url(  );d:url(\"\");e:src('')}", {}},
    {"NUL is U+FFFD, other bytes as they are",
     std::string("a{b:url(a\0b\xFF\xC3.png)}", 19),
     {{"a" + kFffd + "b\xFF\xC3.png", kUrl, 1}}},
    {"@import with string, url(), url(\"\") and src()",
     "@import \"a.css\";\n@import url(b.css) screen;\n@IMPORT url( \"c.css\" ) layer(x) "
     "supports(display:grid);\n@import src('d.css')",
     {{"a.css", kImport, 1}, {"b.css", kImport, 2}, {"c.css", kImport, 3}, {"d.css", kImport, 4}}},
    {"@import after @charset and @layer",
     "@charset \"utf-8\";@layer base, x;@import \"a.css\";",
     {{"a.css", kImport, 1}}},
    {"@import after a style rule or @media is ignored",
     "a{b:url(a.png)}@import \"a.css\";\n@media print{}@import \"b.css\";",
     {{"a.png", kUrl, 1}}},
    {"an @layer statement between @imports ends them",
     "@import \"a.css\";@layer x;@import \"b.css\";",
     {{"a.css", kImport, 1}}},
    {"unknown or malformed at-rules are dropped with their blocks, imports go on",
     "@foo bar;@media print;@import b.css;@import \"c.css\" {a{b:url(x)}}@bar{a{b:url(y)}}"
     "@import url(d.css);a{b:url(e.png)}",
     {{"d.css", kImport, 1}, {"e.png", kUrl, 1}}},
    {"@import inside a block is ignored",
     "@media screen{@import \"a.css\";a{b:url(b.png)}}",
     {{"b.png", kUrl, 1}}},
    {"CDO and CDC at the top are skipped", "<!--\n@import 'a.css';\n-->", {{"a.css", kImport, 2}}},
    {"a stray } starts a rule that swallows the @import",
     "}@import \"a.css\";a{b:url(b.png)}",
     {{"b.png", kUrl, 1}}},
    {"@namespace is no fetch and ends the imports",
     "@namespace url(http://www.w3.org/1999/xhtml);@namespace svg \"x\";@import \"a.css\";"
     "svg|a{b:url(b.png)}",
     {{"b.png", kUrl, 1}}},
    {"url() in a prelude is no fetch",
     "@supports (b:url(x.png)){a[c=url(y)]{b:url(a.png)}}",
     {{"a.png", kUrl, 1}}},
    {"@font-face: the first url() after local() and format()",
     "@font-face{font-family:F;src:local(F),url(f.woff2) format(\"woff2\"),\n"
     "url(f.woff) format(\"woff\")}",
     {{"f.woff2", kFont, 1}}},
    {"@font-face: one per src declaration, any letter case, empty ones passed over",
     "@FONT-FACE{src:url(\"\"),url(a.woff2)format(\"woff2\"),url(a.woff);\nS\\72 C : "
     "local(x) , url(\"b.ttf\") tech(variations);font-display:swap}",
     {{"a.woff2", kFont, 1}, {"b.ttf", kFont, 2}}},
    {"@font-face in @media; src elsewhere is a declaration",
     "@media screen{@font-face{src:url(a.woff),url(b.woff)}}a{src:url(c.png),url(d.png)}",
     {{"a.woff", kFont, 1}, {"c.png", kUrl, 1}, {"d.png", kUrl, 1}}},
    {"nested rules, custom properties, functions",
     "a{--bg:url(a.png);b{c:image-set(url(b.png) 1x,url(\"c.png\") 2x)}}",
     {{"a.png", kUrl, 1}, {"b.png", kUrl, 1}, {"c.png", kUrl, 1}}},
    {"a closer that matches nothing open is no closer",
     "a{b:f(}url(a.png)];c:url(b.png)}",
     {{"a.png", kUrl, 1}, {"b.png", kUrl, 1}}},
    {"CR LF, CR and FF are one newline each",
     "a{\r\nb:url(a)\rc:url(b)\fd:url(c)\ne:url(d)\r\n\r\nf:url(\"e\")}",
     {{"a", kUrl, 2}, {"b", kUrl, 3}, {"c", kUrl, 4}, {"d", kUrl, 5}, {"e", kUrl, 7}}},
    {"the line is where the url starts",
     "a{b:url(\n  a.png);c:url(\r\n\"b.png\")}",
     {{"a.png", kUrl, 2}, {"b.png", kUrl, 3}}},
};

// The case name is streamed into each failure, so a mismatch names the rule it broke.
TEST(CssReferences, FindsWhatABrowserFetches) {
    for (const Case& c : kCases)
        EXPECT_EQ(analysis::findCssReferences(c.css), c.references) << c.name;
}

TEST(CssReferences, ReadsAStyleAttributeAsDeclarations) {
    EXPECT_EQ(analysis::findCssDeclarationReferences(
                  "background:url(a.png);\n--x:url(\"b.png\"); src: url(c.woff)"),
              (Refs{{"a.png", kUrl, 1}, {"b.png", kUrl, 2}, {"c.woff", kUrl, 2}}));
    // An @import among declarations yields no import, while the declaration after it still counts.
    EXPECT_EQ(analysis::findCssDeclarationReferences("@import \"a.css\"; b:url(b.png)"),
              (Refs{{"b.png", kUrl, 1}}));
    // A stray } ends the block, as it would end a rule's.
    EXPECT_EQ(analysis::findCssDeclarationReferences("a:url(a.png)}b{c:url(c.png)}"),
              (Refs{{"a.png", kUrl, 1}}));
}

// Each input is 2 << 20 = 2,097,152 bytes. Every expectation below also checks that a reference
// written after millions of unclosed openers is still reported.
TEST(CssReferences, StaysLinearOnHostileInput) {
    constexpr std::size_t kSize = std::size_t{2} << 20;
    // Nesting deeper than any stack, then a reference after it.
    EXPECT_EQ(analysis::findCssReferences("a{" + std::string(kSize, '{') + "b:url(x)"),
              (Refs{{"x", kUrl, 1}}));
    // Two million unclosed parentheses before url(x): the url still counts from inside them.
    EXPECT_EQ(analysis::findCssReferences("a{b:" + std::string(kSize, '(') + "url(x)"),
              (Refs{{"x", kUrl, 1}}));
    // A } cannot close an open [, so all of these are stray and the input has no reference at all.
    EXPECT_EQ(
        analysis::findCssReferences(std::string(kSize / 2, '[') + std::string(kSize / 2, '}')),
        Refs{});
    // Megabytes without a closing quote, parenthesis or comment end.
    const std::string longName(kSize, 'n');
    // A quoted string that runs unterminated to the end still counts, as in the table, so the
    // whole two-mebibyte name comes back as the URL.
    EXPECT_EQ(analysis::findCssReferences("a{b:url(\"" + longName), (Refs{{longName, kUrl, 1}}));
    // The same holds for an unquoted url() that never closes.
    EXPECT_EQ(analysis::findCssReferences("a{b:url(" + longName), (Refs{{longName, kUrl, 1}}));
    // Whitespace followed by more text makes a bad url, which reports nothing however long it
    // runs.
    EXPECT_EQ(analysis::findCssReferences("a{b:url(x " + longName), Refs{});
    // An unterminated comment swallows the rest of the text.
    EXPECT_EQ(analysis::findCssReferences("/*" + longName), Refs{});
    // Each \1F600 escape is seven bytes long, so kSize / 7 of them fill about two mebibytes, all
    // of which decode into one single URL.
    std::string escapes;
    for (std::size_t i = 0; i < kSize / 7; ++i)
        escapes += "\\1F600";
    EXPECT_EQ(analysis::findCssReferences("a{b:url(" + escapes).size(), 1U);
    EXPECT_EQ(analysis::findCssReferences(std::string(kSize, '\n') + "a{b:url(x)}"),
              (Refs{{"x", kUrl, kSize + 1}}));
}

} // namespace
