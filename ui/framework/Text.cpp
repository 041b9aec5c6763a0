#include "framework/Text.h"

#include "analysis/Encoding.h"
#include "analysis/TextWidth.h"

#include <optional>
#include <string>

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
    std::string readable;
    analysis::forEachCaptionPart(toBytes(caption), [&](const analysis::CaptionPart& part) {
        if (part.kind == analysis::CaptionPart::Kind::Text)
            readable += part.text;
        else if (part.kind == analysis::CaptionPart::Kind::Tab)
            readable += '\t';
    });
    return fromBytes(readable);
}

QChar captionAccelerator(const QString& caption) {
    bool marked = false;
    std::optional<QChar> accelerator;
    analysis::forEachCaptionPart(toBytes(caption), [&](const analysis::CaptionPart& part) {
        if (accelerator)
            return;
        if (part.kind == analysis::CaptionPart::Kind::AcceleratorMark)
            marked = true;
        else if (marked)
            accelerator = part.kind == analysis::CaptionPart::Kind::Tab
                              ? QChar(u'\t')
                              : fromBytes(part.text).front().toUpper();
    });
    return accelerator.value_or(QChar());
}

std::string toBytes(const QString& text) {
    return text.toStdString();
}

} // namespace framework
