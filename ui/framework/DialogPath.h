#pragma once
// A path that Qt's file dialog gives, turned into the host's bytes.

#include <QString>

#include <stdexcept>
#include <string>

namespace framework {

/// Thrown when a typed name cannot be told apart from another one in its
/// folder (see hostBytesOfDialogPath). Its text is meant for the error box.
class AmbiguousFileName : public std::runtime_error {
public:
    AmbiguousFileName();
};

/// The host's bytes for an absolute path typed into or chosen in the file
/// dialog. A name whose bytes are not valid UTF-8 cannot be written as a
/// QString, so it is typed as the program shows it (each stray byte as its
/// Windows-1252 character, framework::fromBytes) or as Qt reads it (each
/// stray byte as U+FFFD). A path that names an entry as UTF-8 is that entry;
/// otherwise every folder and name of it that names nothing is looked up in
/// its parent folder and replaced by the one entry, not UTF-8, that reads the
/// same either way. Where nothing matches the path is encoded as given, so
/// opening it reports the file as missing. Throws AmbiguousFileName when two
/// such entries of one folder read the same. On Windows, where names are
/// UTF-16, the path is encoded as given.
[[nodiscard]] std::string hostBytesOfDialogPath(const QString& path);

} // namespace framework
