#include "analysis/TextWidth.h"

#include "base/Encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace analysis {
namespace {

#include "MsSansSerifWidths13.inc"

constexpr int lookUpGlyphWidth(std::span<const GlyphWidth> table, int missing, char32_t cp) {
    const auto it =
        std::lower_bound(table.begin(), table.end(), cp,
                         [](const GlyphWidth& g, char32_t c) { return g.codePoint < c; });
    return it != table.end() && it->codePoint == cp ? it->width : missing;
}

// One strike's widths. Code points below 0x100 cover nearly every path; they
// skip the search.
struct Strike {
    std::array<int, 0x100> latin;
    int (*lookUp)(char32_t);

    [[nodiscard]] int glyphWidth(char32_t cp) const { return cp < 0x100 ? latin[cp] : lookUp(cp); }
};

constexpr std::array<int, 0x100> latinWidths(std::span<const GlyphWidth> table, int missing) {
    std::array<int, 0x100> widths{};
    for (char32_t cp = 0; cp < 0x100; ++cp)
        widths[cp] = lookUpGlyphWidth(table, missing, cp);
    return widths;
}

constexpr Strike kStrike13{latinWidths(kGlyphWidths13, kMissingGlyphWidth13), [](char32_t cp) {
                               return lookUpGlyphWidth(kGlyphWidths13, kMissingGlyphWidth13, cp);
                           }};
int pieceWidth(const Strike& strike, std::string_view text) {
    int width = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (const auto b = static_cast<unsigned char>(text[i]); b < 0x80) {
            width += strike.latin[b];
            ++i;
        } else {
            width += strike.glyphWidth(base::nextCharacter(text, i));
        }
    }
    return width;
}

} // namespace

void forEachCaptionPart(std::string_view caption,
                        const std::function<void(const CaptionPart&)>& visit) {
    std::size_t start = 0;
    const auto text = [&](std::size_t end) {
        if (end > start)
            visit({CaptionPart::Kind::Text, caption.substr(start, end - start)});
    };
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            text(i);
            start = i + 1;
            if (i + 1 < caption.size() && caption[i + 1] == '&')
                ++i; // the second '&' is text and starts the next part
            else
                visit({CaptionPart::Kind::AcceleratorMark, {}});
        } else if (caption[i] == '\t') {
            text(i);
            visit({CaptionPart::Kind::Tab, {}});
            start = i + 1;
        }
    }
    text(caption.size());
}

int tabStopPixels(int linePixels) {
    return linePixels == 20 ? 60 : linePixels == 16 ? 50 : kTabStopPixels;
}

int captionWidth(std::string_view caption, const std::function<int(std::string_view)>& pieceWidth,
                 int tabStop) {
    // One pass over the bytes: find_first_of would search its set for each.
    if (std::none_of(caption.begin(), caption.end(), [](char c) { return c == '&' || c == '\t'; }))
        return pieceWidth(caption);
    // Text between tabs is measured in one piece, as it is drawn.
    int width = 0;
    std::string piece;
    forEachCaptionPart(caption, [&](const CaptionPart& part) {
        if (part.kind == CaptionPart::Kind::Text) {
            piece += part.text;
        } else if (part.kind == CaptionPart::Kind::Tab) {
            width += pieceWidth(piece);
            piece.clear();
            width = (width / tabStop + 1) * tabStop;
        }
    });
    return width + pieceWidth(piece);
}

int msSansSerifPieceWidth(std::string_view text) {
    return pieceWidth(kStrike13, text);
}

namespace {

// The 13-pixel strike's ASCII widths, with kNotPlain for the bytes a plain
// ASCII piece cannot hold: '&', tab and every byte from 0x80 on.
constexpr std::uint8_t kNotPlain = 0xFF;
constexpr std::array<std::uint8_t, 0x100> kPlainWidths13 = [] {
    std::array<std::uint8_t, 0x100> widths{};
    for (std::size_t b = 0; b < widths.size(); ++b)
        widths[b] = b >= 0x80 || b == '&' || b == '\t'
                        ? kNotPlain
                        : static_cast<std::uint8_t>(kStrike13.latin[b]);
    return widths;
}();

} // namespace

int msSansSerifWidth(std::string_view caption) {
    // Every path of the table is measured, and nearly all are plain ASCII:
    // those are summed in one pass, with no std::function made for them.
    int width = 0;
    for (const char c : caption) {
        const std::uint8_t glyph = kPlainWidths13[static_cast<unsigned char>(c)];
        if (glyph == kNotPlain)
            return captionWidth(caption, msSansSerifPieceWidth);
        width += glyph;
    }
    return width;
}

int tableCaptionWidth(std::span<const GlyphWidth> table, int missingWidth, std::string_view caption,
                      int tabStop) {
    return captionWidth(
        caption,
        [&](std::string_view piece) {
            int width = 0;
            for (std::size_t i = 0; i < piece.size();)
                width += lookUpGlyphWidth(table, missingWidth, base::nextCharacter(piece, i));
            return width;
        },
        tabStop);
}

} // namespace analysis
