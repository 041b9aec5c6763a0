#pragma once
// Runs a call that may fail with platform::FileError and hands the error back,
// so a test states plainly whether it expects one.

#include "platform/FileError.h"

#include <optional>
#include <ostream>
#include <utility>

/// The FileError that call throws, or nothing when it returns normally.
template <typename Call> [[nodiscard]] std::optional<platform::FileError> fileErrorOf(Call&& call) {
    try {
        std::forward<Call>(call)();
    } catch (const platform::FileError& error) {
        return error;
    }
    return std::nullopt;
}

/// The system code of the FileError that call throws, or None when it succeeds.
template <typename Call> [[nodiscard]] platform::SystemCode fileErrorCode(Call&& call) {
    const auto error = fileErrorOf(std::forward<Call>(call));
    return error ? error->code() : platform::SystemCode::None;
}

namespace platform {
/// Shows a code by its number in test messages.
inline void PrintTo(SystemCode code, std::ostream* out) {
    *out << number(code);
}
} // namespace platform
