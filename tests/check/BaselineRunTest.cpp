// quendal-check --baseline and --max-growth as a process: a small site
// weighed once into a report, changed (one page grown, one shrunk, one
// removed, one added), and weighed again against that report.

#include "CheckProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace checktest;

// Fixture with a temporary directory holding a three-page site. Each test writes an earlier report
// with makeBaseline, alters the site with change, and runs quendal-check again with --baseline
// pointing at that report.
class BaselineRunTest : public testing::Test {
protected:
    // Pages without references: each weighs its own bytes, in both analyses.
    void SetUp() override {
        // Sizes of 1000, 2000 and 500 bytes keep the traced numbers simple; for example, 1000 to
        // 1100 is +100 bytes, which is +10 %.
        m_dir.write("site/index.html", std::string(1000, 'x'));
        m_dir.write("site/blog/index.html", std::string(2000, 'x'));
        m_dir.write("site/old.html", std::string(500, 'x'));
    }

    // The earlier report of a run with args, in base.json.
    void makeBaseline(std::vector<std::string> args, const std::string& site = "site") {
        // --json goes first and the site last, so the caller's options land between them. The
        // report is captured in base.json in the test directory.
        args.insert(args.begin(), "--json");
        args.push_back(site);
        const ProcessResult run = runCheck(args, m_dir.path(), m_dir.path() / "base.json");
        // A failed ASSERT here returns from this helper only; the calling test carries on and
        // fails on its later checks.
        ASSERT_EQ(run.status, 0) << run.err;
    }

    // index.html grows by 100 bytes (10 %), the blog page shrinks by 24
    // (1.2 %), old.html goes, new.html comes.
    void change(const std::string& site = "site") {
        m_dir.write(site + "/index.html", std::string(1100, 'x'));
        m_dir.write(site + "/blog/index.html", std::string(1976, 'x'));
        // Removing old.html leaves it only in the earlier report, so it must come out as removed.
        // new.html has no earlier entry, so it must come out as a new page.
        fs::remove(m_dir.path() / site / "old.html");
        m_dir.write(site + "/new.html", std::string(300, 'x'));
    }

    // Every path passed to quendal-check is relative to this directory, since the runs start in
    // it.
    TempDir m_dir;
};

// Builds a space-separated command line only for failure messages, so a failing case shows the
// arguments it ran with.
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args)
        text += arg + " ";
    return text;
}

