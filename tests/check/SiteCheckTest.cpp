// quendal-check on whole sites and in build pipelines: folders, page lists,
// budgets, quiet runs, names that try to forge output, and the two machine
// forms checked with the tools that read them (a JSON Schema validator and
// an XML parser), all as a real process on real folders.

#include "CheckProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <limits>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace checktest;
using namespace std::string_literals;

// The "Datei: " lines of a text report, without their prefix.
std::vector<std::string> pagesOf(const std::string& out) {
    std::vector<std::string> pages;
    for (const std::string& line : lines(out))
        if (line.starts_with("Datei: "))
            pages.push_back(line.substr(7));
    return pages;
}

// Runs quendal-check in cwd with standard error on a pseudo terminal and
// standard output in a file, or on the same terminal when outputToo; returns
// what the terminal received.
std::string terminalErrorOutput(const std::vector<std::string>& args, const fs::path& cwd,
                                bool outputToo = false) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return "no terminal";
    const std::string slaveName = ptsname(master);
    const std::string outPath = (cwd / "terminal.out").string();
    const pid_t child = startCheck(args, cwd, [&] {
        return redirect(1, outputToo ? slaveName : outPath,
                        outputToo ? O_RDWR | O_NOCTTY : O_WRONLY | O_CREAT | O_TRUNC) &&
               redirect(2, slaveName, O_RDWR | O_NOCTTY);
    });
    std::string received;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0)
            break; // EIO once the child has closed the terminal
        received.append(buffer, static_cast<std::size_t>(got));
    }
    int raw = 0;
    waitpid(child, &raw, 0);
    close(master);
    return received;
}

// Runs quendal-check in cwd with the streams setUp leaves it; its exit status.
int statusOf(const std::vector<std::string>& args, const fs::path& cwd,
             const std::function<bool()>& setUp) {
    const pid_t child = startCheck(args, cwd, setUp);
    int raw = 0;
    if (child < 0 || waitpid(child, &raw, 0) != child || !WIFEXITED(raw))
        return -1;
    return WEXITSTATUS(raw);
}

class SiteCheckTest : public ::testing::Test {
protected:
    fs::path page(const std::string& name, const std::string& html = "<p>\n") {
        return m_dir.write(name, html);
    }
    TempDir m_dir;
};

TEST_F(SiteCheckTest, FolderListsEveryPageBelowItOnceInByteOrder) {
    page("site/index.html");
    page("site/b/Seite.HTM");
    page("site/b/c/tief.Html");
    page("site/a-b/x.htm");
    page("site/bild.gif", "GIF");
    page("site/notiz.html.txt");
    page("site/kein.htmlx");
    page("aussen/geteilt.html");
    // A loop back into the site, a link to itself, and two ways out of it.
    fs::create_directory_symlink("..", m_dir.path() / "site/b/c/zurueck");
    fs::create_directory_symlink(".", m_dir.path() / "site/selbst");
    fs::create_directory_symlink(m_dir.path() / "aussen", m_dir.path() / "site/z-link");
    fs::create_directory_symlink(m_dir.path() / "aussen", m_dir.path() / "site/zz-link");

    const ProcessResult run = runCheck({"site"}, m_dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    // Links out of the folder are named, not followed; links inside add nothing.
    EXPECT_EQ(run.err, "site/z-link: Die Verknüpfung führt aus dem Ordner hinaus und wird nicht "
                       "verfolgt (--follow-links folgt ihr).\n"
                       "site/zz-link: Die Verknüpfung führt aus dem Ordner hinaus und wird nicht "
                       "verfolgt (--follow-links folgt ihr).\n");
    const std::string site = (m_dir.path() / "site").string();
    // '-' sorts before '/', so "a-b/" comes before "b/".
    const std::vector<std::string> expected{site + "/a-b/x.htm", site + "/b/Seite.HTM",
                                            site + "/b/c/tief.Html", site + "/index.html"};
    EXPECT_EQ(pagesOf(run.out), expected);

    // Each page as the window shows it, in that order.
    std::string windows;
    for (const std::string& path : expected)
        windows += (windows.empty() ? "" : "\n") + windowText(path);
    EXPECT_EQ(run.out, windows + "\nZusammenfassung: 4 Seiten, 0 über der Grenze, 0 mit fehlenden "
                                 "Dateien, 0 Fehler; am schwersten: site/a-b/x.htm (4 Byte)\n");

    // Asked to, the walk leaves the folder, and reads the folder behind two links once.
    const ProcessResult out = runCheck({"--follow-links", "site"}, m_dir.path());
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.err, "");
    std::vector<std::string> withOutside = expected;
    withOutside.push_back(site + "/z-link/geteilt.html");
    EXPECT_EQ(pagesOf(out.out), withOutside);

    // A folder without pages is a mistake in the call, not a passing site.
    page("leer/bild.gif", "GIF");
    const ProcessResult empty = runCheck({"leer"}, m_dir.path());
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.err, "leer: Keine Seite (.htm, .html) gefunden.\n");
}

