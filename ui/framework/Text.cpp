#include "framework/Text.h"

#include "analysis/Encoding.h"

#include <string>

namespace framework {

QString fromBytes(std::string_view bytes) {
    // One conversion for the whole text: this runs for every row of the table.
    std::u32string characters;
    characters.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();)
        characters += analysis::nextCharacter(bytes, i);
    return QString::fromUcs4(characters.data(), static_cast<qsizetype>(characters.size()));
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
