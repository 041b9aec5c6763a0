/*
 * Renders pages as plain text for a terminal or a file. TextReport builds each page's lines into
 * one string and writes it with a single fwrite, tallying the run as pages arrive so that finish
 * can add a summary line. appendPageText and appendWebPageText produce the text of one page for
 * the two kinds of analysis, and both use appendVerdict for the budget and growth lines. Every
 * name that comes from a page or the file system passes through appendVisible before it is
 * written, and webDisplayPath shortens web paths to the part below the site root.
 */
#include "TextReport.h"

#include "Escaping.h"
#include "PageBudget.h"

#include "analysis/Formatting.h"
#include "analysis/Rates.h"

namespace check {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Writes the byte as \x followed by two lowercase hex digits, high nibble first, so 0x1B becomes
// \x1b and 0x7F becomes \x7f.
void appendHexEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// A C1 control written as UTF-8, by its code point.
void appendC1Escape(std::string& out, unsigned char code) {
    out += "\\u00";
    out += kHex[code >> 4];
    out += kHex[code & 0xF];
}

class TextReport : public ReportWriter {
public:
    TextReport(std::FILE* out, const ReportSettings& settings) : m_out(out), m_settings(settings) {}

    void page(const PageOutcome& outcome) override {
        // Counted before the early return, so that a failed page still adds to the error tally
        // even though nothing is printed for it here.
        count(outcome);
        if (!outcome.result && !outcome.web)
            return; // the error goes to standard error
        std::string text;
        // The blank line separates a page only from something already printed, so output that
        // begins after several failed pages has no leading empty line.
        if (m_printed)
            text += '\n';
        if (outcome.web)
            appendWebPageText(text, *outcome.web, m_settings, m_settings.showMissing,
                              outcome.budget, outcome.growth);
        else
            appendPageText(text, *outcome.result, m_settings, m_settings.showMissing,
                           outcome.budget, outcome.growth);
        std::fwrite(text.data(), 1, text.size(), m_out);
        m_printed = true;
    }

    // A run of several pages ends with one line that sums it up, so a long
    // run's result does not have to be searched for.
    void removedPages(const std::vector<BaselinePage>& pages) override {
        // Set rather than added, since this is called once, and set even when the list is empty so
        // that the summary shows 0 removed.
        m_removed = pages.size();
        if (pages.empty())
            return;
        // Removed pages follow the last page after a blank line, one line each.
        std::string text = m_printed ? "\n" : "";
        for (const BaselinePage& page : pages) {
            text += "Entfernt gegenüber Vergleich: ";
            // The name the earlier run found it under, not the path on its machine.
            appendVisible(text, page.sitePath.empty() ? page.page : page.sitePath);
            text += '\n';
        }
        std::fwrite(text.data(), 1, text.size(), m_out);
        m_printed = true;
    }

    void finish() override {
        // With fewer than two pages nothing is summed up, even if removed pages were just listed.
        if (m_pages < 2)
            return;
        // The summary counts pages, pages over the limit or budget, pages with missing files and
        // failed pages. The baseline counts are added only when --baseline was given.
        std::string text = "\nZusammenfassung: " + counted(m_pages, "Seite", "Seiten") + ", " +
                           analysis::groupedNumber(static_cast<std::int64_t>(m_over)) +
                           " über der Grenze, " +
                           analysis::groupedNumber(static_cast<std::int64_t>(m_withMissing)) +
                           " mit fehlenden Dateien, " + counted(m_errors, "Fehler", "Fehler");
        if (m_settings.baseline)
            text += ", " + analysis::groupedNumber(static_cast<std::int64_t>(m_grownTooMuch)) +
                    " über der Wachstumsgrenze, " +
                    analysis::groupedNumber(static_cast<std::int64_t>(m_new)) + " neu, " +
                    analysis::groupedNumber(static_cast<std::int64_t>(m_removed)) + " entfernt";
        // m_heaviestBytes starts at -1 and only analysed pages raise it, so this part is left out
        // when every page failed, while a page of 0 bytes can still be named heaviest.
        if (m_heaviestBytes >= 0) {
            text += "; am schwersten: ";
            appendVisible(text, m_heaviest);
            text += " (" + analysis::FormatSize(m_heaviestBytes) + ")";
        }
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), m_out);
    }

