/*
 * Turns each page outcome into the facts both CI forms need, then writes those facts either as a
 * Markdown job summary or as GitHub workflow commands. factsOf is the only place that reads an
 * outcome; both writers work from the PageFacts it returns. MarkdownReport gathers counts, the
 * heaviest pages and failure lines over its page calls, takes removedPages' names, and writes
 * everything at once in finish. GithubReport writes each page's commands as soon as page sees it,
 * and its finish does nothing. Every text goes through visible first and then through the form's
 * own escaping.
 */
#include "CiReport.h"

#include "PageBudget.h"
#include "TextReport.h"

#include "analysis/Formatting.h"
#include "analysis/Rates.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace check {

namespace {

/// A reference that found nothing, or only in another letter case.
struct Finding {
    // A finding in the page itself carries outcome.name; only a reference found in some other
    // document keeps that document's full path.
    std::string document; ///< the page's name as given, or another document's full path
    std::uint64_t line = 0;
    std::string text;
    bool caseMismatch = false;
};

/// What both forms need of one page, whichever analysis made it.
struct PageFacts {
    bool analysed = false;
    std::int64_t bytes = 0; ///< the size the page is judged by
    bool saturated = false;
    bool over = false;
    std::string verdict;
    std::vector<Finding> findings;
    std::string growth;        ///< with --baseline, against the earlier report
    std::string growthFailure; ///< when it grew more than --max-growth allows
};

// A web analysis is preferred over a plain result. When an outcome has neither, analysed stays
// false, and both writers then report outcome.error instead of sizes or findings.
PageFacts factsOf(const PageOutcome& outcome) {
    PageFacts facts;
    if (const analysis::WebPageResult* web = outcome.web) {
        facts.analysed = true;
        facts.bytes = judgedBytes(outcome);
        facts.saturated = web->totalSaturated;
        facts.verdict = analysis::verdictText(web->overBudget, web->budget);
        // Places in the page's own file are renamed to the name the page was given as, so that
        // annotations and lists point to the same name the rest of the report uses.
        const auto documentOf = [&](const analysis::WebPlace& place) {
            return place.document == outcome.fullPath ? outcome.name : place.document;
        };
        for (const analysis::WebReference& missing : web->missing)
            facts.findings.push_back(
                {documentOf(missing.place), missing.place.line, "Fehlt: " + missing.url, false});
        for (const analysis::CaseMismatch& mismatch : web->caseMismatches)
            facts.findings.push_back({documentOf(mismatch.place), mismatch.place.line,
                                      "Schreibweise weicht ab: „" + mismatch.url +
                                          "“ heißt auf dem Datenträger „" + mismatch.path +
                                          "“ (geht unter Windows, auf einem Linux-Server nicht)",
                                      true});
    } else if (const analysis::PageResult* result = outcome.result) {
        facts.analysed = true;
        facts.bytes = result->totalBytes;
        facts.saturated = result->totalSaturated;
        facts.verdict = result->verdict;
        for (const analysis::MissingFile& missing : result->missing)
            facts.findings.push_back(
                {outcome.name, missing.line, "Fehlt: " + missing.reference, false});
    }
    // A budget on the outcome replaces whichever verdict the analysis gave, and it does so even
    // for a page that was not analysed.
    if (outcome.budget)
        facts.verdict = budgetVerdict(*outcome.budget);
    // A page that failed to analyse never counts as over budget, so it is reported once, as an
    // error, and not twice.
    facts.over = facts.analysed && pageOverBudget(outcome);
    if (outcome.growth) {
        facts.growth = growthText(*outcome.growth);
        if (outcome.growth->exceeded)
            facts.growthFailure = growthFailureText(*outcome.growth);
    }
    return facts;
}

/// The size text, and the exact bytes where it rounds them.
std::string sizeText(const PageFacts& facts) {
    // When totalText rounds the size into a larger unit, the exact grouped byte count is appended
    // after a comma. A text that already ends in " Byte" is left as it is.
    std::string text = analysis::totalText(facts.bytes, facts.saturated);
    if (!text.ends_with(" Byte"))
        text += ", " + analysis::groupedNumber(facts.bytes) + " Byte";
    return text;
}

std::string visible(std::string_view text) {
    std::string out;
    appendVisible(out, text);
    return out;
}

// --- Markdown ---------------------------------------------------------------

/// A name in a table cell or list: code, with what Markdown or HTML would
/// read written as entities.
std::string markdownName(std::string_view name) {
    // The name is wrapped in an HTML code element and not in backticks. That way a backtick inside
    // the name, written as an entity, cannot close the span, and '|' cannot end a table cell.
    std::string out = "<code>";
    for (const char c : visible(name)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '|':
            out += "&#124;";
            break;
        case '`':
            out += "&#96;";
            break;
        default:
            out += c;
        }
    }
    return out + "</code>";
}

