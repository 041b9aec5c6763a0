/*
 * Tests analysis::ReferenceReader, which takes at most one reference per line from a page read
 * through a ByteReader, by feeding each page through PiecewiseReader at several piece sizes and
 * expecting the same names, line numbers, tag flags and length marks every time. Two case tables
 * run in every piecing. Targeted tests move a hit or a Ctrl-Z across each offset of a long line,
 * and check the length limit and a failing read. The last group writes a large page to a TempDir
 * and opens it through the host FileSystem. It then compares reading in turns with a second thread
 * against a FrontToBack wrapper over the same file, including pages cut short by a Ctrl-Z or a
 * read error.
 */
#include "analysis/ReferenceReader.h"
#include "FailingFileSystem.h"
#include "PiecewiseReader.h"
#include "TempDir.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Builds the reader with its default options, which leave inTag false, and calls next() until it
// gives an empty result. `piece` is handed to PiecewiseReader as its piece size.
std::vector<analysis::PageReference> readAll(const std::string& page, std::size_t piece) {
    PiecewiseReader source(page, piece);
    analysis::ReferenceReader reader(source);
    std::vector<analysis::PageReference> found;
    // Each call to next() gives a fresh optional, so moving out of it loses nothing the loop needs
    // later.
    while (auto reference = reader.next())
        found.push_back(std::move(*reference));
    return found;
}

// The names looked up, in order.
std::vector<std::string> referencesOf(const std::string& page, std::size_t piece) {
    // lookupName turns the text as written into the name looked up. For example, "bilder/logo.gif"
    // becomes "BILDER\\LOGO.GIF": a-z are upper-cased and '/' becomes '\\'.
    std::vector<std::string> names;
    for (const auto& reference : readAll(page, piece))
        names.push_back(analysis::lookupName(reference.asWritten));
    return names;
}

using Refs = std::vector<std::string>;

// One page and the looked-up names expected from it, in order. `name` only labels a failure.
struct Case {
    const char* name;
    std::string page;
    Refs references;
};

// The rules these cases pin down are as follows. SRC matches in any case and inside longer words,
// and only its first match on a line counts. The value runs from the next double quote to the
// following one or to the line end. Without a double quote on the line, the reference is the line
// from SRC on. CR LF, a lone CR and a lone LF each end one line. A Ctrl-Z ends the page and byte 0
// ends a reference.
const Case kCases[] = {
    {"quoted", "<img src=\"bilder/logo.gif\">", {"BILDER\\LOGO.GIF"}},
    {"only the first SRC of a line", "<img src=\"a.gif\"><img src=\"b.gif\">", {"A.GIF"}},
    {"inside longer words", "<img lowsrc=\"low.gif\" src=\"a.gif\">", {"LOW.GIF"}},
    {"in plain text", "The src of it: \"x.js\" here", {"X.JS"}},
    {"unquoted value takes a later quoted one", "<IMG SRC=a.gif ALT=\"Logo\">", {"LOGO"}},
    {"single quote: rest of the line", "<script src=\"app.js>", {"APP.JS>"}},
    {"no quote: the line from SRC on", "<img src=a.gif>", {"SRC=A.GIF>"}},
    {"single quotes do not delimit", "<img src='a.gif'>", {"SRC='A.GIF'>"}},
    {"root and web references",
     "<img src=\"/img/a.gif\">\r\n<img src=\"http://x.de/a.gif\">",
     {"\\IMG\\A.GIF", "HTTP:\\\\X.DE\\A.GIF"}},
    {"only a-z are upper-cased",
     "src=\"bild-\xc3\xa4\xc3\x9f.gif?x=%20#f &amp; b\"",
     {"BILD-\xc3\xa4\xc3\x9f.GIF?X=%20#F &AMP; B"}},
    {"empty reference", "<img src=\"\">", {""}},
    {"CR LF, CR and LF end lines",
     "src=\"a\"\r\nsrc=\"b\"\rsrc=\"c\"\nsrc=\"d\"\r\n\r\n\nsrc=\"e\"",
     {"A", "B", "C", "D", "E"}},
    {"LF CR is two line ends", "src=\"a\"\n\rsrc=\"b\"", {"A", "B"}},
    {"a line end inside quotes ends the reference", "src=\"a\nb\"\rsrc=\"c\r\nd\"", {"A", "C"}},
    {"reference ends at the line end", "src=\"a.gif\r\nsrc=b\nsrc=c", {"A.GIF", "SRC=B", "SRC=C"}},
    {"Ctrl-Z ends the page", "src=\"a\"\r\nsrc=\"b\x1a\"\r\nsrc=\"c\"", {"A", "B"}},
    {"last line needs no line end", "x\nsrc=\"z.gif\"", {"Z.GIF"}},
    {"lines without SRC give nothing", "<html>\n<p>sr c</p>\r\nSR\nC\r\n", {}},
    {"split SRC across a line end is not one", "sr\nc=\"a\"\rs\r\nrc=\"b\"", {}},
    {"byte 0 ends the reference", std::string("src=\"a\0b\"\nsrc=\0\"c\"", 18), {"A", "C"}},
};

