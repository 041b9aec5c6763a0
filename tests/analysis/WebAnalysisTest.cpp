// The web analysis on small real sites in temporary folders: one table per
// family of rules, each case a site, its page, and the files, kinds and
// missing references a browser would meet.

#include "analysis/WebAnalysis.h"
#include "base/Encoding.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// One site: its files go into a fresh temporary folder whose root is the site root, the page is
// analysed, and the three lists are compared exactly, order included.
struct SiteCase {
    const char* name;
    Files files;                       ///< relative path and content; the page among them
    std::vector<std::string> loaded;   ///< "kind /site/path" in order, the page first
    std::vector<std::string> missing;  ///< URLs as written
    std::vector<std::string> caseOnly; ///< URLs found only without regard to letter case
    // Cases in a subfolder set this, which also puts the page's relative URLs in that folder.
    std::string page = "index.html";
};

// Renders each loaded file as its kind name, a space and its site path, the form SiteCase::loaded
// uses, so one vector comparison checks kinds, paths and order.
std::vector<std::string> loadedOf(const analysis::WebPageResult& result) {
    std::vector<std::string> out;
    out.reserve(result.files.size());
    for (const analysis::WebFile& file : result.files)
        out.push_back(std::string(analysis::webKindName(file.kind)) + " " + file.sitePath);
    return out;
}

// Serves missing, caseMismatches and notLoaded alike, since each element carries a url.
template <typename List> std::vector<std::string> urlsOf(const List& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const auto& entry : list)
        out.push_back(entry.url);
    return out;
}

// The page is given relative to the temporary folder, which is also passed as the site root.
analysis::WebPageResult analyse(const TempDir& dir, const std::string& page) {
    auto fs = platform::makeHostFileSystem();
    return analysis::analyseWebPage(*fs, (dir.path() / page).string(), dir.path().string());
}

// The cases name their files in UTF-8. On Windows a narrow path would go
// through the ANSI code page, so the name is made from UTF-8 explicitly; a
// name that is no UTF-8 at all cannot exist there, and its case is left out.
bool writeSite(TempDir& dir, const Files& files) {
    for (const auto& [path, content] : files) {
#ifdef _WIN32
        // A path that asUtf8 changes is taken as not UTF-8; returning false makes runCases skip
        // the whole case.
        if (base::asUtf8(path) != path)
            return false;
        // Building the path from a u8string makes the bytes count as UTF-8 rather than the ANSI
        // code page.
        dir.write(std::filesystem::path(std::u8string(path.begin(), path.end())), content);
#else
        dir.write(path, content);
#endif
    }
    return true;
}

void runCases(const std::vector<SiteCase>& cases) {
    for (const SiteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps one case's files from satisfying another's references.
        TempDir dir;
        if (!writeSite(dir, c.files))
            continue;
        const analysis::WebPageResult result = analyse(dir, c.page);
        EXPECT_EQ(loadedOf(result), c.loaded);
        EXPECT_EQ(urlsOf(result.missing), c.missing);
        EXPECT_EQ(urlsOf(result.caseMismatches), c.caseOnly);
    }
}