// Collects the whole run and prints it once, from finish. Memory per page stays bounded except for
// the list of removed pages.
class MarkdownReport : public ReportWriter {
public:
    MarkdownReport(std::FILE* out, const ReportSettings& settings)
        : m_out(out), m_settings(settings) {}

    // A page that failed adds one failure line and returns early, so its size never reaches the
    // total or the heaviest list. A page with three findings, one of them a case mismatch, yields
    // "2 fehlende Dateien, 1 in anderer Schreibweise". A page whose findings are all case
    // mismatches still counts in m_withMissing.
    void page(const PageOutcome& outcome) override {
        ++m_pages;
        const PageFacts facts = factsOf(outcome);
        if (!facts.analysed) {
            ++m_errors;
            addFailure(markdownName(outcome.name) + ": Fehler: " + visible(outcome.error));
            return;
        }
        std::size_t missing = 0;
        for (const Finding& finding : facts.findings)
            missing += finding.caseMismatch ? 0 : 1;
        if (facts.over) {
            ++m_over;
            addFailure(markdownName(outcome.name) + ": " + visible(facts.verdict) + " (" +
                       sizeText(facts) + ")");
        }
        if (!facts.growthFailure.empty())
            addFailure(markdownName(outcome.name) + ": " + facts.growthFailure);
        if (!facts.findings.empty()) {
            ++m_withMissing;
            std::string what =
                std::to_string(missing) + (missing == 1 ? " fehlende Datei" : " fehlende Dateien");
            if (missing != facts.findings.size())
                what += ", " + std::to_string(facts.findings.size() - missing) +
                        " in anderer Schreibweise";
            addFailure(markdownName(outcome.name) + ": " + what +
                       (m_settings.strict ? "" : " (scheitert nur mit --strict)"));
        }
        // This is a saturating sum: a total that would pass the largest int64 stays at that value
        // instead of overflowing.
        constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
        m_bytes = facts.bytes > kMost - m_bytes ? kMost : m_bytes + facts.bytes;
        m_heaviest.push_back({outcome.name, facts});
        // Sorting is stable and descending, so among pages of equal size the earlier one stays
        // ahead. pop_back then drops the lightest, which keeps at most kHeaviest entries and sorts
        // at most eleven each time.
        std::stable_sort(m_heaviest.begin(), m_heaviest.end(), [](const Heavy& a, const Heavy& b) {
            return a.facts.bytes > b.facts.bytes;
        });
        if (m_heaviest.size() > kHeaviest)
            m_heaviest.pop_back();
    }

    // The counts table is written first. The heaviest-pages table gains a comparison column only
    // with a baseline. The failure and removed sections are left out when they are empty.
    void finish() override {
        std::string out = "## quendal-check\n\n"
                          "| Seiten | über der Grenze | mit fehlenden Dateien | Fehler | "
                          "zusammen |\n"
                          "|---:|---:|---:|---:|---:|\n| ";
        out += analysis::groupedNumber(static_cast<std::int64_t>(m_pages)) + " | " +
               analysis::groupedNumber(static_cast<std::int64_t>(m_over)) + " | " +
               analysis::groupedNumber(static_cast<std::int64_t>(m_withMissing)) + " | " +
               analysis::groupedNumber(static_cast<std::int64_t>(m_errors)) + " | " +
               analysis::FormatSize(m_bytes) + " |\n";
        if (!m_heaviest.empty()) {
            const bool growth = m_settings.baseline;
            out +=
                growth
                    ? "\n### Die schwersten Seiten\n\n| Seite | Größe | Gegenüber Vergleich | "
                      "Urteil |\n|---|---:|---:|---|\n"
                    : "\n### Die schwersten Seiten\n\n| Seite | Größe | Urteil |\n|---|---:|---|\n";
            for (const Heavy& page : m_heaviest)
                out += "| " + markdownName(page.name) + " | " + sizeText(page.facts) + " | " +
                       (growth ? page.facts.growth + " | " : std::string()) +
                       visible(page.facts.verdict) + " |\n";
        }
        // Only the first kFailuresListed failures are kept as text; later ones are only counted,
        // so 53 failures print 50 lines and "… und 3 weitere".
        if (!m_failures.empty() || m_moreFailures > 0) {
            out += "\n### Fehlschläge\n\n";
            for (const std::string& failure : m_failures)
                out += "- " + failure + "\n";
            if (m_moreFailures > 0)
                out += "- … und " +
                       analysis::groupedNumber(static_cast<std::int64_t>(m_moreFailures)) +
                       " weitere\n";
        }
        if (!m_removed.empty()) {
            out += "\n### Entfernt gegenüber Vergleich\n\n";
            // m_removed keeps every name it is given, but at most kFailuresListed of them are
            // printed, followed by the count of the rest.
            for (std::size_t i = 0; i < m_removed.size() && i < kFailuresListed; ++i)
                out += "- " + markdownName(m_removed[i]) + "\n";
            if (m_removed.size() > kFailuresListed)
                out += "- … und " +
                       analysis::groupedNumber(
                           static_cast<std::int64_t>(m_removed.size() - kFailuresListed)) +
                       " weitere\n";
        }
        std::fwrite(out.data(), 1, out.size(), m_out);
    }

