/*
 * Builds one outcome for each limit of a budget against what a page weighs. Each limit is turned
 * into an allowed whole amount and compared with the page's bytes or count of that type, but only
 * where the analysis knows that type. The budget as a whole is exceeded as soon as one checked
 * limit is.
 */
#include "BudgetCheck.h"

#include <cmath>
#include <limits>

namespace check {

namespace {

/// budget × unit, rounded down, and stopped at the largest count rather
/// than overflowing for an absurd budget.
std::int64_t allowedAmount(double budget, double unit) {
    // Rounded down, so a fractional budget never allows a partial byte or request: 2.3 KB gives
    // floor(2.3 × 1024) = 2355 bytes, and 0.5 requests gives 0.
    const double amount = std::floor(budget * unit);
    // The largest int64 turns into 2^63 as a double, so ">=" catches every amount the cast back
    // could not hold.
    if (amount >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(amount);
}

} // namespace

BudgetOutcome checkBudget(const Budget& budget, const PageWeights& weights) {
    BudgetOutcome outcome;
    outcome.budget = &budget;
    auto add = [&](const ResourceLimit& limit, bool isCount) {
        const auto type = static_cast<std::size_t>(limit.type);
        LimitOutcome result{limit, isCount, false, 0, 0, false};
        result.checked = isCount ? weights.countKnown[type] : weights.sizeKnown[type];
        result.allowed = allowedAmount(limit.budget, isCount ? 1.0 : 1024.0);
        // An unchecked limit keeps actual 0 and exceeded false, so it never makes the budget
        // exceeded, yet it is still listed.
        if (result.checked) {
            result.actual = isCount ? weights.counts[type] : weights.bytes[type];
            result.exceeded = result.actual > result.allowed;
            outcome.exceeded = outcome.exceeded || result.exceeded;
        }
        outcome.limits.push_back(result);
    };
    for (const ResourceLimit& limit : budget.sizes)
        add(limit, false);
    for (const ResourceLimit& limit : budget.counts)
        add(limit, true);
    return outcome;
}

} // namespace check
