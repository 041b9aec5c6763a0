// The pieces of quendal-check's output forms that decide whether a name is
// shown safely and kept apart from others, and the analysis result they
// are written from.

#include "Escaping.h"
#include "JsonReport.h"
#include "JunitReport.h"
#include "PageList.h"
#include "TempDir.h"
#include "TextReport.h"

#include "analysis/Analysis.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// Runs of printable ASCII are found eight bytes at a time: every byte that is
// escaped is found wherever it stands in or after such a run.
TEST(Escaping, EscapesEachByteWhereverItStands) {
    static constexpr check::EscapeRules kMarked{
        "\"\\\n",
        [](std::string& out, unsigned char byte) { out += "<C" + std::to_string(byte) + ">"; },
        [](std::string& out, unsigned char byte) { out += "<S" + std::to_string(byte) + ">"; },
        [](std::string& out, std::string_view bytes) { out += "<U" + std::string(bytes) + ">"; }};
    struct Special {
        std::string bytes;
        std::string written;
    };
    const Special specials[] = {
        {"\x1F", "<C31>"}, {"\x7F", "<C127>"}, {"\x80", "<S128>"}, {"\xFF", "<S255>"},
        {"\"", "\\\""},    {"\\", "\\\\"},     {"\n", "\\n"},      {"\xC3\xA4", "<U\xC3\xA4>"},
        {" ", " "},        {"~", "~"},         {"!", "!"},         {"[", "["}};
    const std::string plain = "abcdefghijklmnopqrstuvwx"; // three words
    for (const Special& special : specials) {
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            const std::string text = plain.substr(0, at) + special.bytes + plain.substr(at);
            std::string out = "=";
            check::appendEscaped(out, text, kMarked);
            EXPECT_EQ(out, "=" + plain.substr(0, at) + special.written + plain.substr(at))
                << "at " << at << ": " << special.written;
        }
    }
}

