#include "platform/PathRules.h"

#include "base/Encoding.h"
#include "platform/Wildcard.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace platform {

namespace {

bool isAsciiLetter(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char asciiUpper(char c) noexcept {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Splits text at every byte for which isSeparator holds; empty names (from
// runs of separators) are dropped.
template <typename IsSeparator>
void appendNames(std::vector<std::string_view>& names, std::string_view text,
                 IsSeparator isSeparator) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isSeparator(text[i])) {
            if (i > start)
                names.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
}

// Resolves "." and ".." among names; ".." at the root stays at the root.
// Every other name is kept as trim(name, isLast) gives it back, isLast telling
// whether it is the last of names.
template <typename Trim>
std::vector<std::string_view> resolveDots(const std::vector<std::string_view>& names, Trim trim) {
    std::vector<std::string_view> result;
    result.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == ".")
            continue;
        if (names[i] == "..") {
            if (!result.empty())
                result.pop_back();
            continue;
        }
        result.push_back(trim(names[i], i + 1 == names.size()));
    }
    return result;
}

} // namespace

std::string_view beforeNul(std::string_view reference) noexcept {
    return reference.substr(0, reference.find('\0'));
}

std::vector<std::string_view> pathNames(std::string_view path) {
    std::vector<std::string_view> names;
    appendNames(names, path, [](char c) { return c == '/'; });
    return names;
}

std::string foldCase(std::string_view name) {
    std::string folded(name);
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const auto byte = static_cast<unsigned char>(folded[i]);
        if (byte >= 'A' && byte <= 'Z') {
            folded[i] = static_cast<char>(byte - 'A' + 'a');
        } else if (byte == 0xC3 && i + 1 < folded.size()) {
            // U+00C0..U+00DE in UTF-8 is C3 80..C3 9E; U+00D7 (×) has no lower case.
            const auto next = static_cast<unsigned char>(folded[i + 1]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97)
                folded[i + 1] = static_cast<char>(next + 0x20);
            ++i;
        }
    }
    return folded;
}

bool hasWildcards(std::string_view name) noexcept {
    // One pass over the bytes: find_first_of would search its set for each.
    return std::any_of(name.begin(), name.end(), [](char c) { return c == '*' || c == '?'; });
}

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    return Wildcard(foldCase(pattern)).matches(foldCase(name));
}

namespace winpath {

namespace {

bool isSeparator(char c) noexcept {
    return c == '\\' || c == '/';
}

// Splits "\\server\share\rest" (both leading separators already checked) into
// its root "\\server\share" and the rest after it.
std::pair<std::string, std::string_view> splitUnc(std::string_view path) {
    std::size_t i = 2;
    const std::size_t serverStart = i;
    while (i < path.size() && !isSeparator(path[i]))
        ++i;
    std::string root = "\\\\";
    root.append(path.substr(serverStart, i - serverStart));
    while (i < path.size() && isSeparator(path[i]))
        ++i;
    const std::size_t shareStart = i;
    while (i < path.size() && !isSeparator(path[i]))
        ++i;
    if (i > shareStart) {
        root += '\\';
        root.append(path.substr(shareStart, i - shareStart));
    }
    return {root, path.substr(i)};
}

bool startsUnc(std::string_view path) noexcept {
    return path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
}

bool startsWithDrive(std::string_view path) noexcept {
    return path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':';
}

// The root of a full path ("C:" or "\\server\share") and the rest after it.
std::pair<std::string, std::string_view> splitRoot(std::string_view full) {
    if (startsUnc(full))
        return splitUnc(full);
    if (startsWithDrive(full))
        return {std::string(full.substr(0, 2)), full.substr(2)};
    return {std::string(), full};
}

} // namespace

std::string expand(std::string_view reference, std::string_view currentDir) {
    reference = beforeNul(reference);
    if (reference.empty())
        return {};

    std::string root;
    std::vector<std::string_view> names;
    std::string_view rest;

    if (startsUnc(reference)) {
        auto [uncRoot, after] = splitUnc(reference);
        root = std::move(uncRoot);
        rest = after;
    } else if (startsWithDrive(reference)) {
        root = std::string(reference.substr(0, 2));
        rest = reference.substr(2);
        const bool driveRelative = rest.empty() || !isSeparator(rest.front());
        const auto [currentRoot, currentRest] = splitRoot(currentDir);
        if (driveRelative && currentRoot.size() == 2 &&
            asciiUpper(currentRoot[0]) == asciiUpper(root[0])) {
            root = currentRoot;
            appendNames(names, currentRest, isSeparator);
        }
    } else if (isSeparator(reference.front())) {
        root = splitRoot(currentDir).first;
        rest = reference;
    } else {
        const auto [currentRoot, currentRest] = splitRoot(currentDir);
        root = currentRoot;
        appendNames(names, currentRest, isSeparator);
        rest = reference;
    }

    appendNames(names, rest, isSeparator);
    const bool trailingSeparator = !rest.empty() && isSeparator(rest.back());

    // Windows drops one trailing dot of each folder name ("..." becomes the
    // plain name "..", not a step up) and every trailing dot and blank of
    // the last name.
    const std::vector<std::string_view> resolved =
        resolveDots(names, [&](std::string_view name, bool isLast) {
            if (isLast && !trailingSeparator) {
                while (!name.empty() && (name.back() == '.' || name.back() == ' '))
                    name.remove_suffix(1);
            } else if (name.back() == '.') {
                name.remove_suffix(1);
            }
            return name;
        });

    std::string result = root;
    for (std::string_view name : resolved) {
        result += '\\';
        result += name;
    }
    if (resolved.empty() || resolved.back().empty() || trailingSeparator) {
        if (!resolved.empty() && resolved.back().empty())
            result.pop_back();
        result += '\\';
    }
    return result;
}

} // namespace winpath

