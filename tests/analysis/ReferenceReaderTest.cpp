#include "analysis/ReferenceReader.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Hands a page out in pieces of a fixed size, so that every split of a line,
// a "SRC" or a CR LF across reads is exercised.
class PiecewiseReader : public platform::ByteReader {
public:
    PiecewiseReader(std::string data, std::size_t piece) : m_data(std::move(data)), m_piece(piece) {}
    std::size_t read(std::span<char> buffer) override {
        const std::size_t n = std::min({buffer.size(), m_piece, m_data.size() - m_pos});
        std::memcpy(buffer.data(), m_data.data() + m_pos, n);
        m_pos += n;
        return n;
    }

private:
    std::string m_data;
    std::size_t m_piece;
    std::size_t m_pos = 0;
};

std::vector<std::string> referencesOf(const std::string& page, std::size_t piece) {
    PiecewiseReader source(page, piece);
    analysis::ReferenceReader reader(source);
    std::vector<std::string> found;
    while (auto reference = reader.next())
        found.push_back(*reference);
    return found;
}

using Refs = std::vector<std::string>;

struct Case {
    const char* name;
    std::string page;
    Refs references;
};

const Case kCases[] = {
    {"quoted", "<img src=\"bilder/logo.gif\">", {"BILDER\\LOGO.GIF"}},
    {"only the first SRC of a line", "<img src=\"a.gif\"><img src=\"b.gif\">", {"A.GIF"}},
    {"inside longer words", "<img lowsrc=\"low.gif\" src=\"a.gif\">", {"LOW.GIF"}},
    {"in plain text", "The src of it: \"x.js\" here", {"X.JS"}},
    {"unquoted value takes a later quoted one", "<IMG SRC=a.gif ALT=\"Logo\">", {"LOGO"}},
    {"single quote: rest of the line", "<script src=\"app.js>", {"APP.JS>"}},
    {"no quote: the line from SRC on", "<img src=a.gif>", {"SRC=A.GIF>"}},
    {"single quotes do not delimit", "<img src='a.gif'>", {"SRC='A.GIF'>"}},
    {"root and web references", "<img src=\"/img/a.gif\">\r\n<img src=\"http://x.de/a.gif\">",
     {"\\IMG\\A.GIF", "HTTP:\\\\X.DE\\A.GIF"}},
    {"only a-z are upper-cased", "src=\"bild-\xc3\xa4\xc3\x9f.gif?x=%20#f &amp; b\"",
     {"BILD-\xc3\xa4\xc3\x9f.GIF?X=%20#F &AMP; B"}},
    {"empty reference", "<img src=\"\">", {""}},
    {"CR LF and lone CR end lines", "src=\"a\"\r\nsrc=\"b\"\rsrc=\"c\"\r\n\r\nsrc=\"d\"",
     {"A", "B", "C", "D"}},
    {"LF alone is part of the line", "src=\"a\"\nsrc=\"b\"\n", {"A"}},
    {"LF inside a reference stays", "src=\"a\nb\"", {"A\nB"}},
    {"reference ends at the line end", "src=\"a.gif\r\nsrc=b", {"A.GIF", "SRC=B"}},
    {"Ctrl-Z ends the page", "src=\"a\"\r\nsrc=\"b\x1a\"\r\nsrc=\"c\"", {"A", "B"}},
    {"last line needs no line end", "x\r\nsrc=\"z.gif\"", {"Z.GIF"}},
    {"lines without SRC give nothing", "<html>\r\n<p>sr c</p>\r\nSR\r\nC\r\n", {}},
    {"split SRC across a CR is not one", "sr\r\nc=\"a\"", {}},
    {"byte 0 is passed on", std::string("src=\"a\0b\"", 9), {std::string("A\0B", 3)}},
};

TEST(ReferenceReader, TakesOneReferencePerLineInEveryPiecing) {
    for (const Case& c : kCases) {
        for (std::size_t piece : {1, 2, 3, 5, 16, 1 << 20}) {
            EXPECT_EQ(referencesOf(c.page, piece), c.references)
                << c.name << " (pieces of " << piece << ")";
        }
    }
}

TEST(ReferenceReader, FindsSrcAtEveryOffsetOfALongLine) {
    // The fast search walks in blocks; a hit must be found wherever it sits.
    for (std::size_t offset = 0; offset < 40; ++offset) {
        const std::string page = std::string(offset, 'x') + "sRc=\"f\"" + std::string(40, 'y');
        EXPECT_EQ(referencesOf(page, 1 << 20), Refs{"F"}) << offset;
        EXPECT_EQ(referencesOf(page, 7), Refs{"F"}) << offset;
    }
}

TEST(ReferenceReader, DropsReferencesTooLongToNameAFile) {
    const std::string huge(analysis::ReferenceReader::kMaxReference + 1, 'a');
    const std::string page = "src=\"" + huge + "\"\r\nsrc=\"ok\"\r\nsrc=\"" + huge;
    EXPECT_EQ(referencesOf(page, 4096), Refs{"OK"});
}

} // namespace
