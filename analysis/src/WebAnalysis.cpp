#include "analysis/WebAnalysis.h"

#include "analysis/CssReferences.h"
#include "analysis/WebUrl.h"
#include "analysis/WindowTexts.h"
#include "base/Encoding.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace analysis {
namespace {

/// A file of the site as a URL path found it.
struct LookUp {
    std::string path;
    std::string sitePath;
    std::int64_t bytes = 0;
    bool exactCase = true;
};

std::string readAll(platform::FileSystem& fs, const std::string& path) {
    const auto reader = fs.openForReading(path);
    std::string bytes;
    char buffer[65536];
    while (const std::size_t got = reader->read(buffer))
        bytes.append(buffer, got);
    return bytes;
}

std::string extensionOf(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
        return {};
    std::string extension(path.substr(dot + 1));
    for (char& c : extension)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return extension;
}

bool isFontName(std::string_view sitePath) {
    const std::string extension = extensionOf(sitePath);
    return extension == "woff" || extension == "woff2" || extension == "ttf" ||
           extension == "otf" || extension == "eot";
}

bool isPageName(std::string_view sitePath) {
    const std::string extension = extensionOf(sitePath);
    return extension == "htm" || extension == "html";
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

    // What a stylesheet loads, read once per run; nothing when it cannot be read.
    const std::vector<CssReference>& sheetReferences(const std::string& path) {
        const std::string key = m_fs.pathKey(path);
        const auto known = m_sheets.find(key);
        if (known != m_sheets.end())
            return known->second;
        std::vector<CssReference> references;
        try {
            references = findCssReferences(base::asUtf8(readAll(m_fs, path)));
        } catch (const platform::FileError&) {
            // It counts with its size; what it would load is unknown.
        }
        return m_sheets.emplace(key, std::move(references)).first->second;
    }

private:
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
        return LookUp{std::move(found->entry.path), "/" + relative, found->entry.size,
                      found->exactCase};
    }

    platform::FileSystem& m_fs;
    std::unordered_map<std::string, std::optional<LookUp>> m_lookUps;
    std::unordered_map<std::string, HtmlScan> m_frames;
    std::unordered_map<std::string, std::vector<CssReference>> m_sheets;
};

/// One page's analysis: the files seen so far and the documents still to read.
class PageRun {
public:
    PageRun(SiteFiles& state, std::string root, WebPageResult& result)
        : m_state(state), m_root(std::move(root)), m_result(result) {}

    void addPage(const std::string& path, const std::string& sitePath, std::int64_t bytes) {
        m_seen.insert(m_state.fs().pathKey(path));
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
    void handleCss(const CssReference& ref, WebPlace place, const std::string& base,
                   bool baseElsewhere) {
        switch (ref.kind) {
        case CssReferenceKind::Import:
            handle(ref.url, std::move(place), WebKind::Stylesheet, WebUse::Stylesheet, base,
                   baseElsewhere);
            break;
        case CssReferenceKind::FontSource:
            handle(ref.url, std::move(place), WebKind::Font, WebUse::Load, base, baseElsewhere);
            break;
        case CssReferenceKind::Url:
            handle(ref.url, std::move(place), WebKind::Image, WebUse::Load, base, baseElsewhere);
            break;
        }
    }

    // URLs in a stylesheet start from the stylesheet's own URL.
    void visitSheet(const std::string& sitePath, const std::string& path) {
        for (const CssReference& ref : m_state.sheetReferences(path))
            handleCss(ref, {path, ref.line, "css", ""}, sitePath, false);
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
            for (const CssReference& ref : refs)
                handleCss(ref, {path, css.line + ref.line - 1, css.element, css.attribute}, base,
                          baseElsewhere);
        }
        for (const HtmlReference& ref : scan.notLoaded)
            m_result.notLoaded.push_back({{path, ref.line, ref.element, ref.attribute}, ref.url});
    }

    void handle(const std::string& url, WebPlace place, WebKind kind, WebUse use,
                const std::string& base, bool baseElsewhere) {
        const UrlTarget target = classifyUrl(url);
        if (target == UrlTarget::NotFetched)
            return;
        if (target == UrlTarget::OtherHost || baseElsewhere) {
            ++m_result.thirdPartyRequests;
            return;
        }
        const std::optional<std::string> sitePath = resolveSitePath(url, base);
        const std::optional<LookUp>* found =
            sitePath ? &m_state.lookUp(m_root, *sitePath) : nullptr;
        if (found == nullptr || !*found) {
            m_result.missing.push_back({std::move(place), url});
            return;
        }
        const LookUp& file = **found;
        if (!file.exactCase)
            m_result.caseMismatches.push_back({place, url, file.path});
        if (!m_seen.insert(m_state.fs().pathKey(file.path)).second)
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
    std::unordered_set<std::string> m_seen;
    std::deque<Pending> m_pending;
};

// root without closing separators, unless it is a root of the disk itself.
std::string tidyRoot(std::string_view root) {
    while (root.size() > 1 && (root.back() == '/' || root.back() == '\\') &&
           !(root.size() == 3 && root[1] == ':'))
        root.remove_suffix(1);
    return std::string(root);
}

} // namespace

class WebSession::State {
public:
    explicit State(platform::FileSystem& fs) : files(fs) {}
    SiteFiles files;
};

WebSession::WebSession(platform::FileSystem& fs) : m_state(std::make_unique<State>(fs)) {}

WebSession::~WebSession() = default;

WebPageResult WebSession::analysePage(const std::string& fullPagePath, const std::string& siteRoot,
                                      std::int64_t budget) {
    platform::FileSystem& fs = m_state->files.fs();
    const std::string root = tidyRoot(siteRoot);
    std::string prefix = root;
    if (prefix.back() != '/' && prefix.back() != '\\')
        prefix += fs.separator();
    if (!fs.pathKey(fullPagePath).starts_with(fs.pathKey(prefix)) ||
        fullPagePath.size() == prefix.size())
        throw std::invalid_argument("Die Seite liegt nicht im Wurzelordner „" + root + "“");
    std::string sitePath = "/" + fullPagePath.substr(prefix.size());
    std::replace(sitePath.begin(), sitePath.end(), '\\', '/');

    const std::string bytes = readAll(fs, fullPagePath);
    WebPageResult result;
    result.page = fullPagePath;
    result.root = root;
    result.budget = budget;

    PageRun run(m_state->files, root, result);
    const std::optional<LookUp>& self = m_state->files.lookUp(root, sitePath);
    run.addPage(self ? self->path : fullPagePath, sitePath,
                static_cast<std::int64_t>(bytes.size()));
    run.visitAll(findHtmlReferences(bytes), sitePath, fullPagePath);

    result.overBudget = overBudget(result.totalBytes, budget);
    for (const Rate& rate : kRates) {
        const std::string prefixText = std::string(startCaption(rate.label)) + " ";
        const std::string text = downloadTimeText(result.totalBytes, result.totalSaturated, rate);
        result.rates.push_back({prefixText, rate.bitsPerSecond,
                                downloadSeconds(result.totalBytes, rate), text,
                                prefixText + text + " sec"});
    }
    return result;
}

WebPageResult analyseWebPage(platform::FileSystem& fs, const std::string& fullPagePath,
                             const std::string& siteRoot, std::int64_t budget) {
    WebSession session(fs);
    return session.analysePage(fullPagePath, siteRoot, budget);
}

} // namespace analysis
