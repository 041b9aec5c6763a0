#include "analysis/FileTable.h"
#include "analysis/TextWidth.h"

#include <gtest/gtest.h>

namespace {

using analysis::shortenPath;

int fontWidth(std::string_view text) {
    return analysis::msSansSerifWidth(text);
}
// Counts letters only, so each removed folder name shows in the width.
int letters(std::string_view text) {
    int n = 0;
    for (const char c : text)
        n += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? 1 : 0;
    return n;
}

// The two limits an analysis can have: column 0 at 229 or 213 pixels, minus 18.
TEST(ShortenPath, AtBothColumnWidthsInTheWindowFont) {
    const struct {
        const char* path;
        int limit;
        const char* display;
    } cases[] = {
        {"C:\\homepage\\site\\BILDER\\LOGO.GIF", 211, "C:\\homepage\\site\\BILDER\\LOGO.GIF"},
        {"C:\\homepage\\webseiten\\site\\BILDER\\LOGO.GIF", 211,
         "C:\\...\\webseiten\\site\\BILDER\\LOGO.GIF"},
        {"C:\\homepage\\webseiten\\site\\BILDER\\LOGO.GIF", 195,
         "C:\\...\\...\\site\\BILDER\\LOGO.GIF"},
        // 198 pixels wide: fits the wide column only.
        {"C:\\homepage\\varnholm\\bilder\\LOGO.GIF", 211,
         "C:\\homepage\\varnholm\\bilder\\LOGO.GIF"},
        {"C:\\homepage\\varnholm\\bilder\\LOGO.GIF", 195, "C:\\...\\varnholm\\bilder\\LOGO.GIF"},
        // "C:\...\homepage\varnholm\bilder\logo.gif" is 196 wide: a text as wide as the
        // limit does not fit.
        {"C:\\Eigene Dateien\\homepage\\varnholm\\bilder\\logo.gif", 197,
         "C:\\...\\homepage\\varnholm\\bilder\\logo.gif"},
        {"C:\\Eigene Dateien\\homepage\\varnholm\\bilder\\logo.gif", 196,
         "C:\\...\\...\\varnholm\\bilder\\logo.gif"},
        // The file name is never removed, however wide it is.
        {"C:\\a\\b\\A-VERY-LONG-FILE-NAME-THAT-DOES-NOT-FIT-ANY-COLUMN.GIF", 195,
         "C:\\...\\...\\A-VERY-LONG-FILE-NAME-THAT-DOES-NOT-FIT-ANY-COLUMN.GIF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortenPath(c.path, c.limit, '\\', fontWidth), c.display)
            << c.path << " at " << c.limit;
}

TEST(ShortenPath, StepsThroughTheComponentsFromTheLeft) {
    const struct {
        const char* path;
        char separator;
        int limit;
        const char* display;
    } cases[] = {
        // A network path's first separator is its first byte: the first pass
        // removes nothing and puts "..." between the two backslashes.
        {"\\\\SERVER\\SHARE\\DIR\\A.GIF", '\\', 19, "\\\\SERVER\\SHARE\\DIR\\A.GIF"},
        {"\\\\SERVER\\SHARE\\DIR\\A.GIF", '\\', 18, "\\...\\...\\SHARE\\DIR\\A.GIF"},
        {"\\\\SERVER\\SHARE\\DIR\\A.GIF", '\\', 12, "\\...\\...\\...\\DIR\\A.GIF"},
        {"\\\\SERVER\\SHARE\\DIR\\A.GIF", '\\', 1, "\\...\\...\\...\\...\\A.GIF"},
        {"C:\\x\\A.GIF", '\\', 1, "C:\\...\\A.GIF"},
        {"/home/anna/site/logo.gif", '/', 19, "/.../anna/site/logo.gif"},
        {"/home/anna/site/logo.gif", '/', 12, "/.../.../site/logo.gif"},
        {"/home/anna/site/logo.gif", '/', 1, "/.../.../.../logo.gif"},
        {"LOGO.GIF", '/', 1, "LOGO.GIF"},
        // A trailing separator leaves nothing after the cursor to shorten.
        {"C:\\a\\", '\\', 1, "C:\\...\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortenPath(c.path, c.limit, c.separator, letters), c.display)
            << c.path << " at " << c.limit;
}

TEST(TextWidth, CaptionRules) {
    EXPECT_EQ(analysis::msSansSerifWidth("Tom && Jerry"),
              analysis::msSansSerifPieceWidth("Tom & Jerry"));
    EXPECT_EQ(analysis::msSansSerifWidth("&Datei"), analysis::msSansSerifWidth("Datei"));
    EXPECT_EQ(analysis::msSansSerifWidth("a\tb"),
              analysis::kTabStopPixels + analysis::msSansSerifWidth("b"));
    // Widths checked against the font: space 3, i 2, W 11, a 6, A 7, digits 6, \ 5, . 3, ä 6, Ö 8,
    // ß 6.
    EXPECT_EQ(analysis::msSansSerifWidth(" iWaA0\\.\xc3\xa4\xc3\x96\xc3\x9f"),
              3 + 2 + 11 + 6 + 7 + 6 + 5 + 3 + 6 + 8 + 6);
    // Bytes that are not UTF-8 are read as cp1252: 0xE4 is "ä".
    EXPECT_EQ(analysis::msSansSerifWidth("\xe4"), 6);
}

} // namespace
