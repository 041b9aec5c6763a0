/*
 * Turns help-document bytes into QString text: Windows-1252 maps one byte to one character, and
 * plain text is read as UTF-8 when it is valid and as Windows-1252 otherwise. breakLongRuns
 * rewrites a string only when some run reaches the limit.
 */
#include "richtext/TextDecoding.h"

#include "base/Encoding.h"

#include <QStringDecoder>

namespace richtext {

namespace {

QString normaliseLineEnds(QString text) {
    // CR LF is replaced first, so it becomes one LF and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(u'\r'), QChar(u'\n'));
    return text;
}

} // namespace

char16_t cp1252ToUnicode(unsigned char byte) noexcept {
    return static_cast<char16_t>(base::cp1252ToUnicode(byte));
}

QString fromCp1252(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes)
        *out++ = QChar(cp1252ToUnicode(static_cast<unsigned char>(c)));
    return text;
}

// Copies into result only when a break is needed; since still 0 at the end means no run reached
// the limit and the text is left untouched.
void breakLongRuns(QString& text) {
    int run = 0;
    qsizetype since = 0; // first index not yet checked
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace()) {
            run = 0;
        } else if (++run == kMaxUnbrokenRun) {
            if (result.isEmpty())
                result.reserve(text.size() + text.size() / kMaxUnbrokenRun);
            result.append(QStringView(text).mid(since, i + 1 - since));
            result.append(QChar(0x200B));
            since = i + 1;
            run = 0;
        }
    }
    if (since == 0)
        return;
    result.append(QStringView(text).mid(since));
    text = std::move(result);
}

QString decodePlainText(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // Any invalid UTF-8 sends the whole input back through Windows-1252.
    if (utf8.hasError())
        text = fromCp1252(bytes);
    else if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return normaliseLineEnds(std::move(text));
}

} // namespace richtext