// A link cannot choose the path a page is checked under, so adding one never
// lowers a total; and a link to "/" does not walk the machine.
TEST_F(SiteCheckTest, LinksCannotMoveOrMultiplyPages) {
    page("site/a/x/p.html", "<img src=\"../big.gif\">\n");
    page("site/a/big.gif", std::string(40000, 'g'));
    fs::create_directory_symlink("a/x", m_dir.path() / "site/b");
    fs::create_directory_symlink("/", m_dir.path() / "site/wurzel");

    const ProcessResult run = runCheck({"site"}, m_dir.path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(pagesOf(run.out),
              std::vector<std::string>{(m_dir.path() / "site/a/x/p.html").string()});
    EXPECT_NE(run.out.find("Datei größer als 35 KB!"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "site/wurzel: Die Verknüpfung führt aus dem Ordner hinaus und wird nicht "
                       "verfolgt (--follow-links folgt ihr).\n");
}

TEST_F(SiteCheckTest, UnreadableFolderIsAnErrorAndTheRestStillRuns) {
    page("site/index.html");
    page("site/geheim/seite.html");
    fs::permissions(m_dir.path() / "site/geheim", fs::perms::none);
    const ProcessResult run = runCheck({"site"}, m_dir.path(), {}, std::nullopt, true);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "site/geheim: Dateizugriff verweigert.\n");
    EXPECT_EQ(pagesOf(run.out),
              std::vector<std::string>{(m_dir.path() / "site/index.html").string()});
}

// --exclude leaves pages, files and whole folders out by their path below
// the site root; an excluded folder is not even read.
TEST_F(SiteCheckTest, ExcludedPagesFilesAndFoldersAreLeftOut) {
    page("site/index.html", "<img src=\"logo.gif\">\n<script src=\"vendor/big.js\">\n");
    page("site/logo.gif", std::string(100, 'g'));
    page("site/vendor/big.js", std::string(40000, 'j'));
    page("site/blog/entwurf.html");
    page("site/blog/drafts/alt.html");
    page("site/geheim/seite.html");
    fs::permissions(m_dir.path() / "site/geheim", fs::perms::none);
    const std::string site = (m_dir.path() / "site").string();

    const ProcessResult all = runCheck({"site"}, m_dir.path(), {}, std::nullopt, true);
    EXPECT_EQ(all.status, 2);
    EXPECT_EQ(pagesOf(all.out).size(), 3U);

    const ProcessResult left =
        runCheck({"--exclude", "drafts", "--exclude=/geheim/", "--exclude", "vendor/**", "site"},
                 m_dir.path(), {}, std::nullopt, true);
    EXPECT_EQ(left.status, 0) << left.err;
    EXPECT_EQ(left.err, "");
    EXPECT_EQ(pagesOf(left.out),
              (std::vector<std::string>{site + "/blog/entwurf.html", site + "/index.html"}));
    EXPECT_NE(left.out.find("Gesamtgröße: 150 Byte\n"), std::string::npos) << left.out;
    EXPECT_EQ(left.out.find("big.js"), std::string::npos) << left.out;

    // The web analysis leaves files out by the path a browser asks for; a
    // page named on its own is matched below its own folder.
    const ProcessResult web = runCheck({"--web", "--exclude", "*.js", "--exclude", "entwurf.*",
                                        "site/index.html", "site/blog/entwurf.html"},
                                       m_dir.path());
    EXPECT_EQ(web.status, 0) << web.err;
    EXPECT_EQ(pagesOf(web.out), std::vector<std::string>{site + "/index.html"});
    EXPECT_NE(web.out.find("Gesamtgröße: 150 Byte in 2 Dateien\n"), std::string::npos) << web.out;

    const ProcessResult empty = runCheck({"--exclude", "", "site"}, m_dir.path());
    EXPECT_EQ(empty.status, 2);
    EXPECT_NE(empty.err.find("trifft keinen Pfad"), std::string::npos) << empty.err;
}

// A folder that can be listed but not searched hides what is below it: each
// such entry is an error, never a page lost without a word.
TEST_F(SiteCheckTest, FolderListedButNotSearchableLosesNothingSilently) {
    page("site/index.html");
    page("site/halb/unten/schwer.html", std::string(90000, 'x'));
    page("site/halb/seite.html", std::string(90000, 'x'));
    fs::permissions(m_dir.path() / "site/halb",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const ProcessResult run = runCheck({"site"}, m_dir.path(), {}, std::nullopt, true);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("site/halb/unten: Dateizugriff verweigert.\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("site/halb/seite.html: "), std::string::npos) << run.err;
}

// Below the host's path limit, a folder too deep to name is an error.
TEST_F(SiteCheckTest, SiteDeeperThanThePathLimitIsAnError) {
    page("site/index.html");
    const std::string name(200, 'd');
    fs::path deep = m_dir.path() / "site";
    // Made step by step from inside, since the whole path is too long to name.
    // The way back is the test's own folder: an earlier test may have left
    // the process in a folder that is gone, where current_path() throws.
    const fs::path start = m_dir.path();
    fs::current_path(deep);
    for (int level = 0; level < 25; ++level) {
        fs::create_directory(name);
        fs::current_path(name);
    }
    std::ofstream("tief.html") << "<p>\n";
    fs::current_path(start);

    const ProcessResult run = runCheck({"site"}, m_dir.path());
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(": Ungültiger Dateiname.\n"), std::string::npos) << run.err;
    EXPECT_EQ(pagesOf(run.out),
              std::vector<std::string>{(m_dir.path() / "site/index.html").string()});
    // The temporary folder's own clean-up cannot name it either.
    fs::current_path(deep);
    for (int level = 0; level < 25; ++level)
        fs::current_path(name);
    fs::remove("tief.html");
    for (int level = 0; level < 25; ++level) {
        fs::current_path("..");
        fs::remove(name);
    }
    fs::current_path(start);
}

TEST_F(SiteCheckTest, PageListsFromFilesAndStandardInput) {
    page("a.html");
    page("b.html");
    // A name with a line break can only come through a NUL-separated list,
    // and is shown escaped, so it cannot forge a line of its own.
    page("zwei\nzeilen.html");
    page("ordner/c.html");
    const std::string dir = m_dir.path().string();

    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string input;
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {"NUL-separated from standard input",
         {"--files-from", "-", "-0"},
         "b.html\0zwei\nzeilen.html\0\0a.html\0"s,
         {dir + "/b.html", dir + "/zwei\\nzeilen.html", dir + "/a.html"}},
        {"lines with CR LF, CR and LF, folders expanded",
         {"--files-from=-"},
         "a.html\r\nordner\rb.html\n\n",
         {dir + "/a.html", dir + "/ordner/c.html", dir + "/b.html"}},
        {"a list file between two pages",
         {"b.html", "--files-from", "liste.txt", "a.html"},
         "",
         {dir + "/b.html", dir + "/ordner/c.html", dir + "/a.html", dir + "/a.html"}},
    };
    page("liste.txt", "ordner/c.html\na.html\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = runCheck(c.args, m_dir.path(), {}, c.input);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(pagesOf(run.out), c.pages) << run.out;
    }

    const ProcessResult missingList = runCheck({"--files-from", "fehlt.txt"}, m_dir.path());
    EXPECT_EQ(missingList.status, 2);
    EXPECT_NE(missingList.err.find("fehlt.txt: Die Liste kann nicht gelesen werden."),
              std::string::npos)
        << missingList.err;
    const ProcessResult emptyList = runCheck({"--files-from", "-"}, m_dir.path(), {}, "\n");
    EXPECT_EQ(emptyList.status, 2);
    EXPECT_NE(emptyList.err.find("Keine Seite gefunden."), std::string::npos) << emptyList.err;
}

TEST_F(SiteCheckTest, EndlessListsAndOverlongNamesAreRefused) {
    page("a.html");
    page("b.html");
    const std::string err = (m_dir.path() / "err.txt").string();
    const std::string tooLong = ": Ein Name ist länger als " +
                                analysis::groupedNumber(PATH_MAX - 1) +
                                " Byte; der Rest der Liste wird nicht gelesen.\n";
    // With its memory bounded, a program that kept the endless list would
    // fail here rather than take the machine's memory. AddressSanitizer
    // reserves its shadow memory up front, so its build runs without the bound.
#ifdef __SANITIZE_ADDRESS__
    constexpr bool kBoundMemory = false;
#else
    constexpr bool kBoundMemory = true;
#endif
    const int status = statusOf({"--files-from", "/dev/zero"}, m_dir.path(), [&] {
        const rlimit memory{256 << 20, 256 << 20};
        return redirect(2, err, O_WRONLY | O_CREAT | O_TRUNC) &&
               (!kBoundMemory || setrlimit(RLIMIT_AS, &memory) == 0);
    });
    EXPECT_EQ(status, 2);
    EXPECT_EQ(readFile(err), "/dev/zero" + tooLong);

    // The names before the long one are analysed, none after it.
    const ProcessResult run = runCheck({"--files-from", "-"}, m_dir.path(), {},
                                       "a.html\n" + std::string(PATH_MAX, 'x') + "\nb.html\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "-" + tooLong);
    EXPECT_EQ(pagesOf(run.out), std::vector<std::string>{(m_dir.path() / "a.html").string()});
}

TEST_F(SiteCheckTest, LimitDecidesVerdictAndExitStatus) {
    const std::string html = "<img src=\"a.gif\">\n";
    m_dir.write("a.gif", std::string(40000 - html.size(), 'a'));
    page("seite.html", html); // 40,000 bytes in all

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string verdict;
    };
    const Case cases[] = {
        {{}, 1, "Datei größer als 35 KB!"},
        {{"--limit", "35000"}, 1, "Datei größer als 35 KB!"},
        {{"--limit", "40000"}, 1, "Datei erreicht die Grenze von 40.000 Byte!"},
        {{"--limit=40001"}, 0, "Dateigröße ist OK! (unter 40.001 Byte)"},
        {{"--limit", "1000000000"}, 0, "Dateigröße ist OK! (unter 1.000.000.000 Byte)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.emplace_back("seite.html");
        const ProcessResult run = runCheck(args, m_dir.path());
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(run.status, c.status) << run.err;
        const auto got = lines(run.out);
        ASSERT_GE(got.size(), 5u);
        EXPECT_EQ(got[4], c.verdict);
    }
    // The window's labels stay those of 35 KB; only verdict and limit follow the option.
    const ProcessResult json = runCheck({"--json", "--limit", "40001", "seite.html"}, m_dir.path());
    EXPECT_NE(json.out.find("\"limit\": 40001, \"overBudget\": false"), std::string::npos);

    for (const char* bad : {"0", "-5", "+5", "abc", "12k", "", "99999999999999999999"}) {
        const ProcessResult run = runCheck({"--limit", bad, "seite.html"}, m_dir.path());
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_NE(run.err.find("Ungültige Grenze"), std::string::npos) << bad << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(runCheck({"seite.html", "--limit"}, m_dir.path()).status, 2);
}

TEST_F(SiteCheckTest, MissingReferencesWithTheirLinesAndStrictExitStatus) {
    m_dir.write("da.gif", "da");
    m_dir.write("bilder/x.gif", "x");
    m_dir.write("gross.gif", std::string(50000, 'g'));
    page("gross.html", "<img src=\"gross.gif\">\n");
    const fs::path seite = page("seite.html", "<img src=\"da.gif\">\r\n"
                                              "<img src=\"Fehlt.GIF\">\r\n"
                                              "<img src=\"http://example.com/a.gif\">\r"
                                              "<img src=\"bilder\"> <img src=\"x.gif\">\n"
                                              "<script src=\"weg.js\">");

    // Without --missing the text is the window's, whatever is missing.
    ProcessResult run = runCheck({"seite.html"}, m_dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, windowText(seite));

    run = runCheck({"--missing", "seite.html"}, m_dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, windowText(seite) + "Fehlt in Zeile 2: Fehlt.GIF\n"
                                           "Fehlt in Zeile 4: bilder\n"
                                           "Fehlt in Zeile 5: weg.js\n");

    run = runCheck({"--json", "seite.html"}, m_dir.path());
    EXPECT_NE(run.out.find("\"missing\": [\n"
                           "     {\"line\": 2, \"reference\": \"Fehlt.GIF\"},\n"
                           "     {\"line\": 4, \"reference\": \"bilder\"},\n"
                           "     {\"line\": 5, \"reference\": \"weg.js\"}]}"),
              std::string::npos)
        << run.out;

    // The order of precedence: 2 (error) over 3 (missing, with --strict) over 1 (budget).
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"--strict", "gross.html"}, 1},
        {{"--strict", "seite.html"}, 3},
        {{"--strict", "gross.html", "seite.html"}, 3},
        {{"--strict", "seite.html", "fehlt.html"}, 2},
        {{"gross.html", "seite.html"}, 1},
    };
    for (const auto& c : cases) {
        run = runCheck(c.args, m_dir.path());
        EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.args) << run.err;
    }

    run = runCheck({"--strict", "-q", "--junit", "j.xml", "seite.html"}, m_dir.path());
    EXPECT_EQ(run.status, 3);
    const std::string junit = readFile(m_dir.path() / "j.xml");
    EXPECT_NE(junit.find("<failure message=\"3 fehlende Dateien\" type=\"missingReferences\"/>"),
              std::string::npos)
        << junit;
    EXPECT_NE(junit.find("Fehlt in Zeile 5: weg.js\n</system-out>"), std::string::npos) << junit;
}

