#include "framework/WindowFont.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

#include <cstdio>

namespace framework {
namespace {

constexpr char kFontFileName[] = "ms_sans_serif.ttf";
constexpr char kFamily[] = "MS Sans Serif";
constexpr int kLinePixels = 13;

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
        const int id = QFontDatabase::addApplicationFont(file);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id >= 0 && !families.isEmpty())
            return {families.first()};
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

QFont windowFont() {
    QFont font(loaded().family);
    font.setPixelSize(kLinePixels);
    font.setWeight(QFont::Normal);
    // No shaping: the font would otherwise join letter pairs such as "TM" into one glyph.
    font.setStyleStrategy(
        QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging | QFont::PreferNoShaping));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace framework
