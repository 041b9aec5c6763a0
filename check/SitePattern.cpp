/*
 * Compiles an --exclude glob into a flat list of steps once, then matches a site path by carrying
 * the set of prefix lengths the steps so far can reach, one step at a time, so no backtracking
 * happens however many stars the pattern holds. The constructor records a trailing "/" as
 * folders-only. For a pattern with no other "/", it puts a folders step in front so the pattern
 * may match at any depth. anyMatches is true when any pattern in its list matches.
 */
#include "SitePattern.h"

#include <stdexcept>

namespace check {

SitePattern::SitePattern(std::string_view pattern) : m_text(pattern) {
    // The trailing slash is recorded and then dropped, so "dist/" is left with no slash and, like
    // "dist", matches that name at any depth, but only as a folder.
    if (pattern.ends_with('/')) {
        m_foldersOnly = true;
        pattern.remove_suffix(1);
    }
    // Checked after the trailing slash is removed, so "/" alone throws as well as "".
    if (pattern.empty())
        throw std::invalid_argument("Das Muster „" + m_text + "“ trifft keinen Pfad.");
    // Without a "/" of its own the pattern names a file or folder anywhere.
    if (pattern.find('/') == std::string_view::npos)
        m_steps.push_back({Token::Folders, 0});
    else if (pattern.starts_with('/'))
        pattern.remove_prefix(1);
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char c = pattern[at];
        if (c == '?') {
            m_steps.push_back({Token::AnyOne, 0});
        } else if (c != '*') {
            m_steps.push_back({Token::Literal, c});
        } else if (pattern.substr(at, 3) == "**/") {
            m_steps.push_back({Token::Folders, 0});
            at += 2;
        } else if (pattern.substr(at, 2) == "**") {
            m_steps.push_back({Token::GlobStar, 0});
            ++at;
        } else {
            m_steps.push_back({Token::Star, 0});
        }
    }
}

bool SitePattern::matches(std::string_view sitePath, bool isFolder) const {
    if (sitePath.starts_with('/'))
        sitePath.remove_prefix(1);
    const std::size_t n = sitePath.size();
    // An empty path, or "/" alone once its slash is stripped, matches nothing.
    if (n == 0)
        return false;
    // reach[j]: the steps so far match the first j bytes. One pass over the
    // steps answers for the path and every folder above it at once.
    std::vector<char> reach(n + 1, 0);
    std::vector<char> next(n + 1, 0);
    reach[0] = 1;
    for (const Step& step : m_steps) {
        bool any = false;
        bool before = false; // some reach[i] with i < j
        for (std::size_t j = 0; j <= n; ++j) {
            const char previous = j > 0 ? sitePath[j - 1] : '\0';
            bool now = false;
            switch (step.token) {
            case Token::Literal:
                now = j > 0 && reach[j - 1] && previous == step.literal;
                break;
            case Token::AnyOne:
                now = j > 0 && reach[j - 1] && previous != '/';
                break;
            case Token::Star:
                // Either the star matches nothing here (reach[j]) or it extends its own match,
                // held in next[j-1], by one byte that is not "/". So one pass fills every position
                // a run of name bytes allows.
                now = reach[j] || (j > 0 && next[j - 1] && previous != '/');
                break;
            case Token::GlobStar:
                now = reach[j] || (j > 0 && next[j - 1]);
                break;
            case Token::Folders:
                // Zero folders keep reach[j]. Otherwise any earlier reached position followed by
                // bytes up to a "/" ending at j is accepted, which is how "vendor" matches
                // "js/vendor" after the leading folders step.
                now = reach[j] || (previous == '/' && before);
                break;
            }
            before = before || reach[j];
            next[j] = now ? 1 : 0;
            any = any || now;
        }
        // No prefix reaches this step, so no later step can match either.
        if (!any)
            return false;
        reach.swap(next);
    }
    // A reached prefix that stops just before a "/" names a folder above the path, and that
    // matches whatever m_foldersOnly says. For example, "vendor" against "vendor/x.js" reaches j =
    // 6, where sitePath[6] is "/".
    for (std::size_t j = 1; j < n; ++j)
        if (reach[j] && sitePath[j] == '/')
            return true;
    return reach[n] && (!m_foldersOnly || isFolder);
}

bool anyMatches(const std::vector<SitePattern>& patterns, std::string_view sitePath,
                bool isFolder) {
    for (const SitePattern& pattern : patterns)
        if (pattern.matches(sitePath, isFolder))
            return true;
    return false;
}

} // namespace check
