#pragma once
// The wildcards of a directory search ("*" and "?"), taken apart once so that
// matching a pattern against a name costs time in proportion to their
// lengths, whatever the pattern: a folder of 20,000 names of 240 bytes and a
// pattern "*aaa…ab" cost 20,000 short passes, not 20,000 × 240 restarts.
//
// The rule (wildcardMatch in PathRules.h): the folded pattern and the folded
// name are compared from the left; "*" takes any run of characters, "?"
// exactly one character, every other byte itself; a pattern ending in ".*"
// also matches the name without that extension. A character is what
// base/Encoding.h decodes: one well-formed UTF-8 sequence, or one byte that
// starts none.
//
// How it is kept cheap, and why the results are those of the rule:
//
// - Every position the comparison reaches lies on a character boundary of
//   the name, as long as no byte of the pattern that stands alone (a lead
//   byte 0xC2–0xF4 not followed by its sequence, as in a Windows-1252
//   reference) meets the lead byte of a whole character of the name. Then
//   the rule is the textbook glob on characters, where the parts between
//   stars can be placed leftmost one after another: the first part at the
//   start of the name, the last at its end, each middle one at its first
//   occurrence after the part before it. Each occurrence is found in one
//   pass: Knuth–Morris–Pratt for a part without "?", a bit-parallel search
//   (one machine word per 64 characters of the part) for a part with it.
// - Otherwise (a lone pattern byte meets the start of a character, so the
//   comparison may stop inside it) the name is compared byte by byte, as
//   the rule reads; that costs up to name × pattern steps and happens only
//   for such names.
// - literalPrefix and literalSuffix are bytes every matching name begins
//   and ends with: a folder can be narrowed by them before any name is
//   matched.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Wildcard {
public:
    /// foldedPattern: a pattern already foldCase'd (PathRules.h).
    explicit Wildcard(std::string_view foldedPattern);
    ~Wildcard();
    Wildcard(Wildcard&&) noexcept;
    Wildcard& operator=(Wildcard&&) noexcept;

    /// True when the pattern matches foldedName (already foldCase'd).
    [[nodiscard]] bool matches(std::string_view foldedName) const;
    /// The same, adding to steps the characters and bytes it compared: at
    /// most a small multiple of name and pattern length, except for the
    /// byte-by-byte names above.
    [[nodiscard]] bool matches(std::string_view foldedName, std::size_t& steps) const;

    /// Bytes that every name the pattern matches begins with.
    [[nodiscard]] std::string_view literalPrefix() const noexcept { return m_prefix; }
    /// Bytes that every name the pattern matches ends with.
    [[nodiscard]] std::string_view literalSuffix() const noexcept { return m_suffix; }

private:
    struct Segment;
    // One reading of the pattern: there are two when it ends in ".*".
    struct Form;
    std::vector<Form> m_forms;
    std::string m_prefix;
    std::string m_suffix;
};

/// The rule itself, byte by byte from the left with one way back to the last
/// "*" (what wildcardMatch did before Wildcard): kept as the reference the
/// tests and the fuzzer hold Wildcard against, and for the names Wildcard
/// compares byte by byte. foldedPattern without the ".*" reading.
[[nodiscard]] bool greedyWildcardMatch(std::string_view foldedPattern, std::string_view foldedName,
                                       std::size_t* steps = nullptr) noexcept;

} // namespace platform
