#pragma once
// Permission checks as an ordinary user sees them, even when the tests run as
// root (as in CI containers). POSIX only.

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <string>

// Runs body as the unprivileged user "nobody" in a child process when the
// tests run as root, who would otherwise pass every permission check.
// Returns what body returned, or a text starting with "!" on trouble.
inline std::string asUnprivileged(const std::function<std::string()>& body) {
    if (::geteuid() != 0)
        return body();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "!pipe";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return "!fork";
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string out;
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            out = "!cannot drop privileges";
        else {
            try {
                out = body();
            } catch (const std::exception& e) {
                out = std::string("!exception: ") + e.what();
            }
        }
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(pipeFds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return out;
}