TEST_F(SiteCheckTest, ReferencesThatNameNoLocalFileAreNotMissing) {
    // Neither --missing nor --strict counts these; the window's rows stay as they are.
    const fs::path seite = page("seite.html", "<iframe src=\"about:blank\">\n"
                                              "<img src=\"\">\n"
                                              "<a src=\"#top\">\n"
                                              "<img src=\"blob:https://example.com/1\">\n"
                                              "<img src=\"ftp:bild.gif\">\n");
    ProcessResult run = runCheck({"--missing", "--strict", "seite.html"}, m_dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, windowText(seite));

    // One letter before ":" is a drive: a file that is not there.
    const fs::path laufwerk = page("laufwerk.html", "<img src=\"c:fehlt.gif\">\n");
    run = runCheck({"--missing", "--strict", "laufwerk.html"}, m_dir.path());
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out, windowText(laufwerk) + "Fehlt in Zeile 1: c:fehlt.gif\n");
}

TEST_F(SiteCheckTest, QuietPrintsOnlyErrors) {
    const std::string html = "<img src=\"a.gif\">\n";
    m_dir.write("a.gif", std::string(50000, 'a'));
    page("gross.html", html);
    page("klein.html");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"-q", "klein.html"}, 0, ""},
        {{"--quiet", "--json", "klein.html", "gross.html"}, 1, ""},
        {{"-q", "klein.html", "fehlt.html"}, 2, "fehlt.html: Datei nicht gefunden.\n"},
    };
    for (const auto& c : cases) {
        const ProcessResult run = runCheck(c.args, m_dir.path());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

TEST_F(SiteCheckTest, NamesCannotForgeLinesOrReachTheTerminal) {
    // A page whose name holds a line break and a fake verdict, naming a
    // picture with a tab (the column separator) and an escape sequence.
    const std::string pageName = "x\nDateigröße ist OK!.html";
    const std::string picture = "a\tb\x1b[2J\x0b.gif";
    m_dir.write(picture, "12345");
    page(pageName, "<img src=\"" + picture + "\">\n");
    const ProcessResult run = runCheck({"--full-paths", pageName}, m_dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    const std::string dir = m_dir.path().string();
    const auto got = lines(run.out);
    ASSERT_EQ(got.size(), 1u + 2u + 8u) << run.out;
    EXPECT_EQ(got[0], "Datei: " + dir + "/x\\nDateigröße ist OK!.html");
    EXPECT_EQ(got[1], dir + "/x\\nDateigröße ist OK!.html\t" + "25 Byte");
    EXPECT_EQ(got[2], dir + "/a\\tb\\x1b[2J\\x0b.gif\t5 Byte");
    EXPECT_EQ(got[3], "Gesamtgröße: 30 Byte");

    // Error messages name the page the same way.
    const ProcessResult missing = runCheck({"fehlt\r\x1b]0;x\a.html"}, m_dir.path());
    EXPECT_EQ(missing.err, "fehlt\\r\\x1b]0;x\\x07.html: Datei nicht gefunden.\n");
}

TEST_F(SiteCheckTest, JsonOutputMatchesItsSchema) {
    // Every kind of member: a page with rows, one over budget, a failed page,
    // and names that are not UTF-8 (with their exact bytes).
    m_dir.write("site/\xe4rger.gif", "12345");
    m_dir.write("site/gro\xdf.gif", std::string(40000, 'g'));
    page("site/latin.html", "<img src=\"\xe4rger.gif\">\n<img src=\"fehlt.gif\">\n");
    page("site/\xe4.html", "<img src=\"gro\xdf.gif\">\n");
    fs::create_symlink("nirgendwo", m_dir.path() / "site/kaputt.html");
    const fs::path out = m_dir.path() / "report.json";
    const ProcessResult run = runCheck({"--json", "site"}, m_dir.path(), out);
    EXPECT_EQ(run.status, 2) << run.err;

    const auto [valid, output] = validatedReport(
        out,
        "for page in doc['pages']:\n"
        "    raw = base64.b64decode(page['pageBytes']) if 'pageBytes' in page else "
        "page['page'].encode()\n"
        "    print(raw.split(b'/')[-1], 'error' in page, page.get('overBudget'),\n"
        "          [base64.b64decode(f['pathBytes']).split(b'/')[-1] for f in page.get('files', "
        "[]) if 'pathBytes' in f])\n",
        m_dir.path());
    ASSERT_TRUE(valid) << output;
    EXPECT_EQ(output, "b'kaputt.html' True None []\n"
                      "b'latin.html' False False [b'\\xe4rger.gif']\n"
                      "b'\\xe4.html' False True [b'\\xe4.html', b'gro\\xdf.gif']\n");
}

TEST_F(SiteCheckTest, JunitReportHasWhatCiServersRead) {
    m_dir.write("site/a.gif", std::string(50000, 'a'));
    page("site/gross.html", "<img src=\"a.gif\">\n");
    page("site/klein & fein.html");
    fs::create_symlink("nirgendwo", m_dir.path() / "site/kaputt.html");
    const ProcessResult run = runCheck({"--junit", "bericht.xml", "-q", "site"}, m_dir.path());
    EXPECT_EQ(run.status, 2) << run.err;
    const std::string site = (m_dir.path() / "site").string();

    const auto [parsed, output] = runPython(
        "import sys, xml.etree.ElementTree as ET\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "def attrs(e, names):\n"
        "    return ' '.join(n + '=' + e.get(n, '<none>') for n in names)\n"
        "def seconds(e):\n"
        "    return float(e.get('time')) >= 0\n"
        "print(root.tag, attrs(root, ['name', 'tests', 'failures', 'errors']), seconds(root))\n"
        "for suite in root:\n"
        "    print(suite.tag, attrs(suite, ['name', 'tests', 'failures', 'errors', 'skipped']),"
        " seconds(suite))\n"
        "    for case in suite:\n"
        "        print(case.tag, attrs(case, ['name', 'classname']), seconds(case))\n"
        "        for child in case:\n"
        "            if child.tag == 'system-out':\n"
        "                print(' ', child.tag, child.text.splitlines()[0], "
        "len(child.text.splitlines()))\n"
        "            else:\n"
        "                print(' ', child.tag, attrs(child, ['type', 'message']))\n",
        {(m_dir.path() / "bericht.xml").string()}, m_dir.path());
    ASSERT_TRUE(parsed) << output;
    const std::string expected =
        "testsuites name=quendal-check tests=3 failures=1 errors=1 True\n"
        "testsuite name=quendal-check tests=3 failures=1 errors=1 skipped=0 True\n"
        "testcase name=" +
        site +
        "/gross.html classname=quendal-check True\n"
        "  failure type=overBudget message=Datei größer als 35 KB! (48 KB, 50.018 Byte)\n"
        "  system-out Datei: " +
        site +
        "/gross.html 11\n"
        "testcase name=" +
        site +
        "/kaputt.html classname=quendal-check True\n"
        "  error type=unreadable message=Datei nicht gefunden.\n"
        "testcase name=" +
        site +
        "/klein & fein.html classname=quendal-check True\n"
        "  system-out Datei: " +
        site + "/klein & fein.html 10\n";
    EXPECT_EQ(output, expected);

    const ProcessResult unwritable =
        runCheck({"--junit", "kein/ordner/bericht.xml", "site"}, m_dir.path());
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_EQ(unwritable.out, "");
    EXPECT_NE(unwritable.err.find("kann nicht geschrieben werden"), std::string::npos);
}

TEST_F(SiteCheckTest, ReportFileIsNeitherAStandardStreamNorAFileTheRunReads) {
    page("seite.html", "<img src=\"a.gif\">\n");
    m_dir.write("a.gif", "GIF");
    const std::string dir = m_dir.path().string();
    const std::string err = dir + "/err.txt";
    constexpr int kWritten = O_WRONLY | O_CREAT | O_TRUNC;
    const auto wellFormedReport = [&] {
        std::string report = readFile(m_dir.path() / "r.xml");
        EXPECT_TRUE(report.starts_with("<?xml")) << report;
        EXPECT_TRUE(report.ends_with("</testsuites>\n")) << report;
        return report;
    };

    // Started with standard output closed, the text has nowhere to go: that
    // is a failed write, and the report gets none of it.
    EXPECT_EQ(statusOf({"--junit", "r.xml", "seite.html"}, m_dir.path(),
                       [&] { return redirect(2, err, kWritten) && close(1) == 0; }),
              2);
    wellFormedReport();
    EXPECT_EQ(readFile(err), "quendal-check: Die Ausgabe konnte nicht geschrieben werden.\n");

    // With standard error closed, messages are lost rather than put into the report.
    EXPECT_EQ(statusOf({"-q", "--junit", "r.xml", "seite.html", "fehlt.html"}, m_dir.path(),
                       [&] { return close(2) == 0; }),
              2);
    EXPECT_EQ(wellFormedReport().find("fehlt.html: "), std::string::npos);

    // A report that would replace a page or list of the run is refused
    // before anything is read or written.
    fs::create_symlink("seite.html", m_dir.path() / "verweis.html");
    page("liste.txt", "seite.html\n");
    const std::string seite = readFile(m_dir.path() / "seite.html");
    const struct {
        std::vector<std::string> args;
        std::string file;
        std::string err;
    } cases[] = {
        {{"--junit", "seite.html", "seite.html"},
         "seite.html",
         "seite.html: Die Datei ist die Seite seite.html dieses Laufs und wird nicht "
         "überschrieben.\n"},
        {{"--junit", "verweis.html", "seite.html"},
         "verweis.html",
         "verweis.html: Die Datei ist die Seite seite.html dieses Laufs und wird nicht "
         "überschrieben.\n"},
        {{"--files-from", "liste.txt", "--junit", "liste.txt"},
         "liste.txt",
         "liste.txt: Die Datei ist die Liste liste.txt dieses Laufs und wird nicht "
         "überschrieben.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string before = readFile(m_dir.path() / c.file);
        const ProcessResult run = runCheck(c.args, m_dir.path());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(readFile(m_dir.path() / c.file), before);
    }
    EXPECT_EQ(readFile(m_dir.path() / "seite.html"), seite);

    // A page that is not there yet is not made by the report either.
    const ProcessResult absent = runCheck({"--junit", "neu.html", "neu.html"}, m_dir.path());
    EXPECT_EQ(absent.status, 2);
    EXPECT_FALSE(fs::exists(m_dir.path() / "neu.html"));
}

TEST(CheckTotals, ATotalPastTheLargestCountSaysSoInEveryForm) {
    // tmpfs holds a sparse file of 2^63 - 1 bytes; most disks do not.
    std::error_code error;
    const fs::path dir = fs::path("/dev/shm") / ("quendal-check-" + std::to_string(getpid()));
    if (!fs::create_directory(dir, error))
        GTEST_SKIP() << "no /dev/shm";
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } remove{dir};
    const std::string html = "<img src=\"riesig.bin\">\n<img src=\"alias.bin\">\n";
    std::ofstream(dir / "seite.html", std::ios::binary) << html;
    std::ofstream(dir / "riesig.bin").close();
    if (truncate((dir / "riesig.bin").c_str(), std::numeric_limits<std::int64_t>::max() -
                                                   static_cast<std::int64_t>(html.size())) != 0)
        GTEST_SKIP() << "no sparse file of 2^63 bytes here";
    fs::create_symlink("riesig.bin", dir / "alias.bin"); // the same size once more

    const ProcessResult text = runCheck({"seite.html"}, dir);
    EXPECT_EQ(text.status, 1) << text.err;
    EXPECT_NE(text.out.find("\nGesamtgröße: mehr als 7 EB\n"), std::string::npos) << text.out;

    const ProcessResult json = runCheck({"--json", "--junit", "bericht.xml", "seite.html"}, dir);
    EXPECT_EQ(json.status, 1) << json.err;
    EXPECT_NE(json.out.find("\"totalBytes\": 9223372036854775807, \"totalText\": \"mehr als 7 "
                            "EB\", \"totalIsLowerBound\": true,"),
              std::string::npos)
        << json.out;
    // The download times are lower bounds too, in every form.
    EXPECT_NE(json.out.find("\"text\": \"mehr als "), std::string::npos) << json.out;
    EXPECT_NE(text.out.find("\n14,4K: mehr als "), std::string::npos) << text.out;
    const std::string junit = readFile(dir / "bericht.xml");
    EXPECT_NE(junit.find("message=\"Datei größer als 35 KB! (mehr als 7 EB, mehr als "
                         "9.223.372.036.854.775.807 Byte)\""),
              std::string::npos)
        << junit;
}

// Reads what a child writes into the pipe whose read end is fd, until it is closed.
std::string drain(int fd) {
    std::string text;
    char buffer[65536];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    return text;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++count;
    return count;
}

TEST_F(SiteCheckTest, JunitReportIsWrittenAsThePagesAreAnalysed) {
    // Enough text that the run stalls on a full pipe that nobody reads yet:
    // by then the report must already hold the pages before it, not keep
    // the whole run in memory until the end.
    std::string html;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "ein-recht-langer-name-fuer-bild-" + std::to_string(i) + ".gif";
        m_dir.write(name, "GIF");
        html += "<img src=\"" + name + "\">\n";
    }
    std::vector<std::string> args{"--junit", "bericht.xml"};
    for (int i = 0; i < 100; ++i)
        args.push_back(page("s" + std::to_string(i) + ".html", html).filename().string());
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = startCheck(args, m_dir.path(), [&] { return dup2(out[1], 1) == 1; });
    close(out[1]);
    const fs::path report = m_dir.path() / "bericht.xml";
    bool early = false;
    for (int wait = 0; wait < 1000 && !early; ++wait) {
        early = readFile(report).find("<testcase ") != std::string::npos;
        if (!early)
            usleep(10000);
    }
    const std::string text = drain(out[0]);
    int raw = 0;
    ASSERT_EQ(waitpid(child, &raw, 0), child);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
    EXPECT_TRUE(early) << "no case in the report while the run stood still";
    EXPECT_EQ(pagesOf(text).size(), 100u);
    const std::string junit = readFile(report);
    EXPECT_NE(junit.find("<testsuites name=\"quendal-check\" tests=\"100\" failures=\"0\" "
                         "errors=\"0\""),
              std::string::npos)
        << junit.substr(0, 600);
    EXPECT_EQ(occurrences(junit, "<testcase "), 100u);
    EXPECT_TRUE(junit.ends_with("    </testcase>\n  </testsuite>\n</testsuites>\n"));

    // A report into a pipe cannot be rewound: it arrives whole at the end.
    ASSERT_EQ(pipe(out), 0);
    const pid_t piped = startCheck({"-q", "--junit", "/dev/stdout", "s1.html", "s2.html"},
                                   m_dir.path(), [&] { return dup2(out[1], 1) == 1; });
    close(out[1]);
    const std::string streamed = drain(out[0]);
    ASSERT_EQ(waitpid(piped, &raw, 0), piped);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
    EXPECT_TRUE(
        streamed.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<testsuites name=\"quendal-check\" tests=\"2\" failures=\"0\" "
                             "errors=\"0\""))
        << streamed.substr(0, 600);
    EXPECT_EQ(occurrences(streamed, "<testcase "), 2u);
    EXPECT_TRUE(streamed.ends_with("</testsuites>\n"));
}

