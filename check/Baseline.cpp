/*
 * Reads an earlier quendal-check JSON report as a baseline, refusing any report whose schema
 * version or judged size kind differs from this run's. BaselineMatcher then pairs each page of
 * this run with one baseline entry, by site path or by full path, and untaken lists the entries
 * that were never paired. parseMaxGrowth reads a growth limit in bytes or per cent, and
 * growthAgainst compares the current size with the paired entry against that limit. The text
 * functions turn the outcome into German messages.
 */
#include "Baseline.h"

#include "JsonReader.h"
#include "JsonReport.h"

#include "analysis/Analysis.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace check {

namespace {

// Wraps the text in German low and high quotation marks, for use in messages.
std::string quoted(std::string_view text) {
    return "„" + std::string(text) + "“";
}

// Used only in messages, after the version has been checked to be 1 or 2.
std::string_view versionKind(std::int64_t version) {
    return version == 2 ? "--web" : "klassische Analyse";
}

/// A whole number as written, or nothing ("1.5", "1e3", out of range).
std::optional<std::int64_t> wholeNumber(const JsonValue& value) {
    // A leading minus still parses, so "-3" comes back as −3. Callers such as size check the sign
    // themselves.
    if (value.type != JsonValue::Type::Number)
        return std::nullopt;
    std::int64_t number = 0;
    const char* end = value.text.data() + value.text.size();
    const auto [stop, error] = std::from_chars(value.text.data(), end, number);
    if (error != std::errc{} || stop != end)
        return std::nullopt;
    return number;
}

/// The name member key of entry as the report wrote it: its exact bytes from
/// "<key>Bytes" when the name is not UTF-8. Nothing when it is absent.
std::optional<std::string> name(const JsonValue& entry, std::string_view key) {
    // A member that is present but not a string is refused. When a "<key>Bytes" member exists, for
    // example "pageBytes", its decoded Base64 replaces the text member.
    const JsonValue* value = entry.member(key);
    if (!value)
        return std::nullopt;
    expectType(*value, JsonValue::Type::String, quoted(key), "eine Zeichenkette");
    const std::string bytesKey = std::string(key) + "Bytes";
    const JsonValue* bytes = entry.member(bytesKey);
    if (!bytes)
        return value->text;
    expectType(*bytes, JsonValue::Type::String, quoted(bytesKey), "eine Zeichenkette");
    std::optional<std::string> decoded = fromBase64(bytes->text);
    if (!decoded)
        refuseAt(bytes->line, quoted(bytesKey) + " ist kein Base64.");
    return decoded;
}

// The member is required. A missing member is refused at the entry's line, and a fraction or
// negative value at the value's line.
std::int64_t size(const JsonValue& entry, std::string_view key) {
    const JsonValue* value = entry.member(key);
    if (!value)
        refuseAt(entry.line, "Eine analysierte Seite braucht " + quoted(key) + ".");
    const std::optional<std::int64_t> number = wholeNumber(*value);
    if (!number || *number < 0)
        refuseAt(value->line, quoted(key) + " muss eine ganze Zahl ab 0 sein.");
    return *number;
}

// The size the earlier run judged the page by, which must be the one this run judges.
std::int64_t judgedSize(const JsonValue& entry, int version, bool compressed) {
    // A version 1 report is always judged by its on-disk size. In version 2, an explicit
    // judgedSize decides; without one, the mere presence of gzipBytes means the page was judged by
    // gzip. For example, an entry with "judgedSize":"gzip", "gzipBytes":1200 and "totalBytes":5000
    // yields 1200 in a --compressed run and is refused otherwise. Refusing both mismatches keeps
    // gzip sizes from ever being compared with sizes on disk.
    bool gzip = false;
    if (version == 2) {
        if (const JsonValue* judged = entry.member("judgedSize")) {
            expectType(*judged, JsonValue::Type::String, "„judgedSize“", "eine Zeichenkette");
            if (judged->text != "gzip" && judged->text != "onDisk")
                refuseAt(judged->line, quoted(judged->text) +
                                           " ist keine Größe für „judgedSize“ (bekannt: „onDisk“, "
                                           "„gzip“).");
            gzip = judged->text == "gzip";
        } else {
            gzip = entry.member("gzipBytes") != nullptr;
        }
    }
    if (compressed && !gzip)
        refuseAt(entry.line,
                 "Der Vergleichsbericht hat für diese Seite keine gzip-Größe: er wurde ohne "
                 "--compressed erstellt, dieser Lauf urteilt nach der gzip-Größe. Bitte den "
                 "Vergleichsbericht mit „--web --compressed --json“ erstellen.");
    if (!compressed && gzip)
        refuseAt(entry.line,
                 "Der Vergleichsbericht urteilt nach der gzip-Größe (--compressed), dieser Lauf "
                 "nach der Größe auf dem Datenträger. Bitte den Vergleichsbericht ohne "
                 "--compressed erstellen oder diesen Lauf mit --compressed starten.");
    return size(entry, gzip ? "gzipBytes" : "totalBytes");
}

} // namespace