private:
    // Chooses the singular only when n is exactly 1, so 0 takes the plural form.
    static std::string counted(std::size_t n, std::string_view one, std::string_view many) {
        return analysis::groupedNumber(static_cast<std::int64_t>(n)) + " " +
               std::string(n == 1 ? one : many);
    }

    // Failed pages raise only m_errors. Every other tally and the heaviest page cover analysed
    // pages alone. A web page counts as having missing files for case mismatches too, as
    // missingFails treats it under --strict.
    void count(const PageOutcome& outcome) {
        ++m_pages;
        const std::int64_t bytes = judgedBytes(outcome);
        if (const analysis::WebPageResult* web = outcome.web) {
            m_withMissing += web->missing.empty() && web->caseMismatches.empty() ? 0 : 1;
        } else if (const analysis::PageResult* result = outcome.result) {
            m_withMissing += result->missing.empty() ? 0 : 1;
        } else {
            ++m_errors;
            return;
        }
        m_over += pageOverBudget(outcome) ? 1 : 0;
        m_grownTooMuch += growthExceeded(outcome) ? 1 : 0;
        m_new += outcome.growth && outcome.growth->isNew ? 1 : 0;
        // Strictly greater, so of several equally heavy pages the first in run order is named.
        if (bytes > m_heaviestBytes) {
            m_heaviestBytes = bytes;
            m_heaviest = outcome.name;
        }
    }

    std::FILE* m_out;
    ReportSettings m_settings;
    bool m_printed = false;
    std::size_t m_pages = 0;
    std::size_t m_over = 0;
    std::size_t m_withMissing = 0;
    std::size_t m_errors = 0;
    std::size_t m_grownTooMuch = 0; ///< pages over --max-growth
    std::size_t m_new = 0;          ///< pages the earlier report does not have
    std::size_t m_removed = 0;      ///< its pages this run does not have
    std::int64_t m_heaviestBytes = -1;
    std::string m_heaviest;
};

} // namespace

void appendVisible(std::string& out, std::string_view text) {
    // A static table of escape rules, built once. Line feed, carriage return and tab get their
    // letter escapes, other control bytes go through appendHexEscape, and the two lambdas handle
    // lone high bytes and multi-byte UTF-8 sequences.
    static constexpr EscapeRules kVisible{
        "\n\r\t",
        appendHexEscape,
        [](std::string& to, unsigned char byte) {
            // Lone bytes from 0x80 to 0x9F are C1 controls and are escaped; from 0xA0 up they are
            // written unchanged.
            if (byte < 0xA0)
                appendHexEscape(to, byte); // a lone C1 byte, CSI (0x9B) among them
            else
                to += static_cast<char>(byte);
        },
        [](std::string& to, std::string_view bytes) {
            // A C1 control written as UTF-8 (C2 80 to C2 9F) drives a terminal too.
            if (bytes.size() == 2 && static_cast<unsigned char>(bytes[0]) == 0xC2 &&
                static_cast<unsigned char>(bytes[1]) < 0xA0)
                appendC1Escape(to, static_cast<unsigned char>(bytes[1]));
            else
                to.append(bytes);
        },
    };
    appendEscaped(out, text, kVisible);
}

