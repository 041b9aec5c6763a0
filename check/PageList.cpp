/*
 * Splits a stream into page names block by block, carrying a partial name from one 64 KiB read to
 * the next, so only that one name is ever held.
 */
#include "PageList.h"

#include <string_view>
#include <utility>

namespace check {

ListEnd readPageList(std::FILE* in, bool nulSeparated, std::size_t longestName,
                     const std::function<void(std::string)>& onName) {
    std::string name;
    char buffer[65536];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, in)) {
        const std::string_view block(buffer, got);
        for (std::size_t start = 0; start < block.size();) {
            // CR LF is a CR and an empty name, which is dropped.
            const std::size_t end =
                nulSeparated ? block.find('\0', start) : block.find_first_of("\r\n", start);
            const std::string_view part =
                block.substr(start, end == std::string_view::npos ? end : end - start);
            // Written as a subtraction so it cannot overflow: name never grows past longestName,
            // so the difference never drops below 0.
            if (part.size() > longestName - name.size())
                return ListEnd::NameTooLong;
            name.append(part);
            // No separator in the rest of the block, so the name may go on in the next read.
            if (end == std::string_view::npos)
                break;
            if (!name.empty())
                onName(std::exchange(name, {}));
            start = end + 1;
        }
    }
    if (std::ferror(in))
        return ListEnd::Unreadable;
    // A last name with no separator after it is still handed out, but only when no read failed.
    if (!name.empty())
        onName(std::move(name));
    return ListEnd::Complete;
}

} // namespace check
