#pragma once
// The web analysis of quendal-check --web: every file a browser fetches for
// one page from the site folder, as a value. It stands beside the classic
// analysis (Analysis.h) and shares nothing with the window; its files come
// through the same platform::FileSystem.

#include "analysis/Analysis.h"
#include "analysis/HtmlReferences.h"
#include "analysis/Rates.h"
#include "analysis/TransferSize.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class FileSystem;
}

namespace analysis {

/// Where a reference stands.
struct WebPlace {
    std::string document;   ///< full path of the page, framed page or stylesheet it is in
    std::uint64_t line = 1; ///< 1-based line there
    std::string element;    ///< "img", "link", …; "css" in a stylesheet
    std::string attribute;  ///< "src", "srcset", …; "" for CSS text
};

/// One file the page loads, counted once.
struct WebFile {
    std::string path; ///< full path as found on disk
    /// The URL path below the site root that first loaded it, percent-decoded,
    /// "/bilder/logo.gif" (spelt as asked, also when only a case-blind match found it).
    std::string sitePath;
    WebKind kind = WebKind::Other;
    std::int64_t bytes = 0;
    /// Room for the transfer sizes of a later option; empty until measured.
    std::optional<std::int64_t> gzipBytes;
    std::optional<std::int64_t> brotliBytes;
};

/// A reference to a file of the site, as written, and where it stands.
struct WebReference {
    WebPlace place;
    std::string url;
};

/// A reference found only when letter case is ignored: it works on a disk
/// that ignores case (Windows), but a server on a case-sensitive disk
/// answers 404. The file counts all the same.
struct CaseMismatch {
    WebPlace place;
    std::string url;
    std::string path; ///< the file it found, as spelt on disk
};

/// Size and number of the files of one kind.
struct KindTotal {
    std::int64_t bytes = 0;
    std::size_t files = 0;
    std::int64_t gzipBytes = 0;   ///< with transfer sizes (addTransferSizes)
    std::int64_t brotliBytes = 0; ///< with transfer sizes
};

/// Which size a page's verdict and download times hold.
enum class JudgedSize {
    OnDisk, ///< the files' bytes on disk
    Gzip,   ///< the gzip transfer sizes (addTransferSizes)
};

/// Everything the web analysis of one page yields.
struct WebPageResult {
    std::string page;           ///< the page's full path
    std::string root;           ///< the site root's full path
    std::vector<WebFile> files; ///< in the order first referenced, the page itself first
    std::array<KindTotal, kWebKindCount> kinds{}; ///< indexed by WebKind
    std::int64_t totalBytes = 0;
    bool totalSaturated = false; ///< the sizes passed the largest count: a lower bound
    std::int64_t budget = kSizeLimit;
    bool overBudget = false;
    std::vector<RateLine> rates; ///< download times of the judged size
    /// With transfer sizes: the sums of the files' gzip and brotli sizes
    /// (the same stop at the largest count as totalBytes).
    std::optional<std::int64_t> gzipTotal;
    std::optional<std::int64_t> brotliTotal;
    JudgedSize judged = JudgedSize::OnDisk;
    std::vector<WebReference> missing; ///< local URLs that name no file, in order found
    std::vector<CaseMismatch> caseMismatches;
    std::vector<WebReference> notLoaded; ///< srcset candidates the browser does not load
    std::size_t thirdPartyRequests = 0;  ///< references to other servers
};

/// Drops the files after the page's own for which leaveOut holds, and
/// sums up the rest anew: kinds, total, verdict and download times. What a
/// dropped file loads stays (the browser still fetches it). Before
/// addTransferSizes.
void leaveOutFiles(WebPageResult& result, const std::function<bool(const WebFile&)>& leaveOut);

/// Adds to result what a server sends for its files: each file's gzip and
/// brotli size from sizes (each distinct file, by fs.pathKey, compressed
/// once in the cache's run), their sums per kind and in all; then judges the
/// page by the gzip total, as a budget of transfer sizes asks: overBudget and
/// the download times follow it, and judged says so. All files are asked
/// for before the first is waited for, so the cache's workers share them.
/// Throws platform::FileError when a file cannot be read.
void addTransferSizes(WebPageResult& result, platform::FileSystem& fs, TransferSizeCache& sizes);

/// A page read and parsed, ready for WebSession::analysePage.
struct ReadPage {
    std::string path;       ///< its full path
    std::int64_t bytes = 0; ///< its size as read
    HtmlScan scan;
};

/// Reads the page at fullPagePath through fs.openForReading and finds its
/// references: the part of a page's analysis that needs no session, so a
/// caller may do it for the next page on another thread while a session works
/// (FileSystem::openForReading allows that). Throws platform::FileError.
[[nodiscard]] ReadPage readWebPage(platform::FileSystem& fs, const std::string& fullPagePath);

/// What a run of web analyses learns once and keeps for every page: each
/// path's look-up, each stylesheet's references and each framed page's
/// references. A run sees each file as it was when first looked at. Not
/// shared between threads.
class WebSession {
public:
    /// fs must outlive the session.
    explicit WebSession(platform::FileSystem& fs);
    ~WebSession();
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    /// Analyses the page at fullPagePath (a full path from fs.pagePath) of
    /// the site whose root folder is siteRoot (a full path; the page must lie
    /// below it): the page, and every file it and its framed pages and
    /// stylesheets load, each once (the same file on disk by fs.pathKey),
    /// its kind decided by the first reference that loads it.
    ///
    /// URLs resolve as a web server resolves them (resolveSitePath against
    /// the page's URL or its first <base href>), "/" is the site root, a
    /// path naming a folder or ending in "/" names its index.html, letter
    /// case must match (CaseMismatch otherwise, and the file counts), and a
    /// local URL that names no regular file is missing. An <img> (and every
    /// image kind) whose name ends in .woff, .woff2, .ttf, .otf or .eot is a
    /// font. Stylesheets (link rel=stylesheet, @import) are read and followed,
    /// each once per page, so cycles end; their URLs start from the
    /// stylesheet's own URL (CssReferences.h says which count): @import is a
    /// stylesheet, an @font-face src a font, any other url() an image. CSS in
    /// <style> and style attributes starts from the document's base. Framed
    /// pages are read when their name ends in .htm or .html. A stylesheet or
    /// framed page that cannot be read counts with its size and nothing it loads.
    /// budget (at least 1) decides overBudget.
    /// Throws platform::FileError when the page cannot be opened or read,
    /// std::invalid_argument (German text) when it is not below siteRoot.
    [[nodiscard]] WebPageResult analysePage(const std::string& fullPagePath,
                                            const std::string& siteRoot,
                                            std::int64_t budget = kSizeLimit);

    /// The same for a page read beforehand (readWebPage).
    [[nodiscard]] WebPageResult analysePage(const ReadPage& page, const std::string& siteRoot,
                                            std::int64_t budget = kSizeLimit);

    /// Throws std::invalid_argument (German text) when fullPagePath is not below siteRoot.
    void checkBelowRoot(const std::string& fullPagePath, const std::string& siteRoot) const;

private:
    class State;
    std::unique_ptr<State> m_state;
};

/// One page analysed in a session of its own.
[[nodiscard]] WebPageResult analyseWebPage(platform::FileSystem& fs,
                                           const std::string& fullPagePath,
                                           const std::string& siteRoot,
                                           std::int64_t budget = kSizeLimit);

} // namespace analysis
