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
            return {family};
    }
    std::fprintf(stderr, "quendal: %s not found; the windows use a substitute font.\n",
                 kFontFileName);
    return {QString::fromLatin1(kFamily)};
}

const LoadedFont& loaded() {
    static const LoadedFont font = load();
    return font;
}

} // namespace

QByteArray withStrikeFirst(QByteArray font, int linePixels) {
    const auto size = static_cast<qsizetype>(font.size());
    const auto u16 = [&](qsizetype at) {
        return at + 2 <= size ? qFromBigEndian<quint16>(font.constData() + at) : 0u;
    };
    const auto u32 = [&](qsizetype at) {
        return at + 4 <= size ? qFromBigEndian<quint32>(font.constData() + at) : 0u;
    };
    constexpr qsizetype kRecord = 48; // one strike's entry
    constexpr qsizetype kPpemY = 45;  // its line height in pixels
    const qsizetype tables = u16(4);
    for (qsizetype t = 0; t < tables; ++t) {
        const qsizetype entry = 12 + 16 * t;
        if (font.mid(entry, 4) != "EBLC")
            continue;
        const qsizetype first = qsizetype(u32(entry + 8)) + 8;
        const qsizetype strikes = u32(first - 4);
        for (qsizetype s = 1; s < strikes; ++s) {
            const qsizetype record = first + kRecord * s;
            if (record + kRecord > size)
                break;
            if (static_cast<unsigned char>(font[record + kPpemY]) != linePixels)
                continue;
            const QByteArray front = font.mid(first, kRecord);
            font.replace(first, kRecord, font.mid(record, kRecord));
            font.replace(record, kRecord, front);
            break;
        }
    }
    return font;
}

QFont windowFont() {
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