// Piece sizes 1, 2 and 3 split every token, and 1 << 20 hands each page over whole. The results
// must not depend on where the pieces break.
TEST(ReferenceReader, TakesOneReferencePerLineInEveryPiecing) {
    for (const Case& c : kCases) {
        for (std::size_t piece : {1, 2, 3, 5, 16, 1 << 20}) {
            EXPECT_EQ(referencesOf(c.page, piece), c.references)
                << c.name << " (pieces of " << piece << ")";
        }
    }
}

// Whether each reference's SRC stands as an attribute name inside a tag, the
// page read from its start as an HTML tokenizer reads tags.
struct TagCase {
    const char* name;
    std::string page;
    // The page is read in every piecing, since what counts as inside a tag is carried from line to
    // line.
    std::vector<bool> inTag; // one per reference
};

// Taken together, these cases require SRC to be a whole attribute name after whitespace in a start
// tag whose name begins with a letter. An = must follow on the same line. Comments, doctypes,
// processing instructions, end tags and quoted values never count, even when they run across
// lines.
const TagCase kTagCases[] = {
    {"attribute in a tag", "<img src=\"a.gif\" alt=\"A\">", {true}},
    {"any letter case, blanks around =", "<IMG\tSRC = \"a.gif\"><p>x</p>", {true}},
    {"after other attributes", "<img alt=x width='3' data-x src=\"a\">", {true}},
    {"the word in running text", "<p>Copies the src and dst of \"x\".</p>", {false}},
    {"src= between tags", "<p>set src=\"a.gif\" first</p>", {false}},
    {"in a <pre> with entities",
     "<pre>&lt;img src=&quot;a.gif&quot;&gt;\n&lt;img src=\"b\"&gt;",
     {false, false}},
    {"a tag across lines",
     "<img alt=\"A\"\r\n     src=\"a.gif\"\n>\rsrc=\"b\"\n<img\nSRC=c>",
     {true, false, true}},
    {"a quoted value across lines", "<img alt=\"one\nsrc=\"a\" two\" src=\"b\">", {false}},
    {"> in a quoted value does not end the tag", "<img alt='a > b' src=\"a.gif\">", {true}},
    {"a comment, also across lines",
     "<!-- <img src=\"a.gif\"> -->\n<!--\n<img src=\"b\">\n-- > --><img src=\"c\">",
     {false, false, true}},
    {"empty comments end at once", "<!--><img src=\"a\">\n<!---><img src=\"b\">", {true, true}},
    {"doctype and processing instruction",
     "<!DOCTYPE x src=\"a\">\n<?x src=\"b\"?>\n<x src=\"c\">",
     {false, false, true}},
    {"end tags name nothing", "</img src=\"a.gif\">", {false}},
    {"the whole name, after whitespace",
     "<img lowsrc=\"a\">\n<img data-src=\"b\">\n<img srcset=\"c\">\n<img alt=\"x\"src=\"d\">",
     {false, false, false, false}},
    {"= on the same line", "<img src\n=\"a.gif\">\n<img src>\n<src=\"b\">", {false, false, false}},
    {"< before no letter is text", "a < b src=\"x\"\n<3 src=\"y\"", {false, false}},
};