TEST_F(SiteCheckTest, ProgressOnlyOnATerminalAndNeverWhenQuiet) {
    page("site/a.html");
    page("site/b.html");
    page("site/c.html");
    const std::string shown = terminalErrorOutput({"site"}, m_dir.path());
    EXPECT_NE(shown.find("Seite 1 von 3"), std::string::npos) << shown;
    // The line is removed at the end, so the shell prompt starts clean.
    EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
    EXPECT_EQ(terminalErrorOutput({"--quiet", "site"}, m_dir.path()), "");
    EXPECT_EQ(terminalErrorOutput({"site/a.html"}, m_dir.path()), "");
    // In a pipe (every other test) standard error stays empty.
    EXPECT_EQ(runCheck({"site"}, m_dir.path()).err, "");
}

TEST_F(SiteCheckTest, ProgressIsDrawnAtMostTenTimesASecond) {
    // The report goes to the same terminal, so the line is hidden before every
    // page; that must not make it redraw after every page.
    for (int i = 0; i < 400; ++i)
        page("site/s" + std::to_string(i) + ".html");
    const auto start = std::chrono::steady_clock::now();
    const std::string shown = terminalErrorOutput({"site"}, m_dir.path(), true);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::size_t draws = 0;
    for (std::size_t at = 0; (at = shown.find("\rquendal-check: Seite", at)) != std::string::npos;
         ++at)
        ++draws;
    EXPECT_GE(draws, 1u);
    EXPECT_LE(static_cast<double>(draws), 1 + seconds * 10) << draws << " in " << seconds << " s";
    EXPECT_EQ(pagesOf(shown).size(), 400u);
}

