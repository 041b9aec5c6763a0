// quendal-check --budget as a process: a small site with a general budget
// and one for /blog, weighed with and without --web, in all three forms.

#include "CheckProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace checktest;

// The line numbers of the budgets and limits appear in the expectations.
constexpr const char* kBudgets = R"([
  {
    "path": "/",
    "resourceSizes": [{"resourceType": "total", "budget": 8}],
    "resourceCounts": [{"resourceType": "third-party", "budget": 1}]
  },
  {
    "path": "/blog",
    "resourceSizes": [
      {"resourceType": "script", "budget": 4},
      {"resourceType": "document", "budget": 1},
      {"resourceType": "third-party", "budget": 10}
    ],
    "resourceCounts": [{"resourceType": "script", "budget": 1}],
    "timings": [{"metric": "interactive", "budget": 3000}]
  }
]
)";

// Each test gets a fresh fixture: SetUp writes the site and three budget files into m_dir, and
// every run of quendal-check uses m_dir's path as its working folder, so the relative names
// "budget.json" and "site" resolve there.
class BudgetRunTest : public testing::Test {
protected:
    // index.html weighs exactly 8 KB with its script, for both analyses, and
    // asks another server for one script; the blog page loads 5 KB of script
    // in two files.
    void SetUp() override {
        // These two lines are 29 + 49 = 78 bytes, and the filler below is computed from that size
        // before the comment is appended.
        std::string index = "<script src=\"a.js\"></script>\n"
                            "<script src=\"https://cdn.example/x.js\"></script>\n";
        // The comment pads the page to exactly 5120 bytes: 78 + 4 ("<!--") + (5120 − 78 − 8) + 4
        // ("-->\n"). With a.js (3072) the page totals 8192 bytes, exactly the 8 KB "total" budget
        // of "/". The run of dashes also compresses well, which the --compressed case relies on.
        index += "<!--" + std::string(5120 - index.size() - 8, '-') + "-->\n";
        m_dir.write("site/index.html", index);
        // a.js is counted by both the index page and the blog page.
        m_dir.write("site/a.js", std::string(3072, 'a'));
        m_dir.write("site/b.js", std::string(2048, 'b'));
        // Each line is 32 bytes, so the blog document is 64 bytes (under its 1 KB budget). Its
        // scripts are 3072 + 2048 = 5120 bytes, 1 KB over the 4 KB script budget, and two requests
        // against an allowed count of one.
        m_dir.write("site/blog/index.html", "<script src=\"../a.js\"></script>\n"
                                            "<script src=\"../b.js\"></script>\n");
        m_dir.write("budget.json", kBudgets);
        // Matches only /blog, so index.html falls back to --limit.
        m_dir.write(
            "blog-only.json",
            R"([{"path": "/blog", "resourceSizes": [{"resourceType": "total", "budget": 100}]}])");
        // Has no "path", and the compressed and uncompressed runs below come out on opposite sides
        // of its 1 KB total.
        m_dir.write("one-kb.json",
                    R"([{"resourceSizes": [{"resourceType": "total", "budget": 1}]}])");
    }

    TempDir m_dir;
};