// A link's rel decides: stylesheet loads a stylesheet, an icon (any case, within a list) an image,
// preload its as kind or other, modulepreload a script, manifest other; alternate stylesheets,
// next links and anchors load nothing though their files exist. Otherwise the element decides: a
// poster is an image, tracks and sources are media, object and embed are other, and of several
// audio sources only the first loads.
TEST(WebAnalysis, ElementsLoadTheirFilesAsTheirKind) {
    // Entities and spacing in attributes decode before resolving, and an entity becomes UTF-8
    // bytes in the file name. Comments, template, noscript, SVG, empty values and bare fragments
    // load nothing. One file is listed once with the kind of its first reference (a.gif stays a
    // script), B.gif and ./B.gif are one file, and an img naming a font extension, even in
    // capitals, counts as a font. A page that is not UTF-8 has its bytes turned into UTF-8 for the
    // file names.
    runCases({
        {"every element that loads",
         {{"index.html",
           "<link rel=stylesheet href=a.css><link rel='Shortcut ICON' href=i.ico>"
           "<link rel=preload as=font href=f.woff2><link rel=preload href=p.bin>"
           "<link rel=modulepreload href=m.js><link rel=manifest href=app.webmanifest>"
           "<link rel='alternate stylesheet' href=alt.css><link rel=next href=n.html>"
           "<script src=s.js></script><img src=b.gif><input type=IMAGE src=k.gif>"
           "<video poster=v.jpg src=v.mp4><track src=t.vtt></video>"
           "<audio><source src=a.ogg><source src=a.mp3></audio>"
           "<object data=o.svg></object><embed src=e.swf><a href=link.html>x</a>"},
          {"a.css", "1"},
          {"i.ico", "1"},
          {"f.woff2", "1"},
          {"p.bin", "1"},
          {"m.js", "1"},
          {"app.webmanifest", "1"},
          {"alt.css", "1"},
          {"n.html", "1"},
          {"s.js", "1"},
          {"b.gif", "1"},
          {"k.gif", "1"},
          {"v.jpg", "1"},
          {"v.mp4", "1"},
          {"t.vtt", "1"},
          {"a.ogg", "1"},
          {"a.mp3", "1"},
          {"o.svg", "1"},
          {"e.swf", "1"},
          {"link.html", "1"}},
         {"document /index.html", "stylesheet /a.css", "image /i.ico", "font /f.woff2",
          "other /p.bin", "script /m.js", "other /app.webmanifest", "script /s.js", "image /b.gif",
          "image /k.gif", "image /v.jpg", "media /v.mp4", "media /t.vtt", "media /a.ogg",
          "other /o.svg", "other /e.swf"},
         {},
         {}},
        {"character references, unquoted values and odd spacing are the parser's",
         {{"index.html", "<IMG\nSRC = \"b&amp;c.gif\"><img src=caf&eacute;.gif>"
                         "<img src=&#x61;.gif><img src=b&amp;c.gif>"},
          {"b&c.gif", "12"},
          {"caf\xC3\xA9.gif", "1"},
          {"a.gif", "1"}},
         {"document /index.html", "image /b&c.gif", "image /caf\xC3\xA9.gif", "image /a.gif"},
         {},
         {}},
        {"comments, template and noscript content, SVG and empty URLs load nothing",
         {{"index.html", "<!-- <img src=c.gif> --><template><img src=t.gif></template>"
                         "<noscript><img src=n.gif></noscript><svg><script href=x.js>"
                         "</script></svg><img src=''><img src='#top'><img src=x.gif>"},
          {"c.gif", "1"},
          {"t.gif", "1"},
          {"n.gif", "1"},
          {"x.js", "1"},
          {"x.gif", "1"}},
         {"document /index.html", "image /x.gif"},
         {},
         {}},
        {"one file counts once, its first reference decides its kind",
         {{"index.html", "<script src=a.gif></script><img src=a.gif>"
                         "<img src=B.gif><img src=./B.gif><img src=f.TTF>"},
          {"a.gif", "1"},
          {"B.gif", "1"},
          {"f.TTF", "1"}},
         {"document /index.html", "script /a.gif", "image /B.gif", "font /f.TTF"},
         {},
         {}},
        {"a page that is not UTF-8 is read as Windows-1252",
         {{"index.html", "<p>Gr\xFC\xDF"
                         "e</p><img src=\"b\xE4r.gif\">"},
          {"b\xC3\xA4r.gif", "1"}},
         {"document /index.html", "image /b\xC3\xA4r.gif"},
         {},
         {}},
    });
}

