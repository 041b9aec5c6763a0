/*
 * Parses JSON text strictly into a JsonValue tree, and throws JsonError with a line number and a
 * German message at the first fault. Parser moves a cursor over the text and counts lines as it
 * skips whitespace. parseValue dispatches to object, array, string, number or literal parsing and
 * recurses for nested values, with a limit on the depth. Strings must be UTF-8, and their escapes
 * are decoded into UTF-8. After parsing, member, expectType and refuseAt let callers find members
 * and reject values with messages that point to the line where the value began.
 */
#include "JsonReader.h"

#include "TextReport.h"

#include "base/Encoding.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace check {

namespace {

// This limit bounds parseValue's recursion. The top value has depth 0, so 256 nested arrays parse
// and the 257th is refused.
constexpr int kMaxDepth = 256;

// Encodes a code point as one to four UTF-8 bytes; for example U+00E4 becomes 0xC3 0xA4. Callers
// pass no surrogate, and the largest value they can pass is 0x10FFFF, from a surrogate pair.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

class Parser {
public:
    // A leading UTF-8 byte order mark is skipped so that files saved with one still parse.
    explicit Parser(std::string_view text) : m_text(text) {
        if (m_text.starts_with("\xEF\xBB\xBF"))
            m_at = 3;
    }

    // The text must hold exactly one value, with nothing but whitespace around it; an empty file
    // or one that is only whitespace gets its own message.
    JsonValue document() {
        skipSpace();
        if (m_at == m_text.size())
            fail("Die Datei ist leer; ein JSON-Wert wird erwartet.");
        JsonValue value = parseValue(0);
        skipSpace();
        if (m_at != m_text.size())
            fail("Nach dem JSON-Wert folgt noch " + shown() + ".");
        return value;
    }

private:
    // The error carries the line the cursor has reached, which callers can move back first, as
    // parseObject does for a duplicate name.
    [[noreturn]] void fail(const std::string& reason) const { throw JsonError(m_line, reason); }

    /// The character at the cursor, quoted, for messages.
    [[nodiscard]] std::string shown() const {
        if (m_at >= m_text.size())
            return "das Ende der Datei";
        std::string out = "„";
        // characterEnd takes the whole character at the cursor, so a multibyte character is quoted
        // whole and not as a broken byte.
        appendVisible(out, m_text.substr(m_at, base::characterEnd(m_text, m_at) - m_at));
        return out + "“";
    }