// Runs the same site once without --web and once with it, checking the exit status, the notes on
// standard error and the budget lines on standard output.
TEST_F(BudgetRunTest, TextNamesEachLimitOverAndWhatWasNotChecked) {
    struct Case {
        bool web;
        int status;
        // Each note names the budget file and the line of the limit it skips.
        std::vector<std::string> notes; ///< standard error, once per run
        std::vector<std::string> budgetLines;
    };
    // The German prefix of each note, followed by a line number in kBudgets.
    const std::string file = "quendal-check: budget.json, Zeile ";
    const std::string blog = "Budget „/blog“ (Zeile 7)";
    const Case cases[] = {
        {false,
         0,
         {file + "5: Die Anzahl von „third-party“ braucht --web und wird nicht geprüft.",
          file + "10: „script“ braucht --web und wird nicht geprüft.",
          file + "12: Die Größe von „third-party“ ist nie bekannt (nicht geladen) und wird "
                 "nicht geprüft.",
          file + "14: Die Anzahl von „script“ braucht --web und wird nicht geprüft.",
          file + "15: „interactive“ wird nicht geprüft: Zeitbudgets brauchen einen Browser."},
         {blog + " ist OK!",
          blog + " nicht geprüft: Größe von script (braucht --web), Größe von third-party (nie "
                 "bekannt), Anzahl von script (braucht --web), Zeitbudgets (brauchen einen "
                 "Browser)",
          "Budget „/“ (Zeile 2) ist OK!",
          "Budget „/“ (Zeile 2) nicht geprüft: Anzahl von third-party (braucht --web)"}},
        {true,
         1,
         {file + "12: Die Größe von „third-party“ ist nie bekannt (nicht geladen) und wird "
                 "nicht geprüft.",
          file + "15: „interactive“ wird nicht geprüft: Zeitbudgets brauchen einen Browser."},
         {blog + " überschritten!", blog + ": script 5 KB, erlaubt 4 KB, 1 KB zu viel",
          blog + ": script 2 Anfragen, erlaubt 1, 1 zu viel",
          blog + " nicht geprüft: Größe von third-party (nie bekannt), Zeitbudgets (brauchen "
                 "einen Browser)",
          // 8 KB and one request of another server reach the general budget: within it.
          "Budget „/“ (Zeile 2) ist OK!"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--budget", "budget.json", "site"};
        // --web goes in front of the other arguments.
        if (c.web)
            args.insert(args.begin(), "--web");
        const ProcessResult run = runCheck(args, m_dir.path());
        SCOPED_TRACE(c.web ? "--web" : "classic");
        EXPECT_EQ(run.status, c.status) << run.err;
        // With --web, script size and count become checkable, so only the never-loaded third-party
        // size and the timing budget are still noted.
        EXPECT_EQ(lines(run.err), c.notes);
        // Only lines starting with "Budget " are compared, in order: the /blog page is reported
        // before "/".
        EXPECT_EQ(startingWith(run.out, "Budget "), c.budgetLines) << run.out;
        // The budget's verdict stands in the verdict's place, the times follow its lines.
        const auto got = lines(run.out);
        // The /blog verdict is located in the full output so that the lines around it can be
        // checked.
        const auto verdict = std::find(got.begin(), got.end(), c.budgetLines.front());
        ASSERT_NE(verdict, got.end());
        // In place of the page's plain size verdict: with --web a per-type line such as "  script:
        // " precedes it, and without --web the total "Gesamtgröße: ".
        EXPECT_TRUE(verdict[-1].starts_with(c.web ? "  script: " : "Gesamtgröße: ")) << run.out;
        // The rate lines follow the budget's lines: 4 of them for /blog with --web (verdict, two
        // excesses, unchecked), 2 without.
        EXPECT_TRUE(verdict[c.web ? 4 : 2].starts_with("14,4K: ")) << run.out;
    }
}

// Each case gives an argument list and the exit status it must end with: 0 passes, 1 over budget
// or over the limit, 2 refused.
TEST_F(BudgetRunTest, ExitStatusFollowsTheBudgetThatAppliesElseTheLimit) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        // A budget decides for its pages, whatever --limit says.
        {{"--budget", "budget.json", "--limit", "100", "site"}, 0},
        {{"--web", "--budget", "budget.json", "site"}, 1},
        // The root decides the site path: the page's own folder makes the blog page "/index.html".
        {{"--web", "--budget", "budget.json", "site/blog/index.html"}, 0},
        {{"--web", "--budget", "budget.json", "--root", "site", "site/blog/index.html"}, 1},
        {{"--budget", "budget.json", "--root", "site", "site/index.html"}, 0},
        {{"--budget", "budget.json", "--root", "site/blog", "site/index.html"}, 2},
        // Pages no budget matches keep --limit, which they fail once they reach it.
        {{"--budget", "blog-only.json", "--limit", "8192", "site"}, 1},
        {{"--budget", "blog-only.json", "--limit", "8193", "site"}, 0},
        {{"--web", "--budget", "blog-only.json", "--limit", "8192", "site"}, 1},
        // With transfer sizes a budget holds what gzip sends: the repetitive pages shrink.
        {{"--web", "--budget", "one-kb.json", "site"}, 1},
        {{"--web", "--compressed", "--budget", "one-kb.json", "site"}, 0},
    };
    for (const Case& c : cases) {
        // The arguments are joined only to name the failing case in the message.
        std::string shownArgs;
        for (const std::string& arg : c.args)
            shownArgs += arg + " ";
        const ProcessResult run = runCheck(c.args, m_dir.path());
        EXPECT_EQ(run.status, c.status) << shownArgs << run.err;
    }
}