// A picture takes the first source without media whose type is shown (the jxl source is passed
// over, then the 1x webp candidate wins); with no usable source its img decides, src as 1x beating
// 2x. A URL may contain a comma, and a candidate with an unknown descriptor (1q) is dropped.
TEST(WebAnalysis, SrcsetLoadsTheCandidateOfADevicePixelRatioOfOne) {
    // With x descriptors 1x wins even over src; without it, the smallest density above 1, src
    // counting as 1x; all below 1, the largest. With w, the slot is sizes when that is plain px,
    // else the viewport, and the smallest candidate at least the slot wins: 300px picks 400w. The
    // picks 1200w over 800w and 1100w over 400w place the viewport above 800 and at most 1100, so
    // with only 200w and 400w the widest is taken.
    runCases({
        {"x: the 1x candidate, not src",
         {{"index.html", "<img src=s.gif srcset='a.gif 2x, b.gif 1x, c.gif 0.5x'>"},
          {"s.gif", "1"},
          {"a.gif", "1"},
          {"b.gif", "1"},
          {"c.gif", "1"}},
         {"document /index.html", "image /b.gif"},
         {},
         {}},
        {"x: without 1x the nearest above, src being 1x",
         {{"index.html", "<img srcset='a.gif 3x, b.gif 1.5x'><img src=s.gif srcset='d.gif 2x'>"},
          {"s.gif", "1"},
          {"a.gif", "1"},
          {"b.gif", "1"},
          {"d.gif", "1"}},
         {"document /index.html", "image /b.gif", "image /s.gif"},
         {},
         {}},
        {"x: all below 1x, the largest",
         {{"index.html", "<img srcset='a.gif .25x,b.gif .5x'>"}, {"a.gif", "1"}, {"b.gif", "1"}},
         {"document /index.html", "image /b.gif"},
         {},
         {}},
        {"w: the smallest at least the viewport wide, src no candidate",
         {{"index.html", "<img src=s.gif srcset='s.gif 480w, m.gif 800w, l.gif 1200w, "
                         "x.gif 2400w'>"},
          {"s.gif", "1"},
          {"m.gif", "1"},
          {"l.gif", "1"},
          {"x.gif", "1"}},
         {"document /index.html", "image /l.gif"},
         {},
         {}},
        {"w: a plain px sizes is the slot, anything else the viewport",
         {{"index.html", "<img sizes=300px srcset='a.gif 200w,b.gif 400w,c.gif 1100w'>"
                         "<img sizes='(max-width: 600px) 100vw, 50vw' "
                         "srcset='d.gif 200w,e.gif 400w,f.gif 1100w'>"
                         "<img srcset='g.gif 200w, h.gif 400w'>"},
          {"a.gif", "1"},
          {"b.gif", "1"},
          {"c.gif", "1"},
          {"d.gif", "1"},
          {"e.gif", "1"},
          {"f.gif", "1"},
          {"g.gif", "1"},
          {"h.gif", "1"}},
         {"document /index.html", "image /b.gif", "image /f.gif", "image /h.gif"},
         {},
         {}},
        {"picture: the first source of a shown type without media, else the img",
         {{"index.html", "<picture><source media='(min-width: 800px)' srcset=wide.gif>"
                         "<source type=image/jxl srcset=a.jxl>"
                         "<source type='image/webp' srcset='w1.webp 1x, w2.webp 2x'>"
                         "<img src=fallback.gif></picture>"
                         "<picture><source type=image/x-unknown srcset=u.img>"
                         "<img src=only.gif srcset='only2.gif 2x'></picture>"},
          {"wide.gif", "1"},
          {"a.jxl", "1"},
          {"w1.webp", "1"},
          {"w2.webp", "1"},
          {"fallback.gif", "1"},
          {"u.img", "1"},
          {"only.gif", "1"},
          {"only2.gif", "1"}},
         {"document /index.html", "image /w1.webp", "image /only.gif"},
         {},
         {}},
        {"URLs with commas and descriptors the browser drops",
         {{"index.html", "<img srcset='a,b.gif 1x, c.gif 1q, d.gif 2x'>"},
          {"a,b.gif", "1"},
          {"c.gif", "1"},
          {"d.gif", "1"}},
         {"document /index.html", "image /a,b.gif"},
         {},
         {}},
    });
}

