#pragma once
// The text form: the window's texts, one per line, pages separated by an
// empty line.

#include "ReportWriter.h"

#include <string>
#include <string_view>

namespace check {

/// Appends text with every control character shown as an escape, so a name
/// cannot forge lines or reach the terminal as a command: tab, line feed and
/// carriage return as \t \n \r, other C0 bytes and DEL as \xHH, C1 controls
/// as \u0080…\u009F when written as UTF-8 and as \xHH when they are lone
/// bytes. Everything else, other bytes that are not UTF-8 included, passes as is.
void appendVisible(std::string& out, std::string_view text);

/// Appends one page as text: "Datei: …", each row as path, tab and size
/// text, "Gesamtgröße: …", the verdict and the six time lines; with
/// showMissing also one line per missing reference ("Fehlt in Zeile N: …").
/// With a budget, its verdict stands in the verdict's place, followed by
/// appendBudgetLines. With a growth (--baseline), a line "Gegenüber
/// Vergleich: …" follows the verdict, and "Wachstum über der Grenze (…)!"
/// when it grew more than --max-growth allows.
void appendPageText(std::string& out, const analysis::PageResult& result,
                    const ReportSettings& settings, bool showMissing,
                    const BudgetOutcome* budget = nullptr, const Growth* growth = nullptr);

/// Appends one page of the web analysis as text: "Datei: …", each file as
/// path (below the site root), tab, kind, tab and size text, "Gesamtgröße: …"
/// with one line per kind that has files, the verdict, the six time lines,
/// one warning per case mismatch, the number of references to other
/// servers when there are any; with showMissing also one line per missing
/// reference ("Fehlt in Zeile N (img src): …"). A budget and a growth as in
/// appendPageText.
void appendWebPageText(std::string& out, const analysis::WebPageResult& result,
                       const ReportSettings& settings, bool showMissing,
                       const BudgetOutcome* budget = nullptr, const Growth* growth = nullptr);

/// The display path of a file of the web analysis: below the site root with
/// "/" between names, or its full path with settings.fullPaths.
[[nodiscard]] std::string webDisplayPath(const analysis::WebPageResult& result,
                                         std::string_view path, const ReportSettings& settings);

/// The text form's writer.
[[nodiscard]] std::unique_ptr<ReportWriter> makeTextReport(std::FILE* out,
                                                           const ReportSettings& settings);

} // namespace check
