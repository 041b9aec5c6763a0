/*
 * Turns check results into one JSON document written a page at a time: makeJsonReport hands out a
 * JsonReport writer, whose page calls format each page through appendPage, appendWebPage or an
 * error object, built from the shared appendJsonName and appendJsonString helpers. The opening of
 * the document is written with the first page, and finish closes it; with no pages, finish writes
 * that opening too. Names that are not valid UTF-8 also get their exact bytes in base64, which
 * base64 and fromBase64 write and read back. Members for budgets and baselines appear only when
 * ReportSettings asks for them.
 */
#include "JsonReport.h"

#include "Escaping.h"
#include "PageBudget.h"

#include "analysis/Rates.h"
#include "base/Encoding.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>

namespace check {
namespace {

// The standard base64 alphabet; its position in this string is each 6-bit value, and fromBase64
// uses the position of the character it finds as that value.
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void appendNumber(std::string& out, std::int64_t value) {
    // 24 bytes hold any 64-bit integer (at most 20 characters with the sign), so to_chars succeeds
    // here; on an error the range would be empty and nothing is appended.
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc{} ? end : buffer);
}

void appendNumber(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc{} ? end : buffer);
}

void appendNumber(std::string& out, double value) {
    // Shortest text that reads back as the same double; always finite here.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc{} ? end : buffer);
}

// Writes the number, or the JSON literal null when the optional is empty.
template <class Number>
void appendNumberOrNull(std::string& out, const std::optional<Number>& value) {
    if (value)
        appendNumber(out, *value);
    else
        out += "null";
}

void appendUnicodeEscape(std::string& out, unsigned code) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(code >> shift) & 0xF];
}

// ASCII bytes step by one, and longer sequences step by the length utf8SequenceLength reports; a
// zero length means the bytes at i are not valid UTF-8. Empty text counts as UTF-8.
bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
        } else if (const std::size_t length = base::utf8SequenceLength(text, i)) {
            i += length;
        } else {
            return false;
        }
    }
    return true;
}

// Each rate goes on its own line, with a comma before every entry except the first; no rates gives
// "rates": [].
void appendRates(std::string& out, const std::vector<analysis::RateLine>& rates) {
    out += ",\n   \"rates\": [";
    for (std::size_t i = 0; i < rates.size(); ++i) {
        const analysis::RateLine& rate = rates[i];
        out += i == 0 ? "\n     {\"prefix\": " : ",\n     {\"prefix\": ";
        appendJsonString(out, rate.prefix);
        out += ", \"bitsPerSecond\": ";
        appendNumber(out, rate.bitsPerSecond);
        out += ", \"seconds\": ";
        appendNumber(out, rate.seconds);
        out += ", \"text\": ";
        appendJsonString(out, rate.text);
        out += ", \"label\": ";
        appendJsonString(out, rate.label);
        out += '}';
    }
    out += ']';
}