// This pass asks for tags to be read, and also counts lines.
TEST(ReferenceReader, TellsWhetherEachSrcStandsInATagInEveryPiecing) {
    for (const TagCase& c : kTagCases) {
        for (std::size_t piece : {1, 2, 3, 5, 16, 1 << 20}) {
            PiecewiseReader source(c.page, piece);
            analysis::ReferenceReader reader(source,
                                             analysis::ReferenceReader::LineNumbers::Counted,
                                             analysis::ReferenceReader::Tags::Read);
            std::vector<bool> inTag;
            while (auto reference = reader.next())
                inTag.push_back(reference->inTag);
            EXPECT_EQ(inTag, c.inTag) << c.name << " (pieces of " << piece << ")";
        }
        // Unasked, the reader does not read tags.
        for (const auto& reference : readAll(c.page, 1 << 20))
            EXPECT_FALSE(reference.inTag) << c.name;
    }
}

TEST(ReferenceReader, GivesEachReferenceAsWrittenWithItsLineNumber) {
    // Long runs without "SRC" go through the fast search; the count of their
    // line ends must still come out right, also across blocks of the reader.
    const std::string filler = std::string(70000, 'x') + "\r\n" + std::string(50, 'y') + "\n\r";
    // asWritten keeps the page's letter case, and an unquoted reference keeps its "sRc=" prefix.
    const std::string page = "<IMG Src=\"Bilder/Logo.gif\">\r\n" + filler + filler +
                             "\r\n\n\nsrc=\"a\"\rsRc=Roh.GIF\r\n" + filler + "src=\"z\"";
    for (std::size_t piece : {7, 4096, 1 << 20}) {
        const auto references = readAll(page, piece);
        ASSERT_EQ(references.size(), 4U) << piece;
        // The line numbers follow the worked count given at the top of this test.
        const std::pair<std::uint64_t, std::string> expected[] = {
            {1, "Bilder/Logo.gif"}, {11, "a"}, {12, "sRc=Roh.GIF"}, {16, "z"}};
        for (std::size_t i = 0; i < references.size(); ++i) {
            EXPECT_EQ(references[i].line, expected[i].first) << i << " pieces of " << piece;
            EXPECT_EQ(references[i].asWritten, expected[i].second) << i << " pieces of " << piece;
        }
    }
}

// With NotCounted, the two line ends before the reference leave line at 0, while asWritten is
// still filled in.
TEST(ReferenceReader, LeavesLinesUncountedWhenAskedTo) {
    PiecewiseReader source("\n\nsrc=\"a\"", 1 << 20);
    analysis::ReferenceReader reader(source, analysis::ReferenceReader::LineNumbers::NotCounted);
    const auto reference = reader.next();
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->line, 0u);
    EXPECT_EQ(reference->asWritten, "a");
}

// Each decoy is 9 bytes and holds only halves of "SRC", and the decoys grow to 144 bytes. Offsets
// 0 to 139 therefore put the hit in every position of more than two 64-byte blocks.
TEST(ReferenceReader, FindsSrcAtEveryOffsetOfALongLine) {
    // The fast search walks in blocks of 16 and 64 bytes; a hit must be found
    // wherever it sits, and the halves of one ("sr", "rc") are none.
    std::string decoys;
    while (decoys.size() < 140)
        decoys += "Sr rC s. ";
    for (std::size_t offset = 0; offset < 140; ++offset) {
        // The 40 trailing bytes keep the hit from always sitting at the page's end.
        const std::string page = decoys.substr(0, offset) + "sRc=\"f\"" + std::string(40, 'y');
        EXPECT_EQ(referencesOf(page, 1 << 20), Refs{"F"}) << offset;
        EXPECT_EQ(referencesOf(page, 7), Refs{"F"}) << offset;
    }
}

