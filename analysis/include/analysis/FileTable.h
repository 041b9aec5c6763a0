#pragma once
// The file table's own rules: a row's path shortened to its column, and one
// row per file on disk however often the page names it.

#include "base/HashIndex.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace analysis {

/// Shortens a full path to fit limit pixels: folder names after the first
/// separator become "..." one at a time from the left until the text is
/// narrower than limit or only the file name is left. Never removes the file name.
[[nodiscard]] std::string shortenPath(std::string path, int limit, char separator,
                                      const std::function<int(std::string_view)>& width);

/// shortenPath's result, or nothing when path fits as it is (so that a
/// caller can use it without a copy).
[[nodiscard]] std::optional<std::string>
shortenedPath(std::string_view path, int limit, char separator,
              const std::function<int(std::string_view)>& width);

/// The files a table lists, by the pathKey() of their paths on disk, found by
/// hash so that the duplicate test does not walk the table for every file.
class ListedFiles {
public:
    /// Adds key; false if it was listed already.
    bool insert(std::string_view key);
    void clear();

private:
    [[nodiscard]] std::string_view key(std::uint32_t index) const;

    // The keys one after another, and where each ends: one block for a
    // table of 100,000 rows instead of a string each.
    std::string m_bytes;
    std::vector<std::size_t> m_ends;
    base::HashIndex m_index;
};

} // namespace analysis
