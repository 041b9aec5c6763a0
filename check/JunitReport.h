#pragma once
// The JUnit XML form, as CI servers read it: one test suite, one test case
// per page, failed when the page is over its budget (or, with --strict, has
// missing references), an error when it could not be analysed, and the
// page's text form as the case's output.

#include "ReportWriter.h"

#include <string>
#include <string_view>

namespace check {

/// Appends text for XML content or an attribute value: & < > " ' as
/// entities, tab, line feed and carriage return as character references
/// when inAttribute, control characters visibly escaped as in the text
/// form, and bytes that are not UTF-8 read as Windows-1252, so the document
/// is always well-formed XML 1.0 in UTF-8.
void appendXml(std::string& out, std::string_view text, bool inAttribute);

/// The JUnit form's writer. Each case is written when its page comes; the
/// counts at the head are written when finished, in place where out can be
/// rewound, else with the cases held in a temporary file until then.
[[nodiscard]] std::unique_ptr<ReportWriter> makeJunitReport(std::FILE* out,
                                                            const ReportSettings& settings);

} // namespace check
