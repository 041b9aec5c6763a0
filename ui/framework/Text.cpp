/*
 * Converts text between the program's UTF-8 byte strings and QString. It also reads menu-style
 * captions through analysis::forEachCaptionPart, which splits them into text, tab and
 * accelerator-mark parts. readableCaption, captionAccelerator and captionAcceleratorIndex each
 * walk the parts of the same caption on their own, so their answers agree.
 */
#include "framework/Text.h"

#include "analysis/TextWidth.h"
#include "base/Encoding.h"

#include <algorithm>
#include <optional>
#include <string>

namespace framework {

QString fromBytes(std::string_view bytes) {
    // This runs for every row of the table and every width a path is
    // measured at; plain ASCII, nearly every path, reads the same either way.
    const auto size = static_cast<qsizetype>(bytes.size());
    // Bytes below 0x80 mean the same in Latin-1 and UTF-8, so a Latin-1 copy skips decoding
    // character by character.
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes.data(), size);
    std::u32string characters;
    characters.reserve(bytes.size());
    // base::nextCharacter reads one character at i and moves i past it; the loop has no increment
    // of its own.
    for (std::size_t i = 0; i < bytes.size();)
        characters += base::nextCharacter(bytes, i);
    return QString::fromUcs4(characters.data(), static_cast<qsizetype>(characters.size()));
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
        // Only the first marked part counts; later marks are ignored.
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

qsizetype captionAcceleratorIndex(const QString& caption) {
    std::string before;
    bool marked = false;
    std::optional<qsizetype> index;
    analysis::forEachCaptionPart(toBytes(caption), [&](const analysis::CaptionPart& part) {
        if (index)
            return;
        if (part.kind == analysis::CaptionPart::Kind::AcceleratorMark) {
            marked = true;
            return;
        }
        if (marked) {
            // The index counts QString units of the readable text before the marked part, so a
            // character outside the Basic Multilingual Plane that stands before it counts 2.
            index = fromBytes(before).size();
            return;
        }
        // Tabs are added in the form readableCaption gives them; mark parts never reach this line.
        before +=
            part.kind == analysis::CaptionPart::Kind::Tab ? std::string_view("\t") : part.text;
    });
    return index.value_or(-1);
}

std::string toBytes(const QString& text) {
    // QString::toStdString encodes as UTF-8.
    return text.toStdString();
}

} // namespace framework
