#include "framework/WindowFont.h"

#include "framework/ScreenDensity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QtEndian>

#include <cstdio>

namespace framework {
namespace {

constexpr char kFontFileName[] = "ms_sans_serif.ttf";
constexpr char kFamily[] = "MS Sans Serif";
constexpr int kStrikes[] = {13, 16, 20};

struct LoadedFont {
    QString family;
    QByteArray data; // the file, for strikes made later; empty without one
};

LoadedFont load() {
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        // Built into the Windows program: the system's own "MS Sans Serif" is
        // not always there (Wine lacks it) nor drawn with the measured widths.
        QStringLiteral(":/fonts/"),
        appDir + QStringLiteral("/fonts/"),
        appDir + QStringLiteral("/../share/quendal/fonts/"),
        QStringLiteral("/usr/share/wine/fonts/"),
    };
    for (const QString& folder : candidates) {
        const QString file = QDir::cleanPath(folder + QLatin1String(kFontFileName));
        if (!QFileInfo::exists(file))
            continue;
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = in.readAll();
        // Qt registers a bitmap font at its first strike only and then draws
        // every size with that one; so the font is added once per strike.
        QString family;
        for (const int strike : kStrikes) {
            const int id = QFontDatabase::addApplicationFontFromData(withStrikeFirst(data, strike));
            if (const QStringList families = QFontDatabase::applicationFontFamilies(id);
                id >= 0 && !families.isEmpty())
                family = families.first();
        }
        if (!family.isEmpty())
            return {family, data};
    }
    std::fprintf(stderr, "quendal: %s not found; the windows use a substitute font.\n",
                 kFontFileName);
    return {QString::fromLatin1(kFamily), {}};
}

const LoadedFont& loaded() {
    static const LoadedFont font = load();
    return font;
}

// At a whole-number density the font gets a strike of the 13-pixel one with
// each pixel enlarged, so that Qt's own widgets draw the same crisp picture as
// the program's controls; made once per factor, when first asked for. Each
// file added holds every strike made so far: Windows' font database takes the
// file added last for any size of the family.
void registerEnlargedStrike(int linePixels) {
    static QList<int> registered;
    static QByteArray allStrikes = loaded().data;
    const int factor = linePixels / kStrikes[0];
    if (factor < 2 || linePixels % kStrikes[0] != 0 || allStrikes.isEmpty() ||
        registered.contains(factor))
        return;
    registered.append(factor);
    allStrikes = withEnlargedStrike(allStrikes, kStrikes[0], factor);
    QFontDatabase::addApplicationFontFromData(allStrikes);
}

// The big-endian fields of a font file; a field beyond its end reads as 0.
struct FontReader {
    const QByteArray& bytes;

