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

std::string toBytes(const QString& text) {
    return text.toStdString();
}

} // namespace framework
