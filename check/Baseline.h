#pragma once
// --baseline and --max-growth: an earlier --json report of the same kind of
// run, which of its pages each page of this run is, and how much it grew.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace check {

/// A page of the earlier report.
struct BaselinePage {
    std::string page;     ///< its "page", exact bytes ("pageBytes" when it has them)
    std::string sitePath; ///< its "sitePath", exact bytes; empty in a report without them
    /// The size it was judged by then; nothing when it failed then ("error").
    std::optional<std::int64_t> bytes;
};

/// The earlier report as far as the comparison needs it.
struct BaselineReport {
    std::vector<BaselinePage> pages; ///< in report order
    /// False when a page lacks "sitePath" (a report from before it was
    /// written): every page is then matched by its full path.
    bool bySitePath = true;
};

/// Reads text, a report of quendal-check --json, for a run with or without
/// the web analysis (web) and judging gzip sizes or not (compressed). The
/// report must have the schemaVersion such a run writes and judge the same
/// size, since a comparison of gzip sizes with sizes on disk, or of the two
/// analyses' totals, would be a growth that is none. Throws
/// JsonError (JsonReader.h) for a file that is not JSON, not such a report, of
/// another or unknown schemaVersion, or judged by the other size.
[[nodiscard]] BaselineReport readBaselineFile(std::string_view text, bool web, bool compressed);

/// Finds each page of the run among the earlier report's pages. A site path
/// can stand twice in one run (two folders given, each with its
/// "/index.html"): the n-th page with a key takes the n-th earlier one.
class BaselineMatcher {
public:
    explicit BaselineMatcher(const BaselineReport& report);

    /// The earlier page that is this one (by sitePath, or by fullPath when the
    /// report has no site paths), taken so that it is not removed; nullptr for
    /// a new page.
    [[nodiscard]] const BaselinePage* take(std::string_view sitePath, std::string_view fullPath);

    /// The earlier pages no page of the run took, in report order.
    [[nodiscard]] std::vector<BaselinePage> untaken() const;

private:
    const BaselineReport& m_report;
    std::map<std::string, std::vector<std::size_t>, std::less<>> m_byKey; ///< indexes, reversed
    std::vector<bool> m_taken;
};

/// The limit of --max-growth: whole bytes, or a per cent of the earlier size.
struct MaxGrowth {
    bool percent = false;
    /// Bytes, or the per cent times 10^decimals ("2.5%" is 25 with one decimal).
    std::int64_t amount = 0;
    int decimals = 0;
};

/// Reads "N" (bytes, 0 or more) or "N%" ("2.5%", "2,5%"; up to four
/// decimals); nothing when value is neither.
[[nodiscard]] std::optional<MaxGrowth> parseMaxGrowth(std::string_view value);

/// "+1.000 Byte", "+2,5 %".
[[nodiscard]] std::string maxGrowthText(const MaxGrowth& limit);

/// A page of the run against the earlier report.
struct Growth {
    bool isNew = true; ///< the earlier report does not have it
    /// Its size then; nothing when it is new or failed then (no size to compare).
    std::optional<std::int64_t> before;
    std::int64_t bytes = 0; ///< now minus before, when there is a before
    /// The growth in per cent of before; nothing without a before or when it was 0.
    std::optional<double> percent;
    bool exceeded = false;          ///< grew more than limit allows
    std::optional<MaxGrowth> limit; ///< --max-growth's
};

/// The growth of a page now weighing now bytes (the size it is judged by)
/// against earlier (nullptr for a new page). Exceeded when it grew by more
/// than limit: more bytes, or (now − before) × 100 > N × before; a page that
/// weighed 0 exceeds any per cent once it grows at all.
[[nodiscard]] Growth growthAgainst(const BaselinePage* earlier, std::int64_t now,
                                   const std::optional<MaxGrowth>& limit);

/// "+1.234 Byte (+3,5 %)", "−200 Byte (−1,2 %)", "±0 Byte (±0,0 %)",
/// "+120 Byte (vorher 0 Byte)", "neue Seite", or for a page that failed then
/// "kein Vergleichswert (im Vergleich fehlgeschlagen)".
[[nodiscard]] std::string growthText(const Growth& growth);

/// "Wachstum über der Grenze (+5 %)!".
[[nodiscard]] std::string growthExceededText(const Growth& growth);

/// What a failure says of a page grown past the limit: "Wachstum über der
/// Grenze (+5 %): +1.234 Byte (+7,1 %) gegenüber dem Vergleich".
[[nodiscard]] std::string growthFailureText(const Growth& growth);

} // namespace check
