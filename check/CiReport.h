#pragma once
// The forms a CI server shows without opening a file: a Markdown summary for
// a job summary, and GitHub workflow annotations on the pages themselves.

#include "ReportWriter.h"

#include <cstdio>
#include <memory>

namespace check {

/// Markdown: a table of the run's counts, the ten heaviest pages and the
/// failures (over budget, missing files, errors; at most 50 listed, then how
/// many more). Memory stays bounded whatever the number of pages.
[[nodiscard]] std::unique_ptr<ReportWriter> makeMarkdownReport(std::FILE* out,
                                                               const ReportSettings& settings);

/// GitHub workflow commands, one line each: "::error" for a page over its
/// budget or one that failed, and for each missing file or name spelt in
/// another letter case ("::warning" for those without --strict), with the
/// file and line they stand in. Texts are escaped as the commands require.
[[nodiscard]] std::unique_ptr<ReportWriter> makeGithubReport(std::FILE* out,
                                                             const ReportSettings& settings);

} // namespace check
