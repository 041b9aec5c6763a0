#include "TextReport.h"

#include "Escaping.h"

namespace check {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendHexEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// A C1 control written as UTF-8, by its code point.
void appendC1Escape(std::string& out, unsigned char code) {
    out += "\\u00";
    out += kHex[code >> 4];
    out += kHex[code & 0xF];
}

class TextReport : public ReportWriter {
public:
    TextReport(std::FILE* out, const ReportSettings& settings) : m_out(out), m_settings(settings) {}

    void page(const PageOutcome& outcome) override {
        if (!outcome.result)
            return; // the error goes to standard error
        std::string text;
        if (m_printed)
            text += '\n';
        appendPageText(text, *outcome.result, m_settings, m_settings.showMissing);
        std::fwrite(text.data(), 1, text.size(), m_out);
        m_printed = true;
    }

    void finish() override {}

private:
    std::FILE* m_out;
    ReportSettings m_settings;
    bool m_printed = false;
};

} // namespace

void appendVisible(std::string& out, std::string_view text) {
    static constexpr EscapeRules kVisible{
        "\n\r\t",
        appendHexEscape,
        [](std::string& to, unsigned char byte) {
            if (byte < 0xA0)
                appendHexEscape(to, byte); // a lone C1 byte, CSI (0x9B) among them
            else
                to += static_cast<char>(byte);
        },
        [](std::string& to, std::string_view bytes) {
            // A C1 control written as UTF-8 (C2 80 to C2 9F) drives a terminal too.
            if (bytes.size() == 2 && static_cast<unsigned char>(bytes[0]) == 0xC2 &&
                static_cast<unsigned char>(bytes[1]) < 0xA0)
                appendC1Escape(to, static_cast<unsigned char>(bytes[1]));
            else
                to.append(bytes);
        },
    };
    appendEscaped(out, text, kVisible);
}

void appendPageText(std::string& out, const analysis::PageResult& result,
                    const ReportSettings& settings, bool showMissing) {
    appendVisible(out, result.fileNameLabel);
    out += '\n';
    for (const analysis::ListedFile& file : result.files) {
        appendVisible(out, settings.fullPaths ? file.path : file.displayPath);
        out.append(1, '\t').append(file.sizeText).append(1, '\n');
    }
    out.append(result.sizeLabel).append(1, '\n');
    out.append(result.verdict).append(1, '\n');
    for (const analysis::RateLine& rate : result.rates)
        out.append(rate.label).append(1, '\n');
    if (showMissing) {
        for (const analysis::MissingFile& missing : result.missing) {
            out.append("Fehlt in Zeile ").append(std::to_string(missing.line)).append(": ");
            appendVisible(out, missing.reference);
            out += '\n';
        }
    }
}

std::unique_ptr<ReportWriter> makeTextReport(std::FILE* out, const ReportSettings& settings) {
    return std::make_unique<TextReport>(out, settings);
}

} // namespace check
