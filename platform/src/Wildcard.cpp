#include "platform/Wildcard.h"

#include "base/Encoding.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {

namespace {

// A character as one number: a byte that starts no sequence is itself
// (0–0xFF), a well-formed sequence is its bytes packed from the left
// (0xC280 and above), so two characters are equal exactly when their bytes
// are. "?" is kAnyCharacter, which no character packs to.
using Character = std::uint32_t;
constexpr Character kAnyCharacter = 0xFFFFFFFF;

constexpr unsigned kFirstLead = 0xC2; // the lead bytes of well-formed sequences
constexpr unsigned kLastLead = 0xF4;

std::uint64_t leadBit(unsigned char byte) {
    return std::uint64_t{1} << (byte - kFirstLead);
}

bool isLead(unsigned char byte) {
    return byte >= kFirstLead && byte <= kLastLead;
}

// The character at text[i] and its length in bytes.
std::pair<Character, std::size_t> characterAt(std::string_view text, std::size_t i) {
    const std::size_t length = base::utf8SequenceLength(text, i);
    if (length == 0)
        return {static_cast<unsigned char>(text[i]), 1};
    Character packed = 0;
    for (std::size_t k = 0; k < length; ++k)
        packed = (packed << 8) | static_cast<unsigned char>(text[i + k]);
    return {packed, length};
}

} // namespace

// A run of the pattern between stars, as characters ("?" as kAnyCharacter).
struct Wildcard::Segment {
    std::vector<Character> characters;
    bool hasAny = false;
    // Without "?": the Knuth–Morris–Pratt table, failure[i] the length of
    // the longest proper border of characters[0..i].
    std::vector<std::uint32_t> failure;
    // With "?": for the bit-parallel search, one bit per character of the
    // segment (words of 64), set where a character may stand there.
    std::size_t words = 0;
    std::vector<std::uint64_t> anyMask;                    // the "?" places: any character fits
    std::vector<std::pair<Character, std::size_t>> maskAt; // character -> offset in masks, sorted
    std::vector<std::uint64_t> masks;

    [[nodiscard]] std::size_t size() const { return characters.size(); }

    void prepare() {
        if (!hasAny) {
            failure.assign(characters.size(), 0);
            std::uint32_t k = 0;
            for (std::size_t i = 1; i < characters.size(); ++i) {
                while (k > 0 && characters[i] != characters[k])
                    k = failure[k - 1];
                if (characters[i] == characters[k])
                    ++k;
                failure[i] = k;
            }
            return;
        }
        words = (characters.size() + 63) / 64;
        anyMask.assign(words, 0);
        std::vector<Character> distinct;
        for (std::size_t i = 0; i < characters.size(); ++i) {
            if (characters[i] == kAnyCharacter)
                anyMask[i / 64] |= std::uint64_t{1} << (i % 64);
            else
                distinct.push_back(characters[i]);
        }
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        masks.reserve(distinct.size() * words);
        for (const Character c : distinct) {
            maskAt.emplace_back(c, masks.size());
            const std::size_t offset = masks.size();
            masks.insert(masks.end(), anyMask.begin(), anyMask.end());
            for (std::size_t i = 0; i < characters.size(); ++i)
                if (characters[i] == c)
                    masks[offset + i / 64] |= std::uint64_t{1} << (i % 64);
        }
    }

    // True when the segment matches text at from (from + size() <= text.size()).
    bool matchesAt(const Character* text, std::size_t from, std::size_t& steps) const {
        for (std::size_t i = 0; i < characters.size(); ++i) {
            ++steps;
            if (characters[i] != kAnyCharacter && characters[i] != text[from + i])
                return false;
        }
        return true;
    }

    // The first place in text[from, end) where the whole segment occurs, or
    // end when there is none. One pass over text[from, end).
    std::size_t find(const Character* text, std::size_t from, std::size_t end,
                     std::size_t& steps) const {
        const std::size_t m = characters.size();
        if (end - from < m)
            return end;
        if (!hasAny) {
            std::uint32_t k = 0;
            for (std::size_t j = from; j < end; ++j) {
                ++steps;
                while (k > 0 && text[j] != characters[k]) {
                    k = failure[k - 1];
                    ++steps;
                }
                if (text[j] == characters[k])
                    ++k;
                if (k == m)
                    return j + 1 - m;
            }
            return end;
        }
        // Shift-And: bit i of state is set when characters[0..i] ends at j.
        std::array<std::uint64_t, 8> small{};
        std::vector<std::uint64_t> large;
        std::uint64_t* state = small.data();
        if (words > small.size()) {
            large.assign(words, 0);
            state = large.data();
        }
        const std::size_t lastWord = (m - 1) / 64;
        const std::uint64_t lastBit = std::uint64_t{1} << ((m - 1) % 64);
        for (std::size_t j = from; j < end; ++j) {
            const auto found =
                std::lower_bound(maskAt.begin(), maskAt.end(), text[j],
                                 [](const auto& entry, Character c) { return entry.first < c; });
            const std::uint64_t* mask = found != maskAt.end() && found->first == text[j]
                                            ? masks.data() + found->second
                                            : anyMask.data();
            std::uint64_t carry = 1; // a new start at every character
            for (std::size_t w = 0; w < words; ++w) {
                ++steps;
                const std::uint64_t next = state[w] >> 63;
                state[w] = ((state[w] << 1) | carry) & mask[w];
                carry = next;
            }
            if (state[lastWord] & lastBit)
                return j + 1 - m;
        }
        return end;
    }
};