// For every unusable budget file the run must end with status 2 and a single error line, before
// any page is weighed.
TEST_F(BudgetRunTest, RefusedBudgetFileStopsTheRunBeforeAnyPage) {
    m_dir.write("kein-json.json", "[\n  {\"path\": \"/\",\n   \"resourceSizes\": [}\n]");
    m_dir.write("pfad.json", "[\n  {\"path\": \"blog\"}\n]");
    m_dir.write("art.json",
                "[{\"resourceSizes\": [\n  {\"resourceType\": \"video\", \"budget\": 1}\n]}]");
    struct Case {
        std::string file;
        std::string start; ///< of the one line on standard error, or all of it
    };
    const Case cases[] = {
        {"kein-json.json", "quendal-check: kein-json.json, Zeile 3: "},
        {"pfad.json", "quendal-check: pfad.json, Zeile 2: „path“ muss mit „/“ beginnen"},
        {"art.json", "quendal-check: art.json, Zeile 2: „video“ ist keine Art von Ressource"},
        {"fehlt.json", "quendal-check: fehlt.json: Die Datei kann nicht gelesen werden."},
        {"site", "quendal-check: site: Die Datei kann nicht gelesen werden."},
    };
    // --junit is passed so the test can prove that no report file gets written.
    for (const Case& c : cases) {
        const ProcessResult run =
            runCheck({"--budget", c.file, "--junit", "bericht.xml", "site"}, m_dir.path());
        EXPECT_EQ(run.status, 2) << c.file;
        const auto err = lines(run.err);
        ASSERT_EQ(err.size(), 1U) << run.err;
        // Messages ending in "." are compared whole. Otherwise the parser's own reason follows the
        // prefix, so only a longer line ending in "." is required.
        if (c.start.ends_with("."))
            EXPECT_EQ(err[0], c.start);
        else // the reason follows, a sentence of its own
            EXPECT_TRUE(err[0].starts_with(c.start) && err[0].size() > c.start.size() + 2 &&
                        err[0].ends_with("."))
                << err[0];
        EXPECT_EQ(run.out, "") << c.file;
        // A refused budget must leave no JUnit file behind.
        EXPECT_FALSE(fs::exists(m_dir.path() / "bericht.xml")) << c.file;
    }
}