    // A page's site path is preferred; the page itself is used when that path is empty.
    void removedPages(const std::vector<BaselinePage>& pages) override {
        for (const BaselinePage& page : pages)
            m_removed.push_back(page.sitePath.empty() ? page.page : page.sitePath);
    }

private:
    struct Heavy {
        std::string name;
        PageFacts facts;
    };
    static constexpr std::size_t kHeaviest = 10;
    static constexpr std::size_t kFailuresListed = 50;

    // Keeps the first kFailuresListed lines and counts every later one in m_moreFailures, which
    // finish turns into a closing "… und N weitere" line.
    void addFailure(std::string line) {
        if (m_failures.size() < kFailuresListed)
            m_failures.push_back(std::move(line));
        else
            ++m_moreFailures;
    }

    std::FILE* m_out;
    ReportSettings m_settings;
    std::size_t m_pages = 0;
    std::size_t m_over = 0;
    std::size_t m_withMissing = 0;
    std::size_t m_errors = 0;
    std::int64_t m_bytes = 0;
    std::vector<Heavy> m_heaviest;
    std::vector<std::string> m_failures;
    std::size_t m_moreFailures = 0;
    std::vector<std::string> m_removed; ///< with --baseline, by their site paths
};

// --- GitHub workflow commands -------------------------------------------------

/// Escapes text as a workflow command's message, or with property also ':'
/// and ',' as a property's value requires.
std::string commandText(std::string_view text, bool property) {
    std::string out;
    // '%' must be escaped because it starts every escape. ':' and ',' separate a command's
    // properties, so they are escaped only inside a property value; in the message they stay as
    // they are.
    for (const char c : visible(text)) {
        switch (c) {
        case '%':
            out += "%25";
            break;
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        case ':':
            out += property ? "%3A" : ":";
            break;
        case ',':
            out += property ? "%2C" : ",";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Keeps no state between pages: each page's commands are written at once, which lets a CI log show
// them while the run goes on.
class GithubReport : public ReportWriter {
public:
    GithubReport(std::FILE* out, const ReportSettings& settings)
        : m_out(out), m_settings(settings) {}

    // Findings become errors only with strict. Without it they are warnings, while being over
    // budget, failing the growth limit or failing to analyse are always errors.
    void page(const PageOutcome& outcome) override {
        std::string out;
        const PageFacts facts = factsOf(outcome);
        if (!facts.analysed) {
            command(out, "error", outcome.name, 0, visible(outcome.error));
        } else {
            if (facts.over)
                command(out, "error", outcome.name, 0,
                        visible(facts.verdict) + " (" + sizeText(facts) + ")");
            if (!facts.growthFailure.empty())
                command(out, "error", outcome.name, 0, facts.growthFailure);
            for (const Finding& finding : facts.findings)
                command(out, m_settings.strict ? "error" : "warning", finding.document,
                        finding.line, finding.text);
        }
        std::fwrite(out.data(), 1, out.size(), m_out);
    }

    void finish() override {}

private:
    // This builds one command line, for example "::error
    // file=docs/a.html,line=12,title=quendal-check::Fehlt: x.png". The line property is left out
    // for page-level messages, which pass 0. The "::" after the title ends the properties and
    // starts the message.
    static void command(std::string& out, std::string_view level, std::string_view file,
                        std::uint64_t line, std::string_view message) {
        std::string path(file);
#ifdef _WIN32
        // GitHub names files with '/', whatever the runner's host.
        std::replace(path.begin(), path.end(), '\\', '/');
#endif
        out.append("::").append(level).append(" file=").append(commandText(path, true));
        if (line > 0)
            out.append(",line=").append(std::to_string(line));
        out.append(",title=quendal-check::").append(commandText(message, false)).append(1, '\n');
    }

    std::FILE* m_out;
    ReportSettings m_settings;
};

} // namespace

// The writer keeps out and uses it on every call, so the stream must outlive the writer.
std::unique_ptr<ReportWriter> makeMarkdownReport(std::FILE* out, const ReportSettings& settings) {
    return std::make_unique<MarkdownReport>(out, settings);
}

std::unique_ptr<ReportWriter> makeGithubReport(std::FILE* out, const ReportSettings& settings) {
    return std::make_unique<GithubReport>(out, settings);
}

} // namespace check