// Relative URLs resolve against the page's folder, query and fragment are dropped and surrounding
// spaces trimmed. Percent escapes decode to raw bytes, so %E4 names a file with that single byte
// while a literal non-ASCII character stays its UTF-8; an escaped slash stays inside one name and
// finds nothing, and a % without two hex digits stays literal.
TEST(WebAnalysis, UrlsResolveAsAServerResolvesThem) {
    // A trailing slash or a bare folder names its index.html; leer/ has none and is missing, ./ is
    // the page itself and appears once. Files of framed pages follow all references of the framing
    // page. .. stops at the root, escaped or not. The first base href applies to every relative
    // URL, even those before it. Other hosts, protocol-relative, data, javascript and mailto URLs
    // are neither loaded nor missing, while C:/bild.gif is reported missing.
    runCases({
        {"relative, root, query and fragment",
         {{"teil/seite.html", "<img src=bild.gif?v=2#x><img src=/logo.gif><img src=../oben.gif>"
                              "<img src='  sub/x.gif  '>"},
          {"teil/bild.gif", "1"},
          {"logo.gif", "1"},
          {"oben.gif", "1"},
          {"teil/sub/x.gif", "1"}},
         {"document /teil/seite.html", "image /teil/bild.gif", "image /logo.gif", "image /oben.gif",
          "image /teil/sub/x.gif"},
         {},
         {},
         "teil/seite.html"},
        {"percent-encoding is bytes, and non-ASCII is UTF-8",
         {{"index.html", "<img src='mein%20bild.gif'><img src='gr%C3%BC%C3%9F.gif'>"
                         "<img src='%E4.gif'><img src='\xC3\xBC.gif'><img src='a%2Fb.gif'>"
                         "<img src='100%.gif'>"},
          {"mein bild.gif", "1"},
          {"gr\xC3\xBC\xC3\x9F.gif", "1"},
          {"\xE4.gif", "1"},
          {"\xC3\xBC.gif", "1"},
          {"a/b.gif", "1"},
          {"100%.gif", "1"}},
         {"document /index.html", "image /mein bild.gif", "image /gr\xC3\xBC\xC3\x9F.gif",
          "image /\xE4.gif", "image /\xC3\xBC.gif", "image /100%.gif"},
         {"a%2Fb.gif"},
         {}},
        {"a folder or a closing slash names its index.html",
         {{"index.html", "<iframe src=teil/></iframe><iframe src=/anderer></iframe>"
                         "<iframe src=leer/></iframe><iframe src=./></iframe>"},
          {"teil/index.html", "<img src=a.gif>"},
          {"teil/a.gif", "1"},
          {"anderer/index.html", "x"},
          {"leer/nichts.txt", "1"}},
         {"document /index.html", "document /teil/index.html", "document /anderer/index.html",
          "image /teil/a.gif"},
         {"leer/"},
         {}},
        {"\"..\" never climbs above the root",
         {{"a/b/index.html", "<img src=../../../../x.gif><img src=/../../y.gif>"
                             "<img src=%2e%2e/%2E%2E/z.gif>"},
          {"x.gif", "1"},
          {"y.gif", "1"},
          {"z.gif", "1"}},
         {"document /a/b/index.html", "image /x.gif", "image /y.gif", "image /z.gif"},
         {},
         {},
         "a/b/index.html"},
        {"the first <base href> is where relative URLs start",
         {{"teil/index.html", "<img src=a.gif><base href=/bilder/><base href=/falsch/>"
                              "<img src=b.gif><img src=/c.gif>"},
          {"bilder/a.gif", "1"},
          {"bilder/b.gif", "1"},
          {"c.gif", "1"},
          {"falsch/b.gif", "1"}},
         {"document /teil/index.html", "image /bilder/a.gif", "image /bilder/b.gif",
          "image /c.gif"},
         {},
         {},
         "teil/index.html"},
        {"other servers, data and schemes are not local and not missing",
         {{"index.html", "<img src=http://example.org/a.gif><script src=//cdn.example/x.js>"
                         "</script><img src='data:image/gif;base64,R0lG'>"
                         "<iframe src='javascript:void(0)'></iframe><embed src=mailto:a@b>"
                         "<img src=C:/bild.gif><img src=fehlt.gif>"}},
         {"document /index.html"},
         {"C:/bild.gif", "fehlt.gif"},
         {}},
    });
}