// For each offset, five shapes are tried. A Ctrl-Z before SRC, or one splitting "sr" from "c",
// yields nothing. A Ctrl-Z after the closing quote keeps F. A Ctrl-Z after a finished reference
// keeps A. A Ctrl-Z inside an open quote cuts the reference there, giving "A" followed by the
// looked-up decoys.
TEST(ReferenceReader, EndsAtACtrlZAtEveryOffsetOfALongLine) {
    // The search for "SRC" looks for the page's end in the same pass; the
    // rest of a line after its reference is looked through on its own.
    std::string decoys;
    while (decoys.size() < 140)
        decoys += "Sr rC s. ";
    // Concatenates string_views, since std::string has no + for them.
    const auto joined = [](std::initializer_list<std::string_view> parts) {
        std::string text;
        for (const std::string_view part : parts)
            text += part;
        return text;
    };
    // The reference on the next line must never be found, because every page ends at its Ctrl-Z
    // first.
    const std::string after = "\r\nsrc=\"late\"" + std::string(80, 'z');
    for (std::size_t offset = 0; offset < 140; ++offset) {
        const std::string_view before = std::string_view(decoys).substr(0, offset);
        const std::pair<std::string, Refs> pages[] = {
            {joined({before, "\x1a", "src=\"f\"", after}), {}},
            {joined({before, "sr\x1a", "c=\"f\"", after}), {}},
            {joined({before, "src=\"f\"\x1a", after}), {"F"}},
            {joined({"src=\"a\" ", before, "\x1a", after}), {"A"}},
            {joined({"src=\"a", before, "\x1a", after}),
             {joined({"A", analysis::lookupName(before)})}},
        };
        for (const auto& [page, references] : pages) {
            EXPECT_EQ(referencesOf(page, 1 << 20), references) << offset;
            EXPECT_EQ(referencesOf(page, 7), references) << offset;
        }
    }
}

// `huge` is one byte over the limit. The page holds four references: a quoted over-long one, "ok",
// an over-long one cut only by "\n" with no closing quote, and one of exactly max bytes.
TEST(ReferenceReader, MarksReferencesTooLongToNameAFile) {
    const std::size_t max = analysis::ReferenceReader::kMaxReference;
    const std::string huge(max + 1, 'a');
    const std::string page = "src=\"" + huge + "\"\r\nsrc=\"ok\"\r\nsrc=\"" + huge + "\nsrc=\"" +
                             std::string(max, 'b') + "\"";
    const auto references = readAll(page, 4096);
    ASSERT_EQ(references.size(), 4U);
    EXPECT_TRUE(references[0].tooLong);
    EXPECT_EQ(references[0].asWritten, huge.substr(0, max)); // memory stays bounded
    EXPECT_FALSE(references[1].tooLong);
    EXPECT_EQ(references[1].asWritten, "ok");
    EXPECT_TRUE(references[2].tooLong);
    EXPECT_FALSE(references[3].tooLong) << "exactly the limit still counts";
}

TEST(ReferenceReader, CutsAtAByteZeroBeforeTheLengthLimit) {
    // The explicit length of 11 keeps the byte 0 in the string. The byte 0 ends the reference, so
    // the 70000 x's after it never count towards its length.
    const std::string page = std::string("src=\"a.gif\0", 11) + std::string(70000, 'x') + "\"";
    const auto references = readAll(page, 1 << 20);
    ASSERT_EQ(references.size(), 1U);
    EXPECT_FALSE(references[0].tooLong);
    EXPECT_EQ(references[0].asWritten, "a.gif");
}

TEST(ReferenceReader, GivesNothingFromALineWhoseEndFailsToRead) {
    // The read fails after the closing quote but before the line end.
    const std::string page = "src=\"a\"\nsrc=\"b\" and more";
    auto source = std::make_unique<PiecewiseReader>(page, 1 << 20);
    platform::FailingReader failing(std::move(source), page.size() - 3,
                                    platform::SystemCode::IoDevice);
    analysis::ReferenceReader reader(failing);
    const auto first = reader.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->asWritten, "a");
    // "b" was read in full, yet the second call throws rather than giving it: a reference is only
    // handed out once its line has been read to the end.
    EXPECT_THROW((void)reader.next(), platform::FileError);
}

// --- Reading a large page in turns with a second thread --------------------

