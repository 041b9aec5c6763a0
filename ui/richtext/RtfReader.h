#pragma once
// A reader for the rich-text format (RTF) of the help document, into a
// QTextDocument. It understands what hand-written and word-processor help
// files use: groups, control words and symbols, \'hh in Windows-1252, \uN with
// \ucN, \par \line \tab, \b \i \ul \ulnone \strike, \plain, \pard, \fs, the
// font and colour tables with \fN and \cfN, \highlightN, alignment (\ql \qr
// \qc \qj), indents, spacing and tab stops (\li \ri \fi \sb \sa \tx, in
// twips), fields (the \fldrslt text is kept) and \binN. Destinations it does
// not render (\*-groups, stylesheet, info, pictures, objects, headers, ...)
// are skipped.
//
// Hostile input is safe: the reader keeps an explicit stack with a depth
// limit, clamps numbers, clamps \binN to what is left, caps font sizes and
// table sizes, and runs in time linear in the input. Like breakLongRuns
// (TextDecoding.h) it puts a zero-width space into every run of more than
// kMaxUnbrokenRun characters without white space, so laying the document
// out stays linear too.

#include <QString>

#include <optional>
#include <string_view>

class QTextDocument;

namespace richtext {

/// Why a byte string could not be read as RTF.
enum class RtfError {
    NotRtf,     ///< does not begin with "{\rtf"
    Unbalanced, ///< ends before its outermost group is closed (truncated)
    TooDeep,    ///< groups nested deeper than kMaxGroupDepth
};

/// Groups may nest this deep; real documents stay far below it.
inline constexpr int kMaxGroupDepth = 512;

/// Largest font size accepted, in points; \fs beyond it is clamped.
inline constexpr int kMaxFontPoints = 144;

/// Reads `rtf` into `document`, replacing all of its content, and returns
/// what went wrong: nothing when the document was read. Text outside a \fN
/// or \fs uses the document's default font family and 12 points, the RTF
/// default. Anything after the outermost group is ignored. On an error
/// (the bytes are not RTF or are malformed) `document` holds an unspecified
/// part of the text and the caller should fall back to plain text.
[[nodiscard]] std::optional<RtfError> errorReadingRtf(std::string_view rtf,
                                                      QTextDocument& document);

/// A short English description of an error, for diagnostics and tests.
[[nodiscard]] QString describe(RtfError error);

} // namespace richtext
