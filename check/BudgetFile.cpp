/*
 * Reads a budget.json text into Budget objects and matches a page's site path against their paths.
 * Every level of the JSON tree is checked in turn: its type, its allowed members and its values.
 * Anything outside the format is refused through refuseAt, with the line of the offending value.
 * The paths work as robots.txt style patterns. decodePattern turns a path into bytes that are
 * either literal or marks, budgetPathMatches runs a greedy match over them, and budgetFor picks
 * the last budget whose pattern fits.
 */
#include "BudgetFile.h"

#include "JsonReader.h"

#include <algorithm>
#include <initializer_list>

namespace check {

namespace {

// Indexed by ResourceType, so this order and the enum's must stay the same. readLimits turns a
// found position into the enum, and resourceTypeName turns the enum back into a position.
constexpr std::array<std::string_view, kResourceTypeCount> kTypeNames = {
    "document", "font", "image", "media", "other", "script", "stylesheet", "third-party", "total",
};

// Wraps a name in the German typographic quotes that every refusal message uses.
std::string quoted(std::string_view text) {
    return "„" + std::string(text) + "“";
}

/// Refuses members of object other than the allowed ones.
void allowOnly(const JsonValue& object, std::string_view what,
               std::initializer_list<std::string_view> allowed) {
    // The refusal is placed at the unknown member's own line and lists every allowed name, e.g.
    // „foo“ ist kein Eintrag eines Budgets (erlaubt: „path“, „resourceSizes“, …).
    for (const auto& [name, value] : object.members)
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            std::string list;
            for (const std::string_view a : allowed)
                list += (list.empty() ? "" : ", ") + quoted(a);
            refuseAt(value.line, quoted(name) + " ist kein Eintrag " + std::string(what) +
                                     " (erlaubt: " + list + ").");
        }
}

const JsonValue& required(const JsonValue& object, std::string_view name, std::string_view what) {
    const JsonValue* value = object.member(name);
    if (!value)
        refuseAt(object.line, std::string(what) + " braucht " + quoted(name) + ".");
    return *value;
}

// The budget must be present and be a number not below 0. A budget of 0 is accepted and allows
// nothing.
double budgetNumber(const JsonValue& entry) {
    const JsonValue& budget = required(entry, "budget", "Ein Eintrag");
    expectType(budget, JsonValue::Type::Number, "„budget“", "eine Zahl");
    if (budget.number < 0)
        refuseAt(budget.line, "„budget“ darf nicht negativ sein.");
    return budget.number;
}

std::vector<ResourceLimit> readLimits(const JsonValue& list, std::string_view listName) {
    expectType(list, JsonValue::Type::Array, quoted(listName), "eine Liste");
    std::vector<ResourceLimit> limits;
    for (const JsonValue& entry : list.items) {
        expectType(entry, JsonValue::Type::Object, "Ein Eintrag von " + quoted(listName),
                   "ein Objekt");
        allowOnly(entry, "von " + quoted(listName), {"resourceType", "budget"});
        const JsonValue& type = required(entry, "resourceType", "Ein Eintrag");
        expectType(type, JsonValue::Type::String, "„resourceType“", "eine Zeichenkette");
        // Names are compared byte for byte, so "Image" or "third_party" are not known types.
        const auto known = std::find(kTypeNames.begin(), kTypeNames.end(), type.text);
        if (known == kTypeNames.end()) {
            std::string names;
            for (const std::string_view name : kTypeNames)
                names += (names.empty() ? "" : ", ") + std::string(name);
            refuseAt(type.line,
                     quoted(type.text) + " ist keine Art von Ressource (bekannt: " + names + ").");
        }
        // The position in kTypeNames becomes the enum value: "image" is at index 2 and so gives
        // ResourceType::Image.
        const auto kind = static_cast<ResourceType>(known - kTypeNames.begin());
        // Duplicates are looked for only within this one list, so a type may stand in both
        // resourceSizes and resourceCounts. The message points back to the line of the first
        // entry.
        for (const ResourceLimit& earlier : limits)
            if (earlier.type == kind)
                refuseAt(type.line, quoted(type.text) + " steht zweimal in " + quoted(listName) +
                                        " (zuerst in Zeile " + std::to_string(earlier.line) + ").");
        // The budget is read only after the type has passed, so a bad type is reported before a
        // bad budget in the same entry.
        limits.push_back({kind, budgetNumber(entry), entry.line});
    }
    return limits;
}

std::vector<TimingLimit> readTimings(const JsonValue& list) {
    expectType(list, JsonValue::Type::Array, "„timings“", "eine Liste");
    std::vector<TimingLimit> timings;
    for (const JsonValue& entry : list.items) {
        expectType(entry, JsonValue::Type::Object, "Ein Eintrag von „timings“", "ein Objekt");
        allowOnly(entry, "von „timings“", {"metric", "budget", "tolerance"});
        const JsonValue& metric = required(entry, "metric", "Ein Eintrag von „timings“");
        expectType(metric, JsonValue::Type::String, "„metric“", "eine Zeichenkette");
        for (const TimingLimit& earlier : timings)
            if (earlier.metric == metric.text)
                refuseAt(metric.line, quoted(metric.text) + " steht zweimal in „timings“.");
        // A tolerance only has to be a number; it is not kept in TimingLimit.
        if (const JsonValue* tolerance = entry.member("tolerance"))
            expectType(*tolerance, JsonValue::Type::Number, "„tolerance“", "eine Zahl");
        timings.push_back({metric.text, budgetNumber(entry), entry.line});
    }
    return timings;
}

// "/blog/" and "/blog$" pass, while "blog" and "/a$b" are refused. The check looks at the raw
// text, so an encoded byte passes here and is later taken as literal.
std::string readPath(const JsonValue& path) {
    expectType(path, JsonValue::Type::String, "„path“", "eine Zeichenkette");
    const std::string& text = path.text;
    if (!text.starts_with('/'))
        refuseAt(path.line, "„path“ muss mit „/“ beginnen (der Pfad unter der Wurzel der Site).");
    const std::size_t dollar = text.find('$');
    if (dollar != std::string::npos && dollar + 1 != text.size())
        refuseAt(path.line, "„$“ darf in „path“ nur am Ende stehen.");
    return text;
}

// Options are checked for their shape only and then dropped: firstPartyHostnames must be a list of
// strings.
void readOptions(const JsonValue& options) {
    expectType(options, JsonValue::Type::Object, "„options“", "ein Objekt");
    allowOnly(options, "von „options“", {"firstPartyHostnames"});
    if (const JsonValue* hosts = options.member("firstPartyHostnames")) {
        expectType(*hosts, JsonValue::Type::Array, "„firstPartyHostnames“", "eine Liste");
        for (const JsonValue& host : hosts->items)
            expectType(host, JsonValue::Type::String, "Ein Eintrag von „firstPartyHostnames“",
                       "eine Zeichenkette");
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    // OR-ing with 0x20 folds ASCII capitals to lower case, so 'A'–'F' and 'a'–'f' both count as
    // hex digits. Any other character gives -1.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

/// The pattern's bytes, "%xx" decoded; '*' and '$' stay marks (a decoded
/// "%2A" is a literal '*', kept apart by the flag).
struct PatternByte {
    char byte;
    bool literal;
};

std::vector<PatternByte> decodePattern(std::string_view pattern) {
    std::vector<PatternByte> out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The escape is decoded only when two hex digits follow. A "%" with too few characters
        // left, as in a trailing "%4", or with a non-hex digit after it, stays a plain literal
        // '%'.
        if (pattern[i] == '%' && i + 2 < pattern.size() && hexValue(pattern[i + 1]) >= 0 &&
            hexValue(pattern[i + 2]) >= 0) {
            // E.g. "/a%2A" gives '/', 'a' and a literal '*' that matches only a '*' in the path.
            out.push_back(
                {static_cast<char>(hexValue(pattern[i + 1]) * 16 + hexValue(pattern[i + 2])),
                 true});
            i += 2;
        } else {
            // Only a raw '*' or '$' is a mark; every other byte must match itself.
            out.push_back({pattern[i], pattern[i] != '*' && pattern[i] != '$'});
        }
    }
    return out;
}

} // namespace

// Looks the name up by the enum's numeric value.
std::string_view resourceTypeName(ResourceType type) {
    return kTypeNames[static_cast<std::size_t>(type)];
}

// Every member of a budget is optional. A budget without "path" keeps an empty path, which
// budgetFor treats as matching every page.
std::vector<Budget> readBudgetFile(std::string_view text) {
    const JsonValue root = parseJson(text);
    expectType(root, JsonValue::Type::Array, "Die Budgetdatei", "eine Liste von Budgets");
    std::vector<Budget> budgets;
    for (const JsonValue& entry : root.items) {
        expectType(entry, JsonValue::Type::Object, "Ein Budget", "ein Objekt");
        allowOnly(entry, "eines Budgets",
                  {"path", "resourceSizes", "resourceCounts", "timings", "options"});
        Budget budget;
        budget.line = entry.line;
        if (const JsonValue* path = entry.member("path"))
            budget.path = readPath(*path);
        if (const JsonValue* sizes = entry.member("resourceSizes"))
            budget.sizes = readLimits(*sizes, "resourceSizes");
        if (const JsonValue* counts = entry.member("resourceCounts"))
            budget.counts = readLimits(*counts, "resourceCounts");
        if (const JsonValue* timings = entry.member("timings"))
            budget.timings = readTimings(*timings);
        if (const JsonValue* options = entry.member("options"))
            readOptions(*options);
        budgets.push_back(std::move(budget));
    }
    return budgets;
}

bool budgetPathMatches(std::string_view pattern, std::string_view sitePath) {
    std::vector<PatternByte> bytes = decodePattern(pattern);
    // Only a '$' mark at the very end anchors. readPath already refuses a raw '$' elsewhere, so an
    // anchor is always the last byte.
    const bool anchored = !bytes.empty() && !bytes.back().literal && bytes.back().byte == '$';
    if (anchored)
        bytes.pop_back();
    // Greedy matching with one backtrack point: linear for '*' alone.
    std::size_t p = 0;
    std::size_t s = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starS = 0;
    for (;;) {
        // The whole pattern has been used up. Unanchored, the path may go on; anchored, any bytes
        // left over fall through to the backtrack below.
        if (p == bytes.size()) {
            if (!anchored || s == sitePath.size())
                return true; // a prefix matches unless anchored
        } else if (!bytes[p].literal && bytes[p].byte == '*') {
            // Remembers where the star stands and first lets it match nothing.
            starP = p++;
            starS = s;
            continue;
        } else if (s < sitePath.size() && bytes[p].byte == sitePath[s]) {
            ++p;
            ++s;
            continue;
        }
        // On a mismatch, the last '*' takes one more byte and matching resumes after it. E.g.
        // "/b*x$" against "/blog/x": the star grows over "log/" until 'x' meets 'x' and the path
        // ends together with the pattern. Without a star, or with the path used up, the match
        // fails.
        if (starP == std::string_view::npos || starS >= sitePath.size())
            return false;
        p = starP + 1;
        s = ++starS;
    }
}

const Budget* budgetFor(const std::vector<Budget>& budgets, std::string_view sitePath) {
    // Searching from the end makes the last matching budget win. An empty path matches everything,
    // so an unconditional budget placed last overrides all earlier ones.
    const auto last = std::find_if(budgets.rbegin(), budgets.rend(), [&](const Budget& budget) {
        return budget.path.empty() || budgetPathMatches(budget.path, sitePath);
    });
    // The pointer points into budgets and stays valid only while that vector is not changed.
    return last == budgets.rend() ? nullptr : &*last;
}

} // namespace check