    [[nodiscard]] bool has(qsizetype at, qsizetype length) const {
        return at >= 0 && length >= 0 && at <= bytes.size() - length;
    }
    [[nodiscard]] unsigned u8(qsizetype at) const {
        return has(at, 1) ? static_cast<unsigned char>(bytes[at]) : 0u;
    }
    [[nodiscard]] int s8(qsizetype at) const { return static_cast<signed char>(u8(at)); }
    [[nodiscard]] unsigned u16(qsizetype at) const {
        return has(at, 2) ? qFromBigEndian<quint16>(bytes.constData() + at) : 0u;
    }
    [[nodiscard]] quint32 u32(qsizetype at) const {
        return has(at, 4) ? qFromBigEndian<quint32>(bytes.constData() + at) : 0u;
    }
    /// The offset of table tag, or -1.
    [[nodiscard]] qsizetype table(const char* tag, qsizetype* entry = nullptr) const {
        for (unsigned t = 0, tables = u16(4); t < tables; ++t) {
            const qsizetype at = 12 + qsizetype{16} * t;
            if (has(at, 16) && bytes.mid(at, 4) == tag) {
                if (entry != nullptr)
                    *entry = at;
                return u32(at + 8);
            }
        }
        return -1;
    }
};

// A strike's record in the EBLC table: its line height and bit depth.
constexpr qsizetype kStrikeRecord = 48;
constexpr qsizetype kPpemY = 45;
constexpr qsizetype kBitDepth = 46;

// The offset of the first strike record with linePixels per line, or -1;
// location is the EBLC table's.
qsizetype strikeRecord(const FontReader& in, qsizetype location, int linePixels) {
    const quint32 strikes = in.u32(location + 4);
    for (quint32 s = 0; s < strikes; ++s) {
        const qsizetype record = location + 8 + kStrikeRecord * s;
        if (!in.has(record, kStrikeRecord))
            return -1;
        if (in.u8(record + kPpemY) == static_cast<unsigned>(linePixels))
            return record;
    }
    return -1;
}

void appendU16(QByteArray& out, unsigned value) {
    out.append(static_cast<char>(value >> 8)).append(static_cast<char>(value));
}
void appendU32(QByteArray& out, quint32 value) {
    appendU16(out, value >> 16);
    appendU16(out, value & 0xFFFFu);
}
void putU32(QByteArray& out, qsizetype at, quint32 value) {
    qToBigEndian<quint32>(value, out.data() + at);
}

// Sum of a table's 32-bit words, as the table directory records it.
quint32 tableChecksum(const QByteArray& table) {
    quint32 sum = 0;
    for (qsizetype at = 0; at < table.size(); at += 4) {
        quint32 word = 0;
        for (qsizetype i = 0; i < 4; ++i)
            word = (word << 8) |
                   (at + i < table.size() ? static_cast<unsigned char>(table[at + i]) : 0u);
        sum += word;
    }
    return sum;
}

// One glyph's bitmap, bit-aligned (the formats this font's strikes use).
struct Glyph {
    int height = 0;
    int width = 0;
    int bearingX = 0;
    int bearingY = 0;
    int advance = 0;
    qsizetype bits = 0; // offset of the first row in the font file
};

// A glyph's small metrics at at, its rows from bits on.
Glyph smallMetrics(const FontReader& in, qsizetype at, qsizetype bits) {
    return {static_cast<int>(in.u8(at)),
            static_cast<int>(in.u8(at + 1)),
            in.s8(at + 2),
            in.s8(at + 3),
            static_cast<int>(in.u8(at + 4)),
            bits};
}

// A line's metrics (sbitLineMetrics) times factor; false if one no longer fits.
bool appendLineMetrics(QByteArray& out, const FontReader& in, qsizetype at, int factor) {
    for (qsizetype i = 0; i < 12; ++i) {
        // Every field is a length but the caret's slope (3, 4) and the padding (10, 11).
        const bool length = i != 3 && i != 4 && i < 10;
        const int value = i == 2 ? static_cast<int>(in.u8(at + i)) : in.s8(at + i);
        const int scaledValue = length ? value * factor : value;
        if (i == 2 ? scaledValue > 255 : (scaledValue < -128 || scaledValue > 127))
            return false;
        out.append(static_cast<char>(scaledValue));
    }
    return true;
}

} // namespace

QByteArray withStrikeFirst(QByteArray font, int linePixels) {
    const FontReader in{font};
    const qsizetype location = in.table("EBLC");
    const qsizetype first = location + 8;
    const qsizetype record = location < 0 ? -1 : strikeRecord(in, location, linePixels);
    if (record <= first)
        return font;
    const QByteArray front = font.mid(first, kStrikeRecord);
    font.replace(first, kStrikeRecord, font.mid(record, kStrikeRecord));
    font.replace(record, kStrikeRecord, front);
    return font;
}

