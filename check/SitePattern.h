#pragma once
// The patterns of --exclude: globs over a site's paths ("/blog/index.html"),
// in the form site builders know from .gitignore.
//
//   *     any characters but "/"         ?   one character but "/"
//   **    any characters, "/" too        **/ any number of folders, none too
//
// A pattern without "/" (or with one only at its end) matches a name at any
// depth, "*.min.js"; any other is anchored at the site root, a leading "/"
// optional, "vendor/**". A pattern that matches a folder matches everything
// below it, and one that ends in "/" matches only folders. Letter case counts,
// as on a web server. Matching is linear in path times pattern, however the
// stars fall.

#include <string>
#include <string_view>
#include <vector>

namespace check {

class SitePattern {
public:
    /// Takes pattern apart. Throws std::invalid_argument (German) when it
    /// can match nothing: empty, or "/" alone.
    explicit SitePattern(std::string_view pattern);

    /// Whether sitePath ("/blog/a.html", as sitePathBelow gives it), or a
    /// folder above it, matches. isFolder says that sitePath itself is a folder.
    [[nodiscard]] bool matches(std::string_view sitePath, bool isFolder = false) const;

    [[nodiscard]] const std::string& text() const noexcept { return m_text; }

private:
    enum class Token : unsigned char { Literal, AnyOne, Star, GlobStar, Folders };
    struct Step {
        Token token;
        char literal;
    };
    std::string m_text;
    std::vector<Step> m_steps; ///< anchored at the root, without its leading "/"
    bool m_foldersOnly = false;
};

/// Whether any of patterns matches sitePath; an empty sitePath (not below
/// the root) matches none.
[[nodiscard]] bool anyMatches(const std::vector<SitePattern>& patterns, std::string_view sitePath,
                              bool isFolder = false);

} // namespace check
