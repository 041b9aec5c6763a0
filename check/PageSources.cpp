#include "PageSources.h"

namespace check {

std::vector<std::string> splitPageList(std::string_view text, bool nulSeparated) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end =
            nulSeparated ? text.find('\0', start) : text.find_first_of("\r\n", start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        if (stop > start)
            names.emplace_back(text.substr(start, stop - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
        if (!nulSeparated && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return names;
}

} // namespace check
