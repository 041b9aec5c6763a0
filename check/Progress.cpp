#include "Progress.h"

#include "platform/HostFiles.h"

#include <cstdio>
#include <string>

namespace check {

Progress::Progress(bool enabled, std::size_t total)
    : m_enabled(enabled && total > 1 && platform::isTerminal(2)), m_total(total) {}

Progress::~Progress() {
    hide();
}

void Progress::update(std::size_t done) {
    if (!m_enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Timed from the last draw, not from the last hide: output between pages
    // on the same terminal hides the line before every page.
    if (m_drawn && now - m_lastDrawn < std::chrono::milliseconds(100))
        return;
    m_drawn = true;
    m_lastDrawn = now;
    const std::string line =
        "\rquendal-check: Seite " + std::to_string(done) + " von " + std::to_string(m_total) + " …";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    m_visible = true;
}

void Progress::hide() {
    if (!m_visible)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_visible = false;
}

} // namespace check
