#pragma once
// Runs quendal-check as a real process, and writes out the window's own
// analysis of a page (the scan of a HeadlessSession) in the same text form, so
// the tests can hold the two against each other.

#include "TempDir.h"

#include "analysis/Analysis.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace checktest {

namespace fs = std::filesystem;

struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Starts quendal-check with args in cwd as a child process. In the child,
/// after the change of folder, setUp points the standard streams where the
/// test wants them; the child ends with 126 when it returns false. Returns
/// the child's id (the caller waits for it), or -1.
inline pid_t startCheck(const std::vector<std::string>& args, const fs::path& cwd,
                        const std::function<bool()>& setUp) {
    std::vector<std::string> argv{QUENDAL_CHECK_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> rawArgv;
    for (std::string& arg : argv)
        rawArgv.push_back(arg.data());
    rawArgv.push_back(nullptr);
    const std::string cwdText = cwd.string();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(cwdText.c_str()) != 0 || !setUp())
            _exit(126);
        execv(rawArgv[0], rawArgv.data());
        _exit(127);
    }
    return child;
}

/// In a child: opens path with flags (creating it 0600) as stream fd.
inline bool redirect(int fd, const std::string& path, int flags) {
    const int opened = open(path.c_str(), flags, 0600);
    return opened >= 0 && dup2(opened, fd) >= 0;
}

/// Runs quendal-check with args in cwd (a folder that exists, by default: a
/// test's analysis may leave a removed folder current). stdout goes to
/// stdoutPath when given; standard input holds stdinText, or is empty.
/// Run as root, unprivileged runs it as the user "nobody" (65534), so that
/// permissions apply.
inline ProcessResult runCheck(const std::vector<std::string>& args, const fs::path& cwd = {},
                              const fs::path& stdoutPath = {},
                              const std::optional<std::string>& stdinText = std::nullopt,
                              bool unprivileged = false) {
    static TempDir capture;
    const fs::path outPath = stdoutPath.empty() ? capture.path() / "out" : stdoutPath;
    const fs::path errPath = capture.path() / "err";
    const fs::path inPath = capture.path() / "in";
    {
        std::ofstream in(inPath, std::ios::binary | std::ios::trunc);
        in << stdinText.value_or("");
    }
    const std::string outText = outPath.string();
    const std::string errText = errPath.string();
    const std::string inText = inPath.string();
    constexpr int kWritten = O_WRONLY | O_CREAT | O_TRUNC;
    const pid_t child = startCheck(args, cwd.empty() ? capture.path() : cwd, [&] {
        return redirect(0, inText, O_RDONLY) && redirect(1, outText, kWritten) &&
               redirect(2, errText, kWritten) &&
               (!unprivileged || geteuid() != 0 ||
                (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0));
    });
    ProcessResult result;
    int raw = 0;
    if (child < 0 || waitpid(child, &raw, 0) != child)
        return result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (stdoutPath.empty())
        result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

/// The window's own analysis of a page, written out line by line from its
/// cells and captions: what a user reads after choosing that page first.
inline std::string windowText(const fs::path& page) {
    const auto fileSystem = platform::makeHostFileSystem();
    analysis::makePageFolderCurrent(*fileSystem, page.string());
    analysis::HeadlessSession session;
    session.scanner(*fileSystem).analyse(page.string());
    const analysis::HeadlessWindow& window = session.window;

    using analysis::Caption;
    using analysis::Verdict;
    const bool hinweis = window.verdictVisible(Verdict::Hinweis);
    EXPECT_NE(hinweis, window.verdictVisible(Verdict::OK));
    std::string text = window.caption(Caption::FileName) + "\n";
    for (std::size_t row = 1; row < window.rowCount(); ++row)
        text += window.cell(0, row) + "\t" + window.cell(1, row) + "\n";
    text += window.caption(Caption::Size) + "\n";
    text += hinweis ? "Datei größer als 35 KB!\n" : "Dateigröße ist OK!\n";
    for (Caption rate : {Caption::Rate14, Caption::Rate28, Caption::Rate33, Caption::Rate56,
                         Caption::Rate64, Caption::Rate128})
        text += window.caption(rate) + "\n";
    return text;
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

} // namespace checktest
