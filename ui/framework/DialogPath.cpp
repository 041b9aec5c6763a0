/*
 * Turns a path from the file dialog into host bytes. Off Windows, a path that names nothing as
 * encoded is rebuilt folder by folder. Each part that names nothing is replaced by the single
 * entry of its parent whose name is not UTF-8 but reads the same, either as the program shows it
 * or as Qt decodes it.
 */
#include "framework/DialogPath.h"

#include "framework/Text.h"

#include "base/Encoding.h"
#include "platform/SiteWalk.h"

#include <QFile>
#include <QStringList>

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
    const auto access = platform::makeHostFolderAccess();
    const auto exists = [&access](const std::string& hostPath) {
        const platform::EntryFacts named = access->examine(hostPath);
        // A dangling link still names an entry, so it counts as existing.
        return named.error == platform::SystemCode::None || named.isLink;
    };
    if (!path.startsWith(QLatin1Char('/')) || exists(encoded))
        return encoded;

    std::string resolved;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // While resolved is empty the part sits at the root, so its entries are listed from "/".
        const std::string folder = resolved.empty() ? std::string("/") : resolved;
        std::string name = QFile::encodeName(part).toStdString();
        std::string candidate = resolved;
        candidate.append(1, '/').append(name);
        if (!exists(candidate)) {
            std::vector<std::string> matches;
            for (const platform::FolderEntry& entry : access->list(folder).entries) {
                if (base::asUtf8(entry.name) == entry.name)
                    continue; // its UTF-8 name would have named it
                if (fromBytes(entry.name) == part ||
                    QFile::decodeName(QByteArray::fromStdString(entry.name)) == part)
                    matches.push_back(entry.name);
            }
            if (matches.size() > 1)
                throw AmbiguousFileName();
            if (matches.size() == 1)
                name = matches.front();
        }
        resolved += '/' + name;
    }
    // resolved stays empty only when the path has no parts, as with "/" alone, and then the
    // encoded path is returned.
    return resolved.empty() ? encoded : resolved;
#endif
}

} // namespace framework
