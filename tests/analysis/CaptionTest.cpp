#include "analysis/TextWidth.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// The parts of a caption, written out: text as it stands, "^" for the
// accelerator mark, "<tab>" for a tab, each part followed by "|".
std::string partsOf(std::string_view caption) {
    std::string parts;
    analysis::forEachCaptionPart(caption, [&](const analysis::CaptionPart& part) {
        switch (part.kind) {
        case analysis::CaptionPart::Kind::Text:
            EXPECT_FALSE(part.text.empty());
            parts += std::string(part.text);
            break;
        case analysis::CaptionPart::Kind::Tab:
            parts += "<tab>";
            break;
        case analysis::CaptionPart::Kind::AcceleratorMark:
            parts += "^";
            break;
        }
        parts += "|";
    });
    return parts;
}

TEST(Caption, SplitsIntoTextTabsAndAcceleratorMarks) {
    struct Case {
        std::string_view caption;
        std::string_view parts;
    };
    const Case cases[] = {
        {"", ""},
        {"Gesamtgröße:", "Gesamtgröße:|"},
        {"\xC3\x96&ffnen", "\xC3\x96|^|ffnen|"},
        {"&Öffnen", "^|Öffnen|"},
        {"a&&b", "a|&b|"},
        {"&&&x", "&|^|x|"},
        {"&&", "&|"},
        {"x&", "x|^|"},
        {"&\tb", "^|<tab>|b|"},
        {"a\t\tb", "a|<tab>|<tab>|b|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(partsOf(c.caption), c.parts) << c.caption;
}

TEST(Caption, WidthFollowsTheSameRules) {
    using analysis::msSansSerifPieceWidth;
    using analysis::msSansSerifWidth;
    EXPECT_EQ(msSansSerifWidth("a&&b"), msSansSerifPieceWidth("a&b"));
    EXPECT_EQ(msSansSerifWidth("&Datei&"), msSansSerifPieceWidth("Datei"));
    // A tab moves to the next stop even from one, and text after it adds on.
    EXPECT_EQ(msSansSerifWidth("\t"), analysis::kTabStopPixels);
    EXPECT_EQ(msSansSerifWidth("\t\tx"), 2 * analysis::kTabStopPixels + msSansSerifPieceWidth("x"));
}

} // namespace
