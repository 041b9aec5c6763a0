/*
 * Sorts page references by where a browser would fetch them and turns local ones into site paths.
 * classifyUrl and resolveSitePath both start from cleaned, so a reference is judged and resolved
 * on the same text a browser's parser would see. resolveSitePath resolves only references that
 * classifyUrl calls Local. It then drops the fragment and query, seeds the segments from the base
 * page's folder unless the path starts at the root, and walks the reference's segments, climbing
 * on dot segments and percent-decoding the others.
 */
#include "analysis/WebUrl.h"

#include <algorithm>
#include <array>
#include <vector>

namespace analysis {
namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The URL as a browser's parser sees it: surrounding blanks and controls
// gone, tabs and line ends inside removed, "\" as "/".
std::string cleaned(std::string_view url) {
    // Bytes 0x20 and below count as blank, so a leading space, tab or NUL is trimmed alike; only
    // the ends are trimmed, and inner spaces stay.
    while (!url.empty() && static_cast<unsigned char>(url.front()) <= 0x20)
        url.remove_prefix(1);
    while (!url.empty() && static_cast<unsigned char>(url.back()) <= 0x20)
        url.remove_suffix(1);
    std::string out;
    out.reserve(url.size());
    for (const char c : url) {
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        out += c == '\\' ? '/' : c;
    }
    return out;
}

// The scheme in lower case, or "" when url starts with none.
std::string schemeOf(std::string_view url) {
    if (url.empty() || !isAsciiLetter(url[0]))
        return {};
    std::size_t i = 1;
    while (i < url.size() && (isAsciiLetter(url[i]) || (url[i] >= '0' && url[i] <= '9') ||
                              url[i] == '+' || url[i] == '-' || url[i] == '.'))
        ++i;
    // At least two characters must come before the colon, so "C:/page.html" has no scheme and is
    // classified Local; a name with no colon after it, such as "page.html", also yields none.
    if (i < 2 || i >= url.size() || url[i] != ':')
        return {};
    std::string scheme(url.substr(0, i));
    for (char& c : scheme)
        c = lower(c);
    return scheme;
}

// "." or ".." written with any mix of "." and "%2e".
int dotCount(std::string_view segment) {
    int dots = 0;
    // Each step eats one "." or one "%2e" (either case of e); any other character, or a third dot,
    // makes the segment an ordinary name, so ".%2E" counts 2 and "..." counts 0.
    for (std::size_t i = 0; i < segment.size();) {
        if (segment[i] == '.') {
            ++i;
        } else if (segment.size() - i >= 3 && segment[i] == '%' && segment[i + 1] == '2' &&
                   lower(segment[i + 2]) == 'e') {
            i += 3;
        } else {
            return 0;
        }
        if (++dots > 2)
            return 0;
    }
    return dots;
}

} // namespace

UrlTarget classifyUrl(std::string_view url) {
    const std::string text = cleaned(url);
    // An empty reference, or one that is only a fragment, points at the current page and fetches
    // nothing new.
    if (text.empty() || text[0] == '#')
        return UrlTarget::NotFetched;
    // A scheme-relative "//host/..." names another host, whatever the page's own scheme is.
    if (text.starts_with("//"))
        return UrlTarget::OtherHost;
    const std::string scheme = schemeOf(text);
    if (scheme.empty())
        return UrlTarget::Local;
    static constexpr std::array<std::string_view, 5> kOtherHosts = {"http", "https", "ftp", "ws",
                                                                    "wss"};
    for (const std::string_view other : kOtherHosts)
        if (scheme == other)
            return UrlTarget::OtherHost;
    // Any other scheme, such as mailto:, is classified as not fetched.
    return UrlTarget::NotFetched;
}

std::string percentDecoded(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        // An escape needs two hex digits after the "%": "%zz", or "%4" at the end, is copied as it
        // stands, so "a%2Fb" decodes to "a/b" but a trailing "%2" stays "%2".
        if (url[i] == '%' && i + 2 < url.size() && hexValue(url[i + 1]) >= 0 &&
            hexValue(url[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2]));
            i += 2;
        } else {
            out += url[i];
        }
    }
    return out;
}

std::optional<std::string> resolveSitePath(std::string_view url, std::string_view base) {
    if (classifyUrl(url) != UrlTarget::Local)
        return std::nullopt;
    std::string text = cleaned(url);
    // The fragment goes first, then the query: "p?x#y" loses "#y" and then "?x", and a "?" inside
    // a fragment goes with the fragment.
    text.resize(std::min(text.find('#'), text.size()));
    const bool onlyQuery = text.starts_with("?");
    text.resize(std::min(text.find('?'), text.size()));
    // A reference that is only a query, such as "?page=2", resolves to the base page itself.
    if (onlyQuery)
        return std::string(base);

    // The segments so far: the base's folder, or none for a path from the root.
    std::vector<std::string> segments;
    std::string_view rest = text;
    if (rest.starts_with("/")) {
        rest.remove_prefix(1);
    } else {
        // rfind yields npos when base has no slash, and npos + 1 wraps to 0, which gives an empty
        // folder. For base "/a/b/page.html" the folder is "/a/b/" and segments become a, b; the
        // empty pieces before and between slashes are skipped.
        std::string_view folder = base.substr(0, base.rfind('/') + 1);
        while (!folder.empty()) {
            const std::size_t slash = folder.find('/');
            if (slash != 0)
                segments.emplace_back(folder.substr(0, slash));
            folder.remove_prefix(slash + 1);
        }
    }
    bool folder = false;
    while (true) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        const bool last = slash == std::string_view::npos;
        // folder records whether the result ends in "/": it is true when the last segment is empty
        // (a trailing slash) or a dot segment, so "../" and ".." both end as folders.
        folder = last && segment.empty();
        if (const int dots = dotCount(segment)) {
            // A server never climbs above its root.
            if (dots == 2 && !segments.empty())
                segments.pop_back();
            folder = last;
        } else if (!segment.empty()) {
            // Decoding each segment separately keeps an encoded "%2F" from splitting it; a name
            // that decodes to a slash or NUL makes the whole reference unresolvable rather than a
            // different path.
            std::string name = percentDecoded(segment);
            if (name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
                return std::nullopt;
            segments.push_back(std::move(name));
        }
        if (last)
            break;
        rest.remove_prefix(slash + 1);
    }
    // Base "/a/b/page.html" with "../c/%2e/d/" gives segments a, c, d and an empty last segment,
    // so the path is "/a/c/d/"; no segments at all give "/".
    std::string path;
    for (const std::string& segment : segments)
        path.append(1, '/').append(segment);
    if (path.empty() || folder)
        path += '/';
    return path;
}

} // namespace analysis
