#pragma once
// URLs of a web page as a web server serving the site folder resolves them:
// plain string functions, no disk access.

#include <optional>
#include <string>
#include <string_view>

namespace analysis {

/// Where a URL written in a page leads.
enum class UrlTarget {
    Local,     ///< a file of this site
    OtherHost, ///< another server: "http:", "https:", "ftp:", "ws:", "wss:" or "//host/…"
    NotFetched ///< nothing to load: "", "#…", "data:", "javascript:", "mailto:", any other scheme
};

/// Where url leads. Leading and trailing blanks and control characters, and
/// tabs and line ends inside, are dropped first, as browsers do; "\" counts as
/// "/". A scheme is two or more characters (a letter, then letters, digits,
/// "+", "-", ".") before ":", so "C:/bild.gif" is a local path.
[[nodiscard]] UrlTarget classifyUrl(std::string_view url);

/// The path within the site that a Local url names, resolved against base
/// (a site path starting with "/", the URL of the document or of its
/// <base href>; a base ending in "/" is a folder): query and fragment dropped,
/// "/…" taken from the site root, "." and ".." segments (also written "%2e")
/// removed without climbing above the root, every other segment
/// percent-decoded to bytes ("%E4" is the byte 0xE4), empty segments dropped.
/// The result starts with "/" and ends with "/" when it names a folder.
/// A url of only a query ("?v=2") names base itself. Nothing when url is not
/// Local or a segment decodes to "/" or a byte 0, which no file name holds.
[[nodiscard]] std::optional<std::string> resolveSitePath(std::string_view url,
                                                         std::string_view base);

/// The bytes of url after percent-decoding: "%XX" with two hex digits is one
/// byte, any other "%" stays as it is.
[[nodiscard]] std::string percentDecoded(std::string_view url);

} // namespace analysis
