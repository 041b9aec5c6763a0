#include "analysis/TextWidth.h"

#include "analysis/Encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace analysis {
namespace {

struct GlyphWidth {
    char32_t codePoint;
    int width;
};

#include "MsSansSerifWidths.inc"

constexpr int lookUpGlyphWidth(char32_t cp) {
    const auto* end = std::end(kGlyphWidths);
    const auto* it =
        std::lower_bound(std::begin(kGlyphWidths), end, cp,
                         [](const GlyphWidth& g, char32_t c) { return g.codePoint < c; });
    return it != end && it->codePoint == cp ? it->width : kMissingGlyphWidth;
}

// Code points below 0x100 cover nearly every path; they skip the search.
constexpr auto kLatinWidths = [] {
    std::array<int, 0x100> widths{};
    for (char32_t cp = 0; cp < 0x100; ++cp)
        widths[cp] = lookUpGlyphWidth(cp);
    return widths;
}();

int glyphWidth(char32_t cp) {
    return cp < 0x100 ? kLatinWidths[cp] : lookUpGlyphWidth(cp);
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

int captionWidth(std::string_view caption, const std::function<int(std::string_view)>& pieceWidth) {
    if (caption.find_first_of("&\t") == std::string_view::npos)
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
            width = (width / kTabStopPixels + 1) * kTabStopPixels;
        }
    });
    return width + pieceWidth(piece);
}

int msSansSerifPieceWidth(std::string_view text) {
    int width = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (const auto b = static_cast<unsigned char>(text[i]); b < 0x80) {
            width += kLatinWidths[b];
            ++i;
        } else {
            width += glyphWidth(nextCharacter(text, i));
        }
    }
    return width;
}

int msSansSerifWidth(std::string_view caption) {
    return captionWidth(caption, msSansSerifPieceWidth);
}

} // namespace analysis