    // Only the four JSON whitespace characters are skipped. Each newline passed advances m_line,
    // and that is the only place the line count grows, since raw newlines are refused inside
    // strings.
    void skipSpace() {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '\n')
                ++m_line;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
            ++m_at;
        }
    }

    bool take(char c) {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    // The line is taken before anything is read, so a value's line is the line where it starts. A
    // literal only has to match its word: in "truex" the stray letter is caught by the caller's
    // next check.
    JsonValue parseValue(int depth) {
        if (depth > kMaxDepth)
            fail("Die Werte sind tiefer als 256 Ebenen verschachtelt.");
        JsonValue value;
        value.line = m_line;
        if (m_at >= m_text.size())
            fail("Die Datei endet, wo ein Wert stehen muss.");
        const char c = m_text[m_at];
        if (c == '{') {
            value.type = JsonValue::Type::Object;
            parseObject(value, depth);
        } else if (c == '[') {
            value.type = JsonValue::Type::Array;
            parseArray(value, depth);
        } else if (c == '"') {
            value.type = JsonValue::Type::String;
            value.text = parseString();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            value.type = JsonValue::Type::Number;
            parseNumber(value);
        } else if (literal("true")) {
            value.type = JsonValue::Type::Boolean;
            value.boolean = true;
        } else if (literal("false")) {
            value.type = JsonValue::Type::Boolean;
        } else if (literal("null")) {
            value.type = JsonValue::Type::Null;
        } else {
            fail("Ein Wert wird erwartet, hier steht " + shown() + ".");
        }
        return value;
    }

    bool literal(std::string_view word) {
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    // A comma directly before '}' gets its own message about trailing commas. Each new name is
    // compared with every earlier member, so a duplicate is refused and members keep their order
    // from the file.
    void parseObject(JsonValue& value, int depth) {
        ++m_at; // '{'
        skipSpace();
        if (take('}'))
            return;
        for (;;) {
            skipSpace();
            if (m_at < m_text.size() && m_text[m_at] == '}')
                fail("Nach dem letzten Eintrag eines Objekts darf kein Komma stehen.");
            if (m_at >= m_text.size() || m_text[m_at] != '"')
                fail("Ein Name in doppelten Anführungszeichen wird erwartet, hier steht " +
                     shown() + ".");
            const std::uint64_t nameLine = m_line;
            std::string name = parseString();
            for (const JsonMember& member : value.members)
                if (member.name == name) {
                    m_line = nameLine;
                    fail("Der Name „" + visibleText(name) + "“ steht zweimal im selben Objekt.");
                }
            skipSpace();
            if (!take(':'))
                fail("Nach einem Namen wird „:“ erwartet, hier steht " + shown() + ".");
            skipSpace();
            value.members.push_back({std::move(name), parseValue(depth + 1)});
            skipSpace();
            if (take('}'))
                return;
            if (!take(','))
                fail("Nach einem Eintrag wird „,“ oder „}“ erwartet, hier steht " + shown() + ".");
        }
    }

    // This mirrors parseObject: an empty list returns at once, and a comma directly before ']' is
    // refused as a trailing comma.
    void parseArray(JsonValue& value, int depth) {
        ++m_at; // '['
        skipSpace();
        if (take(']'))
            return;
        for (;;) {
            skipSpace();
            if (m_at < m_text.size() && m_text[m_at] == ']')
                fail("Nach dem letzten Element einer Liste darf kein Komma stehen.");
            value.items.push_back(parseValue(depth + 1));
            skipSpace();
            if (take(']'))
                return;
            if (!take(','))
                fail("Nach einem Element wird „,“ oder „]“ erwartet, hier steht " + shown() + ".");
        }
    }

    static std::string visibleText(std::string_view text) {
        std::string out;
        appendVisible(out, text);
        return out;
    }

    unsigned hexDigits() {
        if (m_at + 4 > m_text.size())
            fail("Nach „\\u“ werden vier Hexadezimalziffern erwartet.");
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(m_text.data() + m_at, m_text.data() + m_at + 4, value, 16);
        if (error != std::errc{} || end != m_text.data() + m_at + 4)
            fail("Nach „\\u“ werden vier Hexadezimalziffern erwartet.");
        m_at += 4;
        return value;
    }

    std::string parseString() {
        ++m_at; // '"'
        std::string out;
        for (;;) {
            if (m_at >= m_text.size())
                fail("Eine Zeichenkette endet nicht vor dem Ende der Datei.");
            const auto c = static_cast<unsigned char>(m_text[m_at]);
            if (c == '"') {
                ++m_at;
                return out;
            }
            if (c < 0x20)
                fail("Eine Zeichenkette enthält ein Steuerzeichen (etwa einen Zeilenumbruch); "
                     "es muss als „\\n“ o. Ä. geschrieben werden.");
            if (c >= 0x80) {
                const std::size_t length = base::utf8SequenceLength(m_text, m_at);
                if (length == 0)
                    fail("Die Datei ist nicht in UTF-8 geschrieben.");
                out.append(m_text.substr(m_at, length));
                m_at += length;
                continue;
            }
            ++m_at;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (m_at >= m_text.size())
                fail("Eine Zeichenkette endet nicht vor dem Ende der Datei.");
            const char escape = m_text[m_at++];
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                out += escape;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                char32_t code = hexDigits();
                if (code >= 0xD800 && code < 0xDC00 && m_text.substr(m_at, 2) == "\\u") {
                    m_at += 2;
                    const unsigned low = hexDigits();
                    if (low < 0xDC00 || low >= 0xE000)
                        fail("Auf die erste Hälfte eines Ersatzpaars „\\uD8xx“ folgt keine "
                             "zweite.");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xD800 && code < 0xE000) {
                    fail("Eine Hälfte eines Ersatzpaars („\\uD800“ bis „\\uDFFF“) steht allein.");
                }
                appendUtf8(out, code);
                break;
            }
            default:
                // The cursor steps back onto the escape letter so that the message can quote it.
                --m_at;
                fail("Unbekannte Schreibweise „\\" + visibleText(m_text.substr(m_at, 1)) +
                     "“ in einer Zeichenkette.");
            }
        }
    }

    // The grammar is JSON's: an optional minus, then "0" or digits with no leading zero, an
    // optional fraction with at least one digit, and an optional exponent whose sign may be left
    // out. The source text is kept in value.text beside the double.
    void parseNumber(JsonValue& value) {
        const std::size_t start = m_at;
        auto digits = [&] {
            const std::size_t from = m_at;
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                ++m_at;
            return m_at - from;
        };
        take('-');
        const std::size_t intStart = m_at;
        const std::size_t intDigits = digits();
        // The message quotes one character past the digits read, so "-x" is shown as "-x" and "01"
        // with the character after it.
        if (intDigits == 0 || (intDigits > 1 && m_text[intStart] == '0'))
            fail("Ungültige Zahl: " + visibleText(m_text.substr(start, m_at - start + 1)) + ".");
        if (take('.') && digits() == 0)
            fail("Ungültige Zahl: nach dem Punkt fehlen Ziffern.");
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            if (digits() == 0)
                fail("Ungültige Zahl: nach dem Exponentenzeichen fehlen Ziffern.");
        }
        value.text = std::string(m_text.substr(start, m_at - start));
        // from_chars for double is locale-free and exact.
        const auto [end, error] =
            std::from_chars(value.text.data(), value.text.data() + value.text.size(), value.number);
        // A number too large for a double, such as 1e400, makes from_chars report an error or
        // yields a value that is not finite; either way it is refused.
        if (error != std::errc{} || !std::isfinite(value.number))
            fail("Die Zahl " + value.text + " ist zu groß.");
        (void)end;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::uint64_t m_line = 1;
};

} // namespace