namespace {

void appendVerdict(std::string& out, const std::string& verdict, const BudgetOutcome* budget,
                   const Growth* growth) {
    // A budget replaces the --limit verdict entirely, with its own lines following it. The growth
    // line comes after either verdict, and the exceeded line only when growth->exceeded is set.
    if (!budget) {
        out.append(verdict).append(1, '\n');
    } else {
        out.append(budgetVerdict(*budget)).append(1, '\n');
        appendBudgetLines(out, *budget);
    }
    if (!growth)
        return;
    out.append("Gegenüber Vergleich: ").append(growthText(*growth)).append(1, '\n');
    if (growth->exceeded)
        out.append(growthExceededText(*growth)).append(1, '\n');
}

} // namespace

void appendPageText(std::string& out, const analysis::PageResult& result,
                    const ReportSettings& settings, bool showMissing, const BudgetOutcome* budget,
                    const Growth* growth) {
    // Room for the table at once: 100,000 rows would move it some 20 times.
    std::size_t tableBytes = 0;
    // Each row costs its path, its size text, a tab and a newline. Escaping can lengthen paths, so
    // this is a lower bound rather than an exact size.
    for (const analysis::ListedFile& file : result.files)
        tableBytes +=
            (settings.fullPaths ? file.path : file.displayPath).size() + file.sizeText.size() + 2;
    // The extra 512 bytes cover the label, the size line, the verdict and the rate lines that
    // follow the table.
    out.reserve(out.size() + result.fileNameLabel.size() + tableBytes + 512);
    appendVisible(out, result.fileNameLabel);
    out += '\n';
    for (const analysis::ListedFile& file : result.files) {
        // Paths are escaped; sizeLabel, the verdict and the rate labels come from the analysis and
        // are appended as they are.
        appendVisible(out, settings.fullPaths ? file.path : file.displayPath);
        out.append(1, '\t').append(file.sizeText).append(1, '\n');
    }
    out.append(result.sizeLabel).append(1, '\n');
    appendVerdict(out, result.verdict, budget, growth);
    for (const analysis::RateLine& rate : result.rates)
        out.append(rate.label).append(1, '\n');
    // Missing references are listed only with --missing. Under --strict alone they still fail the
    // page without being named here.
    if (showMissing) {
        for (const analysis::MissingFile& missing : result.missing) {
            out.append("Fehlt in Zeile ").append(std::to_string(missing.line)).append(": ");
            appendVisible(out, missing.reference);
            out += '\n';
        }
    }
}

std::string webDisplayPath(const analysis::WebPageResult& result, std::string_view path,
                           const ReportSettings& settings) {
    // A path outside the root, judged by a byte-wise prefix test, is shown in full. With root
    // "C:\site" and path "C:\site\img\a.png", stripping the root leaves "\img\a.png", the loop
    // drops the leading "\", and the separators are turned into "/", giving "img/a.png".
    if (settings.fullPaths || !path.starts_with(result.root))
        return std::string(path);
    std::string shown(path.substr(result.root.size()));
    while (!shown.empty() && (shown.front() == '/' || shown.front() == '\\'))
        shown.erase(0, 1);
    for (char& c : shown)
        c = c == '\\' ? '/' : c;
    return shown;
}

namespace {

// "Zeile 3 (img src)", with the file the reference stands in when it is not the page.
void appendPlace(std::string& out, const analysis::WebPageResult& result,
                 const analysis::WebPlace& place, const ReportSettings& settings) {
    // A reference found in another document than the page is prefixed with that document's display
    // path, so a reader can tell which file holds the line.
    if (place.document != result.page) {
        appendVisible(out, webDisplayPath(result, place.document, settings));
        out += ", ";
    }
    out.append("Zeile ").append(std::to_string(place.line)).append(" (").append(place.element);
    if (!place.attribute.empty())
        out.append(1, ' ').append(place.attribute);
    out += ')';
}

std::string filesText(std::size_t count) {
    return analysis::groupedNumber(static_cast<std::int64_t>(count)) +
           (count == 1 ? " Datei" : " Dateien");
}

} // namespace

