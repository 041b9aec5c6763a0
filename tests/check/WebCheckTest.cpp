// quendal-check --web as a process: its options, its three forms and its
// exit statuses, on small real sites. The JSON is held against its schema and
// the JUnit report read by Python's XML parser, as CI servers read them.

#include "CheckProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace checktest;

// Each test gets a fresh temporary folder, writes its site beneath it and runs the checker with
// that folder as working directory, so relative arguments such as "site/index.html" resolve inside
// it.
class WebCheckTest : public testing::Test {
protected:
    // A site with one of everything a report shows: kinds, a name spelt
    // otherwise than on disk, a missing file, another server, a frame.
    void writeSite() {
        // The page is 157 bytes, as its listed row expects: 36 for the stylesheet line, 46 for the
        // two images, 47 for the script and 28 for the frame. The image reference spells folder
        // and name with capitals, while the disk has them in lower case.
        m_dir.write("site/index.html", "<link rel=stylesheet href=stil.css>\n"
                                       "<img src=Bilder/Logo.gif><img src=/fehlt.gif>\n"
                                       "<script src=https://cdn.example/x.js></script>\n"
                                       "<iframe src=teil/></iframe>\n");
        m_dir.write("site/stil.css", std::string(100, 'c'));
        // Stored in lower case, so the reference "Bilder/Logo.gif" finds it only when letter case
        // is ignored, which yields the spelling warning rather than a missing file.
        m_dir.write("site/bilder/logo.gif", std::string(1000, 'g'));
        // 45 bytes: 28 for the first image and 17 for the second. The frame's missing weg.png is
        // reported under the top page, with the frame's path in front of its line number.
        m_dir.write("site/teil/index.html", "<img src=../bilder/logo.gif><img src=weg.png>");
    }

    // The absolute path of the site folder, which the report prints in its "Datei:" line and under
    // --full-paths.
    [[nodiscard]] std::string site() const { return (m_dir.path() / "site").string(); }

    TempDir m_dir;
};

TEST_F(WebCheckTest, TextNamesKindsTotalsAndWarnings) {
    writeSite();
    const ProcessResult run = runCheck({"--web", "--missing", "site/index.html"}, m_dir.path());
    // Without --strict, missing files alone leave the status at 0; the 1302 bytes of page,
    // stylesheet, picture and frame pass the default budget.
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string page = site() + "/index.html";
    const auto got = lines(run.out);
    const std::vector<std::string> head = {
        "Datei: " + page,
        "index.html\tdocument\t157 Byte",
        "stil.css\tstylesheet\t100 Byte",
        "bilder/logo.gif\timage\t1000 Byte",
        "teil/index.html\tdocument\t45 Byte",
        "Gesamtgröße: 1 KB in 4 Dateien",
        "  document: 202 Byte in 2 Dateien",
        "  stylesheet: 100 Byte in 1 Datei",
        "  image: 1000 Byte in 1 Datei",
        "Dateigröße ist OK!",
    };
    // Only the first ten and the last four lines are compared; the lines between them are not
    // fixed here, and the bound keeps both slices inside the output.
    ASSERT_GE(got.size(), head.size() + 6) << run.out;
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + head.size()), head);
    const std::vector<std::string> tail = {
        "Warnung: Schreibweise weicht ab in Zeile 2 (img src): „Bilder/Logo.gif“ heißt auf dem "
        "Datenträger „bilder/logo.gif“ (geht unter Windows, auf einem Linux-Server nicht)",
        "Anfragen an andere Server: 1",
        "Fehlt in Zeile 2 (img src): /fehlt.gif",
        "Fehlt in teil/index.html, Zeile 1 (img src): weg.png",
    };
    EXPECT_EQ(std::vector<std::string>(got.end() - 4, got.end()), tail);

    // Without --missing the missing files are not listed; the warning stays.
    const ProcessResult plain = runCheck({"--web", "site/index.html"}, m_dir.path());
    EXPECT_EQ(plain.out.find("Fehlt in"), std::string::npos);
    EXPECT_NE(plain.out.find("Warnung: Schreibweise"), std::string::npos);
}