// The checks run in this order: the root is an object, schemaVersion is 1 or 2, it matches this
// run (2 with web, 1 without), pages is a list, and then each entry is read.
BaselineReport readBaselineFile(std::string_view text, bool web, bool compressed) {
    const JsonValue root = parseJson(text);
    expectType(root, JsonValue::Type::Object, "Der Vergleichsbericht",
               "ein Objekt (ein Bericht von quendal-check --json)");
    const JsonValue* version = root.member("schemaVersion");
    if (!version)
        refuseAt(root.line, "Der Vergleichsbericht braucht „schemaVersion“ (ein Bericht von "
                            "quendal-check --json).");
    expectType(*version, JsonValue::Type::Number, "„schemaVersion“", "eine Zahl");
    const std::optional<std::int64_t> number = wholeNumber(*version);
    // A version such as "2.0" fails wholeNumber. The message quotes the version exactly as it was
    // written.
    if (!number || (*number != 1 && *number != 2))
        refuseAt(version->line, "Der Vergleichsbericht hat schemaVersion " + version->text +
                                    ", die dieses Programm nicht kennt (es kennt 1 und 2).");
    const int wanted = web ? 2 : 1;
    if (*number != wanted)
        refuseAt(version->line,
                 "Der Vergleichsbericht hat schemaVersion " + std::to_string(*number) + " (" +
                     std::string(versionKind(*number)) + "), dieser Lauf schreibt " +
                     std::to_string(wanted) + " (" + std::string(versionKind(wanted)) +
                     "); bitte mit denselben Optionen erstellen.");
    const JsonValue* pages = root.member("pages");
    if (!pages)
        refuseAt(root.line, "Der Vergleichsbericht braucht „pages“.");
    expectType(*pages, JsonValue::Type::Array, "„pages“", "eine Liste");

    BaselineReport report;
    // Every entry needs "page", but "sitePath" is optional. A single entry without it turns
    // bySitePath off for the whole report, and the matcher then keys every page by its full path.
    for (const JsonValue& entry : pages->items) {
        expectType(entry, JsonValue::Type::Object, "Ein Eintrag von „pages“", "ein Objekt");
        BaselinePage page;
        std::optional<std::string> full = name(entry, "page");
        if (!full)
            refuseAt(entry.line, "Ein Eintrag von „pages“ braucht „page“.");
        page.page = std::move(*full);
        if (std::optional<std::string> sitePath = name(entry, "sitePath"))
            page.sitePath = std::move(*sitePath);
        else
            report.bySitePath = false;
        // A page that failed then has no size; it is still there, not new.
        if (!entry.member("error"))
            page.bytes = judgedSize(entry, wanted, compressed);
        report.pages.push_back(std::move(page));
    }
    return report;
}

// Indices are pushed from last to first, so the back of each list holds the earliest entry. For
// example, entries 0 and 3 with one key give the list [3, 0]: the first take returns 0, the second
// 3, the third nothing.
BaselineMatcher::BaselineMatcher(const BaselineReport& report)
    : m_report(report), m_taken(report.pages.size(), false) {
    for (std::size_t i = report.pages.size(); i-- > 0;) {
        const BaselinePage& page = report.pages[i];
        m_byKey[report.bySitePath ? page.sitePath : page.page].push_back(i);
    }
}

// The key is chosen exactly as in the constructor. Each entry can be returned at most once.
const BaselinePage* BaselineMatcher::take(std::string_view sitePath, std::string_view fullPath) {
    const auto found = m_byKey.find(m_report.bySitePath ? sitePath : fullPath);
    if (found == m_byKey.end() || found->second.empty())
        return nullptr;
    const std::size_t index = found->second.back();
    found->second.pop_back();
    m_taken[index] = true;
    return &m_report.pages[index];
}

// Keeps the report's order. These are the baseline pages that this run did not report.
std::vector<BaselinePage> BaselineMatcher::untaken() const {
    std::vector<BaselinePage> pages;
    for (std::size_t i = 0; i < m_report.pages.size(); ++i)
        if (!m_taken[i])
            pages.push_back(m_report.pages[i]);
    return pages;
}

