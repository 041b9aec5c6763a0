/*
 * Turns a page's analysis into per-type weights for the budget check and formats the German texts
 * the reports print about budgets. measurableWeights decides which types and measures a run can
 * know; pageWeights starts from it and fills in bytes and counts, so a limit on an unknown measure
 * stays unchecked. notCheckable reads the same table for the whole run. budgetName heads every
 * verdict and budget line, and amountText picks KB or Byte separately for each number it formats.
 */
#include "PageBudget.h"

#include "ReportWriter.h"

#include "analysis/HtmlReferences.h"

#include <algorithm>

namespace check {

namespace {

// Resource types index the per-type arrays of PageWeights by their enumerator value; the .at()
// calls around it throw if a value lies outside them.
std::size_t index(ResourceType type) {
    return static_cast<std::size_t>(type);
}

// Web kinds and resource types are matched by name, so a kind whose name no resource type carries
// is weighed as Other and makes Other known.
ResourceType typeOf(analysis::WebKind kind) {
    const std::string_view name = analysis::webKindName(kind);
    for (std::size_t type = 0; type < kResourceTypeCount; ++type)
        if (resourceTypeName(static_cast<ResourceType>(type)) == name)
            return static_cast<ResourceType>(type);
    return ResourceType::Other;
}

// Sets both known flags of one type at once; a later call for the same type overwrites an earlier
// one.
void know(PageWeights& weights, ResourceType type, bool size, bool count) {
    weights.sizeKnown.at(index(type)) = size;
    weights.countKnown.at(index(type)) = count;
}

// What keeps a limit of type from being checked, briefly; the size of
// third-party resources is the one thing --web does not tell either.
std::string whyNot(ResourceType type, bool isCount) {
    const std::string what =
        std::string(isCount ? "Anzahl von " : "Größe von ").append(resourceTypeName(type));
    if (type == ResourceType::ThirdParty && !isCount)
        return what + " (nie bekannt)";
    return what + " (braucht --web)";
}

// Counts are plain grouped numbers; sizes read as KB only when divisible by 1024, so 165888 gives
// "162 KB" and 153900 stays in bytes. Each number is judged alone, and 0 reads as "0 KB".
std::string amountText(std::int64_t amount, bool isCount) {
    if (isCount)
        return analysis::groupedNumber(amount);
    if (amount % 1024 == 0)
        return analysis::groupedNumber(amount / 1024) + " KB";
    return analysis::groupedNumber(amount) + " Byte";
}

} // namespace

PageWeights measurableWeights(bool web) {
    PageWeights weights;
    // Total and document are known in every run, with or without --web.
    know(weights, ResourceType::Total, true, true);
    know(weights, ResourceType::Document, true, true);
    if (web) {
        for (std::size_t kind = 0; kind < analysis::kWebKindCount; ++kind)
            know(weights, typeOf(static_cast<analysis::WebKind>(kind)), true, true);
        // Set after the loop, so the size of third-party stays unknown even if a web kind maps to
        // it by name.
        know(weights, ResourceType::ThirdParty, false, true);
    }
    return weights;
}

PageWeights pageWeights(const PageOutcome& outcome) {
    PageWeights weights;
    const auto set = [&](ResourceType type, std::int64_t bytes, std::size_t count) {
        weights.bytes.at(index(type)) = bytes;
        weights.counts.at(index(type)) = static_cast<std::int64_t>(count);
    };
    // The web result is used when both are present; with neither, the default weights keep every
    // amount 0 and nothing known.
    if (outcome.web) {
        const analysis::WebPageResult& web = *outcome.web;
        // Replaced before any set() call, and set captures weights by reference, so the amounts
        // land in this object.
        weights = measurableWeights(true);
        // Budgets hold the size the page is judged by: with transfer sizes, gzip's.
        const bool gzip = web.judged == analysis::JudgedSize::Gzip;
        for (std::size_t kind = 0; kind < analysis::kWebKindCount; ++kind) {
            // Total falls back to the plain byte total when there is no gzip total; third-party
            // requests get a count while their bytes stay 0, matching their unknown size.
            const analysis::KindTotal& total = web.kinds.at(kind);
            set(typeOf(static_cast<analysis::WebKind>(kind)), gzip ? total.gzipBytes : total.bytes,
                total.files);
        }
        set(ResourceType::Total, gzip ? web.gzipTotal.value_or(web.totalBytes) : web.totalBytes,
            web.files.size());
        set(ResourceType::ThirdParty, 0, web.thirdPartyRequests);
    } else if (outcome.result) {
        const analysis::PageResult& result = *outcome.result;
        // Only the total's bytes and row count, and the first row as a single document, are filled
        // in; every other type stays 0 and unknown.
        weights = measurableWeights(false);
        set(ResourceType::Total, result.totalBytes, result.files.size());
        // The page's own row comes first; the classic scan tells no other kind.
        if (!result.files.empty())
            set(ResourceType::Document, result.files.front().bytes, 1);
    }
    return weights;
}

// Example: fullPagePath "/site/blog/index.html", siteRoot "/site", separator '/' gives prefix
// "/site/", and the rest "blog/index.html" gets a leading "/". An empty root becomes just the
// separator.
std::string sitePathBelow(std::string_view fullPagePath, std::string_view siteRoot,
                          char separator) {
    std::string prefix(siteRoot);
    if (prefix.empty() || (prefix.back() != '/' && prefix.back() != separator))
        prefix += separator;
    // The page must lie strictly below the root: the root path itself, or a sibling such as
    // "/sitemap" for root "/site", yields an empty result.
    if (!fullPagePath.starts_with(prefix) || fullPagePath.size() == prefix.size())
        return {};
    std::string path = "/" + std::string(fullPagePath.substr(prefix.size()));
    // Only the host separator is rewritten; where that is already '/', nothing changes.
    std::replace(path.begin(), path.end(), separator, '/');
    return path;
}

// Limits are tested against the run-wide known flags, not any page's, so each limit is reported by
// its line however many pages the run has.
std::vector<NotChecked> notCheckable(const std::vector<Budget>& budgets, bool web) {
    const PageWeights known = measurableWeights(web);
    std::vector<NotChecked> notes;
    const auto note = [&](const ResourceLimit& limit, bool isCount) {
        const std::string name = "„" + std::string(resourceTypeName(limit.type)) + "“";
        if (limit.type == ResourceType::ThirdParty && !isCount)
            notes.push_back({limit.line, "Die Größe von " + name +
                                             " ist nie bekannt (nicht geladen) und wird nicht "
                                             "geprüft."});
        else
            notes.push_back({limit.line, (isCount ? "Die Anzahl von " + name : name) +
                                             " braucht --web und wird nicht geprüft."});
    };
    for (const Budget& budget : budgets) {
        for (const ResourceLimit& limit : budget.sizes)
            if (!known.sizeKnown.at(index(limit.type)))
                note(limit, false);
        for (const ResourceLimit& limit : budget.counts)
            if (!known.countKnown.at(index(limit.type)))
                note(limit, true);
        for (const TimingLimit& timing : budget.timings)
            notes.push_back({timing.line, "„" + timing.metric +
                                              "“ wird nicht geprüft: Zeitbudgets brauchen einen "
                                              "Browser."});
    }
    // Stable, so notes on the same line keep the order they were added in: sizes, then counts,
    // then timings.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const NotChecked& a, const NotChecked& b) { return a.line < b.line; });
    return notes;
}

std::string budgetName(const Budget& budget) {
    // An empty budget path names the site root, shown as "/".
    return "Budget „" + (budget.path.empty() ? std::string("/") : budget.path) + "“ (Zeile " +
           std::to_string(budget.line) + ")";
}

std::string budgetVerdict(const BudgetOutcome& outcome) {
    return budgetName(*outcome.budget) + (outcome.exceeded ? " überschritten!" : " ist OK!");
}

// Example: a count with actual 12 and allowed 10 gives "image 12 Anfragen, erlaubt 10, 2 zu viel".
// The singular depends only on the actual amount, and the excess is formatted on its own, so 1124
// bytes against 100 ends in "1 KB zu viel".
std::vector<std::string> exceededTexts(const BudgetOutcome& outcome) {
    std::vector<std::string> texts;
    for (const LimitOutcome& limit : outcome.limits) {
        if (!limit.exceeded)
            continue;
        std::string text(resourceTypeName(limit.limit.type));
        text.append(1, ' ').append(amountText(limit.actual, limit.isCount));
        if (limit.isCount)
            text += limit.actual == 1 ? " Anfrage" : " Anfragen";
        text.append(", erlaubt ").append(amountText(limit.allowed, limit.isCount)).append(", ");
        text.append(amountText(limit.actual - limit.allowed, limit.isCount)).append(" zu viel");
        texts.push_back(std::move(text));
    }
    return texts;
}

// Entries are joined with ", "; timings add a single entry however many there are, and a budget
// that was fully checked gives "".
std::string notCheckedText(const BudgetOutcome& outcome) {
    std::string text;
    for (const LimitOutcome& limit : outcome.limits)
        if (!limit.checked)
            text.append(text.empty() ? "" : ", ").append(whyNot(limit.limit.type, limit.isCount));
    if (!outcome.budget->timings.empty())
        text.append(text.empty() ? "" : ", ").append("Zeitbudgets (brauchen einen Browser)");
    return text;
}

// Every line begins with the budget's name, so each one stands alone in the text form.
void appendBudgetLines(std::string& out, const BudgetOutcome& outcome) {
    const std::string name = budgetName(*outcome.budget);
    for (const std::string& text : exceededTexts(outcome))
        out.append(name).append(": ").append(text).append(1, '\n');
    const std::string notChecked = notCheckedText(outcome);
    if (!notChecked.empty())
        out.append(name).append(" nicht geprüft: ").append(notChecked).append(1, '\n');
}

} // namespace check
