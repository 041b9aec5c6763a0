#include "analysis/WebAnalysis.h"

#include "analysis/CssReferences.h"
#include "analysis/WebUrl.h"
#include "analysis/WindowTexts.h"
#include "base/Encoding.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace analysis {
namespace {

/// A file of the site as a URL path found it.
struct LookUp {
    std::string path;
    std::string sitePath;
    std::int64_t bytes = 0;
    bool exactCase = true;
    std::uint32_t id = 0; ///< the same for two look-ups of one file (by pathKey)
};

/// Where a URL written in a document leads.
struct Resolved {
    UrlTarget target = UrlTarget::NotFetched;
    const LookUp* file = nullptr; ///< a Local URL's file; null when it names none
};

std::string readAll(platform::FileSystem& fs, const std::string& path) {
    const auto reader = fs.openForReading(path);
    std::string bytes;
    char buffer[65536];
    while (const std::size_t got = reader->read(buffer))
        bytes.append(buffer, got);
    return bytes;
}

// Whether path's name ends in "." and one of extensions, in any letter case.
bool hasExtension(std::string_view path, std::initializer_list<std::string_view> extensions) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
        return false;
    const std::string_view extension = path.substr(dot + 1);
    for (const std::string_view known : extensions) {
        if (known.size() != extension.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < known.size() && same; ++i) {
            const char c = extension[i];
            same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == known[i];
        }
        if (same)
            return true;
    }
    return false;
}

bool isFontName(std::string_view sitePath) {
    return hasExtension(sitePath, {"woff", "woff2", "ttf", "otf", "eot"});
}

bool isPageName(std::string_view sitePath) {
    return hasExtension(sitePath, {"htm", "html"});
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b, bool& saturated) {
    if (b > std::numeric_limits<std::int64_t>::max() - a) {
        saturated = true;
        return std::numeric_limits<std::int64_t>::max();
    }
    return a + b;
}

// What a session keeps: each path's look-up and each framed page's references.
class SiteFiles {
public:
    explicit SiteFiles(platform::FileSystem& fs) : m_fs(fs) {}

    platform::FileSystem& fs() { return m_fs; }

    // The file a site path names below root, looked up once per run.
    const std::optional<LookUp>& lookUp(const std::string& root, const std::string& sitePath) {
        std::string key = root;
        key.append(1, '\0').append(sitePath);
        const auto known = m_lookUps.find(key);
        if (known != m_lookUps.end())
            return known->second;
        return m_lookUps.emplace(std::move(key), findSiteFile(root, sitePath)).first->second;
    }

    // Where url leads from a document at base, worked out once per run for
    // each folder a URL is written in: 2,000 pages of one folder naming the
    // same pictures resolve them once.
    const Resolved& resolve(const std::string& root, const std::string& base,
                            const std::string& url) {
        // Only a bare query ("?v=2") names the document itself rather than a
        // file of its folder; it is rare enough to be worked out every time.
        const std::size_t first = url.find_first_not_of(" \t\n\r\f");
        if (first != std::string::npos && url[first] == '?') {
            m_single = resolveUncached(root, base, url);
            return m_single;
        }
        m_key.assign(root).append(1, '\0');
        m_key.append(base, 0, base.rfind('/') + 1).append(1, '\0').append(url);
        const auto known = m_resolved.find(m_key);
        if (known != m_resolved.end())
            return known->second;
        return m_resolved.emplace(m_key, resolveUncached(root, base, url)).first->second;
    }

    // The id of the file at path (a path a look-up gave), as LookUp::id.
    std::uint32_t idOf(const std::string& path) {
        return m_ids.emplace(m_fs.pathKey(path), static_cast<std::uint32_t>(m_ids.size()))
            .first->second;
    }

    // Starts a page: no file has been seen in it yet.
    void startPage() { ++m_page; }

    // Whether the file with id is seen for the first time in this page.
    bool firstInPage(std::uint32_t id) {
        if (m_seenIn.size() <= id)
            m_seenIn.resize(std::max<std::size_t>(id + 1, m_seenIn.size() * 2), 0);
        if (m_seenIn[id] == m_page)
            return false;
        m_seenIn[id] = m_page;
        return true;
    }

    // What a framed page loads, read once per run; nothing when it cannot be read.
    const HtmlScan& frameScan(const std::string& path) {
        const std::string key = m_fs.pathKey(path);
        const auto known = m_frames.find(key);
        if (known != m_frames.end())
            return known->second;
        HtmlScan scan;
        try {
            scan = findHtmlReferences(readAll(m_fs, path));
        } catch (const platform::FileError&) {
            // It counts with its size; what it would load is unknown.
        }
        return m_frames.emplace(key, std::move(scan)).first->second;
    }

