#include "richtext/TextDecoding.h"

#include <QStringDecoder>

namespace richtext {

namespace {

// 0x80..0x9F are where Windows-1252 differs from Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString normaliseLineEnds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(u'\r'), QChar(u'\n'));
    return text;
}

} // namespace

char16_t cp1252ToUnicode(unsigned char byte) noexcept {
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

QString fromCp1252(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes)
        *out++ = QChar(cp1252ToUnicode(static_cast<unsigned char>(c)));
    return text;
}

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
    if (utf8.hasError())
        text = fromCp1252(bytes);
    else if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return normaliseLineEnds(std::move(text));
}

} // namespace richtext
