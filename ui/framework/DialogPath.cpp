#include "framework/DialogPath.h"

#include <QFile>
#include <QStringList>

#include <filesystem>
#include <system_error>
#include <vector>

namespace framework {

AmbiguousFileName::AmbiguousFileName()
    : std::runtime_error("Der Dateiname ist kein gültiges UTF-8 und sieht genauso aus wie der "
                         "einer anderen Datei im selben Ordner; bitte benennen Sie die Datei um") {}

std::string hostBytesOfDialogPath(const QString& path) {
    std::string encoded = QFile::encodeName(path).toStdString();
#ifdef Q_OS_WIN
    return encoded;
#else
    namespace fs = std::filesystem;
    std::error_code error;
    if (!path.contains(QChar::ReplacementCharacter) || !path.startsWith(QLatin1Char('/')) ||
        fs::exists(fs::symlink_status(encoded, error)))
        return encoded;

    std::string resolved;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const std::string folder = resolved.empty() ? std::string("/") : resolved;
        std::string name = QFile::encodeName(part).toStdString();
        if (part.contains(QChar::ReplacementCharacter)) {
            std::vector<std::string> matches;
            for (fs::directory_iterator it(folder, error), end; !error && it != end;
                 it.increment(error)) {
                const std::string entry = it->path().filename().string();
                if (QFile::decodeName(QByteArray::fromStdString(entry)) == part)
                    matches.push_back(entry);
            }
            if (matches.size() > 1)
                throw AmbiguousFileName();
            if (matches.size() == 1)
                name = matches.front();
        }
        resolved += '/' + name;
    }
    return resolved.empty() ? encoded : resolved;
#endif
}

} // namespace framework