void appendWebPageText(std::string& out, const analysis::WebPageResult& result,
                       const ReportSettings& settings, bool showMissing,
                       const BudgetOutcome* budget, const Growth* growth) {
    out += "Datei: ";
    appendVisible(out, result.page);
    out += '\n';
    for (const analysis::WebFile& file : result.files) {
        appendVisible(out, webDisplayPath(result, file.path, settings));
        out.append(1, '\t').append(analysis::webKindName(file.kind)).append(1, '\t');
        out.append(analysis::FormatSize(file.bytes));
        // Compressed sizes are shown for a file only when both the gzip and the brotli size exist.
        if (file.gzipBytes && file.brotliBytes)
            out.append("\tgzip ")
                .append(analysis::FormatSize(*file.gzipBytes))
                .append("\tbrotli ")
                .append(analysis::FormatSize(*file.brotliBytes));
        out.append(1, '\n');
    }
    // Set only when both totals exist, and the per-kind lines use the same switch, so either every
    // transfer figure is shown or none is; value_or(0) is never printed.
    const bool transfer = result.gzipTotal && result.brotliTotal;
    auto appendTransfer = [&](std::int64_t gzip, std::int64_t brotli) {
        if (transfer)
            out.append(", übertragen ")
                .append(analysis::FormatSize(gzip))
                .append(" mit gzip, ")
                .append(analysis::FormatSize(brotli))
                .append(" mit brotli");
    };
    out.append("Gesamtgröße: ")
        .append(analysis::totalText(result.totalBytes, result.totalSaturated))
        .append(" in ")
        .append(filesText(result.files.size()));
    appendTransfer(result.gzipTotal.value_or(0), result.brotliTotal.value_or(0));
    out.append(1, '\n');
    // kinds is indexed by the numeric value of WebKind, which is why the index is cast back to
    // name the kind; kinds without files are skipped.
    for (std::size_t kind = 0; kind < result.kinds.size(); ++kind) {
        const analysis::KindTotal& total = result.kinds.at(kind);
        if (total.files == 0)
            continue;
        out.append("  ").append(analysis::webKindName(static_cast<analysis::WebKind>(kind)));
        out.append(": ").append(analysis::FormatSize(total.bytes)).append(" in ");
        out.append(filesText(total.files));
        appendTransfer(total.gzipBytes, total.brotliBytes);
        out.append(1, '\n');
    }
    // Announces that the verdict and times below refer to gzip sizes, matching judgedBytes.
    if (result.judged == analysis::JudgedSize::Gzip)
        out.append("Urteil und Ladezeiten nach der Übertragung mit gzip:\n");
    appendVerdict(out, analysis::verdictText(result.overBudget, result.budget), budget, growth);
    for (const analysis::RateLine& rate : result.rates)
        out.append(rate.label).append(1, '\n');
    // Case mismatches are always warned about, unlike missing references, which need --missing.
    for (const analysis::CaseMismatch& mismatch : result.caseMismatches) {
        out += "Warnung: Schreibweise weicht ab in ";
        appendPlace(out, result, mismatch.place, settings);
        out += ": „";
        appendVisible(out, mismatch.url);
        out += "“ heißt auf dem Datenträger „";
        appendVisible(out, webDisplayPath(result, mismatch.path, settings));
        out += "“ (geht unter Windows, auf einem Linux-Server nicht)\n";
    }
    // Only a positive count of requests to other servers is reported.
    if (result.thirdPartyRequests > 0)
        out.append("Anfragen an andere Server: ")
            .append(std::to_string(result.thirdPartyRequests))
            .append(1, '\n');
    if (showMissing) {
        for (const analysis::WebReference& missing : result.missing) {
            out += "Fehlt in ";
            appendPlace(out, result, missing.place, settings);
            out += ": ";
            appendVisible(out, missing.url);
            out += '\n';
        }
    }
}

// The writer borrows out and copies the settings.
std::unique_ptr<ReportWriter> makeTextReport(std::FILE* out, const ReportSettings& settings) {
    return std::make_unique<TextReport>(out, settings);
}

} // namespace check
