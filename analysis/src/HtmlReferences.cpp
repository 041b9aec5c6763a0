/*
 * Parses an HTML page with gumbo and lists the resources a browser at a device pixel ratio of 1
 * would fetch, the image candidates it would skip, and the inline and embedded style text.
 * findHtmlReferences drops a UTF-8 byte order mark, converts text that is not UTF-8, and parses
 * into an arena that is freed whole when it returns. A first walk over the elements marks each
 * <noscript> stretch up to its closing tag in the raw page. A second walk hands every other
 * element to a Finder, which fills the HtmlScan by tag. An img picks one srcset candidate, and
 * inside a <picture> the first usable source wins.
 */
#include "analysis/HtmlReferences.h"

#include "base/Encoding.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <iterator>
#include <memory>
#include <system_error>

namespace analysis {
namespace {

// Indexed by WebKind, so its order must match the enum's; at() in webKindName throws
// std::out_of_range for a value past the end.
constexpr std::array<std::string_view, kWebKindCount> kKindNames = {
    "document", "stylesheet", "script", "image", "font", "media", "other"};

// The five HTML whitespace characters; unlike std::isspace, vertical tab is not one of them.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// ASCII only, so bytes of UTF-8 sequences pass unchanged and the result never depends on the
// locale.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = lower(c);
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// base::utf8SequenceLength returns 0 for a bad sequence, so one bad byte anywhere sends the whole
// page through base::asUtf8.
bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80)
            ++i;
        else if (const std::size_t length = base::utf8SequenceLength(text, i))
            i += length;
        else
            return false;
    }
    return true;
}

// The space-separated tokens of an attribute such as rel, in lower case.
bool hasToken(std::string_view list, std::string_view token) {
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && isSpace(list[i]))
            ++i;
        const std::size_t start = i;
        while (i < list.size() && !isSpace(list[i]))
            ++i;
        // Only the list side is lowered, so token must be given in lower case; "StyleSheet" then
        // matches "stylesheet".
        if (i > start && lowered(list.substr(start, i - start)) == token)
            return true;
    }
    return false;
}

// Null when the element has no attribute of that name; node must be an element.
const GumboAttribute* attribute(const GumboNode* node, const char* name) {
    return gumbo_get_attribute(&node->v.element.attributes, name);
}

bool isHtmlElement(const GumboNode* node, GumboTag tag) {
    return node != nullptr && node->type == GUMBO_NODE_ELEMENT &&
           node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML && node->v.element.tag == tag;
}

// <picture> is newer than the parser's list of tags, so it is known by its name.
bool isPicture(const GumboNode* node) {
    if (node == nullptr || node->type != GUMBO_NODE_ELEMENT ||
        node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML ||
        node->v.element.tag != GUMBO_TAG_UNKNOWN)
        return false;
    GumboStringPiece name = node->v.element.original_tag;
    // Reduces the original text, such as "<picture class=a>", to the bare tag name; data stays
    // null where the element has no original text.
    gumbo_tag_from_original_text(&name);
    return name.data != nullptr && lowered(std::string_view(name.data, name.length)) == "picture";
}

// --- srcset ---------------------------------------------------------------

struct Candidate {
    std::string url;
    double density = 1; ///< at a device pixel ratio of 1
    // Set by a w descriptor, whose density is the width divided by the slot width.
    bool isWidth = false;
    // False for a bare URL, which keeps the default density of 1.
    bool hasDescriptor = false;
};