    /// A reference of a stylesheet and where it leads.
    struct SheetEntry {
        CssReference ref;
        Resolved resolved;
    };

    // What a stylesheet loads, read and resolved once per run and site root;
    // nothing when it cannot be read.
    const std::vector<SheetEntry>& sheet(const std::string& root, const std::string& path,
                                         const std::string& sitePath) {
        std::string key = root;
        key.append(1, '\0').append(m_fs.pathKey(path));
        const auto known = m_sheets.find(key);
        if (known != m_sheets.end())
            return known->second;
        std::vector<SheetEntry> entries;
        try {
            for (CssReference& ref : findCssReferences(base::asUtf8(readAll(m_fs, path)))) {
                const Resolved resolved = resolve(root, sitePath, ref.url);
                entries.push_back({std::move(ref), resolved});
            }
        } catch (const platform::FileError&) {
            // It counts with its size; what it would load is unknown.
        }
        return m_sheets.emplace(std::move(key), std::move(entries)).first->second;
    }

private:
    Resolved resolveUncached(const std::string& root, const std::string& base,
                             const std::string& url) {
        Resolved resolved{classifyUrl(url), nullptr};
        if (resolved.target != UrlTarget::Local)
            return resolved;
        if (const auto sitePath = resolveSitePath(url, base)) {
            const std::optional<LookUp>& file = lookUp(root, *sitePath);
            resolved.file = file ? &*file : nullptr;
        }
        return resolved;
    }

    std::optional<LookUp> findSiteFile(const std::string& root, const std::string& sitePath) {
        std::string relative = sitePath.substr(1);
        if (relative.empty() || relative.back() == '/')
            relative += "index.html";
        auto found = m_fs.findName(root, relative);
        if (found && found->entry.isDirectory) {
            const bool folderExact = found->exactCase;
            relative += "/index.html";
            found = m_fs.findName(root, relative);
            if (found)
                found->exactCase = found->exactCase && folderExact;
        }
        if (!found || found->entry.isDirectory)
            return std::nullopt;
        const std::uint32_t id = idOf(found->entry.path);
        return LookUp{std::move(found->entry.path), "/" + relative, found->entry.size,
                      found->exactCase, id};
    }

    platform::FileSystem& m_fs;
    std::unordered_map<std::string, std::optional<LookUp>> m_lookUps;
    std::unordered_map<std::string, HtmlScan> m_frames;
    std::unordered_map<std::string, std::vector<SheetEntry>> m_sheets;
    std::unordered_map<std::string, Resolved> m_resolved;
    std::unordered_map<std::string, std::uint32_t> m_ids;
    std::vector<std::uint32_t> m_seenIn; ///< by file id: the page it was last seen in
    std::uint32_t m_page = 0;
    std::string m_key; ///< kept, so that a look-up in m_resolved allocates nothing
    Resolved m_single; ///< the last URL worked out without keeping it
};

/// Where a reference stands, without copies: made into a WebPlace only for
/// the few references a result keeps.
struct PlaceView {
    const std::string& document;
    std::uint64_t line;
    std::string_view element;
    std::string_view attribute;

    [[nodiscard]] WebPlace place() const {
        return {document, line, std::string(element), std::string(attribute)};
    }
};

/// One page's analysis: the files seen so far and the documents still to read.
class PageRun {
public:
    PageRun(SiteFiles& state, std::string root, WebPageResult& result)
        : m_state(state), m_root(std::move(root)), m_result(result) {}

    void addPage(const std::string& path, const std::string& sitePath, std::int64_t bytes) {
        m_state.startPage();
        (void)m_state.firstInPage(m_state.idOf(path));
        add(path, sitePath, WebKind::Document, bytes);
    }

    // Reads every reference of the document, and of the framed pages it leads to.
    void visitAll(const HtmlScan& page, const std::string& sitePath, const std::string& path) {
        visit(page, sitePath, path);
        while (!m_pending.empty()) {
            const Pending next = std::move(m_pending.front());
            m_pending.pop_front();
            if (next.use == WebUse::Frame)
                visit(m_state.frameScan(next.path), next.sitePath, next.path);
            else
                visitSheet(next.sitePath, next.path);
        }
    }

private:
    struct Pending {
        std::string path;
        std::string sitePath;
        WebUse use = WebUse::Frame;
    };

    // A reference from CSS: @import reads another stylesheet, @font-face src
    // loads a font, every other url() an image (or a font by its name).
    static std::pair<WebKind, WebUse> cssLoad(CssReferenceKind kind) {
        switch (kind) {
        case CssReferenceKind::Import:
            return {WebKind::Stylesheet, WebUse::Stylesheet};
        case CssReferenceKind::FontSource:
            return {WebKind::Font, WebUse::Load};
        case CssReferenceKind::Url:
            break;
        }
        return {WebKind::Image, WebUse::Load};
    }

