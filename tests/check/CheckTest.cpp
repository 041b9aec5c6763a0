// quendal-check runs as a real process on real files, and its report is
// compared with what the window's own analysis (PageScan on a
// HeadlessWindow) shows for the same page, so the two cannot drift apart.

#include "CheckProcess.h"
#include "JsonReport.h"
#include "TextReport.h"

#include "analysis/Formatting.h"
#include "analysis/TextWidth.h"

#include <gtest/gtest.h>

namespace {

using namespace checktest;

class CheckTest : public ::testing::Test {
protected:
    // A small site: CRLF lines, references in other letter case than on
    // disk, a duplicate, a missing file, and folders deep enough that the
    // first column shortens their paths.
    fs::path makeSite() {
        m_dir.write("site/bilder/logo.gif", std::string(1500, 'g'));
        m_dir.write("site/js/app.js", std::string(300, 'j'));
        m_dir.write("site/unterseiten/kapitel/rahmen.html", std::string(2000, 'h'));
        return m_dir.write("site/index.html", "<html>\r\n<body>\r\n"
                                              "<img src=\"bilder/logo.gif\" alt=\"Logo\">\r\n"
                                              "<IMG SRC=\"Bilder/Logo.GIF\">\r\n"
                                              "<script src=\"js/app.js\"></script>\r\n"
                                              "<img src=\"fehlt.gif\">\r\n"
                                              "<frame src=\"unterseiten/kapitel/rahmen.html\">\r\n"
                                              "</body>\r\n</html>\r\n");
    }

    // A page that references one file, totalBytes in all.
    fs::path makePage(const std::string& name, std::size_t totalBytes) {
        const std::string html = "<img src=\"" + name + ".gif\">\r\n";
        m_dir.write(name + ".gif", std::string(totalBytes - html.size(), 'x'));
        return m_dir.write(name + ".html", html);
    }