// The whole text must be one number: "1.5" gives 1.5, while "1.5e" or an empty text gives false.
bool parseNumber(std::string_view text, double& value) {
    if (text.empty() || text.front() == '+')
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// One candidate's descriptors; false when the browser drops the candidate.
bool applyDescriptors(const std::vector<std::string>& descriptors, double slotWidth,
                      Candidate& candidate) {
    // Each unit may appear once; w and x exclude each other, and x also excludes h.
    bool width = false;
    bool density = false;
    bool height = false;
    for (const std::string& descriptor : descriptors) {
        // A descriptor is a number followed by one unit letter, so a single character is dropped.
        if (descriptor.size() < 2)
            return false;
        const char unit = descriptor.back();
        const std::string_view number(descriptor.data(), descriptor.size() - 1);
        double value = 0;
        if (unit == 'w') {
            // Width must be a positive integer: "480w" with a 320 px slot gives density 1.5.
            if (width || density || number.find_first_not_of("0123456789") != number.npos ||
                !parseNumber(number, value) || value <= 0)
                return false;
            width = true;
            candidate.density = value / slotWidth;
            candidate.isWidth = true;
        } else if (unit == 'x') {
            // A fraction or zero is allowed here, a negative value is not: "1.5x" gives 1.5.
            if (width || density || height || !parseNumber(number, value) || value < 0)
                return false;
            density = true;
            candidate.density = value;
        } else if (unit == 'h') {
            // Height is only checked for digits; its value plays no part in the density.
            if (height || density || number.find_first_not_of("0123456789") != number.npos)
                return false;
            height = true;
        } else {
            return false;
        }
    }
    // hasDescriptor tells a written density from the default 1.
    candidate.hasDescriptor = width || density;
    // h needs w beside it, as in "480w 300h"; h alone drops the candidate.
    return !(height && !width);
}

// The candidates of a srcset value, in order, as the HTML parsing rules split it.
std::vector<Candidate> parseSrcset(std::string_view text, double slotWidth) {
    std::vector<Candidate> candidates;
    std::size_t i = 0;
    while (true) {
        // Whitespace and commas between candidates are skipped, so ", ,a.png" yields one
        // candidate.
        while (i < text.size() && (isSpace(text[i]) || text[i] == ','))
            ++i;
        if (i >= text.size())
            return candidates;
        const std::size_t start = i;
        // The URL runs to the next whitespace and may itself hold commas, as data: URLs do.
        while (i < text.size() && !isSpace(text[i]))
            ++i;
        std::string_view url = text.substr(start, i - start);
        std::vector<std::string> descriptors;
        // Commas at the URL's end close its candidate with no descriptors: "a.png, b.png 2x" gives
        // a.png at 1x, then b.png at 2x.
        if (url.ends_with(',')) {
            while (url.ends_with(','))
                url.remove_suffix(1);
        } else {
            while (i < text.size() && isSpace(text[i]))
                ++i;
            std::string current;
            bool inParens = false;
            for (; i < text.size(); ++i) {
                const char c = text[i];
                // Inside parentheses, spaces and commas belong to the descriptor, so a comma there
                // does not end the candidate.
                if (inParens) {
                    current += c;
                    inParens = c != ')';
                } else if (isSpace(c)) {
                    if (!current.empty())
                        descriptors.push_back(std::move(current));
                    current.clear();
                } else if (c == ',') {
                    ++i;
                    break;
                } else {
                    current += c;
                    inParens = c == '(';
                }
            }
            if (!current.empty())
                descriptors.push_back(std::move(current));
        }
        Candidate candidate{std::string(url)};
        // An empty URL or a rejected descriptor set leaves the candidate out, and the loop goes on
        // with the next one.
        if (!url.empty() && applyDescriptors(descriptors, slotWidth, candidate))
            candidates.push_back(std::move(candidate));
    }
}

// The slot width "sizes" gives: one plain length in px, else the viewport.
double slotWidth(const GumboNode* node) {
    const GumboAttribute* sizes = attribute(node, "sizes");
    if (sizes == nullptr)
        return kViewportWidth;
    // Only a single px length is understood: sizes="320px" gives 320, while "50vw" or a list with
    // media conditions falls back to kViewportWidth.
    const std::string text = lowered(trimmed(sizes->value));
    double value = 0;
    if (text.ends_with("px") &&
        parseNumber(std::string_view(text).substr(0, text.size() - 2), value) && value > 0)
        return value;
    return kViewportWidth;
}

// Whether candidate a is the better pick for a device pixel ratio of 1: the
// smallest density of at least 1, else the largest.
bool betterPick(double a, double b) {
    // A density of at least 1 beats one below 1; among those of at least 1 the smaller wins, and
    // below 1 the larger. Densities 0.5, 1.5 and 3 give 1.5; 0.5 and 0.8 give 0.8.
    if ((a >= 1) != (b >= 1))
        return a >= 1;
    return a >= 1 ? a < b : a > b;
}

// The index of the candidate a browser at a device pixel ratio of 1 loads.
std::size_t chosenCandidate(const std::vector<Candidate>& candidates) {
    // Returns candidates.size() for an empty list, which report treats as no candidate loaded; on
    // equal densities the earlier one stays, since betterPick is strict.
    std::size_t best = candidates.size();
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (best == candidates.size() ||
            betterPick(candidates[i].density, candidates[best].density))
            best = i;
    return best;
}

bool isShownImageType(std::string_view type) {
    // Compared exactly after lower-casing, so "IMAGE/PNG" counts but "image/tiff" does not.
    static constexpr std::array<std::string_view, 11> kTypes = {"image/avif",
                                                                "image/webp",
                                                                "image/png",
                                                                "image/jpeg",
                                                                "image/jpg",
                                                                "image/gif",
                                                                "image/apng",
                                                                "image/svg+xml",
                                                                "image/bmp",
                                                                "image/x-icon",
                                                                "image/vnd.microsoft.icon"};
    // Parameters after ';' are ignored, and a type with nothing before them counts as shown.
    std::string_view bare = trimmed(type.substr(0, type.find(';')));
    if (bare.empty())
        return true;
    const std::string name = lowered(trimmed(bare));
    for (const std::string_view known : kTypes)
        if (name == known)
            return true;
    return false;
}

// --- the walk -------------------------------------------------------------

class Finder {
public:
    // Appends to the scan's references, notLoaded and styles and may set its baseHref; the scan is
    // held by reference and must outlive the Finder.
    explicit Finder(HtmlScan& scan) : m_scan(scan) {}

    // Called once per element by the walk; elements in other namespaces, such as SVG, are skipped
    // whole, style attribute included.
    void visit(const GumboNode* node) {
        const GumboElement& element = node->v.element;
        if (element.tag_namespace != GUMBO_NAMESPACE_HTML)
            return;
        if (const GumboAttribute* style = attribute(node, "style"))
            m_scan.styles.push_back({style->value, name(node), "style", lineOf(node, *style)});
        switch (element.tag) {
        case GUMBO_TAG_BASE:
            // Only the first <base> with an href counts.
            if (const GumboAttribute* href = attribute(node, "href"); href && !m_scan.baseHref)
                m_scan.baseHref = href->value;
            break;
        case GUMBO_TAG_IMG:
            image(node);
            break;
        case GUMBO_TAG_SCRIPT:
            add(node, "src", WebKind::Script);
            break;
        case GUMBO_TAG_LINK:
            link(node);
            break;
        case GUMBO_TAG_VIDEO:
            add(node, "poster", WebKind::Image);
            add(node, "src", WebKind::Media);
            break;
        case GUMBO_TAG_AUDIO:
            add(node, "src", WebKind::Media);
            break;
        case GUMBO_TAG_SOURCE:
            mediaSource(node);
            break;
        case GUMBO_TAG_TRACK:
            add(node, "src", WebKind::Media);
            break;
        case GUMBO_TAG_OBJECT:
            add(node, "data", WebKind::Other);
            break;
        case GUMBO_TAG_EMBED:
            add(node, "src", WebKind::Other);
            break;
        case GUMBO_TAG_INPUT:
            // An <input> loads only with type image, in any letter case and spacing: type=" IMAGE
            // " counts.
            if (const GumboAttribute* type = attribute(node, "type");
                type && lowered(trimmed(type->value)) == "image")
                add(node, "src", WebKind::Image);
            break;
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_FRAME:
            // Frames are documents marked WebUse::Frame rather than Load.
            add(node, "src", WebKind::Document, WebUse::Frame);
            break;
        case GUMBO_TAG_STYLE:
            styleText(node);
            break;
        default:
            break;
        }
    }

private:
    // The line of an attribute's value; an empty value ("data=") has no
    // position of its own, so it stands where its name does.
    static std::uint64_t lineOf(const GumboNode* node, const GumboAttribute& value) {
        // A line of 0 is taken as unset, so the next position is tried; with none set the line is
        // 1.
        for (const unsigned line :
             {value.value_start.line, value.name_start.line, node->v.element.start_pos.line})
            if (line > 0)
                return line;
        return 1;
    }

    static std::string name(const GumboNode* node) {
        return gumbo_normalized_tagname(node->v.element.tag);
    }

    HtmlReference reference(const GumboNode* node, const GumboAttribute& value,
                            std::string_view url, WebKind kind, WebUse use = WebUse::Load) const {
        // The attribute's name and line go with the URL, so the caller can point at where it was
        // written.
        return {std::string(url), name(node), value.name, lineOf(node, value), kind, use};
    }

    void add(const GumboNode* node, const char* attributeName, WebKind kind,
             WebUse use = WebUse::Load) {
        // An absent attribute adds nothing, while an empty one adds an empty URL.
        if (const GumboAttribute* value = attribute(node, attributeName))
            m_scan.references.push_back(reference(node, *value, value->value, kind, use));
    }

    void link(const GumboNode* node) {
        const GumboAttribute* rel = attribute(node, "rel");
        if (rel == nullptr)
            return;
        const std::string_view list = rel->value;
        // Tokens are checked in this order, so rel="stylesheet preload" counts only as a
        // stylesheet, and an alternate stylesheet adds nothing.
        if (hasToken(list, "stylesheet")) {
            if (!hasToken(list, "alternate"))
                add(node, "href", WebKind::Stylesheet, WebUse::Stylesheet);
        } else if (hasToken(list, "preload")) {
            add(node, "href", preloadKind(node));
        } else if (hasToken(list, "modulepreload")) {
            add(node, "href", WebKind::Script);
        } else if (hasToken(list, "icon")) {
            add(node, "href", WebKind::Image);
        } else if (hasToken(list, "manifest")) {
            add(node, "href", WebKind::Other);
        }
    }

    static WebKind preloadKind(const GumboNode* node) {
        const GumboAttribute* as = attribute(node, "as");
        // A missing or unknown as gives WebKind::Other.
        const std::string kind = as ? lowered(trimmed(as->value)) : std::string();
        if (kind == "style")
            return WebKind::Stylesheet;
        if (kind == "script" || kind == "worker" || kind == "sharedworker")
            return WebKind::Script;
        if (kind == "image")
            return WebKind::Image;
        if (kind == "font")
            return WebKind::Font;
        if (kind == "audio" || kind == "video" || kind == "track")
            return WebKind::Media;
        if (kind == "document" || kind == "iframe")
            return WebKind::Document;
        return WebKind::Other;
    }

    // A source of a video or audio: loaded when its element has no src and
    // no source before it has one.
    void mediaSource(const GumboNode* node) {
        const GumboNode* parent = node->parent;
        if (!isHtmlElement(parent, GUMBO_TAG_VIDEO) && !isHtmlElement(parent, GUMBO_TAG_AUDIO))
            return; // a picture's sources are its img's business
        if (attribute(parent, "src") != nullptr)
            return;
        const GumboVector& siblings = parent->v.element.children;
        // index_within_parent bounds the scan to earlier siblings, and the length check keeps the
        // index within the children.
        for (unsigned i = 0; i < node->index_within_parent && i < siblings.length; ++i) {
            const auto* sibling = static_cast<const GumboNode*>(siblings.data[i]);
            if (isHtmlElement(sibling, GUMBO_TAG_SOURCE) && attribute(sibling, "src") != nullptr)
                return;
        }
        add(node, "src", WebKind::Media);
    }

    // The candidates of one img or source; returns them with the img's src
    // as a 1x candidate where it is one.
    struct Candidates {
        const GumboNode* node;
        const GumboAttribute* srcset;
        std::vector<Candidate> list;
        bool srcIsCandidate = false;
    };

    static Candidates candidatesOf(const GumboNode* node, bool isImg) {
        // Sources (isImg false) give only srcset candidates. An img's src joins them as a 1x
        // candidate unless srcset already has a 1x or any w candidate.
        Candidates out{node, attribute(node, "srcset"), {}};
        if (out.srcset != nullptr)
            out.list = parseSrcset(out.srcset->value, slotWidth(node));
        if (isImg) {
            const GumboAttribute* src = attribute(node, "src");
            bool hasOneX = false;
            bool hasWidth = false;
            for (const Candidate& c : out.list) {
                // Only a written or implied 1x counts here; a w candidate that works out to
                // density 1 does not.
                hasOneX = hasOneX || (!c.isWidth && c.density == 1);
                hasWidth = hasWidth || c.isWidth;
            }
            if (src != nullptr && !hasOneX && !hasWidth) {
                // Placed first, so report knows that index 0 came from src.
                out.list.insert(out.list.begin(), Candidate{src->value});
                out.srcIsCandidate = true;
            }
        }
        return out;
    }

    void report(const Candidates& from, bool loaded) {
        // With loaded false, chosen equals the list size and matches no index, so every candidate
        // goes to notLoaded.
        const std::size_t chosen = loaded ? chosenCandidate(from.list) : from.list.size();
        for (std::size_t i = 0; i < from.list.size(); ++i) {
            const bool isSrc = from.srcIsCandidate && i == 0;
            // srcIsCandidate is set only when src exists, and every other entry came from srcset,
            // so each branch names an attribute the element has.
            const GumboAttribute& value = isSrc ? *attribute(from.node, "src") : *from.srcset;
            HtmlReference ref = reference(from.node, value, from.list[i].url, WebKind::Image);
            if (i == chosen)
                m_scan.references.push_back(std::move(ref));
            else
                m_scan.notLoaded.push_back(std::move(ref));
        }
    }

    void image(const GumboNode* node) {
        const Candidates own = candidatesOf(node, true);
        // A src that is no candidate is never loaded once srcset is there.
        if (const GumboAttribute* src = attribute(node, "src"); src && !own.srcIsCandidate)
            m_scan.notLoaded.push_back(reference(node, *src, src->value, WebKind::Image));
        const GumboNode* parent = node->parent;
        // Outside a <picture> the img's own candidates decide alone.
        if (!isPicture(parent)) {
            report(own, true);
            return;
        }
        // The picture's sources before this img, in order: the first one a
        // browser takes wins, every other candidate is not loaded.
        std::vector<Candidates> sources;
        const GumboVector& siblings = parent->v.element.children;
        // taken stays SIZE_MAX until a source qualifies, and then keeps the first one.
        std::size_t taken = SIZE_MAX;
        for (unsigned i = 0; i < node->index_within_parent && i < siblings.length; ++i) {
            const auto* sibling = static_cast<const GumboNode*>(siblings.data[i]);
            // A <source> without srcset offers nothing and gets no place in sources.
            if (!isHtmlElement(sibling, GUMBO_TAG_SOURCE) ||
                attribute(sibling, "srcset") == nullptr)
                continue;
            sources.push_back(candidatesOf(sibling, false));
            const GumboAttribute* type = attribute(sibling, "type");
            const GumboAttribute* media = attribute(sibling, "media");
            const std::string query = media ? lowered(trimmed(media->value)) : std::string();
            // Taken only with candidates, with a shown image type or none, and with a media query
            // that is empty or "all"; any other query is treated as not matching.
            if (taken == SIZE_MAX && !sources.back().list.empty() &&
                (type == nullptr || isShownImageType(type->value)) &&
                (query.empty() || query == "all"))
                taken = sources.size() - 1;
        }
        for (std::size_t i = 0; i < sources.size(); ++i)
            report(sources[i], i == taken);
        // The img's candidates load only when no source was taken.
        report(own, taken == SIZE_MAX);
    }

    void styleText(const GumboNode* node) {
        const GumboVector& children = node->v.element.children;
        std::string text;
        // At least 1 in case the parser left the start line at 0; the first text child's line
        // replaces it.
        std::uint64_t line = std::max(node->v.element.start_pos.line, 1U);
        for (unsigned i = 0; i < children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            // Only text, whitespace and CDATA children make up the style text; comments and other
            // nodes are skipped.
            if (child->type != GUMBO_NODE_TEXT && child->type != GUMBO_NODE_WHITESPACE &&
                child->type != GUMBO_NODE_CDATA)
                continue;
            if (text.empty())
                line = child->v.text.start_pos.line;
            text += child->v.text.text;
        }
        if (!text.empty())
            m_scan.styles.push_back({std::move(text), "style", "", line});
    }

    HtmlScan& m_scan;
};

// Calls visit for every element in document order, without recursion (pages
// nest deeply); an element's children are visited when visit returns true.
// Comments, text and <template> content (GUMBO_NODE_TEMPLATE) are no elements.
template <typename Visit> void forEachElement(const GumboNode* document, Visit visit) {
    std::vector<const GumboNode*> pending{document};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        const GumboVector* children = nullptr;
        // The document node itself is never passed to visit; only its children are.
        if (node->type == GUMBO_NODE_DOCUMENT)
            children = &node->v.document.children;
        else if (node->type == GUMBO_NODE_ELEMENT && visit(node))
            children = &node->v.element.children;
        if (children == nullptr)
            continue;
        // Pushed last to first, so the first child is popped next and document order holds.
        for (unsigned i = children->length; i > 0; --i)
            pending.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
    }
}