TEST(WebAnalysis, ReferencesToOtherServersAreCounted) {
    TempDir dir;
    dir.write("index.html", "<img src=https://a.example/x.gif><base href='https://b.example/'>"
                            "<img src=y.gif><img src=/z.gif><img src='data:,x'>");
    // Three: the absolute https image plus y.gif and /z.gif, both resolved against a base on
    // another server; the data URL does not count.
    EXPECT_EQ(analyse(dir, "index.html").thirdPartyRequests, 3U);
}

// A file found only by ignoring letter case still loads and counts, is listed under the URL's
// spelling and is reported in caseMismatches; bilder/a.gif names the same file as BILDER/a.gif and
// is not listed again.
TEST(WebAnalysis, LetterCaseMustMatchButAMismatchStillCounts) {
    runCases({
        {"name, folder and index spelt otherwise",
         {{"index.html", "<img src=Bild.GIF><img src=BILDER/a.gif><img src=bilder/a.gif>"
                         "<iframe src=Teil/></iframe><img src=bild.gif>"},
          {"bild.gif", "12"},
          {"bilder/a.gif", "1"},
          {"teil/Index.html", "x"}},
         {"document /index.html", "image /Bild.GIF", "image /BILDER/a.gif",
          "document /Teil/index.html"},
         {},
         {"Bild.GIF", "BILDER/a.gif", "Teil/"}},
    });
    // The mismatch must point at the real file on disk and count its real 2 bytes; index 1 is that
    // image, since the page is always first.
    TempDir dir;
    dir.write("index.html", "<img src=Bild.GIF>");
    dir.write("bild.gif", "12");
    const analysis::WebPageResult result = analyse(dir, "index.html");
    ASSERT_EQ(result.caseMismatches.size(), 1U);
    EXPECT_EQ(result.caseMismatches[0].path, (dir.path() / "bild.gif").string());
    EXPECT_EQ(result.files.at(1).path, (dir.path() / "bild.gif").string());
    EXPECT_EQ(result.files.at(1).bytes, 2);
}

// Frames resolve against the framed page's own folder; each document is read once, so a frame of
// index.html, links.html and rechts.html linking back all end, and a.gif reached twice is listed
// once.
TEST(WebAnalysis, FramedPagesLoadTheirOwnFilesOnceAndCyclesEnd) {
    // A framed SVG is loaded as a document but not parsed, so its image reference is neither
    // loaded nor missing.
    runCases({
        {"a frame's files resolve against the frame, cycles end",
         {{"index.html", "<frameset><frame src=teil/links.html><frame src=index.html>"
                         "</frameset>"},
          {"teil/links.html", "<img src=a.gif><iframe src=../index.html></iframe>"
                              "<iframe src=rechts.html></iframe>"},
          {"teil/rechts.html", "<iframe src=links.html></iframe><img src=/b.gif>"
                               "<img src=a.gif>"},
          {"teil/a.gif", "1"},
          {"b.gif", "1"}},
         {"document /index.html", "document /teil/links.html", "image /teil/a.gif",
          "document /teil/rechts.html", "image /b.gif"},
         {},
         {}},
        {"a framed file that is no page is only loaded",
         {{"index.html", "<iframe src=karte.svg></iframe>"},
          {"karte.svg", "<svg><image href=nicht.gif/></svg>"}},
         {"document /index.html", "document /karte.svg"},
         {},
         {}},
    });
}

