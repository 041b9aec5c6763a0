#pragma once
// A page measured against the budget that applies to it.

#include "BudgetFile.h"

#include <array>
#include <cstdint>
#include <vector>

namespace check {

/// What one page weighs, per resource type, as far as its analysis can tell.
struct PageWeights {
    std::array<std::int64_t, kResourceTypeCount> bytes{};
    std::array<std::int64_t, kResourceTypeCount> counts{};
    /// Which types the analysis tells apart; a limit on another type cannot
    /// be checked. Bytes of third-party resources are never known, since
    /// they are not fetched.
    std::array<bool, kResourceTypeCount> sizeKnown{};
    std::array<bool, kResourceTypeCount> countKnown{};
};

/// One limit of the budget, checked or not.
struct LimitOutcome {
    ResourceLimit limit;
    bool isCount = false;
    bool checked = false;     ///< false: the analysis cannot tell this type
    std::int64_t actual = 0;  ///< bytes or requests, when checked
    std::int64_t allowed = 0; ///< the limit in bytes (KB × 1,024) or requests
    /// actual exceeds allowed; as the format defines it, reaching the limit
    /// is still within it.
    bool exceeded = false;
};

struct BudgetOutcome {
    const Budget* budget = nullptr;
    std::vector<LimitOutcome> limits; ///< sizes first, then counts, in file order
    bool exceeded = false;            ///< any checked limit exceeded
};

/// Checks weights against budget.
[[nodiscard]] BudgetOutcome checkBudget(const Budget& budget, const PageWeights& weights);

} // namespace check