TEST(TextReport, ControlCharactersAreShownAsEscapes) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"bilder/logo.gif", "bilder/logo.gif"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {"\0\x01\x1b[2J\x7f"s, "\\x00\\x01\\x1b[2J\\x7f"},
        // C1 controls: as UTF-8 by code point, as lone bytes by value.
        {"\xc2\x9b"
         "31m\xc2\x85",
         "\\u009b31m\\u0085"},
        {"\x9b"
         "31m",
         "\\x9b31m"},
        // Printable text, other bytes that are not UTF-8 and backslashes pass.
        {"Gr\xc3\xb6\xc3\x9f"
         "e \xc2\xa0\xe2\x82\xac",
         "Gr\xc3\xb6\xc3\x9f"
         "e \xc2\xa0\xe2\x82\xac"},
        {"\xe4rger\\x.gif", "\xe4rger\\x.gif"},
    };
    for (const auto& c : cases) {
        std::string out;
        check::appendVisible(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(JsonReport, NamesThatAreNotUtf8CarryTheirExactBytes) {
    // "ä" as UTF-8 and as a Windows-1252 byte read the same, so the second
    // needs its bytes to stay distinguishable and lossless.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"/s/\xc3\xa4.gif", "\"path\": \"/s/\xc3\xa4.gif\""},
        {"/s/\xe4.gif", "\"path\": \"/s/\\u00e4.gif\", \"pathBytes\": \"L3Mv5C5naWY=\""},
        {"\x81", "\"path\": \"\\u0081\", \"pathBytes\": \"gQ==\""},
        {"", "\"path\": \"\""},
    };
    for (const auto& c : cases) {
        std::string out;
        check::appendJsonName(out, "path", c.in);
        EXPECT_EQ(out, c.out);
    }
    EXPECT_EQ(check::base64(""), "");
    EXPECT_EQ(check::base64("f"), "Zg==");
    EXPECT_EQ(check::base64("fo"), "Zm8=");
    EXPECT_EQ(check::base64("foo"), "Zm9v");
    EXPECT_EQ(check::base64("\xff\xfe\xfd\xfc"), "//79/A==");
    // Read back, and refused where it is not what base64 writes.
    for (const std::string bytes : {"", "f", "fo", "foo", "\xff\xfe\xfd\xfc"})
        EXPECT_EQ(check::fromBase64(check::base64(bytes)), bytes);
    for (const char* text : {"Zg=", "Z===", "Zg=a", "Zm9v-A==", "Zg==Zg=="})
        EXPECT_EQ(check::fromBase64(text), std::nullopt) << text;
    EXPECT_EQ(check::fromBase64(std::string_view("Zm9\0", 4)), std::nullopt);
}

TEST(JunitReport, XmlTextIsAlwaysWellFormed) {
    const struct {
        std::string in;
        bool attribute;
        std::string out;
    } cases[] = {
        {"a & <b> \"c\" 'd'", true, "a &amp; &lt;b&gt; &quot;c&quot; &apos;d&apos;"},
        {"Zeile\tzwei\n", false, "Zeile\tzwei\n"},
        {"Zeile\tzwei\n", true, "Zeile\\tzwei\\n"},
        {"esc\x1b bell\a", false, "esc\\x1b bell\\x07"},
        {"\xe4rger", true, "\xc3\xa4rger"},
        {"\xef\xbf\xbf", false, "\\uffff"},
    };
    for (const auto& c : cases) {
        std::string out;
        check::appendXml(out, c.in, c.attribute);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

// The names a list yields, read from a real file, and how the reading ended.
std::pair<std::vector<std::string>, check::ListEnd>
readList(const std::string& text, bool nulSeparated, std::size_t longestName = 4095) {
    TempDir dir;
    const auto path = dir.write("liste", text);
    std::FILE* in = std::fopen(path.string().c_str(), "rb");
    std::vector<std::string> names;
    const check::ListEnd end = check::readPageList(
        in, nulSeparated, longestName, [&](std::string name) { names.push_back(std::move(name)); });
    std::fclose(in);
    return {names, end};
}

TEST(PageList, SplitsAtLineEndsOrNulBytes) {
    using V = std::vector<std::string>;
    const auto complete = [](V names) {
        return std::pair{std::move(names), check::ListEnd::Complete};
    };
    EXPECT_EQ(readList("a\r\nb\rc\nd", false), complete({"a", "b", "c", "d"}));
    EXPECT_EQ(readList("\n\r\n\na\n\n", false), complete({"a"}));
    EXPECT_EQ(readList("a b\n\0c\0\0"s, true), complete({"a b\n", "c"}));
    EXPECT_EQ(readList("", true), complete({}));

    // Names and CR LF pairs that straddle the reader's blocks come out whole.
    V many;
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        many.push_back("ordner/seite-" + std::to_string(i) + ".html");
        text += many.back() + "\r\n";
    }
    EXPECT_EQ(readList(text, false), complete(many));
}

TEST(PageList, StopsAtANameLongerThanTheLongestPath) {
    using V = std::vector<std::string>;
    EXPECT_EQ(readList("abc\nabcd\nx\n", false, 3),
              std::pair(V{"abc"}, check::ListEnd::NameTooLong));
    EXPECT_EQ(readList("abc\0abc"s, true, 3), std::pair(V{"abc", "abc"}, check::ListEnd::Complete));
    // A name past the limit ends the reading before the list does.
    EXPECT_EQ(readList("a\n" + std::string(200000, 'x') + "\nb\n", false, 100000),
              std::pair(V{"a"}, check::ListEnd::NameTooLong));
}

// The host file system with the page itself hidden from directory
// searches, as a host does for a name it can open but not list.
class PageHidingFileSystem : public platform::FileSystem {
public:
    explicit PageHidingFileSystem(std::string page)
        : m_inner(platform::makeHostFileSystem()), m_page(std::move(page)) {}
    char separator() const noexcept override { return m_inner->separator(); }
    std::string currentDirectory() const override { return m_inner->currentDirectory(); }
    void setCurrentDirectory(std::string_view dir) override { m_inner->setCurrentDirectory(dir); }
    std::string expandPath(std::string_view reference) const override {
        return m_inner->expandPath(reference);
    }
    std::string pagePath(std::string_view name) const override { return m_inner->pagePath(name); }
    std::optional<platform::FoundEntry> findPage(std::string_view fullPath) override {
        if (fullPath == m_page)
            return std::nullopt;
        return m_inner->findPage(fullPath);
    }
    std::string pathKey(std::string_view path) const override { return m_inner->pathKey(path); }
    std::optional<platform::FoundEntry> findFirst(std::string_view fullPath) override {
        if (fullPath == m_page)
            return std::nullopt;
        return m_inner->findFirst(fullPath);
    }
    std::optional<platform::NamedLookUp> findName(std::string_view folder,
                                                  std::string_view relative) override {
        return m_inner->findName(folder, relative);
    }
    std::unique_ptr<platform::ByteReader> openForReading(std::string_view path) override {
        return m_inner->openForReading(path);
    }

private:
    std::unique_ptr<platform::FileSystem> m_inner;
    std::string m_page;
};

TEST(AnalysePage, TellsWhetherThePageItselfWasListed) {
    TempDir dir;
    dir.write("bild.gif", std::string(100, 'b'));
    const std::string page = dir.write("seite.html", "<img src=\"bild.gif\">\n").string();

    auto host = platform::makeHostFileSystem();
    const analysis::PageResult listed = analysis::analysePage(*host, page);
    EXPECT_TRUE(listed.pageListed);
    ASSERT_EQ(listed.files.size(), 2u);
    EXPECT_EQ(listed.files[0].path, page);
    EXPECT_EQ(listed.files[0].bytes, 21);
    EXPECT_EQ(listed.totalBytes, 121);
    EXPECT_FALSE(listed.overBudget);
    EXPECT_EQ(listed.verdict, "Dateigröße ist OK!");

    // Its references are still listed, but the page's own size is missing.
    PageHidingFileSystem hiding(page);
    const analysis::PageResult hidden = analysis::analysePage(hiding, page, 100);
    EXPECT_FALSE(hidden.pageListed);
    ASSERT_EQ(hidden.files.size(), 1u);
    EXPECT_EQ(hidden.totalBytes, 100);
    EXPECT_TRUE(hidden.overBudget);
    EXPECT_EQ(hidden.verdict, "Datei erreicht die Grenze von 100 Byte!");
}

TEST(AnalysePage, GroupsDigitsInThrees) {
    const struct {
        std::int64_t value;
        const char* text;
    } cases[] = {{1, "1"},
                 {999, "999"},
                 {1000, "1.000"},
                 {35000, "35.000"},
                 {123456, "123.456"},
                 {1000000, "1.000.000"},
                 {-1234, "-1.234"},
                 {INT64_MAX, "9.223.372.036.854.775.807"}};
    for (const auto& c : cases)
        EXPECT_EQ(analysis::groupedNumber(c.value), c.text);
}

} // namespace
