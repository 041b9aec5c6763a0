#pragma once
// What --budget needs around BudgetCheck: a page's weights as its analysis
// tells them, its path below the site root, and the texts the reports share.

#include "BudgetCheck.h"

#include "analysis/Analysis.h"
#include "analysis/WebAnalysis.h"

#include <string>
#include <string_view>
#include <vector>

namespace check {

struct PageOutcome;

/// Which types and measures the analysis can tell, with every amount 0: with
/// web (the web analysis) every kind, the total and the number of
/// third-party requests; without it only the total and the document. The
/// size of third-party resources is never known, since they are not fetched.
[[nodiscard]] PageWeights measurableWeights(bool web);

/// What the page of outcome weighs: with outcome.web its kinds, total and
/// third-party requests; with outcome.result its total (sizes and rows) and
/// its own row as the document. Sizes are the files' sizes on disk, or with
/// transfer sizes (--compressed) their gzip sizes, the size the page is
/// judged by. All zeros and nothing known when the page failed.
[[nodiscard]] PageWeights pageWeights(const PageOutcome& outcome);

/// The path of the page at fullPagePath below the site root siteRoot (both
/// full paths, as FileSystem::pagePath gives them), written from "/" with "/"
/// between names ("/blog/index.html"); separator is the host's. Empty when
/// the page does not lie below the root.
[[nodiscard]] std::string sitePathBelow(std::string_view fullPagePath, std::string_view siteRoot,
                                        char separator);

/// A limit that cannot be checked, with what keeps it from being checked.
struct NotChecked {
    std::uint64_t line = 0; ///< its line in the budget file
    /// German, a sentence: "„script“ braucht --web und wird nicht geprüft."
    std::string description;
};

/// Every limit and timing of budgets that no page of a run with (web) or
/// without the web analysis can check, in file order, each once.
[[nodiscard]] std::vector<NotChecked> notCheckable(const std::vector<Budget>& budgets, bool web);

/// "Budget „/blog“ (Zeile 7)".
[[nodiscard]] std::string budgetName(const Budget& budget);

/// The verdict line of a page a budget applies to: "Budget „/blog“ (Zeile 7)
/// überschritten!" or "Budget „/blog“ (Zeile 7) ist OK!".
[[nodiscard]] std::string budgetVerdict(const BudgetOutcome& outcome);

/// One text per exceeded limit: "script 162 KB, erlaubt 150 KB, 12 KB zu
/// viel", "image 12 Anfragen, erlaubt 10, 2 zu viel". Sizes are whole KB
/// (1,024 bytes) when they are, else exact bytes ("153.900 Byte").
[[nodiscard]] std::vector<std::string> exceededTexts(const BudgetOutcome& outcome);

/// What of the budget was not checked, briefly ("Größe von script (braucht
/// --web), Größe von third-party (nie bekannt), Zeitbudgets (brauchen einen
/// Browser)"), or "" when everything was.
[[nodiscard]] std::string notCheckedText(const BudgetOutcome& outcome);

/// Appends the budget lines of the text form: one per exceeded limit,
/// "Budget „/blog“ (Zeile 7): script …", and one for what was not checked.
void appendBudgetLines(std::string& out, const BudgetOutcome& outcome);

} // namespace check