TEST_F(BaselineRunTest, TextShowsGrowthNewAndRemovedPagesInBothAnalyses) {
    // Runs the whole cycle twice, once with the classic analysis and once with --web; both must
    // report growth, new and removed pages alike.
    for (const bool web : {false, true}) {
        SCOPED_TRACE(web ? "--web" : "classic");
        // The second pass starts from the changed site. new.html is removed here and SetUp
        // rewrites the three original pages, which restores old.html and the earlier sizes before
        // the new baseline is made.
        fs::remove(m_dir.path() / "site/new.html");
        SetUp();
        const std::vector<std::string> kind =
            web ? std::vector<std::string>{"--web"} : std::vector<std::string>{};
        makeBaseline(kind);
        change();
        std::vector<std::string> args = kind;
        // The comparing run repeats the kind of the baseline run, because a report from the other
        // kind is refused.
        args.insert(args.end(), {"--baseline", "base.json", "site"});
        const ProcessResult run = runCheck(args, m_dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // Pages in byte order: blog/index.html, index.html, new.html.
        EXPECT_EQ(startingWith(run.out, "Gegenüber Vergleich: "),
                  (std::vector<std::string>{"Gegenüber Vergleich: −24 Byte (−1,2 %)",
                                            "Gegenüber Vergleich: +100 Byte (+10,0 %)",
                                            "Gegenüber Vergleich: neue Seite"}))
            << run.out;
        // old.html is in the report but not in the site, so it is listed exactly once, by its site
        // path.
        EXPECT_EQ(startingWith(run.out, "Entfernt"),
                  std::vector<std::string>{"Entfernt gegenüber Vergleich: /old.html"});
        // The comparison follows the verdict.
        const auto got = lines(run.out);
        // Starts at 1 because each comparison line is checked against the line just before it,
        // which must be the verdict for the same page.
        for (std::size_t i = 1; i < got.size(); ++i) {
            if (got[i].starts_with("Gegenüber Vergleich: ")) {
                EXPECT_EQ(got[i - 1], "Dateigröße ist OK!") << run.out;
            }
        }
        const auto summary = startingWith(run.out, "Zusammenfassung: ");
        ASSERT_EQ(summary.size(), 1U) << run.out;
        // No errors, no page over a growth limit because none was given, new.html counted as new
        // and old.html as removed.
        EXPECT_NE(summary[0].find(", 0 Fehler, 0 über der Wachstumsgrenze, 1 neu, 1 entfernt; "),
                  std::string::npos)
            << summary[0];
    }
}

TEST_F(BaselineRunTest, MaxGrowthFailsAPageThatGrewMoreJustOverTheLimit) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Every limit is measured against index.html's growth of exactly 100 bytes, or 10 %. A decimal
    // point and a decimal comma are both read in per-cent limits.
    const Case cases[] = {
        // index.html grew by exactly 100 bytes, 10 %: reaching the limit is allowed.
        {{"--max-growth", "100"}, 0},
        {{"--max-growth", "99"}, 1},
        {{"--max-growth=10%"}, 0},
        {{"--max-growth", "9.99%"}, 1},
        {{"--max-growth", "9,99%"}, 1},
        // The new page has no growth and the shrunk one none to speak of.
        {{"--max-growth", "0"}, 1},
        // Every other rule stays: a page over --limit fails however little it grew.
        {{"--max-growth", "100", "--limit", "1976"}, 1},
        {{"--max-growth", "100", "--limit", "1977"}, 0},
    };
    // One baseline and one change serve every case; the cases only vary the options of the
    // comparing run.
    makeBaseline({});
    change();
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--baseline", "base.json", "-q", "site"};
        // The case's options go in front, so --baseline, -q and the site always come last.
        args.insert(args.begin(), c.args.begin(), c.args.end());
        const ProcessResult run = runCheck(args, m_dir.path());
        EXPECT_EQ(run.status, c.status) << joined(args) << run.err;
        // Exceeding a limit shows only in the exit status; nothing may be written to stderr.
        EXPECT_EQ(run.err, "") << joined(args);
    }
    // Text names the limit a page grew past.
    const ProcessResult run =
        runCheck({"--baseline", "base.json", "--max-growth", "5%", "site"}, m_dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(startingWith(run.out, "Wachstum"),
              std::vector<std::string>{"Wachstum über der Grenze (+5 %)!"})
        << run.out;
    EXPECT_NE(run.out.find(", 1 über der Wachstumsgrenze, "), std::string::npos) << run.out;
}