// The budget member of a page of a --budget run: null when no budget applies.
void appendBudget(std::string& out, const BudgetOutcome* outcome) {
    // The member is always written; only its value changes between null and an object.
    out += ",\n   \"budget\": ";
    if (!outcome) {
        out += "null";
        return;
    }
    // A non-null outcome must carry a budget, since it is dereferenced without a check.
    const Budget& budget = *outcome->budget;
    out += '{';
    appendJsonName(out, "path", budget.path);
    out += ", \"line\": ";
    appendNumber(out, budget.line);
    out += ", \"exceeded\": ";
    out += outcome->exceeded ? "true" : "false";
    out += ",\n    \"limits\": [";
    for (std::size_t i = 0; i < outcome->limits.size(); ++i) {
        const LimitOutcome& limit = outcome->limits[i];
        out += i == 0 ? "\n     {\"resourceType\": \"" : ",\n     {\"resourceType\": \"";
        out.append(resourceTypeName(limit.limit.type));
        out += limit.isCount ? "\", \"measure\": \"count\"" : "\", \"measure\": \"size\"";
        out += ", \"line\": ";
        appendNumber(out, limit.limit.line);
        out += ", \"budget\": ";
        appendNumber(out, limit.limit.budget);
        out += ", \"allowed\": ";
        appendNumber(out, limit.allowed);
        out += ", \"actual\": ";
        // A limit that was not checked has no actual value, so actual is null and checked is
        // false.
        appendNumberOrNull(out, limit.checked ? std::optional(limit.actual) : std::nullopt);
        out += ", \"checked\": ";
        out += limit.checked ? "true" : "false";
        out += ", \"exceeded\": ";
        out += limit.exceeded ? "true" : "false";
        out += '}';
    }
    out += "],\n    \"timings\": [";
    // Timings are listed from the budget itself with checked always false; no timing is measured
    // here.
    for (std::size_t i = 0; i < budget.timings.size(); ++i) {
        const TimingLimit& timing = budget.timings[i];
        out += i == 0 ? "\n     {" : ",\n     {";
        appendJsonName(out, "metric", timing.metric);
        out += ", \"line\": ";
        appendNumber(out, timing.line);
        out += ", \"budget\": ";
        appendNumber(out, timing.budget);
        out += ", \"checked\": false}";
    }
    out += "]}";
}

// The baseline member of a page of a --baseline run: null for a new page.
void appendGrowth(std::string& out, const Growth* growth) {
    out += ",\n   \"baseline\": ";
    // A missing growth and a page that is new to the baseline both give null.
    if (!growth || growth->isNew) {
        out += "null";
        return;
    }
    out += "{\"bytes\": ";
    appendNumberOrNull(out, growth->before);
    out += ", \"growthBytes\": ";
    // growthBytes is given only when there was an earlier size; without one, both bytes and
    // growthBytes are null.
    appendNumberOrNull(out, growth->before ? std::optional(growth->bytes) : std::nullopt);
    out += ", \"growthPercent\": ";
    appendNumberOrNull(out, growth->percent);
    out += ", \"exceeded\": ";
    out += growth->exceeded ? "true}" : "false}";
}

void appendPage(std::string& out, const analysis::PageResult& result, const PageOutcome& outcome,
                const ReportSettings& settings) {
    // Laid out to sit at an indent of two in the document, one file or rate per line.
    out += '{';
    appendJsonName(out, "page", result.page);
    out += ", ";
    appendJsonName(out, "sitePath", outcome.sitePath);
    out += ",\n   \"files\": [";
    for (std::size_t i = 0; i < result.files.size(); ++i) {
        const analysis::ListedFile& file = result.files[i];
        out += i == 0 ? "\n     {" : ",\n     {";
        appendJsonName(out, "path", file.path);
        out += ", ";
        appendJsonName(out, "displayPath", file.displayPath);
        out += ", \"bytes\": ";
        appendNumber(out, file.bytes);
        out += ", \"sizeText\": ";
        appendJsonString(out, file.sizeText);
        out += '}';
    }
    out += "],\n   \"totalBytes\": ";
    appendNumber(out, result.totalBytes);
    out += ", \"totalText\": ";
    appendJsonString(out, result.totalText);
    out += ", \"totalIsLowerBound\": ";
    out += result.totalSaturated ? "true" : "false";
    out += ", \"limit\": ";
    appendNumber(out, result.budget);
    out += ", \"overBudget\": ";
    out += result.overBudget ? "true" : "false";
    out += ", \"verdict\": ";
    // With a budget the verdict comes from budgetVerdict, so it agrees with the budget member
    // below rather than with the --limit verdict.
    appendJsonString(out, outcome.budget ? budgetVerdict(*outcome.budget) : result.verdict);
    appendRates(out, result.rates);
    out += ",\n   \"missing\": [";
    for (std::size_t i = 0; i < result.missing.size(); ++i) {
        const analysis::MissingFile& missing = result.missing[i];
        out += i == 0 ? "\n     {\"line\": " : ",\n     {\"line\": ";
        appendNumber(out, missing.line);
        out += ", ";
        appendJsonName(out, "reference", missing.reference);
        out += '}';
    }
    out += ']';
    // The budget and baseline members are added only when those settings are on, so a plain run's
    // pages do not have them.
    if (settings.budgets)
        appendBudget(out, outcome.budget);
    if (settings.baseline)
        appendGrowth(out, outcome.growth);
    out += '}';
}

