#pragma once
// Path rules as pure string functions, so that both flavours are built and
// tested on every host. Paths are UTF-8 byte strings; nothing here touches
// the disk.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A reference ends at its first byte 0, as the system calls that look it up
/// read it: its bytes before that byte, or all of them when there is none.
/// Every place that takes a reference apart (the page reader, the scan's
/// AddFile, the expansions of both hosts) cuts it here.
[[nodiscard]] std::string_view beforeNul(std::string_view reference) noexcept;

/// The names of a '/'-separated path, in order, without the empty ones that
/// doubled, leading and closing slashes leave. The one splitting rule: the
/// expansions of both flavours split the same way at their own separators.
[[nodiscard]] std::vector<std::string_view> pathNames(std::string_view path);

/// Case folding for look-ups: "A"–"Z" become "a"–"z", and the upper-case
/// letters of Latin-1 written in UTF-8 ("Ä", "Ö", "Ü", "À" …, not "×")
/// become their lower-case forms. Every other byte stays as it is.
[[nodiscard]] std::string foldCase(std::string_view name);

/// True when name contains "*" or "?".
[[nodiscard]] bool hasWildcards(std::string_view name) noexcept;

/// Matches a name against a pattern of a directory search, without regard
/// to letter case (foldCase): "*" stands for any run of characters, "?" for
/// exactly one character (as base/Encoding.h decodes them), every other byte
/// for itself. As on Windows, a pattern ending in ".*" also matches the name
/// without that extension, so "*.*" matches every name. Its cost grows with
/// the lengths of pattern and name, not their product; matching one pattern
/// against a whole folder takes it apart once instead: Wildcard (Wildcard.h).
[[nodiscard]] bool wildcardMatch(std::string_view pattern, std::string_view name);

namespace winpath {

/// Expands a reference to a full Windows path against currentDir (itself a
/// full path such as "C:\Site" or "\\server\share\dir").
///
/// - "/" counts as "\"; runs of separators count as one (except the two that
///   begin a UNC path).
/// - "C:\x" is absolute; "\x" starts at the root of currentDir's drive (or
///   of its "\\server\share"); "\\server\share\x" is a UNC path whose root is
///   "\\server\share"; "C:x" is relative to currentDir when that is on drive
///   C (letter case ignored), else to the root of C:; anything else is joined
///   to currentDir, keeping currentDir's letter case.
/// - "." is dropped and ".." removes the folder before it, never going above
///   the root. As Windows does, each folder name loses one trailing dot (so
///   "...\x" names a folder ".." and is no step up), the last name loses all
///   trailing dots and blanks, and a trailing separator is kept.
/// - The reference ends at its first byte 0. An empty reference gives "".
///
/// The result is not limited in length; a look-up finds nothing past the
/// host's own limit (FileSystem::findFirst).
[[nodiscard]] std::string expand(std::string_view reference, std::string_view currentDir);

} // namespace winpath

namespace posixpath {

/// Expands a reference to a full POSIX path against currentDir (a full path
/// beginning with "/"), by the same rules in POSIX syntax:
///
/// - Both "/" and "\" separate folders; the result uses "/". Runs of
///   separators count as one.
/// - A reference beginning with a separator starts at "/"; anything else is
///   joined to currentDir, keeping currentDir's letter case. There are no
///   drives: "C:x" is an ordinary relative name.
/// - "." is dropped and ".." removes the folder before it, staying at "/".
///   Names are otherwise kept exactly (POSIX names may end in dots or
///   blanks). A trailing separator is kept.
/// - The reference ends at its first byte 0. An empty reference gives "".
///
/// The result is not limited in length; a look-up finds nothing past the
/// host's own limit (FileSystem::findFirst).
[[nodiscard]] std::string expand(std::string_view reference, std::string_view currentDir);

/// Whether currentDir is "/" or a full path of names that are neither empty
/// nor "." nor "..", without a closing "/": expand() joins a plain reference
/// to such a folder as they stand.
[[nodiscard]] bool isTidyFolder(std::string_view currentDir);

/// expand() for a caller that knows isTidyFolder(currentDir) already (a run
/// expands most references of a page against one folder).
[[nodiscard]] std::string expand(std::string_view reference, std::string_view currentDir,
                                 bool currentDirTidy);

} // namespace posixpath

} // namespace platform
