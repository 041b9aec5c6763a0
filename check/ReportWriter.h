#pragma once
// The seam between quendal-check's run and its output formats: each format
// is one ReportWriter, fed the pages in order and finished once.

#include "Baseline.h"
#include "BudgetCheck.h"

#include "analysis/Analysis.h"
#include "analysis/WebAnalysis.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace check {

/// One page of the run, analysed or failed.
struct PageOutcome {
    std::string name;                             ///< as given or as found in a folder
    std::string fullPath;                         ///< as analysed
    const analysis::PageResult* result = nullptr; ///< nothing when the page failed
    /// With --web, the web analysis instead of result; nothing when the page failed.
    const analysis::WebPageResult* web = nullptr;
    std::string error;    ///< the error text when it failed
    double seconds = 0.0; ///< wall time of the analysis
    /// With --budget, the page measured against the budget that applies to
    /// it; nothing when none does (--limit judges it then) or it failed.
    const BudgetOutcome* budget = nullptr;
    /// The page's path below its site root ("/blog/index.html"), or its name
    /// as given when it was not found in a folder and no --root holds it.
    std::string sitePath;
    /// With --baseline, the page against the earlier report; nothing when it failed.
    const Growth* growth = nullptr;
};

/// What the options ask of every format.
struct ReportSettings {
    bool fullPaths = false;   ///< full paths instead of display paths
    bool showMissing = false; ///< list missing references in the text form
    bool strict = false;      ///< missing references fail a page
    bool web = false;         ///< the pages are weighed as a browser loads them (--web)
    bool budgets = false;     ///< pages are measured against a budget file (--budget)
    bool baseline = false;    ///< pages are compared with an earlier report (--baseline)
};

/// Whether an analysed page is over budget: over the budget that applies to
/// it when there is one, else at or over --limit.
[[nodiscard]] inline bool pageOverBudget(const PageOutcome& outcome) {
    if (outcome.budget)
        return outcome.budget->exceeded;
    return outcome.web ? outcome.web->overBudget : outcome.result && outcome.result->overBudget;
}

/// The size an analysed page is judged by: its total on disk, or with
/// transfer sizes (--compressed) its gzip total; 0 when it failed.
[[nodiscard]] inline std::int64_t judgedBytes(const PageOutcome& outcome) {
    if (const analysis::WebPageResult* web = outcome.web)
        return web->judged == analysis::JudgedSize::Gzip ? web->gzipTotal.value_or(web->totalBytes)
                                                         : web->totalBytes;
    return outcome.result ? outcome.result->totalBytes : 0;
}

/// Whether a page grew more than --max-growth allows against --baseline.
[[nodiscard]] inline bool growthExceeded(const PageOutcome& outcome) {
    return outcome.growth && outcome.growth->exceeded;
}

/// Whether a page fails for its missing references: with --strict, when it has any.
[[nodiscard]] inline bool missingFails(const ReportSettings& settings,
                                       const analysis::PageResult& result) {
    return settings.strict && !result.missing.empty();
}

/// With --web, a page also fails for a name found only without regard to letter case.
[[nodiscard]] inline bool missingFails(const ReportSettings& settings,
                                       const analysis::WebPageResult& result) {
    return settings.strict && (!result.missing.empty() || !result.caseMismatches.empty());
}

class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    /// Reports one page; pages come in the order of the run.
    virtual void page(const PageOutcome& outcome) = 0;
    /// Completes the report after the last page (also when there was none).
    virtual void finish() = 0;
    /// With --baseline, the earlier report's pages this run does not have,
    /// once, after the last page and before finish.
    virtual void removedPages(const std::vector<BaselinePage>& /*pages*/) {}
};

/// Makes a writer that writes to out, which stays open and owned by the caller.
using WriterFactory = std::unique_ptr<ReportWriter> (*)(std::FILE* out,
                                                        const ReportSettings& settings);

} // namespace check