void appendPlace(std::string& out, const analysis::WebPlace& place) {
    appendJsonName(out, "document", place.document);
    out += ", \"line\": ";
    appendNumber(out, place.line);
    out += ", \"element\": ";
    appendJsonString(out, place.element);
    out += ", \"attribute\": ";
    appendJsonString(out, place.attribute);
}

template <typename List, typename Extra>
void appendReferences(std::string& out, std::string_view key, const List& list, Extra extra) {
    out.append(",\n   \"").append(key).append("\": [");
    for (std::size_t i = 0; i < list.size(); ++i) {
        out += i == 0 ? "\n     {" : ",\n     {";
        appendPlace(out, list[i].place);
        out += ", ";
        appendJsonName(out, "url", list[i].url);
        extra(out, list[i]);
        out += '}';
    }
    out += ']';
}

// Same layout as appendPage, plus a root, a kind for each file, per-kind totals, compressed sizes
// and three lists of references with their places.
void appendWebPage(std::string& out, const analysis::WebPageResult& result,
                   const PageOutcome& outcome, const ReportSettings& settings) {
    out += '{';
    appendJsonName(out, "page", result.page);
    out += ", ";
    appendJsonName(out, "sitePath", outcome.sitePath);
    out += ", ";
    appendJsonName(out, "root", result.root);
    out += ",\n   \"files\": [";
    for (std::size_t i = 0; i < result.files.size(); ++i) {
        const analysis::WebFile& file = result.files[i];
        out += i == 0 ? "\n     {" : ",\n     {";
        appendJsonName(out, "path", file.path);
        out += ", ";
        appendJsonName(out, "sitePath", file.sitePath);
        out += ", \"kind\": \"";
        out.append(analysis::webKindName(file.kind));
        out += "\", \"bytes\": ";
        appendNumber(out, file.bytes);
        // Compressed sizes of a file are written only when they were measured, so either member
        // may be missing on its own.
        if (file.gzipBytes) {
            out += ", \"gzipBytes\": ";
            appendNumber(out, *file.gzipBytes);
        }
        if (file.brotliBytes) {
            out += ", \"brotliBytes\": ";
            appendNumber(out, *file.brotliBytes);
        }
        out += '}';
    }
    out += "],\n   \"kinds\": {";
    // result.kinds is indexed by the WebKind value, so entry k is named after WebKind k; at()
    // checks the index.
    for (std::size_t kind = 0; kind < result.kinds.size(); ++kind) {
        out += kind == 0 ? "\"" : ", \"";
        out.append(analysis::webKindName(static_cast<analysis::WebKind>(kind)));
        out += "\": {\"bytes\": ";
        appendNumber(out, result.kinds.at(kind).bytes);
        out += ", \"files\": ";
        appendNumber(out, static_cast<std::uint64_t>(result.kinds.at(kind).files));
        // Per-kind compressed totals are tied to gzipTotal alone, while the page totals below need
        // both gzip and brotli.
        if (result.gzipTotal) {
            out += ", \"gzipBytes\": ";
            appendNumber(out, result.kinds.at(kind).gzipBytes);
            out += ", \"brotliBytes\": ";
            appendNumber(out, result.kinds.at(kind).brotliBytes);
        }
        out += '}';
    }
    out += "},\n   \"totalBytes\": ";
    appendNumber(out, result.totalBytes);
    out += ", \"totalText\": ";
    appendJsonString(out, analysis::totalText(result.totalBytes, result.totalSaturated));
    out += ", \"totalIsLowerBound\": ";
    out += result.totalSaturated ? "true" : "false";
    if (result.gzipTotal && result.brotliTotal) {
        out += ", \"gzipBytes\": ";
        appendNumber(out, *result.gzipTotal);
        out += ", \"brotliBytes\": ";
        appendNumber(out, *result.brotliTotal);
    }
    out += ", \"judgedSize\": ";
    out += result.judged == analysis::JudgedSize::Gzip ? "\"gzip\"" : "\"onDisk\"";
    out += ", \"limit\": ";
    appendNumber(out, result.budget);
    out += ", \"overBudget\": ";
    out += result.overBudget ? "true" : "false";
    out += ", \"verdict\": ";
    appendJsonString(out, outcome.budget ? budgetVerdict(*outcome.budget)
                                         : analysis::verdictText(result.overBudget, result.budget));
    out += ", \"thirdPartyRequests\": ";
    appendNumber(out, static_cast<std::uint64_t>(result.thirdPartyRequests));
    appendRates(out, result.rates);
    // The missing and notLoaded lists add no members beyond the place and url; caseMismatches also
    // gives the path that was found.
    const auto nothing = [](std::string&, const auto&) {};
    appendReferences(out, "missing", result.missing, nothing);
    appendReferences(out, "caseMismatches", result.caseMismatches,
                     [](std::string& to, const analysis::CaseMismatch& mismatch) {
                         to += ", ";
                         appendJsonName(to, "path", mismatch.path);
                     });
    appendReferences(out, "notLoaded", result.notLoaded, nothing);
    if (settings.budgets)
        appendBudget(out, outcome.budget);
    if (settings.baseline)
        appendGrowth(out, outcome.growth);
    out += '}';
}