    // URLs in a stylesheet start from the stylesheet's own URL.
    void visitSheet(const std::string& sitePath, const std::string& path) {
        for (const auto& [ref, resolved] : m_state.sheet(m_root, path, sitePath)) {
            const auto [kind, use] = cssLoad(ref.kind);
            take(resolved, ref.url, {path, ref.line, "css", ""}, kind, use, false);
        }
    }

    void visit(const HtmlScan& scan, const std::string& sitePath, const std::string& path) {
        std::string base = sitePath;
        bool baseElsewhere = false;
        if (scan.baseHref) {
            const UrlTarget target = classifyUrl(*scan.baseHref);
            if (target == UrlTarget::OtherHost)
                baseElsewhere = true;
            else if (auto resolved = resolveSitePath(*scan.baseHref, sitePath))
                base = std::move(*resolved);
        }
        for (const HtmlReference& ref : scan.references)
            handle(ref.url, {path, ref.line, ref.element, ref.attribute}, ref.kind, ref.use, base,
                   baseElsewhere);
        for (const InlineCss& css : scan.styles) {
            const std::vector<CssReference> refs = css.attribute.empty()
                                                       ? findCssReferences(css.text)
                                                       : findCssDeclarationReferences(css.text);
            for (const CssReference& ref : refs) {
                const auto [kind, use] = cssLoad(ref.kind);
                handle(ref.url, {path, css.line + ref.line - 1, css.element, css.attribute}, kind,
                       use, base, baseElsewhere);
            }
        }
        for (const HtmlReference& ref : scan.notLoaded)
            m_result.notLoaded.push_back({{path, ref.line, ref.element, ref.attribute}, ref.url});
    }

    void handle(const std::string& url, const PlaceView& place, WebKind kind, WebUse use,
                const std::string& base, bool baseElsewhere) {
        take(m_state.resolve(m_root, base, url), url, place, kind, use, baseElsewhere);
    }

    // Counts the file a reference leads to, once per page, or notes it missing.
    void take(const Resolved& resolved, const std::string& url, const PlaceView& place,
              WebKind kind, WebUse use, bool baseElsewhere) {
        if (resolved.target == UrlTarget::NotFetched)
            return;
        if (resolved.target == UrlTarget::OtherHost || baseElsewhere) {
            ++m_result.thirdPartyRequests;
            return;
        }
        if (resolved.file == nullptr) {
            m_result.missing.push_back({place.place(), url});
            return;
        }
        const LookUp& file = *resolved.file;
        if (!file.exactCase)
            m_result.caseMismatches.push_back({place.place(), url, file.path});
        if (!m_state.firstInPage(file.id))
            return;
        if (kind == WebKind::Image && isFontName(file.sitePath))
            kind = WebKind::Font;
        add(file.path, file.sitePath, kind, file.bytes);
        if ((use == WebUse::Frame && isPageName(file.sitePath)) || use == WebUse::Stylesheet)
            m_pending.push_back({file.path, file.sitePath, use});
    }

    void add(const std::string& path, const std::string& sitePath, WebKind kind,
             std::int64_t bytes) {
        m_result.files.push_back({path, sitePath, kind, bytes, std::nullopt, std::nullopt});
        KindTotal& total = m_result.kinds.at(static_cast<std::size_t>(kind));
        bool ignored = false;
        total.bytes = saturatingAdd(total.bytes, bytes, ignored);
        ++total.files;
        m_result.totalBytes = saturatingAdd(m_result.totalBytes, bytes, m_result.totalSaturated);
    }

    SiteFiles& m_state;
    std::string m_root;
    WebPageResult& m_result;
    std::deque<Pending> m_pending;
};

// root without closing separators, unless it is a root of the disk itself.
std::string tidyRoot(std::string_view root) {
    while (root.size() > 1 && (root.back() == '/' || root.back() == '\\') &&
           !(root.size() == 3 && root[1] == ':'))
        root.remove_suffix(1);
    return std::string(root);
}

/// The verdict and the six download times of amount, the size the page is judged by.
void judge(WebPageResult& result, std::int64_t amount, bool saturated) {
    result.overBudget = overBudget(amount, result.budget);
    result.rates = rateLines(amount, saturated);
}

} // namespace

class WebSession::State {
public:
    explicit State(platform::FileSystem& fs) : files(fs) {}
    SiteFiles files;
};

WebSession::WebSession(platform::FileSystem& fs) : m_state(std::make_unique<State>(fs)) {}

WebSession::~WebSession() = default;