// Where each closing tag named closing ("</noscript", any letter case) starts, in order.
std::vector<std::size_t> closingTags(std::string_view page, std::string_view closing) {
    std::vector<std::size_t> found;
    // Positions come out ascending, as the upper_bound in findHtmlReferences needs; closing must
    // be given in lower case.
    for (std::size_t at = page.find("</"); at != std::string_view::npos;
         at = page.find("</", at + 1))
        if (lowered(page.substr(at, closing.size())) == closing)
            found.push_back(at);
    return found;
}

// Where gumbo's tree lives: blocks taken from the heap and given back all at
// once, since the tree is dropped whole. A parse makes one small allocation
// per node, text and attribute, and the heap's own bookkeeping for them cost
// more than the parse.
class ParseArena {
public:
    ParseArena() = default;
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;
    ~ParseArena() = default;

    void* allocate(std::size_t size) {
        // Rounds up to max_align_t's alignment: with an alignment of 16, a 20-byte request takes
        // 32.
        size = (size + kAlign - 1) / kAlign * kAlign;
        // A request that does not fit starts a new block and leaves the rest of the old one
        // unused; one larger than kBlock gets a block of its own size.
        if (size > m_left) {
            const std::size_t block = std::max(size, kBlock);
            // Zeroed: gumbo leaves some fields unset (the position of an
            // empty attribute value) and reads them as zero.
            m_blocks.push_back(std::make_unique<std::byte[]>(block));
            m_next = m_blocks.back().get();
            m_left = block;
        }
        void* at = m_next;
        m_next += size;
        m_left -= size;
        return at;
    }