// Streams each page to the file as it comes, so pages are not all kept in memory; only the removed
// pages are held until finish.
class JsonReport : public ReportWriter {
public:
    JsonReport(std::FILE* out, const ReportSettings& settings) : m_out(out), m_settings(settings) {}

    // The first page also writes the document's opening, and every later page starts with a comma,
    // so the pages stay one valid array.
    void page(const PageOutcome& outcome) override {
        std::string text;
        if (m_pages == 0)
            text += header();
        text += m_pages == 0 ? "\n  " : ",\n  ";
        if (outcome.web) {
            appendWebPage(text, *outcome.web, outcome, m_settings);
        } else if (outcome.result) {
            appendPage(text, *outcome.result, outcome, m_settings);
        } else {
            text += '{';
            appendJsonName(text, "page", outcome.fullPath);
            text += ", ";
            appendJsonName(text, "sitePath", outcome.sitePath);
            text += ", \"error\": ";
            appendJsonString(text, outcome.error);
            text += '}';
        }
        // Each page is written in a single fwrite as soon as it is formatted, and its count is
        // raised afterwards.
        std::fwrite(text.data(), 1, text.size(), m_out);
        ++m_pages;
    }

    // Must be called before finish to appear in the document; a second call replaces the first
    // list instead of adding to it.
    void removedPages(const std::vector<BaselinePage>& pages) override {
        m_removed = ",\n \"removedPages\": [";
        for (std::size_t i = 0; i < pages.size(); ++i) {
            m_removed += i == 0 ? "\n  {" : ",\n  {";
            appendJsonName(m_removed, "page", pages[i].page);
            if (!pages[i].sitePath.empty()) {
                m_removed += ", ";
                appendJsonName(m_removed, "sitePath", pages[i].sitePath);
            }
            m_removed += '}';
        }
        m_removed += ']';
    }