TEST_F(BudgetRunTest, JsonCarriesEveryLimitAndMatchesItsSchema) {
    // The Python body prints schemaVersion, then one line per page. A page with a budget also gets
    // one line per limit and a list of its timings; a page without one prints None and its
    // overBudget flag.
    const std::string program =
        "print(doc['schemaVersion'])\n"
        "for page in doc['pages']:\n"
        "    b = page['budget']\n"
        "    if b is None:\n"
        "        print(page['page'].split('/site')[1], None, page['overBudget'])\n"
        "        continue\n"
        "    print(page['page'].split('/site')[1], b['path'], b['line'], b['exceeded'], "
        "page['verdict'])\n"
        "    for l in b['limits']:\n"
        "        print(' ', l['resourceType'], l['measure'], l['line'], l['budget'], "
        "l['allowed'], l['actual'], l['checked'], l['exceeded'])\n"
        "    print(' ', [(t['metric'], t['line'], t['budget'], t['checked']) for t in "
        "b['timings']])\n";
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    // Without --web schemaVersion is 1 and unweighed limits carry actual None and checked False.
    // Sizes are allowed budget × 1024 bytes and counts the budget itself, for example 4 → 4096.
    const Case cases[] = {
        {{"--budget", "budget.json", "--json", "site"},
         "1\n"
         "/blog/index.html /blog 7 False Budget „/blog“ (Zeile 7) ist OK!\n"
         "  script size 10 4 4096 None False False\n"
         "  document size 11 1 1024 64 True False\n"
         "  third-party size 12 10 10240 None False False\n"
         "  script count 14 1 1 None False False\n"
         "  [('interactive', 15, 3000, False)]\n"
         "/index.html / 2 False Budget „/“ (Zeile 2) ist OK!\n"
         "  total size 4 8 8192 8192 True False\n"
         "  third-party count 5 1 1 None False False\n"
         "  []\n"},
        {{"--web", "--budget", "budget.json", "--json", "site"},
         "2\n"
         "/blog/index.html /blog 7 True Budget „/blog“ (Zeile 7) überschritten!\n"
         "  script size 10 4 4096 5120 True True\n"
         "  document size 11 1 1024 64 True False\n"
         "  third-party size 12 10 10240 None False False\n"
         "  script count 14 1 1 2 True True\n"
         "  [('interactive', 15, 3000, False)]\n"
         "/index.html / 2 False Budget „/“ (Zeile 2) ist OK!\n"
         "  total size 4 8 8192 8192 True False\n"
         "  third-party count 5 1 1 1 True False\n"
         "  []\n"},
        // A page no budget matches has a budget of null, and --limit's verdict.
        {{"--web", "--budget", "blog-only.json", "--limit", "8192", "--json", "site/index.html"},
         "2\n/index.html None True\n"},
    };
    for (const Case& c : cases) {
        // Standard output goes straight to report.json, which the validator then reads.
        const fs::path out = m_dir.path() / "report.json";
        const ProcessResult run = runCheck(c.args, m_dir.path(), out);
        // Status 0 or 1 both leave a report behind, but status 2 means no report was written, so
        // validating it makes no sense.
        ASSERT_NE(run.status, 2) << run.err;
        // The report is first checked against the schema; only then does the body run.
        const auto [valid, output] = validatedReport(out, program, m_dir.path());
        ASSERT_TRUE(valid) << output;
        EXPECT_EQ(output, c.expected);
    }
}

TEST_F(BudgetRunTest, JunitFailureNamesTheBudgetAndEachExcess) {
    // -q keeps standard output quiet, but the JUnit file must still name each excess.
    const ProcessResult run = runCheck(
        {"--web", "--budget", "budget.json", "--junit", "bericht.xml", "-q", "site"}, m_dir.path());
    EXPECT_EQ(run.status, 1) << run.err;
    const auto [parsed, output] = junitFailures(m_dir.path() / "bericht.xml", m_dir.path());
    ASSERT_TRUE(parsed) << output;
    // One line per test case, with the /blog page first: its failure type and a message that joins
    // the excesses with "; ". After it comes "False" for index.html, which passes.
    EXPECT_EQ(output, "('overBudget', 'Budget „/blog“ (Zeile 7) überschritten: script 5 KB, "
                      "erlaubt 4 KB, 1 KB zu viel; script 2 Anfragen, erlaubt 1, 1 zu viel')\n"
                      "False\n");
}

} // namespace