    TempDir m_dir;
};

TEST_F(CheckTest, TextOutputIsWhatTheWindowShows) {
    const fs::path page = makeSite();
    const ProcessResult run = runCheck({page.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string expected = windowText(page);
    EXPECT_EQ(run.out, expected);

    // The fixture really exercises what matters: four rows (the duplicate
    // and the missing file left out), shortened paths, a total.
    const auto got = lines(run.out);
    ASSERT_EQ(got.size(), 1u + 4u + 2u + 6u);
    EXPECT_EQ(got[0], "Datei: " + shown(page));
    EXPECT_NE(got[2].find("..."), std::string::npos);
    EXPECT_NE(got[2].find("LOGO.GIF\t1 KB"), std::string::npos);
    EXPECT_EQ(got[5], "Gesamtgröße: 3 KB");
    EXPECT_EQ(got[7], "14,4K: 2.2 sec");
    EXPECT_EQ(got[12], " 128K: 0.3 sec");
}

TEST_F(CheckTest, ExampleSiteMatchesTheWindow) {
    const fs::path page = fs::path(QUENDAL_EXAMPLES_DIR) / "site" / "index.html";
    if (!fs::exists(page))
        GTEST_SKIP() << "no example site at " << page;
    const ProcessResult run = runCheck({page.string()});
    EXPECT_LE(run.status, 1) << run.err;
    EXPECT_EQ(run.out, windowText(page));
}

TEST_F(CheckTest, EachPageIsAFirstAnalysisInItsOwnFolder) {
    // The first page lists enough rows that the window narrows its first
    // column afterwards. The second page's folder is named so that its
    // picture's path shortens differently in a narrowed column: it must be
    // shown as in a fresh window. Both pages name "bild.gif", each its own,
    // and are given relative to the starting folder, which the first
    // analysis leaves behind.
    std::string many;
    for (int i = 0; i < 6; ++i) {
        m_dir.write("a/f" + std::to_string(i) + ".gif", std::to_string(i));
        many += "<img src=\"f" + std::to_string(i) + ".gif\">\r\n";
    }
    m_dir.write("a/bild.gif", std::string(100, 'a'));
    const fs::path first = m_dir.write("a/seite.html", "<img src=\"bild.gif\">\r\n" + many);

    std::string folder;
    for (std::string name = "b";; name += 'x') {
        ASSERT_LT(name.size(), 200u) << "no folder name tells the two widths apart";
        const std::string picture = (m_dir.path() / name / "BILD.GIF").string();
        const auto shorten = [&](int limit) {
            return analysis::shortenPath(picture, limit,
                                         static_cast<char>(fs::path::preferred_separator),
                                         analysis::msSansSerifWidth);
        };
        if (shorten(229 - 18) != shorten(213 - 18)) {
            folder = name;
            break;
        }
    }
    m_dir.write(folder + "/bild.gif", std::string(5000, 'b'));
    const fs::path second = m_dir.write(folder + "/seite.html", "<img src=\"bild.gif\">\r\n");

    const ProcessResult run = runCheck({"a/seite.html", folder + "/seite.html"}, m_dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, windowText(first) + "\n" + windowText(second) +
                           "\nZusammenfassung: 2 Seiten, 0 über der Grenze, 0 mit fehlenden "
                           "Dateien, 0 Fehler; am schwersten: " +
                           folder + "/seite.html (4 KB)\n");
    EXPECT_EQ(lines(run.out).size(), (1u + 8u + 8u) + 1u + (1u + 2u + 8u) + 2u);
}

TEST_F(CheckTest, ExitStatusFollowsTheVerdict) {
    struct Case {
        std::string name;
        std::vector<std::size_t> totals; // one page per entry
        int status;
    };
    const Case cases[] = {
        {"one page below", {100}, 0},
        {"34999 bytes", {34999}, 0},
        {"35000 bytes", {35000}, 1},
        {"one of three over", {100, 40000, 100}, 1},
    };
    int counter = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> pages;
        for (std::size_t total : c.totals)
            pages.push_back(makePage("p" + std::to_string(counter++), total).string());
        const ProcessResult run = runCheck(pages);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(CheckTest, UnreadablePageIsReportedAndTheOthersStillRun) {
    const fs::path small = makePage("klein", 100);
    const fs::path big = makePage("gross", 50000);
    const ProcessResult run =
        runCheck({small.string(), "gibtsnicht.html", big.string()}, m_dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "gibtsnicht.html: Datei nicht gefunden.\n");
    // The summary counts the page that failed as an error, not as a page weighed.
    EXPECT_EQ(run.out, windowText(small) + "\n" + windowText(big) +
                           "\nZusammenfassung: 3 Seiten, 1 über der Grenze, 0 mit fehlenden "
                           "Dateien, 1 Fehler; am schwersten: " +
                           big.string() + " (48 KB)\n");
}

// One page, one answer: the window opens the page after trying to enter its
// folder, and so does quendal-check. A folder that can be entered but not
// listed gives both the page alone: a name is looked up by listing its folder.
TEST_F(CheckTest, PageInAMissingOrUnlistableFolderGetsTheWindowsAnswer) {
    const ProcessResult missing = runCheck({"fehlt/seite.html"}, m_dir.path());
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "fehlt/seite.html: Ungültiger Dateiname.\n");

#ifndef _WIN32 // Windows has no folder that can be entered but not listed.
    const fs::path page = m_dir.write("zu/seite.html", "<img src=\"bild.gif\">\n");
    m_dir.write("zu/bild.gif", std::string(500, 'b'));
    fs::permissions(m_dir.path() / "zu",
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const ProcessResult run =
        runCheck({"--missing", page.string()}, m_dir.path(), {}, std::nullopt, true);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("/zu/seite.html\t21 Byte\nGesamtgröße: 21 Byte\n"), std::string::npos)
        << run.out;
    EXPECT_TRUE(run.out.ends_with("\nFehlt in Zeile 1: bild.gif\n")) << run.out;
#endif
}

// A page of documentation: "src" in running text and in a code sample shown
// as text. Those lines still count their file for the total, but a file they
// do not find is no missing file: only a SRC inside a tag names one.
TEST_F(CheckTest, StrictPassesWhenOnlyRunningTextNamesNoFile) {
    m_dir.write("doku/bild.gif", std::string(700, 'b'));
    m_dir.write("doku/da.txt", std::string(300, 'd'));
    const std::string html = "<p>Copies the src and dst of \"copy\".</p>\r\n"
                             "<pre>&lt;img src=\"beispiel.gif\"&gt;</pre>\r\n"
                             "<p>A src of \"da.txt\" is read first.</p>\r\n"
                             "<img alt=\"Bild\"\r\n     src=\"bild.gif\">\r\n";
    const fs::path page = m_dir.write("doku/seite.html", html);

    ProcessResult run = runCheck({"--strict", "--missing", page.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, windowText(page));
    EXPECT_NE(run.out.find(
                  "Gesamtgröße: " +
                  analysis::FormatSize(static_cast<std::int64_t>(html.size() + 700 + 300)) + "\n"),
              std::string::npos)
        << run.out;

    // The same SRC inside a tag names a missing file.
    const fs::path tagged =
        m_dir.write("doku/tag.html", html + "<img src=\"copy\">\r\n<img src=\"fehlt.gif\">\r\n");
    run = runCheck({"--strict", "--missing", tagged.string()});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out,
              windowText(tagged) + "Fehlt in Zeile 6: copy\nFehlt in Zeile 7: fehlt.gif\n");
}

TEST_F(CheckTest, FullPathsKeepTheWindowsRowsAndTotals) {
    const fs::path page = makeSite();
    const fs::path site = page.parent_path();
    const ProcessResult run = runCheck({"--full-paths", page.string()});
    EXPECT_EQ(run.status, 0) << run.err;

    // The rows of the window with the display paths swapped for the files'
    // real paths on disk, whatever letter case the page used.
    auto expected = lines(windowText(page));
    const std::string fullPaths[] = {shown(page), shown(site / "bilder/logo.gif"),
                                     shown(site / "js/app.js"),
                                     shown(site / "unterseiten/kapitel/rahmen.html")};
    for (std::size_t i = 0; i < std::size(fullPaths); ++i)
        expected[1 + i] = fullPaths[i] + expected[1 + i].substr(expected[1 + i].find('\t'));
    const auto got = lines(run.out);
    ASSERT_EQ(got.size(), expected.size()) << run.out;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(caseBlind(got[i]), caseBlind(expected[i]));
}

TEST_F(CheckTest, FullPathsTellApartFilesWhoseRowsLookAlike) {
    // Two different files whose shortened paths and size texts are equal:
    // both count, and --full-paths names each.
    const std::string first = "ersterSehrLangerOrdnernameFuerBilder";
    const std::string second = "zweiterSehrLangerOrdnernameFuerBilder";
    m_dir.write(first + "/x.gif", std::string(2000, 'x'));
    m_dir.write(second + "/x.gif", std::string(2001, 'y'));
    const fs::path page =
        m_dir.write("doppelt.html",
                    "<img src=\"" + first + "/x.gif\">\r\n<img src=\"" + second + "/x.gif\">\r\n");

    const auto window = lines(windowText(page));
    ASSERT_EQ(window.size(), 1u + 3u + 8u);
    EXPECT_EQ(window[2], window[3]);

    const ProcessResult run = runCheck({"--full-paths", page.string()});
    const auto got = lines(run.out);
    ASSERT_EQ(got.size(), window.size());
    EXPECT_EQ(caseBlind(got[2]), caseBlind(shown(m_dir.path() / first / "x.gif") + "\t1 KB"));
    EXPECT_EQ(caseBlind(got[3]), caseBlind(shown(m_dir.path() / second / "x.gif") + "\t1 KB"));
}

TEST_F(CheckTest, PageNamesMeanWhatTheShellMeans) {
#ifdef _WIN32
    GTEST_SKIP() << "a POSIX shell's reading of \"link/..\"";
#endif
    // "link/.." is the parent of the link's target, not the folder holding the link.
    m_dir.write("echt/tief/x", "");
    m_dir.write("echt/index.html", std::string(50, 'e'));
    m_dir.write("index.html", std::string(70, 'o'));
    fs::create_directory_symlink(m_dir.path() / "echt/tief", m_dir.path() / "link");
    const ProcessResult run = runCheck({"link/../index.html"}, m_dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\t50 Byte\n"), std::string::npos) << run.out;

    const ProcessResult missing = runCheck({"fehlt/../index.html"}, m_dir.path());
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "fehlt/../index.html: Ungültiger Dateiname.\n");
}

TEST_F(CheckTest, JsonCarriesTheSameFacts) {
    // 19 + 4181 = 4200 bytes, so the times come out as short exact decimals.
    const fs::path gif = m_dir.write("a.gif", std::string(4181, 'a'));
    const fs::path page = m_dir.write("tiny.html", "<img src=\"a.gif\">\r\n");
    const std::string missing = (m_dir.path() / "nope.html").string();
    const ProcessResult run = runCheck({"--json", page.string(), missing});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, missing + ": Datei nicht gefunden.\n");

    const auto window = lines(windowText(page));
    const std::string pageDisplay = window[1].substr(0, window[1].find('\t'));
    const std::string gifDisplay = window[2].substr(0, window[2].find('\t'));
    // Paths inside JSON strings, with a Windows backslash escaped.
    const auto json = [](const std::string& path) {
        std::string escaped;
        for (const char c : path)
            escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return escaped;
    };
    const std::string expected =
        "{\"schemaVersion\": 1, \"pages\": [\n"
        "  {\"page\": \"" +
        json(shown(page)) + "\", \"sitePath\": \"" + json(page.string()) +
        "\",\n"
        "   \"files\": [\n"
        "     {\"path\": \"" +
        json(shown(page)) + "\", \"displayPath\": \"" + json(pageDisplay) +
        "\", \"bytes\": 19, \"sizeText\": \"19 Byte\"},\n"
        "     {\"path\": \"" +
        json(shown(gif)) + "\", \"displayPath\": \"" + json(gifDisplay) +
        "\", \"bytes\": 4181, \"sizeText\": \"4 KB\"}],\n"
        "   \"totalBytes\": 4200, \"totalText\": \"4 KB\", \"totalIsLowerBound\": false, "
        "\"limit\": 35000, \"overBudget\": "
        "false, "
        "\"verdict\": \"Dateigröße ist OK!\",\n"
        "   \"rates\": [\n"
        "     {\"prefix\": \"14,4K: \", \"bitsPerSecond\": 14400, \"seconds\": 2.3333333333333335, "
        "\"text\": \"2.3\", \"label\": \"14,4K: 2.3 sec\"},\n"
        "     {\"prefix\": \"28,8K: \", \"bitsPerSecond\": 28800, \"seconds\": 1.1666666666666667, "
        "\"text\": \"1.2\", \"label\": \"28,8K: 1.2 sec\"},\n"
        "     {\"prefix\": \"33,6K: \", \"bitsPerSecond\": 33600, \"seconds\": 1, "
        "\"text\": \"1.0\", \"label\": \"33,6K: 1.0 sec\"},\n"
        "     {\"prefix\": \" 56K: \", \"bitsPerSecond\": 56000, \"seconds\": 0.6, "
        "\"text\": \"0.6\", \"label\": \" 56K: 0.6 sec\"},\n"
        "     {\"prefix\": \" 64K: \", \"bitsPerSecond\": 64000, \"seconds\": 0.525, "
        "\"text\": \"0.5\", \"label\": \" 64K: 0.5 sec\"},\n"
        "     {\"prefix\": \" 128K: \", \"bitsPerSecond\": 128000, \"seconds\": 0.2625, "
        "\"text\": \"0.3\", \"label\": \" 128K: 0.3 sec\"}],\n"
        "   \"missing\": []},\n"
        "  {\"page\": \"" +
        json(missing) + "\", \"sitePath\": \"" + json(missing) +
        "\", \"error\": \"Datei nicht gefunden.\"}\n"
        "]}\n";
    EXPECT_EQ(run.out, expected);
    // The displayed lines of the window agree with the texts in the document.
    EXPECT_EQ(window[3], "Gesamtgröße: 4 KB");
    EXPECT_EQ(window[5], "14,4K: 2.3 sec");
}

TEST_F(CheckTest, NamesThatAreNotUtf8) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names are UTF-16; none holds a stray byte";
#endif
    // A page written in Windows-1252 names a file whose name on disk holds
    // the same byte: text output passes the bytes on, JSON escapes them.
    m_dir.write("\xe4rger.gif", "12345");
    const fs::path page = m_dir.write("latin.html", "<img src=\"\xe4rger.gif\">\r\n");
    const std::string picture = (m_dir.path() / "\xe4rger.gif").string();

    const ProcessResult text = runCheck({"--full-paths", page.string()});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("\n" + picture + "\t5 Byte\n"), std::string::npos) << text.out;