    // Closes the pages array, adds any removedPages member and closes the document. With no pages
    // this writes, for example, {"schemaVersion": 1, "pages": [ then a newline and ]} for a run
    // without --web.
    void finish() override {
        const std::string text =
            (m_pages == 0 ? header() : std::string()) + "\n]" + m_removed + "}\n";
        std::fwrite(text.data(), 1, text.size(), m_out);
    }

private:
    // The --web document has a different layout from the others, so settings.web chooses which
    // schema version the file claims.
    std::string header() const {
        return "{\"schemaVersion\": " +
               std::to_string(m_settings.web ? kWebJsonSchemaVersion : kJsonSchemaVersion) +
               ", \"pages\": [";
    }

    std::FILE* m_out;
    ReportSettings m_settings;
    std::size_t m_pages = 0;
    // Empty unless removedPages was called; otherwise it begins with its own comma, so finish can
    // append it just as it is.
    std::string m_removed; ///< the member "removedPages", with --baseline
};

} // namespace

void appendJsonString(std::string& out, std::string_view text) {
    static constexpr EscapeRules kJson{
        "\b\f\n\r\t\"\\",
        [](std::string& to, unsigned char byte) { appendUnicodeEscape(to, byte); },
        [](std::string& to, unsigned char byte) {
            appendUnicodeEscape(to, base::cp1252ToUnicode(byte));
        },
        [](std::string& to, std::string_view bytes) { to.append(bytes); },
    };
    out += '"';
    appendEscaped(out, text, kJson);
    out += '"';
}

void appendJsonName(std::string& out, std::string_view key, std::string_view text) {
    out.append(1, '"').append(key).append("\": ");
    appendJsonString(out, text);
    // Example: key "path" with bytes that are not UTF-8 gives "path": "…", "pathBytes":
    // "<base64>", so a reader can tell apart two names that escape to the same string.
    if (!isUtf8(text)) {
        out.append(", \"").append(key).append("Bytes\": \"").append(base64(text)).append(1, '"');
    }
}

std::string base64(std::string_view bytes) {
    std::string out;
    // Four characters for every started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Example "ab": left is 2, group is 0x616200, and the four 6-bit values 24, 22, 8 and 0 give
    // "YWI" and then "=" because the third byte is missing.
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
                              << 16;
        if (left > 1)
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2)
            group |= static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64Alphabet[(group >> 18) & 63];
        out += kBase64Alphabet[(group >> 12) & 63];
        out += left > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? kBase64Alphabet[group & 63] : '=';
    }
    return out;
}

// Empty text gives an empty string, not nothing; every group of four adds one to three bytes.
std::optional<std::string> fromBase64(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t group = 0;
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            const bool lastGroup = i + 4 == text.size();
            // "=" is padding only in the last group, at its third or fourth position, and at the
            // third only when the fourth is "=" too; each one still shifts the group so the bytes
            // line up.
            if (c == '=' && lastGroup && k >= 2 && (k == 3 || text[i + 3] == '=')) {
                ++padding;
                group <<= 6;
                continue;
            }
            const char* found = std::strchr(kBase64Alphabet, c);
            // strchr also finds the string's terminating zero, so a zero byte is refused on its
            // own; any character after padding is refused as well.
            if (c == '\0' || !found || padding > 0)
                return std::nullopt;
            group = (group << 6) | static_cast<std::uint32_t>(found - kBase64Alphabet);
        }
        // One "=" leaves two bytes and two leave one; for example, "YWI=" decodes back to "ab".
        out += static_cast<char>((group >> 16) & 0xFF);
        if (padding < 2)
            out += static_cast<char>((group >> 8) & 0xFF);
        if (padding < 1)
            out += static_cast<char>(group & 0xFF);
    }
    return out;
}

// The only way to get a JsonReport; the type itself stays inside this file.
std::unique_ptr<ReportWriter> makeJsonReport(std::FILE* out, const ReportSettings& settings) {
    return std::make_unique<JsonReport>(out, settings);
}

} // namespace check
