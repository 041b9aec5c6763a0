#include "JunitReport.h"

#include "PageBudget.h"
#include "TextReport.h"

#include "analysis/Rates.h"
#include "base/Encoding.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace check {
namespace {

std::string seconds(double value) {
    char buffer[32];
    // Capped so the text fits the room kept for the header (32 million years).
    std::snprintf(buffer, sizeof buffer, "%.3f", std::min(value, 1e15));
    return buffer;
}

std::string timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
#ifdef _WIN32
    utc = *std::gmtime(&now); // one thread, so the shared result is safe
#else
    gmtime_r(&now, &utc);
#endif
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
    return buffer;
}

// The header's counts are known only at the end, but the cases come first.
// Written straight into a file that can be rewound, the header is kept at a
// fixed length (blanks before the testsuite tag's ">") and written again at
// the end; anything else (a pipe, a terminal) gets its cases through a
// temporary file, or, where none can be made, memory.
constexpr std::size_t kHeaderRoom = 512;

class JunitReport : public ReportWriter {
public:
    JunitReport(std::FILE* out, const ReportSettings& settings)
        : m_out(out), m_settings(settings), m_started(timestamp()) {
        if (std::fseek(out, 0, SEEK_CUR) == 0 && std::ftell(out) == 0) {
            m_cases = out;
            put(header());
        } else if ((m_cases = std::tmpfile()) != nullptr) {
            m_ownCases = true;
        }
    }

    ~JunitReport() override {
        if (m_ownCases)
            std::fclose(m_cases);
    }
    JunitReport(const JunitReport&) = delete;
    JunitReport& operator=(const JunitReport&) = delete;

    void page(const PageOutcome& outcome) override {
        ++m_tests;
        m_seconds += outcome.seconds;
        std::string out = "    <testcase name=\"";
        appendXml(out, outcome.fullPath, true);
        out += "\" classname=\"quendal-check\" time=\"" + seconds(outcome.seconds) + "\"";
        if (!outcome.result && !outcome.web) {
            ++m_errors;
            out += ">\n      <error message=\"";
            appendXml(out, outcome.error, true);
            out += "\" type=\"unreadable\"/>\n    </testcase>\n";
            put(out);
            return;
        }
        out += ">\n";
        std::string text;
        const bool overBudget = pageOverBudget(outcome);
        if (outcome.web) {
            const analysis::WebPageResult& web = *outcome.web;
            const std::int64_t judged = judgedBytes(outcome);
            failure(out, overBudget, missingFails(m_settings, web),
                    overMessage(outcome, analysis::verdictText(web.overBudget, web.budget),
                                analysis::totalText(judged, web.totalSaturated), judged,
                                web.totalSaturated),
                    web.missing.size(), web.caseMismatches.size(), outcome);
            appendWebPageText(text, web, m_settings, true, outcome.budget, outcome.growth);
        } else {
            const analysis::PageResult& result = *outcome.result;
            failure(out, overBudget, missingFails(m_settings, result),
                    overMessage(outcome, result.verdict, result.totalText, result.totalBytes,
                                result.totalSaturated),
                    result.missing.size(), 0, outcome);
            appendPageText(text, result, m_settings, true, outcome.budget, outcome.growth);
        }
        out += "      <system-out>";
        appendXml(out, text, false);
        out += "</system-out>\n    </testcase>\n";
        put(out);
    }

    void finish() override {
        constexpr std::string_view kEnd = "  </testsuite>\n</testsuites>\n";
        if (m_cases == m_out) {
            write(kEnd);
            // Every byte of the header is replaced, so its old counts cannot remain.
            if (std::fseek(m_out, 0, SEEK_SET) == 0)
                write(header());
            return;
        }
        write(header());
        if (m_cases) {
            std::rewind(m_cases);
            char buffer[65536];
            while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, m_cases))
                write({buffer, got});
        } else {
            write(m_held);
        }
        write(kEnd);
    }

