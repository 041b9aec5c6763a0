#pragma once
// A path that Qt's file dialog gives, turned into the host's bytes.

#include <QString>

#include <stdexcept>
#include <string>

namespace framework {

/// Thrown when a chosen name cannot be told apart from another one in its
/// folder (see hostBytesOfDialogPath). Its text is meant for the error box.
class AmbiguousFileName : public std::runtime_error {
public:
    AmbiguousFileName();
};

/// The host's bytes for an absolute path from the file dialog. Qt reads a
/// file name that is not valid UTF-8 lossily (each bad byte becomes U+FFFD),
/// so such a name cannot simply be encoded back: every folder and name of the
/// path that holds U+FFFD is looked up in its parent folder and replaced by
/// the one entry that reads the same. Where nothing matches the path is
/// encoded as given, so opening it reports the file as missing. Throws
/// AmbiguousFileName when two entries of one folder read the same. On
/// Windows, where names are UTF-16, the path is encoded as given.
[[nodiscard]] std::string hostBytesOfDialogPath(const QString& path);

} // namespace framework
