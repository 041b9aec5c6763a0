#include "analysis/TextWidth.h"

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

// cp1252's 0x80–0x9F, for bytes that are not valid UTF-8.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

constexpr int lookUpGlyphWidth(char32_t cp) {
    const auto* end = std::end(kGlyphWidths);
    const auto* it = std::lower_bound(std::begin(kGlyphWidths), end, cp,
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

int glyphWidth(char32_t cp) { return cp < 0x100 ? kLatinWidths[cp] : lookUpGlyphWidth(cp); }

char32_t latinByte(unsigned char b) {
    return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t{b};
}

// Decodes one UTF-8 sequence at text[i]; a malformed one yields its first byte as cp1252.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    const int extra = b0 >= 0xF5 ? 0 : b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC2 ? 1 : 0;
    if (extra == 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return latinByte(b0);
    }
    char32_t cp = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return latinByte(b0);
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

} // namespace

int captionWidth(std::string_view caption, const std::function<int(std::string_view)>& pieceWidth) {
    if (caption.find_first_of("&\t") == std::string_view::npos)
        return pieceWidth(caption);
    int width = 0;
    std::string piece;
    auto flush = [&] {
        width += pieceWidth(piece);
        piece.clear();
    };
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const char c = caption[i];
        if (c == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&')
                piece += caption[++i];
            // A lone '&' marks the accelerator and is not drawn.
        } else if (c == '\t') {
            flush();
            width = (width / kTabStopPixels + 1) * kTabStopPixels;
        } else {
            piece += c;
        }
    }
    flush();
    return width;
}

int msSansSerifPieceWidth(std::string_view text) {
    int width = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (const auto b = static_cast<unsigned char>(text[i]); b < 0x80) {
            width += kLatinWidths[b];
            ++i;
        } else {
            width += glyphWidth(nextCodePoint(text, i));
        }
    }
    return width;
}

int msSansSerifWidth(std::string_view caption) {
    return captionWidth(caption, msSansSerifPieceWidth);
}

} // namespace analysis