TEST_F(WebCheckTest, ExitStatusFollowsBudgetStrictnessAndErrors) {
    writeSite();
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Read from these cases: 1 when the total of 1302 bytes passes --limit 1200; 3 under --strict
    // because of the missing files, even when the limit is passed too; 2 for a page outside the
    // given root, --root without --web, or a page that does not exist.
    const Case cases[] = {
        {{"--web", "site"}, 0},
        {{"--web", "--limit", "1200", "site"}, 1},
        {{"--web", "--strict", "site"}, 3},
        {{"--web", "--strict", "--limit", "1200", "site"}, 3},
        {{"--web", "site/teil/index.html"}, 0}, // its own folder is the root: ../ stops there
        {{"--web", "--root", "site/teil", "site/index.html"}, 2},
        {{"--root", "site", "site/index.html"}, 2},
        {{"--web", "fehlt.html"}, 2},
    };
    // The arguments are joined only to name the failing case in the message.
    for (const Case& c : cases) {
        std::string shownArgs;
        for (const std::string& arg : c.args)
            shownArgs += arg + " ";
        const ProcessResult run = runCheck(c.args, m_dir.path());
        EXPECT_EQ(run.status, c.status) << shownArgs << run.err;
    }
    // A case mismatch alone fails with --strict, as a missing file does.
    m_dir.write("nur/index.html", "<img src=A.gif>");
    m_dir.write("nur/a.gif", "1");
    // "A.gif" differs from "a.gif" only in letter case, so nothing is missing and the status
    // depends on --strict alone.
    EXPECT_EQ(runCheck({"--web", "--strict", "nur"}, m_dir.path()).status, 3);
    EXPECT_EQ(runCheck({"--web", "nur"}, m_dir.path()).status, 0);
}

// Two files named logo.gif, of 5 and 1 bytes, show which folder the root-relative "/logo.gif" in
// seite.html was resolved against.
TEST_F(WebCheckTest, RootIsTheFolderArgumentThePagesOwnFolderOrTheOneGiven) {
    m_dir.write("site/logo.gif", "12345");
    m_dir.write("site/teil/logo.gif", "1");
    m_dir.write("site/teil/seite.html", "<img src=/logo.gif>");
    // Returns the first output line that mentions logo.gif, or "(none)", so a missing row fails
    // the comparison with a readable value.
    const auto logoOf = [&](const std::vector<std::string>& args) {
        for (const std::string& line : lines(runCheck(args, m_dir.path()).out))
            if (line.find("logo.gif") != std::string::npos)
                return line;
        return std::string("(none)");
    };
    EXPECT_EQ(logoOf({"--web", "site"}), "logo.gif\timage\t5 Byte");
    // With only the page given, its own folder site/teil is the root, so the 1-byte file is
    // counted; --root site brings back the 5-byte one.
    EXPECT_EQ(logoOf({"--web", "site/teil/seite.html"}), "logo.gif\timage\t1 Byte");
    EXPECT_EQ(logoOf({"--web", "--root", "site", "site/teil/seite.html"}),
              "logo.gif\timage\t5 Byte");
    EXPECT_EQ(logoOf({"--web", "--full-paths", "site"}), site() + "/logo.gif\timage\t5 Byte");
}

// Each option is looked for as a line indented by two spaces and followed by its name.
TEST_F(WebCheckTest, HelpNamesTheWebOptions) {
    const ProcessResult run = runCheck({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\n  --web "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n  --root ORDNER "), std::string::npos) << run.out;
}

