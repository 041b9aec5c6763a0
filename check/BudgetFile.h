#pragma once
// Budgets per page and per kind, in the budget.json format that Lighthouse
// and sitespeed.io read, so that a site keeps one file for all three tools.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace check {

/// The resource types of the format, in its own order.
enum class ResourceType {
    Document,
    Font,
    Image,
    Media,
    Other,
    Script,
    Stylesheet,
    ThirdParty,
    Total,
};
inline constexpr std::size_t kResourceTypeCount = 9;

/// The format's name of type ("third-party", …).
[[nodiscard]] std::string_view resourceTypeName(ResourceType type);

/// One limit of a budget: kibibytes of transfer size for resourceSizes (as
/// the format defines them: 1 KB is 1,024 bytes), a number of requests for
/// resourceCounts.
struct ResourceLimit {
    ResourceType type = ResourceType::Total;
    double budget = 0;
    std::uint64_t line = 0;
};

/// A timing budget: kept to be reported as not checked, since timings need a
/// browser.
struct TimingLimit {
    std::string metric;
    double budget = 0;
    std::uint64_t line = 0;
};

struct Budget {
    /// The pages it applies to, robots.txt style; empty for every page.
    std::string path;
    std::uint64_t line = 0; ///< where the budget's object starts
    std::vector<ResourceLimit> sizes;
    std::vector<ResourceLimit> counts;
    std::vector<TimingLimit> timings;
};

/// Reads a budget file: a JSON array of budget objects with the members
/// "path", "resourceSizes", "resourceCounts", "timings" and "options" (the
/// last is accepted and has no effect here). Refuses, with the line and the
/// reason, text that is not JSON and anything the format does not allow:
/// other members, an unknown resource type, a type or metric twice in one
/// list, a budget that is not a number of at least 0, a path that does not
/// start with "/" or has "$" other than at its end. Timing metrics are any
/// names: they are reported as not checked, whatever they are.
/// Throws JsonError (JsonReader.h).
[[nodiscard]] std::vector<Budget> readBudgetFile(std::string_view text);

/// Whether pattern, a budget's path, matches sitePath, a page's path below
/// the site root written from "/" ("/blog/index.html"). As in robots.txt: a
/// pattern matches every path it is a prefix of; "*" stands for any run of
/// bytes, a "$" at the end anchors the pattern at the path's end; "%xx" in
/// the pattern stands for that byte.
[[nodiscard]] bool budgetPathMatches(std::string_view pattern, std::string_view sitePath);

/// The budget that applies to the page at sitePath: the last one in the file
/// whose path matches (so general budgets come first and the ones that
/// override them later), or none.
[[nodiscard]] const Budget* budgetFor(const std::vector<Budget>& budgets,
                                      std::string_view sitePath);

} // namespace check
