/*
 * Runs PageScan end to end. Each test writes a page and its files into a temporary site and
 * analyses the page through the host file system, wrapped in a FailingFileSystem. It then reads
 * back the rows, the total size, the captions and the verdict that the HeadlessWindow shows. The
 * wrapper can fail look-ups, opens or reads on request, and a reader can hand over the page as
 * bytes already held in memory, so error paths and the in-memory path are checked against the
 * plain one. Listeners set with onRowListed and onReferenceMissing collect each row's real path
 * and each reference that names no file.
 */
#include "analysis/PageScan.h"
#include "analysis/Analysis.h"
#include "analysis/Formatting.h"
#include "analysis/ReferenceReader.h"
#include "analysis/TextWidth.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"

#include "FailingFileSystem.h"
#include "FileErrorOf.h"
#include "FileTimes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using analysis::Caption;
using analysis::Verdict;
using Rows = std::vector<std::pair<std::string, std::string>>;

// One site in a temporary folder, made current as the open dialog would,
// analysed through the real host file system into an in-memory window.
class PageScanTest : public testing::Test {
protected:
    // The wrapper forwards every call to the host file system until a test asks it to fail.
    PageScanTest()
        : m_fs(std::make_unique<platform::FailingFileSystem>(platform::makeHostFileSystem())) {}

    // The process's working directory is saved before setCurrentDirectory moves it into the site,
    // so that relative references resolve there. TearDown puts it back, because the working
    // directory outlives the test.
    void SetUp() override {
        m_startDir = std::filesystem::current_path();
        m_fs->setCurrentDirectory(site.path().string());
    }
    void TearDown() override { std::filesystem::current_path(m_startDir); }

    // Writes the bytes under the site, creating folders as the name needs, and returns the full
    // path as text.
    std::string write(const std::string& name, const std::string& bytes) {
        return site.write(name, bytes).string();
    }
    std::string writeSized(const std::string& name, std::size_t size) {
        return write(name, std::string(size, 'x'));
    }

    void analyse(const std::string& page) { scan.analyse(page); }

