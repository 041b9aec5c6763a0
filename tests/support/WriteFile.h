#pragma once
// Writing a test file exactly as given.

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

/// Writes bytes (exactly, no line-end translation) to path, replacing an
/// existing file. Throws std::runtime_error on failure.
inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}