ReadPage readWebPage(platform::FileSystem& fs, const std::string& fullPagePath) {
    const std::string bytes = readAll(fs, fullPagePath);
    return {fullPagePath, static_cast<std::int64_t>(bytes.size()), findHtmlReferences(bytes)};
}

WebPageResult WebSession::analysePage(const std::string& fullPagePath, const std::string& siteRoot,
                                      std::int64_t budget) {
    checkBelowRoot(fullPagePath, siteRoot);
    return analysePage(readWebPage(m_state->files.fs(), fullPagePath), siteRoot, budget);
}

void WebSession::checkBelowRoot(const std::string& fullPagePath,
                                const std::string& siteRoot) const {
    platform::FileSystem& fs = m_state->files.fs();
    const std::string root = tidyRoot(siteRoot);
    std::string prefix = root;
    if (prefix.back() != '/' && prefix.back() != '\\')
        prefix += fs.separator();
    if (!fs.pathKey(fullPagePath).starts_with(fs.pathKey(prefix)) ||
        fullPagePath.size() == prefix.size())
        throw std::invalid_argument("Die Seite liegt nicht im Wurzelordner „" + root + "“");
}

WebPageResult WebSession::analysePage(const ReadPage& page, const std::string& siteRoot,
                                      std::int64_t budget) {
    checkBelowRoot(page.path, siteRoot);
    const std::string& fullPagePath = page.path;
    platform::FileSystem& fs = m_state->files.fs();
    const std::string root = tidyRoot(siteRoot);
    std::string prefix = root;
    if (prefix.back() != '/' && prefix.back() != '\\')
        prefix += fs.separator();
    std::string sitePath = "/" + fullPagePath.substr(prefix.size());
    std::replace(sitePath.begin(), sitePath.end(), '\\', '/');

    WebPageResult result;
    result.page = fullPagePath;
    result.root = root;
    result.budget = budget;

    PageRun run(m_state->files, root, result);
    const std::optional<LookUp>& self = m_state->files.lookUp(root, sitePath);
    run.addPage(self ? self->path : fullPagePath, sitePath, page.bytes);
    run.visitAll(page.scan, sitePath, fullPagePath);

    judge(result, result.totalBytes, result.totalSaturated);
    return result;
}

void leaveOutFiles(WebPageResult& result, const std::function<bool(const WebFile&)>& leaveOut) {
    if (result.files.empty())
        return;
    const auto kept = std::remove_if(result.files.begin() + 1, result.files.end(), leaveOut);
    if (kept == result.files.end())
        return;
    result.files.erase(kept, result.files.end());
    result.kinds = {};
    result.totalBytes = 0;
    result.totalSaturated = false;
    for (const WebFile& file : result.files) {
        KindTotal& kind = result.kinds.at(static_cast<std::size_t>(file.kind));
        bool ignored = false; // the total says when sums stopped
        kind.bytes = saturatingAdd(kind.bytes, file.bytes, ignored);
        ++kind.files;
        result.totalBytes = saturatingAdd(result.totalBytes, file.bytes, result.totalSaturated);
    }
    judge(result, result.totalBytes, result.totalSaturated);
}

void addTransferSizes(WebPageResult& result, platform::FileSystem& fs, TransferSizeCache& sizes) {
    std::vector<std::string> keys;
    keys.reserve(result.files.size());
    for (const WebFile& file : result.files) {
        keys.push_back(fs.pathKey(file.path));
        sizes.request(keys.back(), file.path);
    }
    std::int64_t gzip = 0;
    std::int64_t brotli = 0;
    bool saturated = false;
    for (std::size_t i = 0; i < result.files.size(); ++i) {
        WebFile& file = result.files[i];
        const CompressedSizes compressed = sizes.sizes(keys[i], file.path);
        file.gzipBytes = compressed.gzip;
        file.brotliBytes = compressed.brotli;
        KindTotal& kind = result.kinds.at(static_cast<std::size_t>(file.kind));
        kind.gzipBytes = saturatingAdd(kind.gzipBytes, compressed.gzip, saturated);
        kind.brotliBytes = saturatingAdd(kind.brotliBytes, compressed.brotli, saturated);
        gzip = saturatingAdd(gzip, compressed.gzip, saturated);
        brotli = saturatingAdd(brotli, compressed.brotli, saturated);
    }
    result.gzipTotal = gzip;
    result.brotliTotal = brotli;
    result.judged = JudgedSize::Gzip;
    judge(result, gzip, saturated || result.totalSaturated);
}

WebPageResult analyseWebPage(platform::FileSystem& fs, const std::string& fullPagePath,
                             const std::string& siteRoot, std::int64_t budget) {
    WebSession session(fs);
    return session.analysePage(fullPagePath, siteRoot, budget);
}

} // namespace analysis