    // As quendal-check reads a page ahead: whole, into memory, from which the
    // lines and tags of its missing references are then read again.
    void analyseHeld(const std::string& page) {
        // A ByteReader over a string in memory. heldBytes exposes the whole string, so the lines
        // of missing references can be read back from it rather than from the file.
        class Held : public platform::ByteReader {
        public:
            explicit Held(std::string bytes) : m_bytes(std::move(bytes)) {}
            std::size_t read(std::span<char> buffer) override {
                // m_at never passes the size, so the subtraction cannot wrap, and once everything
                // is copied read returns 0.
                const std::size_t count = std::min(buffer.size(), m_bytes.size() - m_at);
                std::copy_n(m_bytes.data() + m_at, count, buffer.data());
                m_at += count;
                return count;
            }
            std::optional<std::string_view> heldBytes() const noexcept override {
                return std::string_view(m_bytes);
            }

        private:
            std::string m_bytes;
            std::size_t m_at = 0;
        };
        // Binary mode keeps CR LF pairs and lone CRs intact for the line count.
        std::ifstream file(page, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        analysis::PageAhead ahead;
        ahead.page = std::make_unique<Held>(std::move(bytes));
        scan.analyse(page, std::move(ahead));
    }

    // Row 0 is the header, so data rows start at 1. Each pair is the shown path and the shown
    // size.
    Rows rows() const {
        Rows result;
        for (std::size_t r = 1; r < window.rowCount(); ++r)
            result.emplace_back(window.cell(0, r), window.cell(1, r));
        return result;
    }

    // The full path of a name in the site, written with '/' here, in the host's form.
    std::string inSite(std::string relative) const {
        // Tests write '/', which is replaced by the host's separator before the path is joined to
        // the site folder.
        std::replace(relative.begin(), relative.end(), '/', m_fs->separator());
        return site.path().string() + m_fs->separator() + relative;
    }

    // What the table shows for a full path with the column width in force.
    std::string display(const std::string& fullPath, int limit = 0) const {
        // The limit is the first column's width less 18 pixels unless a test passes its own, and
        // the path is shortened by measuring it with the MS Sans Serif widths.
        return analysis::shortenPath(fullPath, limit > 0 ? limit : window.firstColumnWidth() - 18,
                                     m_fs->separator(), analysis::msSansSerifWidth);
    }

    // One caption per entry of kRates, in table order.
    std::vector<std::string> times() const {
        std::vector<std::string> texts;
        for (const auto& rate : analysis::kRates)
            texts.push_back(window.caption(rate.label));
        return texts;
    }

    // Members are built in declaration order: site, then m_fs, then session, and finally scan from
    // session.scanner(*m_fs). Moving scan above m_fs would hand it a file system not yet
    // constructed.
    TempDir site;
    std::unique_ptr<platform::FailingFileSystem> m_fs;
    analysis::HeadlessSession session;
    // References into session, so tests read the window and the running total directly.
    analysis::HeadlessWindow& window = session.window;
    const std::int64_t& totalSize = session.totalSize;
    analysis::PageScan scan = session.scanner(*m_fs);

private:
    std::filesystem::path m_startDir;
};

// The reference Bilder/logo.gif finds bilder/LOGO.gif, and the rows show names upper-cased. 42,000
// bytes truncate to 41 KB. The times fit total × 8 / rate: 336,000 / 14,400 = 23.3 seconds, and
// 336,000 / 64,000 = 5.25, shown as 5.3.
TEST_F(PageScanTest, ListsThePageAndItsReferencesWithTotalAndTimes) {
    // 42,000 bytes in all: the page, a picture in a folder of another case, a script.
    const std::string html = "<html>\r\n<img src=\"Bilder/logo.gif\">\r\n<script src=\"app.js\">"
                             "</script>\r\n</html>\r\n";
    const std::string page = write("index.html", html);
    const std::string logo = writeSized("bilder/LOGO.gif", 30000);
    writeSized("app.js", 12000 - html.size());
    analyse(page);

    EXPECT_EQ(rows(),
              (Rows{{display(page), analysis::FormatSize(static_cast<std::int64_t>(html.size()))},
                    {display(inSite("BILDER/LOGO.GIF")), "29 KB"},
                    {display(inSite("APP.JS")),
                     analysis::FormatSize(static_cast<std::int64_t>(12000 - html.size()))}}));
    EXPECT_EQ(totalSize, 42000);
    EXPECT_EQ(window.caption(Caption::FileName), "Datei: " + page);
    EXPECT_EQ(window.caption(Caption::Size), "Gesamtgröße: 41 KB");
    EXPECT_TRUE(window.verdictVisible(Verdict::Hinweis));
    EXPECT_FALSE(window.verdictVisible(Verdict::OK));
    EXPECT_EQ(times(),
              (std::vector<std::string>{"14,4K: 23.3 sec", "28,8K: 11.7 sec", "33,6K: 10.0 sec",
                                        " 56K: 6.0 sec", " 64K: 5.3 sec", " 128K: 2.6 sec"}));
}

// 34,999 bytes is below the limit and 35,000 is at it, so Hinweis shows from 35,000 on and OK
// otherwise. 270 bytes gives 2,160 / 14,400 = 0.15 s, shown as 0.1 because the stored double lies
// below the tie. 450 bytes gives 0.25, an exact tie, shown as 0.3.
TEST_F(PageScanTest, VerdictAndTimesFollowTheTotal) {
    const struct {
        std::size_t total;
        bool tooBig;
        const char* at14k;
    } cases[] = {
        {0, false, "14,4K: 0.0 sec"},     {270, false, "14,4K: 0.1 sec"},
        {450, false, "14,4K: 0.3 sec"},   {34999, false, "14,4K: 19.4 sec"},
        {35000, true, "14,4K: 19.4 sec"},
    };
    // The same page name is rewritten each round, so each analysis replaces the last.
    for (const auto& c : cases) {
        analyse(writeSized("page.htm", c.total));
        EXPECT_EQ(window.verdictVisible(Verdict::Hinweis), c.tooBig) << c.total;
        EXPECT_EQ(window.verdictVisible(Verdict::OK), !c.tooBig) << c.total;
        EXPECT_EQ(window.caption(Caption::Rate14), c.at14k) << c.total;
    }
}

// An empty page still lists itself with 0 bytes, shows the OK verdict and gets 0.0 seconds at
// every rate.
TEST_F(PageScanTest, EmptyPageListsOnlyItself) {
    const std::string page = write("leer.html", "");
    analyse(page);
    EXPECT_EQ(rows(), (Rows{{display(page), "0 Byte"}}));
    EXPECT_EQ(window.caption(Caption::Size), "Gesamtgröße: 0 Byte");
    EXPECT_TRUE(window.verdictVisible(Verdict::OK));
    for (const auto& text : times())
        EXPECT_EQ(text.substr(text.find(':')), ": 0.0 sec");
}

// Three references give five rows (header, page, three files) and a width of 229; four give six
// rows and a narrower 213. Analysing the three-row page again shortens its path with the limit 213
// − 18 = 195 left by the four-row table, and only then does the column widen back to 229.
TEST_F(PageScanTest, ColumnWidthFollowsTheRowCountAndGovernsTheNextAnalysis) {
    for (const char* name : {"a.gif", "b.gif", "c.gif", "d.gif"})
        writeSized(name, 10);
    const std::string three =
        write("three.html", "src=\"a.gif\"\r\nsrc=\"b.gif\"\r\nsrc=\"c.gif\"");
    const std::string four =
        write("four.html", "src=\"a.gif\"\r\nsrc=\"b.gif\"\r\nsrc=\"c.gif\"\r\nsrc=\"d.gif\"");

    analyse(three);
    EXPECT_EQ(window.rowCount(), 5u);
    EXPECT_EQ(window.firstColumnWidth(), 229);
    analyse(four);
    EXPECT_EQ(window.rowCount(), 6u);
    EXPECT_EQ(window.firstColumnWidth(), 213);
    // The narrow column now sets the limit for the shortening.
    analyse(three);
    EXPECT_EQ(window.cell(0, 1), display(three, 195));
    EXPECT_EQ(window.firstColumnWidth(), 229);
}

// Every spelling of one file counts once: another letter case, a path through the parent folder, a
// wildcard, ./ segments. The page naming itself adds no row either, so four rows remain and 300
// bytes beyond the page. The two deep folders differ only in a last digit and shorten to the same
// shown text, yet both are listed, so duplicates are judged by the file on disk.
TEST_F(PageScanTest, DuplicatesAreTheSameFileOnDiskHoweverItIsNamed) {
    writeSized("bilder/logo.gif", 100);
    // Two different files whose display paths come out equal once shortened.
    const std::string deep(60, 'd');
    writeSized(deep + "1/same.gif", 100);
    writeSized(deep + "2/same.gif", 100);
    const std::string siteName = site.path().filename().string();
    const std::string page = write("index.html", "src=\"bilder/logo.gif\"\n"
                                                 "src=\"BILDER/LOGO.GIF\"\n"
                                                 "src=\"../" +
                                                     siteName +
                                                     "/bilder/logo.gif\"\n"
                                                     "src=\"bilder/l*.gif\"\n"
                                                     "src=\"./bilder/./logo.gif\"\n"
                                                     "src=\"INDEX.HTML\"\n"
                                                     "src=\"" +
                                                     deep +
                                                     "1/same.gif\"\n"
                                                     "src=\"" +
                                                     deep + "2/same.gif\"\n");
    std::vector<std::string> fullPaths;
    // Collects each listed row's full path, in listing order.
    scan.onRowListed([&](const analysis::ListedRow& row) { fullPaths.emplace_back(row.fullPath); });
    analyse(page);
    const std::string upperDeep(60, 'D');
    EXPECT_EQ(rows(), (Rows{{display(page), analysis::FormatSize(static_cast<std::int64_t>(
                                                std::filesystem::file_size(page)))},
                            {display(inSite("BILDER/LOGO.GIF")), "100 Byte"},
                            {display(inSite(upperDeep + "1/SAME.GIF")), "100 Byte"},
                            {display(inSite(upperDeep + "2/SAME.GIF")), "100 Byte"}}));
    EXPECT_EQ(display(inSite(upperDeep + "1/SAME.GIF")), display(inSite(upperDeep + "2/SAME.GIF")));
    EXPECT_EQ(totalSize, static_cast<std::int64_t>(std::filesystem::file_size(page)) + 300);
    // Each row knows the file's real path, names as stored on disk (Windows
    // compares them without regard to letter case).
    const std::vector<std::string> real = {
        page, inSite("bilder/logo.gif"), inSite(deep + "1/same.gif"), inSite(deep + "2/same.gif")};
    // ASSERT stops the test here so that the loop below never indexes past the collected paths.
    ASSERT_EQ(fullPaths.size(), real.size());
    for (std::size_t i = 0; i < real.size(); ++i)
        EXPECT_EQ(m_fs->pathKey(fullPaths[i]), m_fs->pathKey(real[i])) << fullPaths[i];
}

// Each page names itself in the same case it was written with; it gets no second row, leaving the
// header and the page.
TEST_F(PageScanTest, PageNamingItselfInAnyCaseIsListedOnce) {
    for (const char* name : {"index.html", "INDEX.HTM", "Seite.Html"}) {
        const std::string page = write(name, std::string("<a><img src=\"") + name + "\">");
        analyse(page);
        EXPECT_EQ(window.rowCount(), 2u) << name;
    }
}

// A write time of zero and dates long before and after now do not stop a file counting: three
// files of 5 bytes each add 15.
TEST_F(PageScanTest, FilesCountWhateverTheirDate) {
    const std::string page =
        write("index.html", "src=\"epoche.gif\"\nsrc=\"alt.gif\"\nsrc=\"zukunft.gif\"");
    const std::pair<const char*, int> files[] = {
        {"epoche.gif", 0}, {"alt.gif", 1979}, {"zukunft.gif", 2108}};
    for (const auto& [name, year] : files) {
        const std::string file = writeSized(name, 5);
        // Year 0 stands for the first second of 1970, as reproducible builds date files.
        setLastWriteTime(file, year == 0 ? std::time_t{0} : middleOfYear(year));
    }
    analyse(page);
    EXPECT_EQ(window.rowCount(), 5u);
    EXPECT_EQ(totalSize, static_cast<std::int64_t>(std::filesystem::file_size(page)) + 15);
}

// The page's bytes for the first name are not valid UTF-8, so each is read as a Windows-1252
// character and matched to the file written under its UTF-8 name.
TEST_F(PageScanTest, ReferencesThatAreNotUtf8AreReadAsWindows1252) {
    // "größe.gif" as a Windows editor saves it, for a file named in UTF-8.
    site.write(std::filesystem::path(u8"gr\u00f6\u00dfe.gif"), std::string(11, 'x'));
    const std::string page = write("index.html", "src=\"GR\xd6\xdf"
                                                 "E.GIF\"\r\nsrc=\"alt\xe4.gif\"\r\n");
#ifndef _WIN32
    // A name that is itself not UTF-8 is still found by its own bytes.
    writeSized("alt\xe4.gif", 22);
#endif
    analyse(page);
    Rows expected{{display(page), analysis::FormatSize(
                                      static_cast<std::int64_t>(std::filesystem::file_size(page)))},
                  {display(inSite("GR\xc3\x96\xc3\x9f"
                                  "E.GIF")),
                   "11 Byte"}};
#ifndef _WIN32
    // On hosts other than Windows the raw name is shown with its non-ASCII byte unchanged and only
    // the letters upper-cased.
    expected.emplace_back(display(inSite("ALT\xe4.GIF")), "22 Byte");
#endif
    EXPECT_EQ(rows(), expected);
}

#ifndef _WIN32
// A directory symlink leads into the folder echt, and currentDirectory must report the link's
// path, not the resolved one.
TEST_F(PageScanTest, PageIsNamedAsTheHostNamesIt) {
    // A page reached through a link to its folder keeps the link's name, and
    // its references are joined to that name.
    writeSized("echt/bild.gif", 40);
    const std::string real = write("echt/index.html", "src=\"bild.gif\"\nsrc=\"index.html\"\n");
    std::filesystem::create_directory_symlink(site.path() / "echt", site.path() / "verknuepft");
    const std::string linked = inSite("verknuepft/index.html");
    m_fs->setCurrentDirectory(inSite("verknuepft"));
    EXPECT_EQ(m_fs->currentDirectory(), inSite("verknuepft"));
    std::vector<std::string> fullPaths;
    scan.onRowListed([&](const analysis::ListedRow& row) { fullPaths.emplace_back(row.fullPath); });
    analyse(linked);
    EXPECT_EQ(rows(),
              (Rows{{display(linked), analysis::FormatSize(std::filesystem::file_size(real))},
                    {display(inSite("verknuepft/BILD.GIF")), "40 Byte"}}));
    // Full paths keep the link's folder name and the file's name as stored on disk, lower case,
    // while the table shows it upper-cased. The page naming itself adds no row.
    EXPECT_EQ(fullPaths, (std::vector<std::string>{linked, inSite("verknuepft/bild.gif")}));

    // A backslash is an ordinary byte of a page's own name here.
    m_fs->setCurrentDirectory(site.path().string());
    writeSized("neu.htm", 3);
    // The page's name contains a backslash, which is part of the file name here, so the page
    // stands in the site folder and neu.htm resolves beside it. Its 13 bytes are exactly
    // src="neu.htm".
    const std::string backslashed = write("alt\\neu.htm", "src=\"neu.htm\"");
    analyse(backslashed);
    EXPECT_EQ(rows(),
              (Rows{{display(backslashed), "13 Byte"}, {display(inSite("NEU.HTM")), "3 Byte"}}));
    EXPECT_EQ(window.caption(Caption::FileName), "Datei: " + backslashed);
}
#endif

TEST_F(PageScanTest, ReportsEachReferenceThatNamesNoFileWithItsLineAsWritten) {
    writeSized("a.gif", 7);
    site.mkdir("ordner");
    const std::string tooLong(analysis::ReferenceReader::kMaxReference + 1, 'x');
    const std::string page = write("index.html", "<img src=\"Fehlt/Bild.GIF\">\n" // 1
                                                 "<img src=\"a.gif\">\n"          // 2 listed
                                                 "<img src=\"A.gif\">\r\n"        // 3 duplicate
                                                 "<img src=\"ordner\">\r"         // 4 a folder
                                                 "<img src=\"\">\n"               // 5 empty
                                                 "<img SRC=roh.gif>\n"            // 6 no quotes
                                                 "<img src=\"http://example.com/a.gif\">\n"
                                                 "<img src=\"//cdn.example.com/a.gif\">\n"
                                                 "<img src=\" Data:image/gif;base64,R0lG\">\n"
                                                 "<a src=\"MAILTO:x@example.com\">\n"
                                                 "<a src=\"javascript:void(0)\">\n"
                                                 "<img src=\"c://fehlt.gif\">\n" // 12 a drive
                                                 "<img src=\"" +
                                                     tooLong +
                                                     "\">\n" // 13
                                                     "<img src=\"ftp:fehlt.gif\">\n"
                                                     "<iframe src=\"about:blank\">\n"
                                                     "<a src=\" #top\">\n"
                                                     "<img src=\"blob:https://example.com/1\">\n"
                                                     "<img src=\" \">\n"
                                                     "<img src=\"c:fehlt.gif\">\n" // 19
                                                     "<img src=\"x-1.a+b:y\">\n"
                                                     "<img src=\"1a:fehlt.gif\">"); // 21
    std::vector<std::pair<std::uint64_t, std::string>> missing;
    scan.onReferenceMissing([&](const analysis::MissingReference& reference) {
        missing.emplace_back(reference.line, std::string(reference.asWritten));
    });
    // Reading the page from the file and from held bytes must give the same reports, with three
    // rows: header, page and a.gif.
    for (const bool held : {false, true}) {
        missing.clear();
        held ? analyseHeld(page) : analyse(page);
        EXPECT_EQ(missing, (std::vector<std::pair<std::uint64_t, std::string>>{
                               {1, "Fehlt/Bild.GIF"},
                               {4, "ordner"},
                               {6, "SRC=roh.gif>"},
                               {12, "c://fehlt.gif"},
                               {13, tooLong.substr(0, analysis::ReferenceReader::kMaxReference)},
                               {19, "c:fehlt.gif"},
                               {21, "1a:fehlt.gif"}}))
            << held;
        EXPECT_EQ(window.rowCount(), 3u);
    }
}

TEST_F(PageScanTest, ReportsAMissingReferenceOnlyWhenItsSrcStandsInATag) {
    // Every line's first SRC still counts its file; only the report of those
    // that find none asks where the SRC stands.
    writeSized("da.gif", 5);
    const std::string page = write("doku.html", "<p>the src and dst of \"copy\"</p>\n"    // 1 text
                                                "<pre>&lt;img src=\"beispiel.gif\"&gt;\n" // 2 pre
                                                "</pre><p>src=\"da.gif\" counts</p>\n"    // 3 text
                                                "<img alt=\"Bild\"\n"                     // 4
                                                "  src=\"fehlt.gif\">\n"             // 5 in tag
                                                "<!-- <img src=\"alt.gif\"> -->\n"   // 6 comment
                                                "<script src=\"weg.js\"></script>"); // 7 in tag
    analyse(page);
    // Rows and total from a run without a listener, to show that registering one changes neither.
    const Rows unreported = rows();
    const std::int64_t total = totalSize;

    std::vector<std::pair<std::uint64_t, std::string>> missing;
    scan.onReferenceMissing([&](const analysis::MissingReference& reference) {
        missing.emplace_back(reference.line, std::string(reference.asWritten));
    });
    for (const bool held : {false, true}) {
        missing.clear();
        held ? analyseHeld(page) : analyse(page);
        EXPECT_EQ(missing, (std::vector<std::pair<std::uint64_t, std::string>>{{5, "fehlt.gif"},
                                                                               {7, "weg.js"}}))
            << held;
        EXPECT_EQ(rows(), unreported);
        EXPECT_EQ(totalSize, total);
    }
    // da.gif is found through an SRC in plain text and is still the first file listed.
    EXPECT_EQ(rows().at(1),
              (std::pair<std::string, std::string>{display(inSite("DA.GIF")), "5 Byte"}));
}

// Both files match the pattern and have equal sizes. The row takes the pattern's name,
// upper-cased, and the size of the first entry found.
TEST_F(PageScanTest, WildcardListsTheFirstEntryUnderThePatternsName) {
    writeSized("bild.gif", 33);
    writeSized("logo.gif", 33);
    const std::string page = write("index.html", "<img src=\"*.gif\">");
    analyse(page);
    EXPECT_EQ(rows().at(1),
              (std::pair<std::string, std::string>{display(inSite("*.GIF")), "33 Byte"}));
}

// When the page's own look-up fails, no error is thrown and nothing is listed: the header alone
// remains and the total is 0.
TEST_F(PageScanTest, PageThatFailsTheLookUpLeavesOnlyTheHeader) {
    const std::string page = write("alt.html", "src=\"fehlt.gif\"");
    m_fs->failLookUps();
    analyse(page);
    EXPECT_EQ(window.rowCount(), 1u);
    EXPECT_EQ(totalSize, 0);
    EXPECT_EQ(window.caption(Caption::Size), "Gesamtgröße: 0 Byte");
}

// fileErrorOf yields the FileError thrown by the call, if any. The earlier page's row is blanked,
// yet the size, rate and verdict captions keep that page's values (500 × 8 / 14,400 = 0.28, shown
// 0.3), while the file name caption already shows the missing page.
TEST_F(PageScanTest, MissingPageShowsItsNameAndKeepsThePreviousResults) {
    analyse(writeSized("gut.html", 500));
    const std::string missing = inSite("fehlt.html");
    const auto error = fileErrorOf([&] { analyse(missing); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), platform::SystemCode::FileNotFound);
    EXPECT_EQ(platform::errorBoxText(error->what()), "Datei nicht gefunden.");
    EXPECT_EQ(window.rowCount(), 2u);
    EXPECT_EQ(window.cell(0, 1), "");
    EXPECT_EQ(window.caption(Caption::FileName), "Datei: " + missing);
    EXPECT_EQ(window.caption(Caption::Size), "Gesamtgröße: 500 Byte");
    EXPECT_EQ(window.caption(Caption::Rate14), "14,4K: 0.3 sec");
    EXPECT_TRUE(window.verdictVisible(Verdict::OK));
}

// The size comes from the look-up before the open fails, so the row and total stand, while the
// size caption is left without a value.
TEST_F(PageScanTest, PageThatCannotBeOpenedStillShowsItsRow) {
    const std::string page = writeSized("gesperrt.html", 300);
    m_fs->failOpensWith(platform::SystemCode::SharingViolation);
    const auto error = fileErrorOf([&] { analyse(page); });
    ASSERT_TRUE(error);
    EXPECT_EQ(platform::errorBoxText(error->what()), "E/A-Fehler 32.");
    EXPECT_EQ(rows(), (Rows{{display(page), "300 Byte"}}));
    EXPECT_EQ(totalSize, 300);
    EXPECT_EQ(window.caption(Caption::Size), "Gesamtgröße:");
}

TEST_F(PageScanTest, ReadErrorKeepsTheRowsSoFar) {
    writeSized("a.gif", 10);
    const std::string line1 = "src=\"a.gif\"\r\n";
    const std::string line2 = "src=\"A.GIF\"\r\n";
    const std::string page = write("index.html", line1 + line2 + std::string(1000, 'x'));
    const struct {
        std::size_t failAfter;
        std::size_t rowCount; // header and listed rows
        bool trailingEmptyRow;
    } cases[] = {
        {0, 2, false},                          // only the page
        {line1.size(), 3, false},               // page and a.gif
        {line1.size() + line2.size(), 4, true}, // the duplicate left its empty row
    };
    for (const auto& c : cases) {
        m_fs->failReadsAfter(c.failAfter, platform::SystemCode::ReadFault);
        EXPECT_THROW(analyse(page), platform::FileError) << c.failAfter;
        EXPECT_EQ(window.rowCount(), c.rowCount) << c.failAfter;
        EXPECT_EQ(window.cell(0, 1), display(page)) << c.failAfter;
        EXPECT_EQ(window.cell(0, c.rowCount - 1).empty(), c.trailingEmptyRow) << c.failAfter;
    }
    EXPECT_EQ(window.caption(Caption::Size), "Gesamtgröße:");
    EXPECT_FALSE(window.verdictVisible(Verdict::OK));
}

// A page of many references is read in batches ahead of its look-ups, which
// the file system may examine on a thread of its own: the rows, the missing
// references and the point a read error stops at are those of one thread.
TEST_F(PageScanTest, ManyReferencesGiveTheSameRowsWithFilesExaminedAhead) {
    std::string page;
    for (int i = 0; i < 700; ++i) {
        const int file = i % 400;
        if (file % 97 != 0 && i < 400)
            writeSized("bilder/f" + std::to_string(file) + ".gif", 1 + file);
        // Duplicates, other spellings and missing files among them.
        page += "<img src=\"" + std::string(i % 3 == 0 ? "BILDER/F" : "bilder/f") +
                std::to_string(file) + ".gif\">\n";
    }
    const std::string path = write("viele.html", page);
    const std::size_t failAfter = page.find('\n', page.size() * 9 / 10) + 1;

    struct Seen {
        Rows rows;
        std::vector<std::uint64_t> missing;
        Rows rowsAtFailure;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (const bool ahead : {false, true}) {
        // The second round examines files ahead of their look-ups, and its whole Seen record must
        // equal the first round's.
        m_fs->examineAhead(ahead);
        Seen now;
        scan.onReferenceMissing([&](const analysis::MissingReference& reference) {
            now.missing.push_back(reference.line);
        });
        analyse(path);
        now.rows = rows();
        m_fs->failReadsAfter(failAfter, platform::SystemCode::ReadFault);
        EXPECT_THROW(analyse(path), platform::FileError);
        // Reads work again afterwards, so the next round starts clean.
        m_fs->heal();
        now.rowsAtFailure = rows();
        seen.push_back(now);
    }
    EXPECT_EQ(seen[0].rows.size(), 1 + 395U);
    // Once whole, then up to the failure.
    EXPECT_EQ(seen[0].missing,
              (std::vector<std::uint64_t>{1, 98, 195, 292, 389, 401, 498, 595, 692, //
                                          1, 98, 195, 292, 389, 401, 498, 595}));
    EXPECT_EQ(seen[1], seen[0]);
}

// A nullopt answer stands for a cancelled dialog. OpenButtonClick then leaves the rows, total and
// captions of the previous analysis as they were.
TEST_F(PageScanTest, CancelledDialogChangesNothing) {
    analyse(writeSized("gut.html", 500));
    window.setDialogAnswer(std::nullopt);
    scan.OpenButtonClick();
    EXPECT_EQ(window.rowCount(), 2u);
    EXPECT_EQ(totalSize, 500);
    EXPECT_EQ(window.caption(Caption::Size), "Gesamtgröße: 500 Byte");
}

} // namespace