// Hides that a reader could be read in turns.
class FrontToBack final : public platform::ByteReader {
public:
    // Takes ownership of the inner reader.
    explicit FrontToBack(std::unique_ptr<platform::ByteReader> inner) : m_inner(std::move(inner)) {}
    // Only read is forwarded; no other member of ByteReader is passed on to the inner reader.
    [[nodiscard]] std::size_t read(std::span<char> buffer) override {
        return m_inner->read(buffer);
    }

private:
    std::unique_ptr<platform::ByteReader> m_inner;
};

// What readThrough found. `failed` tells whether a FileError ended the reading.
struct Outcome {
    std::vector<analysis::PageReference> references;
    bool failed = false;
};

// References found before a FileError are kept, so that two readers can be compared up to the
// point where each failed.
Outcome readThrough(platform::ByteReader& source, analysis::ReferenceReader::LineNumbers lines,
                    analysis::ReferenceReader::Tags tags) {
    analysis::ReferenceReader reader(source, lines, tags);
    Outcome outcome;
    try {
        while (auto reference = reader.next())
            outcome.references.push_back(std::move(*reference));
    } catch (const platform::FileError&) {
        outcome.failed = true;
    }
    return outcome;
}

// Lengths are checked first with ASSERT, so the indexed loop below never reads past the shorter
// list.
void expectSame(const Outcome& inTurns, const Outcome& frontToBack) {
    EXPECT_EQ(inTurns.failed, frontToBack.failed);
    ASSERT_EQ(inTurns.references.size(), frontToBack.references.size());
    for (std::size_t i = 0; i < inTurns.references.size(); ++i) {
        const auto& a = inTurns.references[i];
        const auto& b = frontToBack.references[i];
        ASSERT_TRUE(a.line == b.line && a.asWritten == b.asWritten && a.tooLong == b.tooLong &&
                    a.inTag == b.inTag)
            << "reference " << i << ": line " << a.line << " \"" << a.asWritten
            << "\", front to back line " << b.line << " \"" << b.asWritten << "\"";
    }
}

// About 24 MiB, of which the last 8 are read in turns: dense with SRCs,
// quotes, tags and line ends of every kind, so that every block boundary
// splits something, with a stretch of plain text in between whose blocks
// hold nothing to stop at, and a last line without a line end. The dense
// bytes repeat with a length prime to the block sizes, so each boundary
// falls elsewhere in them. Blocks start on 64 KiB boundaries: a line with
// an "SRC" starts on each, or one or two bytes before or one after, in turn
// every 512 KiB.
std::string largePage() {
    // The 16 characters include the byte 0 inside the literal; `sizeof kDense - 1` leaves out only
    // the terminating one.
    constexpr char kDense[] = "sSrRcC\"\r\n <>=a/\0";
    // The fixed seed makes every run build the same page.
    std::minstd_rand random(24);
    // 65,521 bytes is just under 64 KiB, so each repeat of the chunk starts at a different place
    // relative to the block boundaries.
    std::string chunk(65'521, ' ');
    for (char& c : chunk)
        c = kDense[random() % (sizeof kDense - 1)];
    std::string page;
    page.reserve(std::size_t{25} << 20);
    // Dense from 0 to 18 MiB, plain text from 18 to 20 MiB, and dense again from 20 MiB to at
    // least 24 MiB. The page ends in random bytes, so its last line need not have a line end.
    while (page.size() < std::size_t{18} << 20)
        page += chunk;
    while (page.size() < std::size_t{20} << 20)
        page += "<p>Nothing to look up here.</p>\r\n";
    while (page.size() < std::size_t{24} << 20)
        page += chunk;
    constexpr std::size_t kBoundary = std::size_t{64} << 10;
    for (std::size_t at = kBoundary; at < page.size(); at += kBoundary) {
        if (at < std::size_t{18} << 20 || at >= std::size_t{20} << 20)
            page.replace(at - 3 + (at / (kBoundary * 8) + 1) % 4, 4, "\nSrC");
    }
    return page;
}

// Each test gets its own host file system, with examineAhead turned on, and its own temporary
// directory for the pages.
class ReadInTurnsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_fs = platform::makeHostFileSystem();
        m_fs->examineAhead(true);
    }

    std::string write(const std::string& name, const std::string& page) {
        return m_dir.write(name, page).string();
    }

    // Opened as the analysis opens a page.
    std::unique_ptr<platform::ByteReader> open(const std::string& path) {
        return m_fs->openForReading(path);
    }

    std::unique_ptr<platform::FileSystem> m_fs;
    TempDir m_dir;
};

