#pragma once
// The one walk through a text that every report writer escapes with: what
// counts as a character is base/Encoding.h's rule, and a writer only says how
// it writes each kind of byte.

#include "base/Encoding.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace check {

/// How one report form writes the bytes of a text.
struct EscapeRules {
    /// ASCII bytes written as "\" and a letter: "\b" "\f" "\n" "\r" "\t" for
    /// the controls, the byte itself for '"' and '\\'.
    std::string_view shortEscapes;
    /// The other bytes below 0x20, and 0x7F.
    void (*control)(std::string& out, unsigned char byte);
    /// A byte from 0x80 on that starts no well-formed UTF-8 sequence.
    void (*strayByte)(std::string& out, unsigned char byte);
    /// A well-formed UTF-8 sequence of two to four bytes.
    void (*sequence)(std::string& out, std::string_view bytes);
};

/// Appends text to out, byte by byte or sequence by sequence, as rules say;
/// printable ASCII is written as it is.
/// Whether none of the eight bytes of word needs escaping: each is printable
/// ASCII other than '"' and '\\'. The usual tests for a byte below, above or
/// equal to a value, on all eight at once; each tells only whether any byte
/// holds, which is all that is asked.
constexpr bool plainWord(std::uint64_t word) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    const auto anyZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const std::uint64_t below20 = (word - kOnes * 0x20) & ~word & kHighs;
    const std::uint64_t from7F = ((word + kOnes) | word) & kHighs;
    return (below20 | from7F | anyZero(word ^ (kOnes * '"')) | anyZero(word ^ (kOnes * '\\'))) == 0;
}

inline void appendEscaped(std::string& out, std::string_view text, const EscapeRules& rules) {
    // Printable ASCII other than '"' and '\\' is never escaped: such runs,
    // most of any path, are appended whole, found eight bytes at a time.
    const auto plain = [](unsigned char byte) {
        return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (plain(byte)) {
            std::size_t end = i + 1;
            for (std::uint64_t word = 0; text.size() - end >= sizeof word; end += sizeof word) {
                std::memcpy(&word, text.data() + end, sizeof word);
                if (!plainWord(word))
                    break;
            }
            while (end < text.size() && plain(static_cast<unsigned char>(text[end])))
                ++end;
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        if (byte >= 0x80) {
            if (const std::size_t length = base::utf8SequenceLength(text, i)) {
                rules.sequence(out, text.substr(i, length));
                i += length;
            } else {
                rules.strayByte(out, byte);
                ++i;
            }
            continue;
        }
        if (rules.shortEscapes.find(static_cast<char>(byte)) != std::string_view::npos) {
            static constexpr std::string_view kControls = "\b\f\n\r\t";
            static constexpr std::string_view kLetters = "bfnrt";
            const std::size_t control = kControls.find(static_cast<char>(byte));
            out += '\\';
            out += control == std::string_view::npos ? static_cast<char>(byte) : kLetters[control];
        } else if (byte < 0x20 || byte == 0x7F) {
            rules.control(out, byte);
        } else {
            out += static_cast<char>(byte);
        }
        ++i;
    }
}

} // namespace check