namespace posixpath {

namespace {

// Whether the names of text between separators (sep) are all plain: none
// empty and none "." or "..". A leading separator is allowed where leading,
// a closing one where closing. One pass: this runs for nearly every reference.
template <typename IsSeparator>
bool plainNames(std::string_view text, IsSeparator isSeparator, bool leading, bool closing) {
    std::size_t i = leading && !text.empty() && isSeparator(text.front()) ? 1 : 0;
    if (closing && text.size() > i && isSeparator(text.back()))
        text.remove_suffix(1);
    if (i == text.size())
        return true;
    // Neither empty nor "." nor "..": those have at most two bytes, a dot at each end.
    const auto plain = [&](std::size_t from, std::size_t to) {
        return to > from && (to - from > 2 || text[from] != '.' || text[to - 1] != '.');
    };
    std::size_t nameAt = i;
    for (; i < text.size(); ++i) {
        if (!isSeparator(text[i]))
            continue;
        if (!plain(nameAt, i))
            return false;
        nameAt = i + 1;
    }
    return plain(nameAt, text.size());
}

} // namespace

bool isTidyFolder(std::string_view currentDir) {
    return currentDir.starts_with('/') &&
           plainNames(
               currentDir, [](char c) { return c == '/'; }, true, false);
}

std::string expand(std::string_view reference, std::string_view currentDir) {
    return expand(reference, currentDir, isTidyFolder(currentDir));
}

std::string expand(std::string_view reference, std::string_view currentDir, bool currentDirTidy) {
    reference = beforeNul(reference);
    if (reference.empty())
        return {};

    const auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
    // Most references name a file below a tidy current folder: joined as they
    // stand, with nothing to resolve.
    if (currentDirTidy && !isSeparator(reference.front()) &&
        plainNames(reference, isSeparator, false, true)) {
        std::string result;
        result.reserve(currentDir.size() + 1 + reference.size());
        if (currentDir.size() > 1)
            result += currentDir;
        result += '/';
        const std::size_t joinedAt = result.size();
        result += reference;
        std::replace(result.begin() + static_cast<std::ptrdiff_t>(joinedAt), result.end(), '\\',
                     '/');
        return result;
    }

    std::vector<std::string_view> names;
    if (!isSeparator(reference.front()))
        names = pathNames(currentDir);
    appendNames(names, reference, isSeparator);
    const std::vector<std::string_view> resolved =
        resolveDots(names, [](std::string_view name, bool) { return name; });

    std::string result;
    for (std::string_view name : resolved) {
        result += '/';
        result += name;
    }
    if (result.empty() || isSeparator(reference.back()))
        result += '/';
    return result;
}

} // namespace posixpath

} // namespace platform
