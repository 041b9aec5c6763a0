#pragma once
// Page lists as `find` writes them, read as they arrive: a list may be a
// pipe or a device that never ends, so no more than one name is ever held.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace check {

/// How reading a list ended.
enum class ListEnd {
    Complete,    ///< read to its end
    Unreadable,  ///< a read failed
    NameTooLong, ///< a name grew past the longest allowed; the rest is not read
};

/// Reads page names from in until its end, each handed to onName as soon as
/// it is complete: separated at each byte 0 when nulSeparated, otherwise at
/// each line end (CR, CR LF or LF). Empty names are dropped. A name longer
/// than longestName bytes names no file the host can open, so reading stops
/// there: the names before it have been handed out.
[[nodiscard]] ListEnd readPageList(std::FILE* in, bool nulSeparated, std::size_t longestName,
                                   const std::function<void(std::string)>& onName);

} // namespace check