    const ProcessResult json = runCheck({"--json", page.string()});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"path\": \"" + m_dir.path().string() + "/\\u00e4rger.gif\""),
              std::string::npos)
        << json.out;
    EXPECT_EQ(json.out.find('\xe4'), std::string::npos);
}

TEST(CheckJsonString, EscapesWhatJsonRequiresAndKeepsValidUtf8) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain/path.gif", "\"plain/path.gif\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("\x01\n\r\t\b\f\x1f\x7f", 8), "\"\\u0001\\n\\r\\t\\b\\f\\u001f\\u007f\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"Gr\xc3\xb6\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9f\x98\x80",
         "\"Gr\xc3\xb6\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9f\x98\x80\""},
        // Bytes outside valid UTF-8 are read as Windows-1252.
        {"\xe4"
         "rger",
         "\"\\u00e4rger\""},
        {"\x80\x81\x9f\xa0\xff", "\"\\u20ac\\u0081\\u0178\\u00a0\\u00ff\""},
        {"\xc0\xaf", "\"\\u00c0\\u00af\""},                       // overlong "/"
        {"\xe2\x82", "\"\\u00e2\\u201a\""},                       // cut-off sequence
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u20ac\""},            // surrogate
        {"\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u20ac\\u20ac\""}, // above U+10FFFF
    };
    for (const auto& c : cases) {
        std::string out;
        check::appendJsonString(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(CheckUsage, WrongCallsExitWithTwoAndAGermanMessage) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "Keine Seite angegeben."},
        {{"--json"}, "Keine Seite angegeben."},
        {{"--bunt", "x.html"}, "Unbekannte Option „--bunt“."},
        {{"-qx", "x.html"}, "Unbekannte Option „-x“ in „-qx“."},
        {{"--quiet=ja", "x.html"}, "Die Option „--quiet“ nimmt keinen Wert."},
        {{"x.html", "--limit"}, "Die Option „--limit“ braucht einen Wert (BYTE)."},
    };
    for (const auto& c : cases) {
        const ProcessResult run = runCheck(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    }
}

