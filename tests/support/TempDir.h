#pragma once
// A fresh, empty folder for one test, removed with everything in it when the
// TempDir goes out of scope. Header-only so every test executable can use it,
// on POSIX and on Windows alike.

#include "WriteFile.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

class TempDir {
public:
    /// Creates a new folder below the system's temporary folder. Throws
    /// std::runtime_error if no folder could be made.
    TempDir() {
        namespace fs = std::filesystem;
        const fs::path base = fs::temp_directory_path();
        std::random_device seed;
        std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^
                               static_cast<std::uint64_t>(
                                   std::chrono::steady_clock::now().time_since_epoch().count()));
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate = base / ("quendal-test-" + std::to_string(random()));
            std::error_code error;
            if (fs::create_directory(candidate, error)) {
                m_path = fs::canonical(candidate);
                return;
            }
        }
        throw std::runtime_error("TempDir: cannot create a folder below " + base.string());
    }

    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// Removes the folder and everything below it. Entries a test made
    /// unreadable are made accessible again first, so nothing is left behind.
    ~TempDir() {
        namespace fs = std::filesystem;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(
                 m_path, fs::directory_options::skip_permission_denied, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            std::error_code ignored;
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(m_path, error);
    }

    /// The folder's full, canonical path.
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return m_path; }

    /// Writes bytes (exactly, no line-end translation) to a file at relPath
    /// below the folder, creating the folders on the way. Replaces an existing
    /// file. Returns the file's full path. Throws std::runtime_error on failure.
    std::filesystem::path write(const std::filesystem::path& relPath, std::string_view bytes) {
        const std::filesystem::path full = m_path / relPath;
        if (full.has_parent_path())
            std::filesystem::create_directories(full.parent_path());
        writeFile(full, bytes);
        return full;
    }

    /// Creates a folder (and the folders on the way) below the folder and
    /// returns its full path.
    std::filesystem::path mkdir(const std::filesystem::path& relPath) {
        const std::filesystem::path full = m_path / relPath;
        std::filesystem::create_directories(full);
        return full;
    }

private:
    std::filesystem::path m_path;
};