// url() inside a stylesheet resolves against the stylesheet's own location; only the first src of
// an @font-face loads, so schrift.ttf does not, and a cursor counts as an image.
TEST(WebAnalysis, StylesheetsAreFollowedOnceFromTheirOwnUrl) {
    // Imports load in the order met, each sheet once, and a missing url in an imported sheet is
    // reported as written. <style> and style attributes resolve against the page's base, and an
    // empty stylesheet is fine.
    runCases({
        {"url() and @font-face from a stylesheet in another folder",
         {{"index.html", "<link rel=stylesheet href=css/haupt.css>"},
          {"css/haupt.css", "body { background: url(../bilder/grund.png) }\n"
                            "@font-face { font-family: F; src: url(schrift.woff2) format('woff2'),"
                            " url(schrift.ttf) }\n.x { cursor: url('/zeiger.cur'), auto }"},
          {"bilder/grund.png", "1"},
          {"css/schrift.woff2", "1"},
          {"css/schrift.ttf", "1"},
          {"zeiger.cur", "1"}},
         {"document /index.html", "stylesheet /css/haupt.css", "image /bilder/grund.png",
          "font /css/schrift.woff2", "image /zeiger.cur"},
         {},
         {}},
        {"@import cycles end, each stylesheet read once",
         {{"index.html", "<link rel=stylesheet href=a.css><link rel=stylesheet href=b.css>"},
          {"a.css", "@import 'b.css';\n@import url(sub/c.css);\n.a { background: url(x.gif) }"},
          {"b.css", "@import \"a.css\"; .b { background: url(x.gif) }"},
          {"sub/c.css", "@import '../a.css'; .c { background: url(fehlt.gif) }"},
          {"x.gif", "1"}},
         {"document /index.html", "stylesheet /a.css", "stylesheet /b.css", "stylesheet /sub/c.css",
          "image /x.gif"},
         {"fehlt.gif"},
         {}},
        {"<style> and style attributes start from the page's base, and a url() may be a font",
         {{"teil/index.html", "<base href=/>\n<style>\n@import 'i.css';\n"
                              ".a { background: url(a.png) }</style>"
                              "<p style=\"background: url('b.png')\">"
                              "<i style='background: url(f.woff)'></i>"},
          {"i.css", ""},
          {"a.png", "1"},
          {"b.png", "1"},
          {"f.woff", "1"}},
         {"document /teil/index.html", "stylesheet /i.css", "image /a.png", "image /b.png",
          "font /f.woff"},
         {},
         {},
         "teil/index.html"},
    });
    // A missing file in a stylesheet says which stylesheet and line.
    TempDir dir;
    dir.write("index.html", "<link rel=stylesheet href=s.css>\n<style>\n\n.a{background:url(w.png)}"
                            "</style>");
    dir.write("s.css", "\n\n.b { background: url(weg.png) }");
    const analysis::WebPageResult result = analyse(dir, "index.html");
    // The page's own references, including its <style>, come before those found in linked
    // stylesheets.
    ASSERT_EQ(result.missing.size(), 2U);
    EXPECT_EQ(result.missing[0].place.document, (dir.path() / "index.html").string());
    EXPECT_EQ(result.missing[0].place.line, 4U);
    EXPECT_EQ(result.missing[0].place.element, "style");
    EXPECT_EQ(result.missing[1].place.document, (dir.path() / "s.css").string());
    EXPECT_EQ(result.missing[1].place.line, 3U);
    EXPECT_EQ(result.missing[1].place.element, "css");
    EXPECT_EQ(result.missing[1].url, "weg.png");
}

