#pragma once
// Reads the JSON files quendal-check is given (budget files, earlier
// reports) into a tree that remembers the line of every value, so that a
// file that is valid JSON but not what was expected can be refused with the
// line that is wrong, in German, not only a file that is not JSON at all.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace check {

/// A file refused: the 1-based line and the reason, in German.
class JsonError : public std::runtime_error {
public:
    JsonError(std::uint64_t line, const std::string& reason)
        : std::runtime_error(reason), m_line(line) {}
    [[nodiscard]] std::uint64_t line() const noexcept { return m_line; }

private:
    std::uint64_t m_line;
};

struct JsonMember;
struct JsonValue;

/// Refuses a file at line for reason (German, a sentence): throws JsonError.
[[noreturn]] void refuseAt(std::uint64_t line, const std::string& reason);

struct JsonValue {
    enum class Type { Null, Boolean, Number, String, Array, Object };
    Type type = Type::Null;
    std::uint64_t line = 1; ///< where the value starts
    bool boolean = false;
    double number = 0.0;
    std::string text; ///< a string's UTF-8 content, or a number as written
    std::vector<JsonValue> items;
    /// An object's members in file order, each with the line of its name.
    std::vector<JsonMember> members;

    /// The member called name, or nothing.
    [[nodiscard]] const JsonValue* member(std::string_view name) const;
    /// What the value is, in German ("eine Zahl", "ein Objekt", …), for messages.
    [[nodiscard]] std::string_view typeText() const;
};

/// A member of an object: its name and its value (whose line is the value's).
struct JsonMember {
    std::string name;
    JsonValue value;
};

/// value, when it is of type; else refuses it: "<what> muss <expected> sein,
/// nicht <its type>."
const JsonValue& expectType(const JsonValue& value, JsonValue::Type type, std::string_view what,
                            std::string_view expected);

/// Parses text as one JSON document (RFC 8259: no comments, no trailing
/// commas, UTF-8; a byte-order mark at the start is skipped). Nesting deeper
/// than 256 levels, duplicate member names and strings that are not valid
/// UTF-8 are refused too, since no file meant for this program has them.
/// Throws JsonError with the line of the first fault.
[[nodiscard]] JsonValue parseJson(std::string_view text);

} // namespace check