// The report holds three pages in this order: index.html, the framed teil/index.html as a page of
// its own, and the page added below. It then holds an error entry for fehlt.html, which makes the
// status 2.
TEST_F(WebCheckTest, JsonOutputMatchesItsSchema) {
    writeSite();
    // The page's name and its reference are bytes that are not valid UTF-8; the expected sitePaths
    // show both in UTF-8. Of the srcset only a.gif is counted, and b.gif appears under notLoaded.
    m_dir.write("site/\xe4rger.html", "<img src=\"gro\xdf.gif\"><img srcset='a.gif 1x, b.gif 2x'>");
    // A page that is not UTF-8 is read as Windows-1252, and its URL asks for the UTF-8 name.
    m_dir.write("site/gro\xc3\x9f.gif", std::string(40000, 'g'));
    m_dir.write("site/a.gif", "1");
    const fs::path out = m_dir.path() / "report.json";
    const ProcessResult run =
        runCheck({"--web", "--json", "site", "fehlt.html"}, m_dir.path(), out);
    EXPECT_EQ(run.status, 2) << run.err;

    const auto [valid, output] = validatedReport(
        out,
        "print(doc['schemaVersion'])\n"
        "for page in doc['pages']:\n"
        "    if 'error' in page:\n"
        "        print('error')\n"
        "        continue\n"
        "    print([f['kind'] + ' ' + f['sitePath'] for f in page['files']])\n"
        "    print({k: v['files'] for k, v in page['kinds'].items() if v['files']},\n"
        "          page['totalBytes'], page['overBudget'], page['thirdPartyRequests'])\n"
        "    print([(m['line'], m['element'], m['attribute'], m['url']) for m in "
        "page['missing']],\n"
        "          [(m['url'], m['path'].split('/')[-1]) for m in page['caseMismatches']],\n"
        "          [m['url'] for m in page['notLoaded']])\n",
        m_dir.path());
    ASSERT_TRUE(valid) << output;
    // 40054 is 53 bytes of page, 40000 of picture and 1 of a.gif, which is over budget, while 1302
    // and 1045 are not. Each page lists the picture under the spelling its own reference uses.
    EXPECT_EQ(output, "2\n"
                      "['document /index.html', 'stylesheet /stil.css', 'image /Bilder/Logo.gif', "
                      "'document /teil/index.html']\n"
                      "{'document': 2, 'stylesheet': 1, 'image': 1} 1302 False 1\n"
                      "[(2, 'img', 'src', '/fehlt.gif'), (1, 'img', 'src', 'weg.png')] "
                      "[('Bilder/Logo.gif', 'logo.gif')] []\n"
                      "['document /teil/index.html', 'image /bilder/logo.gif']\n"
                      "{'document': 1, 'image': 1} 1045 False 0\n"
                      "[(1, 'img', 'src', 'weg.png')] [] []\n"
                      "['document /\xc3\xa4rger.html', 'image /gro\xc3\x9f.gif', 'image /a.gif']\n"
                      "{'document': 1, 'image': 2} 40054 True 0\n"
                      "[] [] ['b.gif']\n"
                      "error\n");
}

