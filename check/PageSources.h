#pragma once
// Page lists as `find` writes them, for quendal-check. The pages below a
// folder come from platform::walkSite.

#include <string>
#include <string_view>
#include <vector>

namespace check {

/// Splits a list of page names: at each byte 0 when nulSeparated, otherwise
/// at the end of each line (CR, CR LF or LF). Empty names are dropped.
[[nodiscard]] std::vector<std::string> splitPageList(std::string_view text, bool nulSeparated);

} // namespace check
