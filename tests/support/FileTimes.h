#pragma once
// Dating files and folders for tests that depend on a last write time.

#include <chrono>
#include <ctime>
#include <filesystem>

/// Noon on 15 June of year, local time: far from any change of day, month or
/// daylight-saving time, so the date shown never depends on the time zone.
[[nodiscard]] inline std::time_t middleOfYear(int year) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

/// Sets the last write time of a file or folder. Throws
/// std::filesystem::filesystem_error on failure.
inline void setLastWriteTime(const std::filesystem::path& path, std::time_t when) {
    const auto system = std::chrono::system_clock::from_time_t(when);
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(system));
}