// This is a linear search that returns the first member with that name, or nullptr when there is
// none. Since the parser refuses duplicate names, the first match is the only one.
const JsonValue* JsonValue::member(std::string_view name) const {
    for (const JsonMember& m : members)
        if (m.name == name)
            return &m.value;
    return nullptr;
}

// Gives a German phrase with its article, used by expectType as the "nicht …" part of its message.
std::string_view JsonValue::typeText() const {
    switch (type) {
    case Type::Null:
        return "null";
    case Type::Boolean:
        return "ein Wahrheitswert";
    case Type::Number:
        return "eine Zahl";
    case Type::String:
        return "eine Zeichenkette";
    case Type::Array:
        return "eine Liste";
    case Type::Object:
        return "ein Objekt";
    }
    return "ein Wert";
}

JsonValue parseJson(std::string_view text) {
    return Parser(text).document();
}

// Lets callers reject a value they have already parsed with the same JsonError as a syntax fault,
// placed at the line they pass, normally value.line.
void refuseAt(std::uint64_t line, const std::string& reason) {
    throw JsonError(line, reason);
}

// Returns value unchanged so calls can be chained. With what "version" and expected "eine Zahl", a
// string gives "version muss eine Zahl sein, nicht eine Zeichenkette."
const JsonValue& expectType(const JsonValue& value, JsonValue::Type type, std::string_view what,
                            std::string_view expected) {
    if (value.type != type)
        refuseAt(value.line, std::string(what) + " muss " + std::string(expected) +
                                 " sein, nicht " + std::string(value.typeText()) + ".");
    return value;
}

} // namespace check