struct Wildcard::Form {
    std::string pattern;         // for the byte-by-byte way
    std::uint64_t loneLeads = 0; // leadBit of each lead byte that stands alone in the pattern
    bool hasStar = false;
    Segment head;                // before the first star (the whole pattern without one)
    std::vector<Segment> middle; // between stars, none empty
    Segment tail;                // after the last star
    std::string prefix;          // the bytes before the first wildcard
    std::string suffix;          // the bytes after the last wildcard

    explicit Form(std::string_view folded) : pattern(folded) {
        const std::size_t firstWild = folded.find_first_of("*?");
        const std::size_t lastWild = folded.find_last_of("*?");
        prefix = folded.substr(0, firstWild);
        suffix = lastWild == std::string_view::npos ? std::string(folded)
                                                    : std::string(folded.substr(lastWild + 1));
        std::vector<Segment> parts(1);
        for (std::size_t i = 0; i < folded.size();) {
            if (folded[i] == '*') {
                parts.emplace_back();
                ++i;
            } else if (folded[i] == '?') {
                parts.back().characters.push_back(kAnyCharacter);
                parts.back().hasAny = true;
                ++i;
            } else {
                const auto [character, length] = characterAt(folded, i);
                const auto byte = static_cast<unsigned char>(folded[i]);
                if (length == 1 && isLead(byte))
                    loneLeads |= leadBit(byte);
                parts.back().characters.push_back(character);
                i += length;
            }
        }
        hasStar = parts.size() > 1;
        head = std::move(parts.front());
        head.prepare();
        if (hasStar) {
            tail = std::move(parts.back());
            tail.prepare();
            for (std::size_t k = 1; k + 1 < parts.size(); ++k) {
                if (parts[k].characters.empty())
                    continue;
                middle.push_back(std::move(parts[k]));
                middle.back().prepare();
            }
        }
    }

    bool matches(std::string_view name, std::size_t& steps) const {
        std::array<Character, 256> small{};
        std::vector<Character> large;
        Character* text = small.data();
        if (name.size() > small.size()) {
            large.resize(name.size());
            text = large.data();
        }
        std::size_t n = 0;
        for (std::size_t i = 0; i < name.size(); ++n) {
            ++steps;
            const auto [character, length] = characterAt(name, i);
            // A lone pattern byte could stop the comparison inside this character.
            if (length > 1 && (loneLeads & leadBit(static_cast<unsigned char>(name[i]))) != 0)
                return greedyWildcardMatch(pattern, name, &steps);
            text[n] = character;
            i += length;
        }

        if (!hasStar)
            return n == head.size() && head.matchesAt(text, 0, steps);
        if (head.size() + tail.size() > n)
            return false;
        if (!head.matchesAt(text, 0, steps) || !tail.matchesAt(text, n - tail.size(), steps))
            return false;
        std::size_t from = head.size();
        const std::size_t end = n - tail.size();
        for (const Segment& segment : middle) {
            const std::size_t at = segment.find(text, from, end, steps);
            if (at == end)
                return false;
            from = at + segment.size();
        }
        return true;
    }
};

Wildcard::Wildcard(std::string_view foldedPattern) {
    m_forms.emplace_back(foldedPattern);
    m_prefix = m_forms.front().prefix;
    m_suffix = m_forms.front().suffix;
    if (foldedPattern.size() >= 2 && foldedPattern.ends_with(".*")) {
        const Form& bare = m_forms.emplace_back(foldedPattern.substr(0, foldedPattern.size() - 2));
        // What both readings share.
        const auto prefixEnd =
            std::mismatch(m_prefix.begin(), m_prefix.end(), bare.prefix.begin(), bare.prefix.end());
        m_prefix.erase(prefixEnd.first, m_prefix.end());
        const auto suffixEnd = std::mismatch(m_suffix.rbegin(), m_suffix.rend(),
                                             bare.suffix.rbegin(), bare.suffix.rend());
        m_suffix.erase(m_suffix.begin(), suffixEnd.first.base());
    }
}

Wildcard::~Wildcard() = default;
Wildcard::Wildcard(Wildcard&&) noexcept = default;
Wildcard& Wildcard::operator=(Wildcard&&) noexcept = default;

bool Wildcard::matches(std::string_view foldedName) const {
    std::size_t steps = 0;
    return matches(foldedName, steps);
}

bool Wildcard::matches(std::string_view foldedName, std::size_t& steps) const {
    ++steps;
    if (!foldedName.starts_with(m_prefix) || !foldedName.ends_with(m_suffix))
        return false;
    for (const Form& form : m_forms) {
        if (form.matches(foldedName, steps))
            return true;
    }
    return false;
}

bool greedyWildcardMatch(std::string_view pattern, std::string_view name,
                         std::size_t* steps) noexcept {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starPattern = std::string_view::npos;
    std::size_t starName = 0;
    std::size_t count = 0;
    while (n < name.size()) {
        ++count;
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n = base::characterEnd(name, n);
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (starPattern != std::string_view::npos) {
            p = starPattern + 1;
            starName = base::characterEnd(name, starName);
            n = starName;
        } else {
            break;
        }
    }
    if (steps != nullptr)
        *steps += count;
    if (n < name.size())
        return false;
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace platform
