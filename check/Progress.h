#pragma once
// A one-line page count on standard error while a long run works, for a
// person watching a terminal. It never shows in a pipe or a log.

#include <chrono>
#include <cstddef>

namespace check {

class Progress {
public:
    /// Shows nothing unless enabled and standard error is a terminal.
    Progress(bool enabled, std::size_t total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    /// Notes that done pages are finished; redraws at most ten times a second.
    void update(std::size_t done);
    /// Removes the line, before anything else is written to the terminal.
    void hide();

private:
    bool m_enabled;
    bool m_visible = false;
    bool m_drawn = false; ///< once drawn, m_lastDrawn holds when
    std::size_t m_total;
    std::chrono::steady_clock::time_point m_lastDrawn{};
};

} // namespace check