private:
    // What the failure says of a page over budget: the budget, and each kind
    // over it with its excess, or the verdict of --limit with the total.
    static std::string overMessage(const PageOutcome& outcome, const std::string& verdict,
                                   const std::string& totalText, std::int64_t totalBytes,
                                   bool saturated) {
        if (!outcome.budget)
            return verdict + " (" + totalText + ", " + (saturated ? "mehr als " : "") +
                   analysis::groupedNumber(totalBytes) + " Byte)";
        std::string message = budgetName(*outcome.budget->budget) + " überschritten";
        const std::vector<std::string> texts = exceededTexts(*outcome.budget);
        for (std::size_t i = 0; i < texts.size(); ++i)
            message.append(i == 0 ? ": " : "; ").append(texts[i]);
        return message;
    }

    // The failure element of a page over budget, grown more than --max-growth
    // allows or, with --strict, with missing references.
    void failure(std::string& out, bool overBudget, bool failsForMissing,
                 const std::string& overText, std::size_t missing, std::size_t caseMismatches,
                 const PageOutcome& outcome) {
        const bool grown = growthExceeded(outcome);
        if (!overBudget && !failsForMissing && !grown)
            return;
        ++m_failures;
        std::string message;
        if (overBudget)
            message = overText;
        if (grown)
            message += (message.empty() ? "" : "; ") + growthFailureText(*outcome.growth);
        if (failsForMissing) {
            const auto add = [&](std::size_t count, const char* one, const char* many) {
                if (count == 0)
                    return;
                if (!message.empty())
                    message += "; ";
                message += std::to_string(count) + (count == 1 ? one : many);
            };
            add(missing, " fehlende Datei", " fehlende Dateien");
            add(caseMismatches, " abweichende Schreibweise", " abweichende Schreibweisen");
        }
        out += "      <failure message=\"";
        appendXml(out, message, true);
        out += "\" type=\"";
        out += overBudget ? "overBudget" : grown ? "growth" : "missingReferences";
        out += "\"/>\n";
    }

    std::string header() const {
        const std::string counts = " tests=\"" + std::to_string(m_tests) + "\" failures=\"" +
                                   std::to_string(m_failures) + "\" errors=\"" +
                                   std::to_string(m_errors) + "\"";
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        text += "<testsuites name=\"quendal-check\"" + counts + " time=\"" + seconds(m_seconds) +
                "\">\n";
        text += "  <testsuite name=\"quendal-check\"" + counts + " skipped=\"0\" time=\"" +
                seconds(m_seconds) + "\" timestamp=\"" + m_started + "\"";
        if (m_cases == m_out && text.size() + 2 < kHeaderRoom)
            text.append(kHeaderRoom - 2 - text.size(), ' ');
        return text + ">\n";
    }

    void put(std::string_view text) {
        if (m_cases)
            std::fwrite(text.data(), 1, text.size(), m_cases);
        else
            m_held.append(text);
    }

    void write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), m_out); }

    std::FILE* m_out;
    ReportSettings m_settings;
    std::string m_started;
    std::FILE* m_cases = nullptr; ///< where the cases go: m_out itself, a temporary file, or none
    bool m_ownCases = false;
    std::string m_held; ///< the cases when there is no file for them
    std::size_t m_tests = 0;
    std::size_t m_failures = 0;
    std::size_t m_errors = 0;
    double m_seconds = 0.0;
};

} // namespace

void appendXml(std::string& out, std::string_view text, bool inAttribute) {
    // Structure of the text form (its tabs and line ends) survives; control
    // characters inside names are escaped before they get here.
    std::string visible;
    if (inAttribute) {
        appendVisible(visible, text);
    } else {
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = text.find_first_of("\t\n", start);
            appendVisible(visible, text.substr(start, end - start));
            if (end == std::string_view::npos)
                break;
            visible += text[end];
            start = end + 1;
        }
    }
    for (std::size_t i = 0; i < visible.size();) {
        const auto byte = static_cast<unsigned char>(visible[i]);
        if (byte >= 0x80) {
            const std::size_t length = base::utf8SequenceLength(visible, i);
            if (length == 0) {
                out += base::asUtf8(visible.substr(i, 1));
                ++i;
                continue;
            }
            const std::string_view sequence(visible.data() + i, length);
            // U+FFFE and U+FFFF are not characters XML allows.
            if (sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF")
                out += sequence.back() == '\xBE' ? "\\ufffe" : "\\uffff";
            else
                out.append(sequence);
            i += length;
            continue;
        }
        switch (byte) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\t':
            out += inAttribute ? "&#9;" : "\t";
            break;
        case '\n':
            out += inAttribute ? "&#10;" : "\n";
            break;
        default:
            out += static_cast<char>(byte);
        }
        ++i;
    }
}

std::unique_ptr<ReportWriter> makeJunitReport(std::FILE* out, const ReportSettings& settings) {
    return std::make_unique<JunitReport>(out, settings);
}

} // namespace check