TEST(CheckHelp, ExplainsLinesKilobytesAndEveryOption) {
    const ProcessResult run = runCheck({"-h"});
    EXPECT_EQ(run.status, 0);
    for (const char* needle :
         {"CR, CR LF oder LF", "ersten \"SRC\"", "1.024 Byte", "--limit BYTE", "--junit DATEI",
          "--files-from DATEI", "-0, --null", "-q, --quiet", "--missing", "--strict",
          "3  mit --strict", "als Attributname in einem Tag"})
        EXPECT_NE(run.out.find(needle), std::string::npos) << needle;
}

} // namespace

// Pages are opened and read ahead of their analysis on threads of their
// own; however many there are, every byte of every form is the same as when
// the main thread reads each page itself, errors and a page longer than
// what is read ahead included.
TEST_F(SiteCheckTest, ThreadsChangeNoOutputByte) {
    for (int b = 0; b < 5; ++b)
        m_dir.write("site/bilder/b" + std::to_string(b) + ".gif", std::string(100 + b, 'g'));
    m_dir.write("site/style.css", "body { background: url(bilder/b4.gif) }");
    for (int p = 0; p < 40; ++p) {
        std::string html;
        for (int r = 0; r <= p % 6; ++r)
            html += "<img src=\"bilder/B" + std::to_string((p + r) % 6) + ".GIF\">\r\n";
        html += "<link rel=\"stylesheet\" href=\"style.css\">\n";
        page("site/teil" + std::to_string(p % 3) + "/s" + std::to_string(p) + ".html",
             "<base href=\"../\">\n" + html);
    }
    // Past the 1 MiB read ahead, with a reference across that boundary, and
    // past the 16 MiB from which a second thread helps read a page.
    std::string big(std::size_t{1} << 20, ' ');
    big.replace(big.size() - 8, 8, "<img src");
    page("site/gross.html", "<p>\n" + big + "=\"bilder/b1.gif\">\n<img src=\"fehlt.gif\">\n" +
                                std::string(std::size_t{16} << 20, 'x') +
                                "\n<img src=\"bilder/b3.gif\"><img src=\"fehlt2.gif\">\n" +
                                "<img src=\"fehlt3.gif\">");
    page("site/geheim.html", "<img src=\"bilder/b0.gif\">\n");
    fs::permissions(m_dir.path() / "site/geheim.html", fs::perms::none);
    // Enough references for their files to be examined ahead.
    std::string many;
    for (int r = 0; r < 900; ++r) {
        if (r < 300)
            m_dir.write("site/viele/v" + std::to_string(r) + ".gif", std::string(r, 'v'));
        many += "<img src=\"viele/V" + std::to_string(r % 301) + ".gif\">\n";
    }
    page("site/viele.html", many);

    const std::vector<std::vector<std::string>> forms = {
        {"--missing", "site"}, {"--json", "site"}, {"--web", "--json", "site"}};
    for (const auto& args : forms) {
        std::vector<ProcessResult> runs;
        for (const char* threads : {"1", "2", "5"}) {
            ::setenv("QUENDAL_THREADS", threads, 1);
            runs.push_back(runCheck(args, m_dir.path(), {}, std::nullopt, true));
        }
        ::unsetenv("QUENDAL_THREADS");
        runs.push_back(runCheck(args, m_dir.path(), {}, std::nullopt, true));
        EXPECT_EQ(runs[0].status, 2) << runs[0].err;
        EXPECT_NE(runs[0].err.find("geheim.html"), std::string::npos) << runs[0].err;
        if (args[0] == "--missing") {
            EXPECT_EQ(pagesOf(runs[0].out).size(), 42U);
            EXPECT_NE(runs[0].out.find("Fehlt in Zeile 3: fehlt.gif\n"), std::string::npos);
            EXPECT_NE(runs[0].out.find("Fehlt in Zeile 6: fehlt3.gif\n"), std::string::npos);
            EXPECT_NE(runs[0].out.find("Fehlt in Zeile 602: viele/V300.gif\n"), std::string::npos);
        }
        for (std::size_t i = 1; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].status, runs[0].status) << i;
            EXPECT_EQ(runs[i].out, runs[0].out) << testing::PrintToString(args) << i;
            EXPECT_EQ(runs[i].err, runs[0].err) << testing::PrintToString(args) << i;
        }
    }
}
