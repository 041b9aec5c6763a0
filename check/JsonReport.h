#pragma once
// The JSON form: one document {"schemaVersion": 1, "pages": [...]}, laid out
// one file or rate per line; docs/quendal-check.schema.json describes it.

#include "ReportWriter.h"

#include <string>
#include <string_view>

namespace check {

/// The version of the document's layout. Fields are only ever added within one version.
inline constexpr int kJsonSchemaVersion = 1;
/// The version of the --web document: its pages carry kinds, per-kind
/// totals, case mismatches and the places of missing references.
inline constexpr int kWebJsonSchemaVersion = 2;

/// Appends text as a JSON string literal with its quotes. Valid UTF-8 passes
/// through; quotes, backslashes and control characters are escaped; a byte
/// that is not part of valid UTF-8 is taken as a Windows-1252 character and
/// written as \uXXXX (0x80 → \u20ac, 0xE4 → \u00e4; the five bytes that
/// cp1252 leaves undefined map to U+0081, U+008D, U+008F, U+0090, U+009D).
void appendJsonString(std::string& out, std::string_view text);

/// Appends the member "key": text. When text is not valid UTF-8, the string
/// can no longer tell it from other names, so the member "<key>Bytes" follows
/// with its exact bytes in base64.
void appendJsonName(std::string& out, std::string_view key, std::string_view text);

/// Standard base64 (RFC 4648, with padding).
[[nodiscard]] std::string base64(std::string_view bytes);

/// The bytes of base64 text as base64 writes it; nothing when text is not
/// such (another alphabet, a length not a multiple of 4, misplaced "=").
[[nodiscard]] std::optional<std::string> fromBase64(std::string_view text);

/// The JSON form's writer.
[[nodiscard]] std::unique_ptr<ReportWriter> makeJsonReport(std::FILE* out,
                                                           const ReportSettings& settings);

} // namespace check