// Digits are collected without the point, which is counted in decimals. "2,5%" gives per cent,
// amount 25, decimals 1, while "300" gives 300 bytes. A point is accepted only in a per-cent
// value, only once, and only after a digit.
std::optional<MaxGrowth> parseMaxGrowth(std::string_view value) {
    constexpr int kMostDecimals = 4;
    // Up to 10^12 per cent or bytes: far past any page, and the per-cent
    // test stays exact in 128 bits.
    constexpr std::int64_t kMost = 1'000'000'000'000;
    MaxGrowth limit;
    if (value.ends_with('%')) {
        limit.percent = true;
        value.remove_suffix(1);
    }
    bool digits = false;
    bool point = false;
    for (const char c : value) {
        if (c >= '0' && c <= '9') {
            if (point && limit.decimals == kMostDecimals)
                return std::nullopt;
            limit.amount = limit.amount * 10 + (c - '0');
            limit.decimals += point ? 1 : 0;
            digits = true;
            // The bound is checked after every digit. The amount therefore stays at most 10^16
            // before the next ×10 + 9, well inside int64, and with four decimals the value is at
            // most 10^12.
            if (limit.amount > kMost * 10'000)
                return std::nullopt;
        } else if ((c == '.' || c == ',') && limit.percent && !point && digits) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses an empty value, a bare "%" and a trailing point such as "5.%".
    if (!digits || (point && limit.decimals == 0))
        return std::nullopt;
    return limit;
}

namespace {

std::string sign(std::int64_t value) {
    return value > 0 ? "+" : value < 0 ? "−" : "±";
}

// Per cent with one decimal and a decimal comma, as German text writes it.
std::string percentText(double percent) {
    // Rounds the absolute value to tenths. For example, 12.34 becomes 123 tenths, giving "+12,3
    // %". The sign comes from the unrounded value, so −0.04 prints "−0,0 %".
    const double tenths = std::round(std::fabs(percent) * 10.0);
    // Past 10^17 tenths no page grows; the cap keeps the conversion defined.
    const auto whole = static_cast<std::int64_t>(std::fmin(tenths, 1e17));
    const std::int64_t signOf = percent > 0 ? 1 : percent < 0 ? -1 : 0;
    return sign(signOf) + analysis::groupedNumber(whole / 10) + "," + std::to_string(whole % 10) +
           " %";
}

std::string bytesText(std::int64_t bytes) {
    // The magnitude is grouped separately from the sign. For example, −1500 gives "−" followed by
    // the grouped 1500 and " Byte".
    return sign(bytes) + analysis::groupedNumber(bytes < 0 ? -bytes : bytes) + " Byte";
}

} // namespace

// Splits the scaled amount back into its whole and fractional parts. Amount 25 with 1 decimal
// gives "+2,5 %". Amount 5 with 2 decimals gives the fraction "5", padded to "05", so "+0,05 %".
std::string maxGrowthText(const MaxGrowth& limit) {
    if (!limit.percent)
        return "+" + analysis::groupedNumber(limit.amount) + " Byte";
    std::int64_t scale = 1;
    for (int i = 0; i < limit.decimals; ++i)
        scale *= 10;
    std::string text = "+" + analysis::groupedNumber(limit.amount / scale);
    if (limit.decimals > 0) {
        std::string fraction = std::to_string(limit.amount % scale);
        fraction.insert(0, static_cast<std::size_t>(limit.decimals) - fraction.size(), '0');
        text += "," + fraction;
    }
    return text + " %";
}

// Without a baseline entry, only the limit is filled in. A baseline entry with no size (a failed
// page) leaves bytes and percent unset. A baseline of 0 bytes leaves percent empty, so a per-cent
// limit is exceeded by any growth. Only growth above zero can exceed a limit, and a byte limit
// must be strictly passed.
Growth growthAgainst(const BaselinePage* earlier, std::int64_t now,
                     const std::optional<MaxGrowth>& limit) {
    Growth growth;
    growth.limit = limit;
    if (!earlier)
        return growth;
    growth.isNew = false;
    growth.before = earlier->bytes;
    if (!growth.before)
        return growth;
    const std::int64_t before = *growth.before;
    growth.bytes = now - before;
    if (before > 0)
        growth.percent = static_cast<double>(growth.bytes) * 100.0 / static_cast<double>(before);
    if (!limit || growth.bytes <= 0)
        return growth;
    if (!limit->percent) {
        growth.exceeded = growth.bytes > limit->amount;
        return growth;
    }
    // (now − before) × 100 > N × before, with N = amount / 10^decimals, in whole numbers.
    __extension__ using Wide = __int128;
    Wide scale = 1;
    for (int i = 0; i < limit->decimals; ++i)
        scale *= 10;
    // For example, before 1000, now 1030, limit 2.5 % (amount 25, decimals 1): 30 × 100 × 10 =
    // 30,000 > 25 × 1000 = 25,000, so the limit is exceeded. 128 bits hold both products even at
    // int64 sizes.
    growth.exceeded =
        static_cast<Wide>(growth.bytes) * 100 * scale > static_cast<Wide>(limit->amount) * before;
    return growth;
}

std::string growthText(const Growth& growth) {
    // The checks mirror the order in which growthAgainst stops: new page, no baseline size, zero
    // baseline, and then the full comparison.
    if (growth.isNew)
        return "neue Seite";
    if (!growth.before)
        return "kein Vergleichswert (im Vergleich fehlgeschlagen)";
    if (!growth.percent)
        return bytesText(growth.bytes) + " (vorher 0 Byte)";
    return bytesText(growth.bytes) + " (" + percentText(*growth.percent) + ")";
}

namespace {

std::string limitText(const Growth& growth) {
    // Prints empty parentheses when no limit was given.
    return "Wachstum über der Grenze (" + (growth.limit ? maxGrowthText(*growth.limit) : "") + ")";
}

} // namespace

std::string growthExceededText(const Growth& growth) {
    return limitText(growth) + "!";
}

std::string growthFailureText(const Growth& growth) {
    // Adds the measured growth to the limit message.
    return limitText(growth) + ": " + growthText(growth) + " gegenüber dem Vergleich";
}

} // namespace check
