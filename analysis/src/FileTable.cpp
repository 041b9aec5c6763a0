/*
 * Shortens a separator-joined path for display and keeps a set of distinct file keys.
 * shortenedPath replaces directory components after the first separator with "..." one at a time,
 * left to right, until width reports less than limit or only the file name is left. ListedFiles
 * packs keys end to end in one string, records where each ends, and maps keyed hashes to indices.
 */
#include "analysis/FileTable.h"

#include "base/KeyedHash.h"

#include <cstdint>
#include <utility>

namespace analysis {

std::optional<std::string> shortenedPath(std::string_view asIs, int limit, char separator,
                                         const std::function<int(std::string_view)>& width) {
    if (width(asIs) < limit)
        return std::nullopt;
    std::string path(asIs);
    const std::size_t first = path.find(separator);
    std::size_t cursor = first == std::string::npos ? 0 : first + 1;
    do {
        const std::size_t next = path.find(separator, cursor);
        if (next == std::string::npos)
            break; // only the file name is left, and it stays
        path.replace(cursor, next - cursor, "...");
        // Skips the "..." and its separator; with "a/bb/cc/f", "bb" becomes "..." and cursor moves
        // from 2 to 6, onto "cc".
        cursor += 4;
        if (cursor + 1 >= path.size())
            break;
    } while (width(path) >= limit);
    return path;
}

std::string shortenPath(std::string path, int limit, char separator,
                        const std::function<int(std::string_view)>& width) {
    if (auto shortened = shortenedPath(path, limit, separator, width))
        return std::move(*shortened);
    return path;
}

namespace {
constexpr std::size_t kFirstRows = 32;
constexpr std::size_t kFirstKeyBytes = 48;
} // namespace

bool ListedFiles::insert(std::string_view key) {
    const std::uint64_t hash = base::keyedHash(key);
    // A hash match alone is not enough; the stored text must equal key.
    if (m_index.find(hash, [&](std::uint32_t index) { return this->key(index) == key; }))
        return false;
    if (m_ends.capacity() == 0) {
        // Room for a page of a few dozen files at once: a site's run lists
        // one table a page, and would otherwise grow each a dozen times.
        m_ends.reserve(kFirstRows);
        m_bytes.reserve(kFirstRows * kFirstKeyBytes);
    }
    // Taken before push_back, so the index is this key's slot in m_ends.
    m_index.insert(hash, static_cast<std::uint32_t>(m_ends.size()));
    m_bytes.append(key);
    m_ends.push_back(m_bytes.size());
    return true;
}

std::string_view ListedFiles::key(std::uint32_t index) const {
    // A key runs from the previous key's end to its own; with ends {3, 7}, index 1 is bytes 3 to
    // 7.
    const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
    return std::string_view(m_bytes).substr(begin, m_ends[index] - begin);
}

void ListedFiles::clear() {
    m_bytes.clear();
    m_ends.clear();
    m_index.clear();
}

} // namespace analysis
