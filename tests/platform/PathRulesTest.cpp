#include "platform/PathRules.h"

#include "base/Encoding.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

struct ExpandCase {
    std::string reference;
    std::string currentDir;
    std::string expected;
};

// Test names carry the case: show a byte 0 as "\0" so that the name stays one line.
std::string printable(const std::string& text) {
    std::string shown;
    for (char c : text)
        shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}

void PrintTo(const ExpandCase& c, std::ostream* os) {
    *os << '"' << printable(c.reference) << "\" in \"" << c.currentDir << '"';
}

class WindowsExpand : public testing::TestWithParam<ExpandCase> {};

TEST_P(WindowsExpand, ResolvesLikeWindows) {
    EXPECT_EQ(platform::winpath::expand(GetParam().reference, GetParam().currentDir),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    References, WindowsExpand,
    testing::Values(
        // relative: joined to the current folder, whose letter case is kept
        ExpandCase{"BILDER\\LOGO.GIF", "C:\\Site", "C:\\Site\\BILDER\\LOGO.GIF"},
        ExpandCase{"A.GIF", "C:\\", "C:\\A.GIF"},
        ExpandCase{"*.GIF", "C:\\Site\\Sub", "C:\\Site\\Sub\\*.GIF"},
        // one leading separator: root of the current drive or share
        ExpandCase{"\\IMG\\A.GIF", "C:\\Site\\Sub", "C:\\IMG\\A.GIF"},
        ExpandCase{"/img/a.gif", "D:\\Site", "D:\\img\\a.gif"},
        ExpandCase{"\\IMG\\A.GIF", "\\\\srv\\share\\dir", "\\\\srv\\share\\IMG\\A.GIF"},
        ExpandCase{"\\", "C:\\Site", "C:\\"},
        // UNC: the share is the root that ".." cannot leave
        ExpandCase{"\\\\SERVER\\SHARE\\DIR\\A.GIF", "C:\\Site", "\\\\SERVER\\SHARE\\DIR\\A.GIF"},
        ExpandCase{"//server/share/dir/a.gif", "C:\\Site", "\\\\server\\share\\dir\\a.gif"},
        ExpandCase{"\\\\SERVER\\SHARE\\..\\..\\A.GIF", "C:\\Site", "\\\\SERVER\\SHARE\\A.GIF"},
        ExpandCase{"A.GIF", "\\\\srv\\share\\dir", "\\\\srv\\share\\dir\\A.GIF"},
        // drives
        ExpandCase{"D:\\X\\..\\Y.GIF", "C:\\Site", "D:\\Y.GIF"},
        ExpandCase{"C:A.GIF", "C:\\Site\\Sub", "C:\\Site\\Sub\\A.GIF"},
        ExpandCase{"c:A.GIF", "C:\\Site\\Sub", "C:\\Site\\Sub\\A.GIF"},
        ExpandCase{"D:A.GIF", "C:\\Site\\Sub", "D:\\A.GIF"},
        ExpandCase{"C:", "C:\\Site", "C:\\Site"},
        // "." and "..", runs of separators, both separators
        ExpandCase{"..\\A.GIF", "C:\\Site\\Sub", "C:\\Site\\A.GIF"},
        ExpandCase{"..\\..\\..\\..\\A.GIF", "C:\\Site\\Sub", "C:\\A.GIF"},
        ExpandCase{".\\X\\.\\Y\\..\\A.GIF", "C:\\Site", "C:\\Site\\X\\A.GIF"},
        ExpandCase{".", "C:\\Site\\Sub", "C:\\Site\\Sub"}, ExpandCase{"..", "C:\\Site", "C:\\"},
        ExpandCase{"A\\\\/B.GIF", "C:\\Site", "C:\\Site\\A\\B.GIF"},
        // a folder name loses one trailing dot: "..." is then a name, no step up
        ExpandCase{"...\\A.GIF", "C:\\Site", "C:\\Site\\..\\A.GIF"},
        ExpandCase{"A.\\B.GIF", "C:\\Site", "C:\\Site\\A\\B.GIF"},
        ExpandCase{"A..\\..\\B.GIF", "C:\\Site", "C:\\Site\\B.GIF"},
        ExpandCase{"A \\B.GIF", "C:\\Site", "C:\\Site\\A \\B.GIF"},
        // a trailing separator stays; trailing dots and blanks of the name go
        ExpandCase{"SUB\\", "C:\\Site", "C:\\Site\\SUB\\"},
        ExpandCase{"A.GIF. .", "C:\\Site", "C:\\Site\\A.GIF"},
        ExpandCase{"X\\ .", "C:\\Site", "C:\\Site\\X\\"},
        ExpandCase{"A B.GIF", "C:\\Site", "C:\\Site\\A B.GIF"},
        // names no file, but expands without complaint
        ExpandCase{"HTTP:\\\\WWW.X.DE\\A.GIF", "C:\\Site", "C:\\Site\\HTTP:\\WWW.X.DE\\A.GIF"},
        ExpandCase{"A%20B.GIF?X=1#TOP", "C:\\Site", "C:\\Site\\A%20B.GIF?X=1#TOP"},
        // a byte 0 ends the reference; nothing left means no path
        ExpandCase{"A.GIF\0\\..\\B"s, "C:\\Site", "C:\\Site\\A.GIF"},
        ExpandCase{"", "C:\\Site", ""}, ExpandCase{"\0A.GIF"s, "C:\\Site", ""}));

class PosixExpand : public testing::TestWithParam<ExpandCase> {};

TEST_P(PosixExpand, ResolvesInPosixSyntax) {
    EXPECT_EQ(platform::posixpath::expand(GetParam().reference, GetParam().currentDir),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    References, PosixExpand,
    testing::Values(
        ExpandCase{"BILDER\\LOGO.GIF", "/home/Ann/Site", "/home/Ann/Site/BILDER/LOGO.GIF"},
        ExpandCase{"bilder/logo.gif", "/home/Ann/Site", "/home/Ann/Site/bilder/logo.gif"},
        ExpandCase{"A.GIF", "/", "/A.GIF"},
        // a leading separator of either kind starts at "/"
        ExpandCase{"\\IMG\\A.GIF", "/home/Ann/Site", "/IMG/A.GIF"},
        ExpandCase{"/img/a.gif", "/home/Ann/Site", "/img/a.gif"},
        ExpandCase{"\\\\SERVER\\SHARE\\DIR\\A.GIF", "/home/Ann", "/SERVER/SHARE/DIR/A.GIF"},
        ExpandCase{"\\", "/home/Ann", "/"},
        // "." and ".."; ".." stays at "/"
        ExpandCase{"..\\A.GIF", "/home/Ann/Site", "/home/Ann/A.GIF"},
        ExpandCase{"..\\..\\..\\..\\..\\A.GIF", "/home/Ann/Site", "/A.GIF"},
        ExpandCase{".\\X\\.\\Y\\..\\A.GIF", "/srv", "/srv/X/A.GIF"}, ExpandCase{"..", "/", "/"},
        ExpandCase{".", "/home/Ann", "/home/Ann"},
        ExpandCase{"A\\\\//B.GIF", "/srv", "/srv/A/B.GIF"},
        // names are kept as written: no drives, trailing dots and blanks stay
        ExpandCase{"C:\\X.GIF", "/srv", "/srv/C:/X.GIF"},
        ExpandCase{"A.GIF. ", "/srv", "/srv/A.GIF. "}, ExpandCase{"SUB\\", "/srv", "/srv/SUB/"},
        ExpandCase{"*.GIF", "/srv/Site", "/srv/Site/*.GIF"},
        ExpandCase{"HTTP:\\\\WWW.X.DE\\A.GIF", "/srv", "/srv/HTTP:/WWW.X.DE/A.GIF"},
        // a backslash inside the current folder's own name is no separator
        ExpandCase{"A.GIF", "/srv/odd\\name", "/srv/odd\\name/A.GIF"},
        ExpandCase{"A.GIF\0/../B"s, "/srv", "/srv/A.GIF"}, ExpandCase{"", "/srv", ""},
        // a current folder that is not tidy is tidied; names of dots alone
        // are steps, others are names
        ExpandCase{"A.GIF", "/srv/./Site", "/srv/Site/A.GIF"},
        ExpandCase{"A.GIF", "/srv//Site/", "/srv/Site/A.GIF"},
        ExpandCase{"A.GIF", "/srv/Site/..", "/srv/A.GIF"}, ExpandCase{"SUB\\..", "/srv", "/srv"},
        ExpandCase{"SUB\\\\", "/srv", "/srv/SUB/"},
        ExpandCase{"...\\..A\\.B", "/srv", "/srv/.../..A/.B"},
        ExpandCase{"A.\\.B\\B.", "/srv/a./.b/..c", "/srv/a./.b/..c/A./.B/B."},
        ExpandCase{"X\\.", "/srv", "/srv/X"}, ExpandCase{"A.GIF", "/srv/.", "/srv/A.GIF"}));

TEST(PathLimit, LongResultsAreNotCut) {
    const std::string name(300, 'N');
    const std::string expanded = platform::winpath::expand(name, "C:\\Site");
    EXPECT_EQ(expanded, "C:\\Site\\" + name);
}

TEST(FoldCase, FoldsAsciiAndLatin1LettersOnly) {
    EXPECT_EQ(platform::foldCase("LOGO.GIF"), "logo.gif");
    EXPECT_EQ(platform::foldCase("ÄÖÜ-ÀÞ"), "äöü-àþ");
    EXPECT_EQ(platform::foldCase("×ß@[`{"), "×ß@[`{"); // no lower case of ×, ß is lower already
    EXPECT_EQ(platform::foldCase("\xC3"), "\xC3");     // a cut-off sequence stays
}

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(WildcardMatch, ActsAsADirectorySearch) {
    const MatchCase cases[] = {
        {"*.GIF", "logo.gif", true},
        {"*.GIF", "logo.gifx", false},
        {"*.GIF", ".gif", true},
        {"?.GIF", "a.gif", true},
        {"?.GIF", "ab.gif", false},
        {"?.GIF", "ä.gif", true},
        {"?.GIF", ".gif", false},
        // Bytes that form no character are one each, as Windows-1252 reads them.
        {"?.GIF", "\xE4.gif", true},
        {"?.GIF", "\xC0\x80.gif", false},
        {"??.GIF", "\xC0\x80.gif", true},
        {"??.GIF", "a\x80\x80.gif", false},
        {"???.GIF", "a\x80\x80.gif", true},
        {"*?", "\xE2\x82", true},
        {"?", "\xE2\x82", false},
        {"*", "anything", true},
        {"*", ".hidden", true},
        {"*.*", "README", true},
        {"LOGO.*", "logo", true},
        {"LOGO.*", "logo.png", true},
        {"A*B*C", "axxbyyc", true},
        {"A*B*C", "axxbyy", false},
        {"A*B*C", "abcabc", true},
        {"LOGO.GIF", "Logo.Gif", true},
        {"LOGO.GIF", "logo.gi", false},
        {"ÄRGER.*", "ärger.txt", true},
        {"*Ä?", "xäöx", false},
        {"*Ä?", "xxäö", true},
        {"", "", true},
        {"", "a", false},
        {"**", "", true},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(platform::wildcardMatch(c.pattern, c.name), c.matches)
            << c.pattern << " ~ " << c.name;
}

} // namespace
