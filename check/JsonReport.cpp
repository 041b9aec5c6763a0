#include "JsonReport.h"

#include "Escaping.h"

#include "base/Encoding.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace check {
namespace {

void appendNumber(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc{} ? end : buffer);
}

void appendNumber(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc{} ? end : buffer);
}

void appendNumber(std::string& out, double value) {
    // Shortest text that reads back as the same double; always finite here.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc{} ? end : buffer);
}

void appendUnicodeEscape(std::string& out, unsigned code) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(code >> shift) & 0xF];
}

bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
        } else if (const std::size_t length = base::utf8SequenceLength(text, i)) {
            i += length;
        } else {
            return false;
        }
    }
    return true;
}

void appendPage(std::string& out, const analysis::PageResult& result) {
    // Laid out to sit at an indent of two in the document, one file or rate per line.
    out += '{';
    appendJsonName(out, "page", result.page);
    out += ",\n   \"files\": [";
    for (std::size_t i = 0; i < result.files.size(); ++i) {
        const analysis::ListedFile& file = result.files[i];
        out += i == 0 ? "\n     {" : ",\n     {";
        appendJsonName(out, "path", file.path);
        out += ", ";
        appendJsonName(out, "displayPath", file.displayPath);
        out += ", \"bytes\": ";
        appendNumber(out, file.bytes);
        out += ", \"sizeText\": ";
        appendJsonString(out, file.sizeText);
        out += '}';
    }
    out += "],\n   \"totalBytes\": ";
    appendNumber(out, result.totalBytes);
    out += ", \"totalText\": ";
    appendJsonString(out, result.totalText);
    out += ", \"totalIsLowerBound\": ";
    out += result.totalSaturated ? "true" : "false";
    out += ", \"limit\": ";
    appendNumber(out, result.budget);
    out += ", \"overBudget\": ";
    out += result.overBudget ? "true" : "false";
    out += ", \"verdict\": ";
    appendJsonString(out, result.verdict);
    out += ",\n   \"rates\": [";
    for (std::size_t i = 0; i < result.rates.size(); ++i) {
        const analysis::RateLine& rate = result.rates[i];
        out += i == 0 ? "\n     {\"prefix\": " : ",\n     {\"prefix\": ";
        appendJsonString(out, rate.prefix);
        out += ", \"bitsPerSecond\": ";
        appendNumber(out, rate.bitsPerSecond);
        out += ", \"seconds\": ";
        appendNumber(out, rate.seconds);
        out += ", \"text\": ";
        appendJsonString(out, rate.text);
        out += ", \"label\": ";
        appendJsonString(out, rate.label);
        out += '}';
    }
    out += "],\n   \"missing\": [";
    for (std::size_t i = 0; i < result.missing.size(); ++i) {
        const analysis::MissingFile& missing = result.missing[i];
        out += i == 0 ? "\n     {\"line\": " : ",\n     {\"line\": ";
        appendNumber(out, missing.line);
        out += ", ";
        appendJsonName(out, "reference", missing.reference);
        out += '}';
    }
    out += "]}";
}

class JsonReport : public ReportWriter {
public:
    explicit JsonReport(std::FILE* out) : m_out(out) {}

    void page(const PageOutcome& outcome) override {
        std::string text;
        if (m_pages == 0)
            text += header();
        text += m_pages == 0 ? "\n  " : ",\n  ";
        if (outcome.result) {
            appendPage(text, *outcome.result);
        } else {
            text += '{';
            appendJsonName(text, "page", outcome.fullPath);
            text += ", \"error\": ";
            appendJsonString(text, outcome.error);
            text += '}';
        }
        std::fwrite(text.data(), 1, text.size(), m_out);
        ++m_pages;
    }

    void finish() override {
        const std::string text = (m_pages == 0 ? header() : std::string()) + "\n]}\n";
        std::fwrite(text.data(), 1, text.size(), m_out);
    }

private:
    static std::string header() {
        return "{\"schemaVersion\": " + std::to_string(kJsonSchemaVersion) + ", \"pages\": [";
    }

    std::FILE* m_out;
    std::size_t m_pages = 0;
};

} // namespace

void appendJsonString(std::string& out, std::string_view text) {
    static constexpr EscapeRules kJson{
        "\b\f\n\r\t\"\\",
        [](std::string& to, unsigned char byte) { appendUnicodeEscape(to, byte); },
        [](std::string& to, unsigned char byte) {
            appendUnicodeEscape(to, base::cp1252ToUnicode(byte));
        },
        [](std::string& to, std::string_view bytes) { to.append(bytes); },
    };
    out += '"';
    appendEscaped(out, text, kJson);
    out += '"';
}

void appendJsonName(std::string& out, std::string_view key, std::string_view text) {
    out.append(1, '"').append(key).append("\": ");
    appendJsonString(out, text);
    if (!isUtf8(text)) {
        out.append(", \"").append(key).append("Bytes\": \"").append(base64(text)).append(1, '"');
    }
}

std::string base64(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
                              << 16;
        if (left > 1)
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2)
            group |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

std::unique_ptr<ReportWriter> makeJsonReport(std::FILE* out, const ReportSettings&) {
    return std::make_unique<JsonReport>(out);
}

} // namespace check
