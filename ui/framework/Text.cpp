#include "framework/Text.h"

#include "analysis/Encoding.h"

namespace framework {

QString fromBytes(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size();) {
        const char32_t cp = analysis::nextCharacter(bytes, i);
        out += QString::fromUcs4(&cp, 1);
    }
    return out;
}

QString readableCaption(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 >= caption.size() || caption[i + 1] != u'&')
                continue;
            ++i;
        }
        out += caption[i];
    }
    return out;
}

std::string toBytes(const QString& text) {
    return text.toStdString();
}

} // namespace framework
