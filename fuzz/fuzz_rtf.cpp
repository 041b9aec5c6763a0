// The help document's rich-text reader on fuzzer bytes: it must neither crash
// nor hang, and what is not RTF must be reported as such.

#include "richtext/RtfReader.h"
#include "richtext/TextDecoding.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts and documents need the application object; it lives for the whole run.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    QTextDocument document;
    const auto error = richtext::errorReadingRtf(bytes, document);
    if (!bytes.starts_with("{\\rtf") && error != richtext::RtfError::NotRtf) {
        std::fprintf(stderr, "bytes that are no RTF were not reported as such\n");
        std::abort();
    }
    // The document must be usable afterwards, whatever it holds.
    (void)document.toPlainText();

    // The plain-text fallback reads the same bytes.
    const QString plain = richtext::decodePlainText(bytes);
    if (plain.contains(QLatin1Char('\r'))) {
        std::fprintf(stderr, "plain text kept a carriage return\n");
        std::abort();
    }
    if (richtext::fromCp1252(bytes).size() != static_cast<qsizetype>(size)) {
        std::fprintf(stderr, "Windows-1252 must give one character per byte\n");
        std::abort();
    }
    return 0;
}