TEST(CheckUsage, HelpExplainsOptionsAndExitStatus) {
    const ProcessResult run = runCheck({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* needle :
         {"Aufruf: quendal-check", "--json", "--full-paths", "Rückgabewert", "35.000 Byte"})
        EXPECT_NE(run.out.find(needle), std::string::npos) << needle;
}

// The manual pages and README are written by hand; this keeps them from
// falling behind --help: every option and exit status it names is in each.
TEST(CheckUsage, ManualPagesAndReadmeNameEveryOptionAndExitStatus) {
    const ProcessResult run = runCheck({"--help"});
    ASSERT_EQ(run.status, 0);
    std::vector<std::string> options;
    std::vector<std::string> statuses;
    std::istringstream help(run.out);
    bool inStatuses = false;
    for (std::string line; std::getline(help, line);) {
        if (line.starts_with("Rückgabewert"))
            inStatuses = true;
        if (inStatuses && line.size() > 3 && line.starts_with("  ") &&
            std::isdigit(static_cast<unsigned char>(line[2])) != 0 && line[3] == ' ')
            statuses.push_back(line.substr(2, 1));
        if (inStatuses || !line.starts_with("  -"))
            continue;
        for (std::size_t at = line.find('-'); at != std::string::npos && at < 22;
             at = line.find('-', at + 1)) {
            std::size_t end = at;
            while (end < line.size() &&
                   (line[end] == '-' || std::isalnum(static_cast<unsigned char>(line[end])) != 0))
                ++end;
            const std::string option = line.substr(at, end - at);
            if (option.size() > 1 && option != "--")
                options.push_back(option);
            at = end;
        }
    }
    ASSERT_GE(options.size(), 10U) << run.out;
    ASSERT_GE(statuses.size(), 4U) << run.out;

    // Manual pages write "-" as "\-"; an option must stand as a whole word.
    auto names = [](const std::string& text, const std::string& word) {
        for (std::size_t at = text.find(word); at != std::string::npos;
             at = text.find(word, at + 1)) {
            const std::size_t end = at + word.size();
            if (end == text.size() || (text[end] != '-' && text[end] != '\\' &&
                                       std::isalnum(static_cast<unsigned char>(text[end])) == 0))
                return true;
        }
        return false;
    };
    auto roff = [](const std::string& text) {
        std::string out;
        for (const char c : text)
            out += c == '-' ? std::string("\\-") : std::string(1, c);
        return out;
    };
    const fs::path source = QUENDAL_SOURCE_DIR;
    for (const char* manual : {"docs/man/quendal-check.1", "docs/man/de/quendal-check.1"}) {
        const std::string text = readFile(source / manual);
        for (const std::string& option : options)
            EXPECT_TRUE(names(text, roff(option))) << manual << ": " << option;
        for (const std::string& status : statuses)
            EXPECT_NE(text.find(".B " + status + "\n"), std::string::npos)
                << manual << ": exit status " << status;
    }
    const std::string readme = readFile(source / "README.md");
    for (const std::string& option : options)
        EXPECT_TRUE(names(readme, option)) << "README.md: " << option;
}

// The forms for CI servers keep the exit status and say what failed where.
TEST_F(CheckTest, MarkdownAndGithubFormsNameWhatFailed) {
    m_dir.write("site/schwer.html",
                "<img src=\"bild.gif\">\r\n\r\n<img src=\"weg, 100%.gif\">\r\n");
    m_dir.write("site/bild.gif", std::string(40000, 'g'));
    m_dir.write("site/leicht.html", "klein");

    const ProcessResult github = runCheck({"--format=github", "site"}, m_dir.path());
    EXPECT_EQ(github.status, 1) << github.err;
    EXPECT_EQ(github.out, "::error file=site/schwer.html,title=quendal-check::Datei größer als "
                          "35 KB! (39 KB, 40.051 Byte)\n"
                          "::warning file=site/schwer.html,line=3,title=quendal-check::Fehlt: "
                          "weg, 100%25.gif\n");
    const ProcessResult strict = runCheck({"--format", "github", "--strict", "site"}, m_dir.path());
    EXPECT_EQ(strict.status, 3);
    EXPECT_NE(strict.out.find("::error file=site/schwer.html,line=3,"), std::string::npos)
        << strict.out;

    // The summary names pages as the walk found them, with the host's separator.
    const std::string schwer = "<code>" + (fs::path("site") / "schwer.html").string() + "</code>";
    const std::string leicht = "<code>" + (fs::path("site") / "leicht.html").string() + "</code>";
    const ProcessResult markdown = runCheck({"--format", "markdown", "site"}, m_dir.path());
    EXPECT_EQ(markdown.status, 1) << markdown.err;
    std::string heaviest = "| ";
    heaviest.append(schwer).append(" | 39 KB, 40.051 Byte | Datei größer als 35 KB! |\n| ");
    heaviest.append(leicht).append(" | 5 Byte | Dateigröße ist OK! |\n");
    std::string failures = "- ";
    failures.append(schwer).append(": Datei größer als 35 KB! (39 KB, 40.051 Byte)\n- ");
    failures.append(schwer).append(": 1 fehlende Datei (scheitert nur mit --strict)\n");
    for (const std::string& part : {std::string("## quendal-check\n"),
                                    std::string("| 2 | 1 | 1 | 0 | 39 KB |\n"), heaviest, failures})
        EXPECT_NE(markdown.out.find(part), std::string::npos) << part << "\n" << markdown.out;

    const ProcessResult wrong = runCheck({"--format", "html", "site"}, m_dir.path());
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("Unbekannte Form „html“"), std::string::npos) << wrong.err;
}

// Options as people type them: grouped short switches, values after "=" or
// as the next argument, all meaning the same.
TEST_F(CheckTest, GroupedShortOptionsAndValuesAfterEquals) {
    m_dir.write("seite.html", std::string(2000, 'x'));
    m_dir.write("liste", std::string("seite.html") + '\0');
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-q0", "--limit=1000", "--files-from", "liste"},
             {"-0q", "--limit", "1000", "--files-from=liste"},
             {"-q", "-0", "--files-from", "liste", "--limit=1000"}}) {
        const ProcessResult run = runCheck(args, m_dir.path());
        EXPECT_EQ(run.status, 1) << args[0] << " " << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(CheckTest, OptionLikePageNamesAfterDoubleDash) {
    const fs::path page = m_dir.write("-seite.html", "");
    const ProcessResult run = runCheck({"--", "-seite.html"}, m_dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, windowText(page));
}

TEST_F(CheckTest, FailedOutputIsAnError) {
#ifdef _WIN32
    GTEST_SKIP() << "no full device to write to";
#endif
    const fs::path page = makePage("voll", 100);
    const ProcessResult run = runCheck({page.string()}, {}, "/dev/full");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Ausgabe konnte nicht geschrieben werden"), std::string::npos);
}

} // namespace