TEST_F(BaselineRunTest, MaxGrowthIsRefusedWithoutBaselineOrWithAWrongValue) {
    // The baseline exists, so each refusal comes from the --max-growth value alone, or from using
    // the option without --baseline.
    makeBaseline({});
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // "2.5" without % is refused, because byte limits take whole numbers only.
    const Case cases[] = {
        {{"--max-growth", "5%", "site"}, "Die Option „--max-growth“ gilt nur mit „--baseline“."},
        {{"--baseline", "base.json", "--max-growth", "5x", "site"},
         "Ungültige Wachstumsgrenze „5x“"},
        {{"--baseline", "base.json", "--max-growth", "-5", "site"},
         "Ungültige Wachstumsgrenze „-5“"},
        {{"--baseline", "base.json", "--max-growth", "2.5", "site"},
         "Ungültige Wachstumsgrenze „2.5“"},
        {{"--baseline", "base.json", "--max-growth", "%", "site"}, "Ungültige Wachstumsgrenze „%“"},
    };
    for (const Case& c : cases) {
        const ProcessResult run = runCheck(c.args, m_dir.path());
        // Status 2 marks an invalid invocation, unlike status 1 for a page that fails; stdout must
        // stay empty.
        EXPECT_EQ(run.status, 2) << joined(c.args);
        // Only the start of the message is compared, so the message may go on after the quoted
        // value.
        EXPECT_TRUE(run.err.starts_with("quendal-check: " + c.message)) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(BaselineRunTest, ABaselineThatDoesNotFitStopsTheRunBeforeAnyPage) {
    // The report of each kind of run, to be given to the other kinds.
    makeBaseline({});
    // Each report is renamed before the next makeBaseline call, which always writes to base.json.
    fs::rename(m_dir.path() / "base.json", m_dir.path() / "klassisch.json");
    makeBaseline({"--web"});
    fs::rename(m_dir.path() / "base.json", m_dir.path() / "web.json");
    makeBaseline({"--web", "--compressed"});
    fs::rename(m_dir.path() / "base.json", m_dir.path() / "gzip.json");
    m_dir.write("kein-json.json", "{\"schemaVersion\": 1,\n \"pages\": [\n  {\"page\": }]}");
    m_dir.write("liste.json", "[\n]");
    // Each of these files breaks one rule of the report format: an unknown schemaVersion, a
    // version written as text, no version, no pages, a page entry without page, and one without
    // totalBytes.
    m_dir.write("version3.json", "{\"schemaVersion\": 3,\n \"pages\": []}");
    m_dir.write("version-text.json", "{\n \"schemaVersion\": \"1\", \"pages\": []}");
    m_dir.write("ohne-version.json", "{\"pages\": []}");
    m_dir.write("ohne-pages.json", "{\"schemaVersion\": 1}");
    m_dir.write("ohne-page.json",
                "{\"schemaVersion\": 1, \"pages\": [\n  {\"sitePath\": \"/a.html\"}\n]}");
    m_dir.write("ohne-groesse.json",
                "{\"schemaVersion\": 1, \"pages\": [\n  {\"page\": \"/a.html\"}\n]}");
    const std::string gzipHint = "Bitte den Vergleichsbericht mit „--web --compressed --json“ "
                                 "erstellen.";
    struct Case {
        std::string file;
        std::vector<std::string> options;
        std::string message; ///< after "quendal-check: FILE", the whole line or its start
    };
    // A classic report (schemaVersion 1) and a web report (2) do not mix. A --compressed run needs
    // gzip sizes, which a plain web report lacks, and a plain web run refuses a report judged by
    // gzip size.
    const Case cases[] = {
        {"web.json",
         {},
         ", Zeile 1: Der Vergleichsbericht hat schemaVersion 2 (--web), dieser Lauf schreibt 1 "
         "(klassische Analyse); bitte mit denselben Optionen erstellen."},
        {"klassisch.json",
         {"--web"},
         ", Zeile 1: Der Vergleichsbericht hat schemaVersion 1 (klassische Analyse), dieser Lauf "
         "schreibt 2 (--web); bitte mit denselben Optionen erstellen."},
        {"web.json",
         {"--web", "--compressed"},
         ", Zeile 2: Der Vergleichsbericht hat für diese Seite keine gzip-Größe: er wurde ohne "
         "--compressed erstellt, dieser Lauf urteilt nach der gzip-Größe. " +
             gzipHint},
        {"gzip.json",
         {"--web"},
         ", Zeile 2: Der Vergleichsbericht urteilt nach der gzip-Größe (--compressed), dieser "
         "Lauf nach der Größe auf dem Datenträger. Bitte den Vergleichsbericht ohne --compressed "
         "erstellen oder diesen Lauf mit --compressed starten."},
        {"version3.json",
         {},
         ", Zeile 1: Der Vergleichsbericht hat schemaVersion 3, die dieses Programm nicht kennt "
         "(es kennt 1 und 2)."},
        {"version-text.json", {}, ", Zeile 2: „schemaVersion“ muss eine Zahl sein, nicht "},
        {"ohne-version.json", {}, ", Zeile 1: Der Vergleichsbericht braucht „schemaVersion“"},
        {"ohne-pages.json", {}, ", Zeile 1: Der Vergleichsbericht braucht „pages“."},
        {"ohne-page.json", {}, ", Zeile 2: Ein Eintrag von „pages“ braucht „page“."},
        {"ohne-groesse.json", {}, ", Zeile 2: Eine analysierte Seite braucht „totalBytes“."},
        {"liste.json", {}, ", Zeile 1: Der Vergleichsbericht muss ein Objekt"},
        {"kein-json.json", {}, ", Zeile 3: "},
        {"fehlt.json", {}, ": Die Datei kann nicht gelesen werden."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        // --junit is passed so the test can check that no JUnit file appears. The refusal must
        // happen before any page is analysed or any report is started.
        args.insert(args.end(), {"--baseline", c.file, "--junit", "bericht.xml", "site"});
        const ProcessResult run = runCheck(args, m_dir.path());
        EXPECT_EQ(run.status, 2) << joined(args);
        const auto err = lines(run.err);
        // Exactly one line on stderr: the refusal, naming the file and, where one applies, the
        // line.
        ASSERT_EQ(err.size(), 1U) << joined(args) << run.err;
        const std::string start = "quendal-check: " + c.file + c.message;
        // A message ending in a full stop is the whole line. Otherwise only its start is fixed,
        // and a reason of some length must follow, ending in a full stop.
        if (c.message.ends_with("."))
            EXPECT_EQ(err[0], start);
        else // the reason follows, a sentence of its own
            EXPECT_TRUE(err[0].starts_with(start) && err[0].size() > start.size() + 2 &&
                        err[0].ends_with("."))
                << err[0];
        EXPECT_EQ(run.out, "") << c.file;
        EXPECT_FALSE(fs::exists(m_dir.path() / "bericht.xml")) << c.file;
    }
}

TEST_F(BaselineRunTest, PagesMatchBySitePathInAMovedCheckoutAndByFullPathWithout) {
    // The earlier run had the site at another place, as another CI runner does.
    m_dir.write("runner1/site/index.html", std::string(1000, 'x'));
    m_dir.write("runner1/site/blog/index.html", std::string(2000, 'x'));
    makeBaseline({}, "runner1/site");
    m_dir.write("runner2/site/index.html", std::string(1100, 'x'));
    m_dir.write("runner2/site/blog/index.html", std::string(2000, 'x'));
    // Pages are compared in byte order of site path: blog/index.html unchanged at ±0, then
    // index.html at +100.
    ProcessResult run = runCheck({"--baseline", "base.json", "runner2/site"}, m_dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(startingWith(run.out, "Gegenüber Vergleich: "),
              (std::vector<std::string>{"Gegenüber Vergleich: ±0 Byte (±0,0 %)",
                                        "Gegenüber Vergleich: +100 Byte (+10,0 %)"}))
        << run.out;
    // Nothing is removed, so runner1's full paths do not count against runner2's pages.
    EXPECT_EQ(startingWith(run.out, "Entfernt"), std::vector<std::string>{});

    // A report written before pages had site paths matches by the full path.
    const auto [stripped, output] =
        runPython("import json, sys\n"
                  "doc = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                  "for page in doc['pages']:\n"
                  "    del page['sitePath']\n"
                  "json.dump(doc, open(sys.argv[2], 'w', encoding='utf-8'), indent=1)\n",
                  {(m_dir.path() / "base.json").string(), (m_dir.path() / "old.json").string()},
                  m_dir.path());
    // The script deletes sitePath from every page, so the pages can only be matched by full path.
    ASSERT_TRUE(stripped) << output;
    // runner2's full paths differ from runner1's. Both pages therefore come out as new, and both
    // earlier pages as removed.
    run = runCheck({"--baseline", "old.json", "runner2/site"}, m_dir.path());
    EXPECT_EQ(startingWith(run.out, "Gegenüber Vergleich: ").size(), 2U) << run.out;
    EXPECT_EQ(startingWith(run.out, "Gegenüber Vergleich: neue Seite").size(), 2U) << run.out;
    EXPECT_EQ(startingWith(run.out, "Entfernt").size(), 2U) << run.out;
    // Against runner1, where the report came from, the full paths match again. Both pages show ±0
    // because runner1 was never changed.
    run = runCheck({"--baseline", "old.json", "runner1/site"}, m_dir.path());
    EXPECT_EQ(startingWith(run.out, "Gegenüber Vergleich: ±0 Byte").size(), 2U) << run.out;
}

TEST_F(BaselineRunTest, ANameThatIsNotUtf8MatchesByItsExactBytes) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names are UTF-16; none holds a stray byte";
#endif
    // "\xe4" is "ä" in Windows-1252: the report shows it as "\u00e4" with the
    // bytes in base64 beside it, and only the bytes tell it from a UTF-8 "ä".
    m_dir.write("site/\xe4.html", std::string(40, 'x'));
    // The two names differ only in their bytes; the sizes of 40 and 80 bytes let their comparisons
    // be told apart.
    m_dir.write("site/\xc3\xa4.html", std::string(80, 'x'));
    makeBaseline({});
    // Only the stray-byte file grows, from 40 to 50 bytes, which is +10 bytes or +25 %. The
    // UTF-8-named file goes away, so it must not be matched to the other name.
    m_dir.write("site/\xe4.html", std::string(50, 'x'));
    fs::remove(m_dir.path() / "site/\xc3\xa4.html");
    const ProcessResult run = runCheck({"--baseline", "base.json", "site"}, m_dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    // The three pages from SetUp stay at ±0. The stray-byte page sorts last in byte order and
    // carries the growth.
    EXPECT_EQ(startingWith(run.out, "Gegenüber Vergleich: "),
              (std::vector<std::string>{"Gegenüber Vergleich: ±0 Byte (±0,0 %)",
                                        "Gegenüber Vergleich: ±0 Byte (±0,0 %)",
                                        "Gegenüber Vergleich: ±0 Byte (±0,0 %)",
                                        "Gegenüber Vergleich: +10 Byte (+25,0 %)"}))
        << run.out;
    EXPECT_EQ(startingWith(run.out, "Entfernt"),
              std::vector<std::string>{"Entfernt gegenüber Vergleich: /\xc3\xa4.html"})
        << run.out;
}

TEST_F(BaselineRunTest, CompressedRunsCompareGzipSizes) {
    // disk.json holds a --web report by size on disk; base.json holds the same site judged by gzip
    // size.
    makeBaseline({"--web"});
    fs::rename(m_dir.path() / "base.json", m_dir.path() / "disk.json");
    makeBaseline({"--web", "--compressed"});
    // A thousand more of the same byte: a kilobyte on disk, a few bytes with gzip.
    m_dir.write("site/index.html", std::string(2000, 'x'));
    // By size on disk the page grows by 1000 bytes, past the 50-byte limit, so the run fails with
    // status 1.
    const ProcessResult disk = runCheck(
        {"--web", "--baseline", "disk.json", "--max-growth", "50", "-q", "site"}, m_dir.path());
    EXPECT_EQ(disk.status, 1) << disk.err;
    // Judged by gzip size, the same growth stays within 50 bytes, so the same limit passes.
    const ProcessResult gzip =
        runCheck({"--web", "--compressed", "--baseline", "base.json", "--max-growth", "50", "site"},
                 m_dir.path());
    EXPECT_EQ(gzip.status, 0) << gzip.err;
    const auto growth = startingWith(gzip.out, "Gegenüber Vergleich: +");
    ASSERT_EQ(growth.size(), 1U) << gzip.out;
    // Rules out a gzip run that compared sizes on disk, which would show +1.000 Byte.
    EXPECT_FALSE(growth[0].starts_with("Gegenüber Vergleich: +1.000 Byte")) << growth[0];
}

TEST_F(BaselineRunTest, JsonCarriesEachComparisonAndMatchesItsSchema) {
    // missing.html fails in the earlier run and is analysed now: no size to compare with.
    m_dir.write("site/sub/page.html", std::string(10, 'x'));
    {
        // missing.html does not exist yet, so this run ends with status 2 but still writes a
        // report that lists the page without a size.
        const ProcessResult run =
            runCheck({"--json", "site", "missing.html"}, m_dir.path(), m_dir.path() / "base.json");
        ASSERT_EQ(run.status, 2) << run.err;
    }
    change();
    m_dir.write("missing.html", std::string(10, 'x'));
    // sub/page.html shrinks from 10 bytes to 0, which is −10 bytes or −100 %.
    m_dir.write("site/sub/page.html", "");
    // For each page, prints its sitePath followed by None when the report has no entry for it.
    // Otherwise it prints the earlier bytes, the growth in bytes and per cent, and whether the
    // limit was exceeded. Last comes the list of removed pages, each with its path below site and
    // its site path.
    const std::string program =
        "for page in doc['pages']:\n"
        "    b = page['baseline']\n"
        "    print(page['sitePath'], b if b is None else (b['bytes'], b['growthBytes'], "
        "b['growthPercent'], b['exceeded']))\n"
        "print([(p['page'].split('/site')[1], p['sitePath']) for p in doc['removedPages']])\n";
    // The classic pass uses the baseline made above. The web pass first rebuilds the earlier state
    // and remakes base.json with --web, because the report must come from the same kind of run.
    for (const bool web : {false, true}) {
        SCOPED_TRACE(web ? "--web" : "classic");
        if (web) {
            // The same earlier state, weighed by the web analysis.
            m_dir.write("site/index.html", std::string(1000, 'x'));
            m_dir.write("site/blog/index.html", std::string(2000, 'x'));
            m_dir.write("site/old.html", std::string(500, 'x'));
            m_dir.write("site/sub/page.html", std::string(10, 'x'));
            fs::remove(m_dir.path() / "site/new.html");
            fs::remove(m_dir.path() / "missing.html");
            const ProcessResult run = runCheck({"--web", "--json", "site", "missing.html"},
                                               m_dir.path(), m_dir.path() / "base.json");
            ASSERT_EQ(run.status, 2) << run.err;
            change();
            m_dir.write("missing.html", std::string(10, 'x'));
            m_dir.write("site/sub/page.html", "");
        }
        std::vector<std::string> args = {"--json", "--baseline", "base.json",   "--max-growth",
                                         "5%",     "site",       "missing.html"};
        if (web)
            args.insert(args.begin(), "--web");
        const fs::path out = m_dir.path() / "report.json";
        const ProcessResult run = runCheck(args, m_dir.path(), out);
        // Status 1 because index.html's 10 % is past the 5 % limit.
        EXPECT_EQ(run.status, 1) << run.err;
        const auto [valid, output] = validatedReport(out, program, m_dir.path());
        ASSERT_TRUE(valid) << output;
        // missing.html was given as a file of its own, so its sitePath is the path as given. Its
        // earlier entry has no size, hence None for bytes and growth and no exceeding.
        EXPECT_EQ(output, "/blog/index.html (2000, -24, -1.2, False)\n"
                          "/index.html (1000, 100, 10, True)\n"
                          "/new.html None\n"
                          "/sub/page.html (10, -10, -100, False)\n"
                          "missing.html (None, None, None, False)\n"
                          "[('/old.html', '/old.html')]\n");
    }
}

// The same growth failure through the CI output forms: a Markdown table with a comparison column,
// a JUnit report and GitHub workflow commands.
TEST_F(BaselineRunTest, CiFormsFailAPageGrownPastTheLimit) {
    makeBaseline({});
    change();
    const ProcessResult markdown =
        runCheck({"--format", "markdown", "--junit", "bericht.xml", "--baseline", "base.json",
                  "--max-growth", "5%", "site"},
                 m_dir.path());
    EXPECT_EQ(markdown.status, 1) << markdown.err;
    const std::string failure =
        "Wachstum über der Grenze (+5 %): +100 Byte (+10,0 %) gegenüber dem Vergleich";
    EXPECT_NE(markdown.out.find("| Seite | Größe | Gegenüber Vergleich | Urteil |\n"),
              std::string::npos)
        << markdown.out;
    // The table row still calls the size OK; the growth failure is listed separately, under the
    // page's path.
    EXPECT_NE(markdown.out.find("| +100 Byte (+10,0 %) | Dateigröße ist OK! |\n"),
              std::string::npos)
        << markdown.out;
    EXPECT_NE(markdown.out.find("- <code>site/index.html</code>: " + failure + "\n"),
              std::string::npos)
        << markdown.out;
    EXPECT_NE(markdown.out.find("### Entfernt gegenüber Vergleich\n\n- <code>/old.html</code>\n"),
              std::string::npos)
        << markdown.out;

    // The three output lines follow the three pages in byte order. Only the middle one,
    // index.html, carries a failure, tagged growth, with the same text as in the Markdown output.
    const auto [parsed, output] = junitFailures(m_dir.path() / "bericht.xml", m_dir.path());
    ASSERT_TRUE(parsed) << output;
    EXPECT_EQ(output, "False\n('growth', '" + failure + "')\nFalse\n");

    const ProcessResult github =
        runCheck({"--format", "github", "--baseline", "base.json", "--max-growth", "5%", "site"},
                 m_dir.path());
    // Only index.html fails, so exactly one error command is expected.
    EXPECT_EQ(github.status, 1);
    // A workflow command writes "%" as "%25".
    EXPECT_EQ(lines(github.out),
              std::vector<std::string>{"::error file=site/index.html,title=quendal-check::"
                                       "Wachstum über der Grenze (+5 %25): +100 Byte (+10,0 %25) "
                                       "gegenüber dem Vergleich"});
}

} // namespace