QByteArray withEnlargedStrike(QByteArray font, int linePixels, int factor) {
    const FontReader in{font};
    qsizetype locationEntry = 0;
    qsizetype dataEntry = 0;
    const qsizetype location = in.table("EBLC", &locationEntry);
    const qsizetype data = in.table("EBDT", &dataEntry);
    if (factor < 2 || location < 0 || data < 0)
        return font;
    const quint32 strikes = in.u32(location + 4);
    const qsizetype strike = strikeRecord(in, location, linePixels);
    if (strike < 0 || in.u8(strike + kBitDepth) != 1 || linePixels * factor > 255)
        return font;

    // The new pictures follow the old ones, which the other strikes keep using.
    const qsizetype dataLength = in.u32(dataEntry + 12);
    const qsizetype locationLength = in.u32(locationEntry + 12);
    if (!in.has(data, dataLength) || !in.has(location, locationLength) ||
        locationLength < 8 + kStrikeRecord * strikes)
        return font;
    QByteArray images = font.mid(data, dataLength);
    QByteArray subtables;
    QByteArray subtableArray;
    const qsizetype arrayStart = location + in.u32(strike);
    const quint32 count = in.u32(strike + 8);
    if (count > 0xFFFF)
        return font;
    for (quint32 k = 0; k < count; ++k) {
        const qsizetype entry = arrayStart + qsizetype{8} * k;
        const unsigned first = in.u16(entry);
        const unsigned last = in.u16(entry + 2);
        const qsizetype head = arrayStart + in.u32(entry + 4);
        const unsigned indexFormat = in.u16(head);
        const unsigned imageFormat = in.u16(head + 2);
        const qsizetype imageStart = data + in.u32(head + 4);
        const bool offsets = indexFormat == 1 && imageFormat == 2;
        const bool constant = indexFormat == 2 && imageFormat == 5;
        if (!in.has(entry, 8) || last < first || !(offsets || constant))
            return font;

        appendU16(subtableArray, first);
        appendU16(subtableArray, last);
        appendU32(subtableArray, static_cast<quint32>(qsizetype{8} * count + subtables.size()));
        appendU16(subtables, 1); // 32-bit offsets to
        appendU16(subtables, 1); // byte-aligned images with small metrics
        appendU32(subtables, static_cast<quint32>(images.size()));
        const qsizetype base = images.size();
        for (unsigned g = first; g <= last; ++g) {
            appendU32(subtables, static_cast<quint32>(images.size() - base));
            Glyph glyph;
            if (offsets) {
                const qsizetype at = head + 8 + qsizetype{4} * (g - first);
                const quint32 begin = in.u32(at);
                if (begin == in.u32(at + 4))
                    continue; // no picture for this glyph
                const qsizetype metrics = imageStart + begin;
                glyph = smallMetrics(in, metrics, metrics + 5);
            } else {
                glyph = smallMetrics(in, head + 12,
                                     imageStart + qsizetype{in.u32(head + 8)} * (g - first));
            }
            const qsizetype bitCount = qsizetype{glyph.width} * glyph.height;
            if (!in.has(glyph.bits, (bitCount + 7) / 8) || glyph.height * factor > 255 ||
                glyph.width * factor > 255 || glyph.advance * factor > 255 ||
                qAbs(glyph.bearingX * factor) > 127 || qAbs(glyph.bearingY * factor) > 127)
                return font;
            for (const int value :
                 {glyph.height, glyph.width, glyph.bearingX, glyph.bearingY, glyph.advance})
                images.append(static_cast<char>(value * factor));
            const int rowBytes = (glyph.width * factor + 7) / 8;
            for (int y = 0; y < glyph.height * factor; ++y) {
                QByteArray row(rowBytes, '\0');
                for (int x = 0; x < glyph.width * factor; ++x) {
                    const qsizetype bit = qsizetype{y / factor} * glyph.width + x / factor;
                    if (in.u8(glyph.bits + bit / 8) & (0x80u >> (bit % 8)))
                        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
                }
                images.append(row);
            }
        }
        appendU32(subtables, static_cast<quint32>(images.size() - base));
    }

    // The new strike comes first (where Qt looks for the one size it registers),
    // then the old ones, whose index data moves on by the one record added.
    QByteArray index;
    appendU32(index, 0x00020000);
    appendU32(index, strikes + 1);
    appendU32(index, static_cast<quint32>(locationLength + kStrikeRecord));
    appendU32(index, static_cast<quint32>(subtableArray.size() + subtables.size()));
    appendU32(index, count);
    appendU32(index, 0); // colour reference
    if (!appendLineMetrics(index, in, strike + 16, factor) ||
        !appendLineMetrics(index, in, strike + 28, factor))
        return font;
    appendU16(index, in.u16(strike + 40)); // first and last glyph
    appendU16(index, in.u16(strike + 42));
    index.append(static_cast<char>(linePixels * factor));
    index.append(static_cast<char>(linePixels * factor));
    index.append(static_cast<char>(1));                  // bits per pixel
    index.append(static_cast<char>(in.u8(strike + 47))); // flags
    for (quint32 s = 0; s < strikes; ++s) {
        const qsizetype record = location + 8 + kStrikeRecord * s;
        appendU32(index, in.u32(record) + static_cast<quint32>(kStrikeRecord));
        index.append(font.mid(record + 4, kStrikeRecord - 4));
    }
    const qsizetype oldIndex = 8 + kStrikeRecord * strikes;
    index.append(font.mid(location + oldIndex, locationLength - oldIndex));
    index.append(subtableArray).append(subtables);

    // Both tables go to the end of the file; the old copies stay, unreferenced.
    const auto appendTable = [&font](qsizetype entry, const QByteArray& table) {
        font.append(QByteArray((4 - font.size() % 4) % 4, '\0'));
        putU32(font, entry + 4, tableChecksum(table));
        putU32(font, entry + 8, static_cast<quint32>(font.size()));
        putU32(font, entry + 12, static_cast<quint32>(table.size()));
        font.append(table);
    };
    appendTable(dataEntry, images);
    appendTable(locationEntry, index);
    return font;
}

QFont windowFont() {
    registerEnlargedStrike(screenDensity().linePixels);
    QFont font(loaded().family);
    font.setPixelSize(screenDensity().linePixels);
    font.setWeight(QFont::Normal);
    // No shaping: the font would otherwise join letter pairs such as "TM" into one glyph.
    font.setStyleStrategy(
        QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging | QFont::PreferNoShaping));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace framework
