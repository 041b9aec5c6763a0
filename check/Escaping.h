#pragma once
// The one walk through a text that every report writer escapes with: what
// counts as a character is base/Encoding.h's rule, and a writer only says how
// it writes each kind of byte.

#include "base/Encoding.h"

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
inline void appendEscaped(std::string& out, std::string_view text, const EscapeRules& rules) {
    // Printable ASCII passes unchanged but for '"' and '\\' where they have short
    // escapes; such runs, most of any name, are appended whole.
    const bool quoteEscaped = rules.shortEscapes.find('"') != std::string_view::npos;
    const bool backslashEscaped = rules.shortEscapes.find('\\') != std::string_view::npos;
    const auto passes = [&](unsigned char byte) {
        return byte >= 0x20 && byte < 0x7F && !(byte == '"' && quoteEscaped) &&
               !(byte == '\\' && backslashEscaped);
    };
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t run = i;
        while (run < text.size() && passes(static_cast<unsigned char>(text[run])))
            ++run;
        if (run > i) {
            out.append(text.substr(i, run - i));
            i = run;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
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