TEST(WebAnalysis, TotalsAddUpByKindAndMissingReferencesSayWhereTheyStand) {
    TempDir dir;
    const std::string page = "<html>\r\n<head><link rel=stylesheet href=s.css></head>\r\n"
                             "<body><img src=a.gif>\n<img\nsrc=fehlt.gif>"
                             "<iframe src=f.html></iframe></body></html>";
    dir.write("index.html", page);
    dir.write("s.css", std::string(100, 'c'));
    dir.write("a.gif", std::string(1000, 'a'));
    const std::string frame = "\n\n<script src=weg.js></script>";
    dir.write("f.html", frame);
    const analysis::WebPageResult result = analyse(dir, "index.html");
    const auto kind = [&](analysis::WebKind k) {
        return result.kinds.at(static_cast<std::size_t>(k));
    };
    // The page and its frame are both documents.
    EXPECT_EQ(kind(analysis::WebKind::Document).files, 2U);
    EXPECT_EQ(kind(analysis::WebKind::Document).bytes,
              static_cast<std::int64_t>(page.size() + frame.size()));
    EXPECT_EQ(kind(analysis::WebKind::Stylesheet).bytes, 100);
    EXPECT_EQ(kind(analysis::WebKind::Image).bytes, 1000);
    // weg.js is missing, so no script is counted.
    EXPECT_EQ(kind(analysis::WebKind::Script).files, 0U);
    // Page and frame bytes plus 100 for the stylesheet and 1000 for the image.
    EXPECT_EQ(result.totalBytes, static_cast<std::int64_t>(page.size() + frame.size()) + 1100);
    EXPECT_FALSE(result.overBudget);
    ASSERT_EQ(result.missing.size(), 2U);
    const analysis::WebReference& inPage = result.missing[0];
    EXPECT_EQ(inPage.place.document, (dir.path() / "index.html").string());
    EXPECT_EQ(inPage.place.line, 5U); // where the value starts
    EXPECT_EQ(inPage.place.element, "img");
    EXPECT_EQ(inPage.place.attribute, "src");
    const analysis::WebReference& inFrame = result.missing[1];
    EXPECT_EQ(inFrame.place.document, (dir.path() / "f.html").string());
    EXPECT_EQ(inFrame.place.line, 3U);
    EXPECT_EQ(inFrame.place.element, "script");
    EXPECT_EQ(inFrame.url, "weg.js");
    ASSERT_EQ(result.rates.size(), 6U);
    EXPECT_EQ(result.rates[0].label.substr(0, 7), "14,4K: ");

    auto fs = platform::makeHostFileSystem();
    const std::string full = (dir.path() / "index.html").string();
    // With 1000 as a fourth argument the total, over 1100 bytes, is over budget; without it the
    // same page is not.
    EXPECT_TRUE(analysis::analyseWebPage(*fs, full, dir.path().string(), 1000).overBudget);
}

TEST(WebAnalysis, SrcsetCandidatesNotLoadedAreListed) {
    TempDir dir;
    dir.write("index.html", "<img src=s.gif srcset='a.gif 1x, b.gif 2x'>");
    const analysis::WebPageResult result = analyse(dir, "index.html");
    // The src and each candidate not chosen are listed, while the chosen a.gif, which does not
    // exist, is the only missing one; files not loaded are not checked on disk.
    EXPECT_EQ(urlsOf(result.notLoaded), (std::vector<std::string>{"s.gif", "b.gif"}));
    EXPECT_EQ(result.notLoaded.at(1).place.attribute, "srcset");
    EXPECT_EQ(urlsOf(result.missing), std::vector<std::string>{"a.gif"});
}

TEST(WebAnalysis, APageOutsideTheRootOrUnreadableIsAnError) {
    TempDir dir;
    dir.write("teil/index.html", "x");
    auto fs = platform::makeHostFileSystem();
    // te is a string prefix of teil but not its parent folder, so the root check must compare
    // whole path components.
    EXPECT_THROW((void)analysis::analyseWebPage(*fs, (dir.path() / "teil/index.html").string(),
                                                (dir.path() / "te").string()),
                 std::invalid_argument);
    // A missing page is reported as a file error rather than an argument error.
    EXPECT_THROW((void)analysis::analyseWebPage(*fs, (dir.path() / "fehlt.html").string(),
                                                dir.path().string()),
                 platform::FileError);
}

} // namespace