    // Adapters in the form gumbo's options expect, with arena as the userdata pointer.
    static void* allocate(void* arena, std::size_t size) {
        return static_cast<ParseArena*>(arena)->allocate(size);
    }
    // Frees nothing; the memory returns only when the arena is destroyed.
    static void release(void* /*arena*/, void* /*block*/) {}

private:
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    static constexpr std::size_t kBlock = 1 << 16;
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::byte* m_next = nullptr;
    std::size_t m_left = 0;
};

} // namespace

std::string_view webKindName(WebKind kind) {
    return kKindNames.at(static_cast<std::size_t>(kind));
}

HtmlScan findHtmlReferences(std::string_view page) {
    // Dropped before the parse, so gumbo's offsets and the closing-tag search both count in the
    // same page text.
    if (page.starts_with("\xEF\xBB\xBF"))
        page.remove_prefix(3);
    std::string converted;
    // converted must live to the end, since page then views it and offsets into it are compared.
    if (!isValidUtf8(page)) {
        converted = base::asUtf8(page);
        page = converted;
    }
    ParseArena arena;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &ParseArena::allocate;
    options.deallocator = &ParseArena::release;
    options.userdata = &arena;
    options.max_errors = 0; // the errors are not shown, so they are not kept
    // The arena frees the whole tree; gumbo_destroy_output would only walk it.
    const GumboOutput* output = gumbo_parse_with_options(&options, page.data(), page.size());
    HtmlScan scan;
    // No output gives an empty scan.
    if (!output)
        return scan;
    // Browsers run scripts, so <noscript> is text to them up to "</noscript":
    // nothing in that stretch loads, even what the parser (which runs none)
    // moved out of a <noscript> in the head.
    std::vector<std::pair<std::size_t, std::size_t>> hidden;
    // The closing tags are searched once, and only if the page has a <noscript>.
    std::optional<std::vector<std::size_t>> closers;
    forEachElement(output->document, [&](const GumboNode* node) {
        if (isHtmlElement(node, GUMBO_TAG_NOSCRIPT)) {
            if (!closers)
                closers = closingTags(page, "</noscript");
            const std::size_t start = node->v.element.start_pos.offset;
            // The first closing tag after the element's start ends its stretch, and with none the
            // stretch runs to the end of the page. A <noscript> at offset 100, with closers at 40
            // and 250, hides 100 to 250.
            const auto end = std::upper_bound(closers->begin(), closers->end(), start);
            hidden.emplace_back(start, end == closers->end() ? page.size() : *end);
        }
        return true;
    });
    // In page order, none inside another, so one search finds the stretch that counts.
    std::sort(hidden.begin(), hidden.end());
    // A stretch is kept only when it starts at or after the end of the last one kept, so stretches
    // nested in or overlapping it are dropped.
    std::size_t kept = 0;
    for (const auto& stretch : hidden)
        if (kept == 0 || stretch.first >= hidden[kept - 1].second)
            hidden[kept++] = stretch;
    hidden.resize(kept);
    const auto isHidden = [&](const GumboNode* node) {
        const std::size_t at = node->v.element.start_pos.offset;
        // Finds the last stretch starting at or before the element; pairing with SIZE_MAX lets a
        // stretch that starts exactly there count.
        auto after = std::upper_bound(hidden.begin(), hidden.end(), std::make_pair(at, SIZE_MAX));
        return after != hidden.begin() && at < std::prev(after)->second;
    };
    Finder finder(scan);
    forEachElement(output->document, [&](const GumboNode* node) {
        // Returning false keeps the walk out of the <noscript> and all that the parser left inside
        // it.
        if (isHtmlElement(node, GUMBO_TAG_NOSCRIPT))
            return false;
        // An element the parser moved out of a <noscript> may hold the rest of the page.
        if (hidden.empty() || !isHidden(node))
            finder.visit(node);
        return true;
    });
    return scan;
}

} // namespace analysis