// Both option pairs are tried, because counting lines and reading tags carry state across block
// boundaries.
TEST_F(ReadInTurnsTest, FindsWhatReadingFrontToBackFinds) {
    using analysis::ReferenceReader;
    const std::string path = write("large.html", largePage());
    for (const auto& [lines, tags] :
         {std::pair{ReferenceReader::LineNumbers::Counted, ReferenceReader::Tags::Read},
          std::pair{ReferenceReader::LineNumbers::NotCounted, ReferenceReader::Tags::NotRead}}) {
        auto inTurns = open(path);
        // A host whose reader does not read in turns has nothing to compare, so the test is
        // skipped there.
        if (!inTurns->readsInTurns())
            GTEST_SKIP() << "this host reads files front to back only";
        FrontToBack frontToBack(open(path));
        const Outcome expected = readThrough(frontToBack, lines, tags);
        // Over 10,000 references ensures the comparison actually covers the dense stretches.
        EXPECT_GT(expected.references.size(), 10'000U);
        expectSame(readThrough(*inTurns, lines, tags), expected);
    }
}

TEST_F(ReadInTurnsTest, EndsAtACtrlZOrAReadErrorWhereFrontToBackDoes) {
    using analysis::ReferenceReader;
    const std::string large = largePage();
    const std::string largePath = write("large.html", large);
    // Offsets in the plain stretch, on the first byte of a block of each
    // thread (as blocks are laid now) and next to one, and inside one of
    // the helper's; the Ctrl-Z where the search meets it, or inside a
    // reference.
    constexpr std::uint64_t kBlockStart = (std::uint64_t{20} << 20) + (std::uint64_t{1} << 16);
    constexpr std::uint64_t kHelpers = kBlockStart + (std::uint64_t{1} << 19);
    for (const auto& [at, inReference] :
         {std::pair{(std::uint64_t{19} << 20) + 1, false}, std::pair{kBlockStart, false},
          std::pair{kHelpers, false}, std::pair{kHelpers + 300'001, false},
          std::pair{kBlockStart - 1, true}, std::pair{kBlockStart + 1, true},
          std::pair{kHelpers + 1'000, true}, std::pair{kHelpers + 77'777, true}}) {
        SCOPED_TRACE(at);
        std::string page = large;
        // Writing `SRC="x` into the six bytes before `at` makes the Ctrl-Z fall inside a quoted
        // reference.
        if (inReference)
            page.replace(at - 6, 6, "SRC=\"x");
        page[at] = '\x1a';
        const std::string path = write("ends.html", page);
        auto inTurns = open(path);
        if (!inTurns->readsInTurns())
            GTEST_SKIP() << "this host reads files front to back only";
        FrontToBack frontToBack(open(path));
        const Outcome expected = readThrough(frontToBack, ReferenceReader::LineNumbers::Counted,
                                             ReferenceReader::Tags::Read);
        expectSame(readThrough(*inTurns, ReferenceReader::LineNumbers::Counted,
                               ReferenceReader::Tags::Read),
                   expected);

        // The read error uses the unchanged large page and fails at the same offset. Front to back
        // must report the failure, and reading in turns must report the same failure after the
        // same references.
        platform::FailingReader failingInTurns(open(largePath), at, platform::SystemCode::IoDevice);
        FrontToBack failingFrontToBack(std::make_unique<platform::FailingReader>(
            open(largePath), at, platform::SystemCode::IoDevice));
        const Outcome failed =
            readThrough(failingFrontToBack, ReferenceReader::LineNumbers::NotCounted,
                        ReferenceReader::Tags::NotRead);
        EXPECT_TRUE(failed.failed);
        expectSame(readThrough(failingInTurns, ReferenceReader::LineNumbers::NotCounted,
                               ReferenceReader::Tags::NotRead),
                   failed);
    }
}

} // namespace