// With --compressed a page is judged by what a server sends: text compresses,
// a picture in a compressed format is sent as it is.
TEST_F(WebCheckTest, CompressedJudgesTheGzipTransferSize) {
    // A 53-byte page which, with its 40000-byte stylesheet and 1000-byte picture, comes to 41053
    // bytes on disk.
    m_dir.write("site/index.html", "<link rel=stylesheet href=stil.css><img src=bild.png>");
    m_dir.write("site/stil.css", std::string(40000, 'c'));
    // The PNG signature makes these 1000 bytes count as a compressed format, so their gzip and
    // brotli sizes equal their size on disk.
    m_dir.write("site/bild.png", "\x89PNG\r\n\x1a\n" + std::string(992, 'p'));
    // A second page without the picture, so the JSON holds one page where bild.png has no entry
    // and its lookup yields None.
    m_dir.write("site/zweite.html", "<link rel=stylesheet href=stil.css>");

    const ProcessResult plain = runCheck({"--web", "site"}, m_dir.path());
    EXPECT_EQ(plain.status, 1) << plain.err; // 41 KB on disk
    const ProcessResult packed = runCheck({"--web", "--compressed", "site"}, m_dir.path());
    // Judged by gzip size the run passes, since 40000 repeated bytes compress to under 1000, as
    // the JSON check confirms.
    EXPECT_EQ(packed.status, 0) << packed.err;
    const auto got = lines(packed.out);
    auto line = [&](const std::string& start) {
        for (const std::string& l : got)
            if (l.starts_with(start))
                return l;
        return std::string();
    };
    EXPECT_TRUE(line("bild.png\timage\t1000 Byte\t")
                    .starts_with("bild.png\timage\t1000 Byte\tgzip 1000 Byte\tbrotli 1000 Byte"))
        << packed.out;
    // The 40000 bytes are shown as 39 KB on disk, while the gzip size is printed in bytes.
    EXPECT_TRUE(line("stil.css\tstylesheet\t39 KB\tgzip ").ends_with(" Byte")) << packed.out;
    EXPECT_NE(packed.out.find("Urteil und Ladezeiten nach der Übertragung mit gzip:\n"
                              "Dateigröße ist OK!\n"),
              std::string::npos)
        << packed.out;

    const fs::path out = m_dir.path() / "report.json";
    const ProcessResult json =
        runCheck({"--web", "--compressed", "--json", "site"}, m_dir.path(), out);
    EXPECT_EQ(json.status, 0) << json.err;
    // Checks that each page's gzip total is the sum of its files' gzip sizes, and that the
    // stylesheet kind carries the stylesheet's own gzip size.
    const auto [valid, output] = validatedReport(
        out,
        "for page in doc['pages']:\n"
        "    files = {f['sitePath']: f for f in page['files']}\n"
        "    css = files['/stil.css']\n"
        "    print(page['judgedSize'], css['gzipBytes'] < 1000, css['brotliBytes'] < 1000,\n"
        "          page['gzipBytes'] == sum(f['gzipBytes'] for f in page['files']),\n"
        "          page['kinds']['stylesheet']['gzipBytes'] == css['gzipBytes'],\n"
        "          files.get('/bild.png', {}).get('gzipBytes'))\n",
        m_dir.path());
    ASSERT_TRUE(valid) << output;
    EXPECT_EQ(output, "gzip True True True True 1000\ngzip True True True True None\n");

    // --compressed without --web is refused as a usage error with status 2.
    const ProcessResult classic = runCheck({"--compressed", "site"}, m_dir.path());
    EXPECT_EQ(classic.status, 2);
    EXPECT_NE(classic.err.find("„--compressed“ gilt nur mit „--web“"), std::string::npos)
        << classic.err;
}

TEST_F(WebCheckTest, JunitReportCarriesKindsAndCaseWarnings) {
    writeSite();
    const ProcessResult run = runCheck(
        {"--web", "--strict", "--junit", "bericht.xml", "-q", "site/index.html"}, m_dir.path());
    // The failure message counts the two missing files, /fehlt.gif and the frame's weg.png, and
    // the one spelling mismatch.
    EXPECT_EQ(run.status, 3) << run.err;
    // The testcase's system-out holds the text report: its second line is the page's own row, and
    // the warning is cut to 40 characters so that only its start is compared.
    const auto [parsed, output] =
        runPython("import sys, xml.etree.ElementTree as ET\n"
                  "case = ET.parse(sys.argv[1]).getroot().find('testsuite/testcase')\n"
                  "print(case.find('failure').get('type'), case.find('failure').get('message'))\n"
                  "text = case.find('system-out').text.splitlines()\n"
                  "print(text[1])\n"
                  "for l in text:\n"
                  "    if l.startswith('  image') or l.startswith('Warnung'):\n"
                  "        print(l[:40])\n",
                  {(m_dir.path() / "bericht.xml").string()}, m_dir.path());
    ASSERT_TRUE(parsed) << output;
    EXPECT_EQ(output, "missingReferences 2 fehlende Dateien; 1 abweichende Schreibweise\n"
                      "index.html\tdocument\t157 Byte\n"
                      "  image: 1000 Byte in 1 Datei\n"
                      "Warnung: Schreibweise weicht ab in Zeile\n");
}

} // namespace
