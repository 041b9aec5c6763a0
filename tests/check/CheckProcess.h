#pragma once
// Runs quendal-check as a real process, and writes out the window's own
// analysis of a page (the scan of a HeadlessSession) in the same text form, so
// the tests can hold the two against each other.

#include "TempDir.h"

#include "analysis/Analysis.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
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

/// The files a run's standard streams go to and come from, in a folder kept
/// for the whole test program: standard input holds stdinText (or nothing),
/// standard output goes to stdoutPath when given.
struct CaptureFiles {
    CaptureFiles(const fs::path& stdoutPath, const std::optional<std::string>& stdinText)
        : out(stdoutPath.empty() ? folder / "out" : stdoutPath) {
        std::ofstream input(in, std::ios::binary | std::ios::trunc);
        input << stdinText.value_or("");
    }
    fs::path folder = sharedFolder();
    fs::path out;
    fs::path err = folder / "err";
    fs::path in = folder / "in";

private:
    static fs::path sharedFolder() {
        static const TempDir capture;
        return capture.path();
    }
};

#ifdef _WIN32
/// Runs quendal-check with args in cwd (a folder that exists, by default: a
/// test's analysis may leave a removed folder current). stdout goes to
/// stdoutPath when given; standard input holds stdinText, or is empty.
/// Windows has no "nobody" to drop to: unprivileged changes nothing there.
inline ProcessResult runCheck(const std::vector<std::string>& args, const fs::path& cwd = {},
                              const fs::path& stdoutPath = {},
                              const std::optional<std::string>& stdinText = std::nullopt,
                              bool /*unprivileged*/ = false) {
    const CaptureFiles files(stdoutPath, stdinText);
    const fs::path& outPath = files.out;
    const fs::path& errPath = files.err;
    const fs::path& inPath = files.in;
    const fs::path& capturePath = files.folder;
    const auto wide = [](const std::string& text) {
        std::wstring result(text.size(), L'\0');
        const int length =
            ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                  result.data(), static_cast<int>(result.size()));
        result.resize(static_cast<std::size_t>(std::max(length, 0)));
        return result;
    };
    // The command line as the C runtime splits it again: each argument in
    // quotes, a quote escaped, backslashes doubled only before a quote.
    const auto quoted = [](const std::wstring& arg) {
        std::wstring result = L"\"";
        std::size_t backslashes = 0;
        for (const wchar_t c : arg) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
            result.push_back(c);
        }
        result.append(backslashes * 2, L'\\');
        return result + L"\"";
    };
    const std::wstring program = wide(QUENDAL_CHECK_EXE);
    std::wstring commandLine = quoted(program);
    for (const std::string& arg : args)
        commandLine += L" " + quoted(wide(arg));

    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const auto openFor = [&](const fs::path& path, DWORD access, DWORD disposition) {
        return ::CreateFileW(path.wstring().c_str(), access, kShared, &inherited, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const HANDLE in = openFor(inPath, GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = openFor(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = openFor(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    ProcessResult result;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION child{};
    const std::wstring folder = (cwd.empty() ? capturePath : cwd).wstring();
    const bool started = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
                         err != INVALID_HANDLE_VALUE &&
                         ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                                          TRUE, 0, nullptr, folder.c_str(), &startup, &child);
    for (const HANDLE handle : {in, out, err})
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    if (!started)
        return result;
    DWORD status = 0;
    ::WaitForSingleObject(child.hProcess, INFINITE);
    if (::GetExitCodeProcess(child.hProcess, &status))
        result.status = static_cast<int>(status);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    // The C runtime ends text lines with CR LF on Windows; the tests compare lines.
    const auto lineEnds = [](std::string text) {
        std::string::size_type at = 0;
        while ((at = text.find("\r\n", at)) != std::string::npos)
            text.erase(at, 1);
        return text;
    };
    if (stdoutPath.empty())
        result.out = lineEnds(readFile(outPath));
    result.err = lineEnds(readFile(errPath));
    return result;
}

#else
/// Starts quendal-check with args in cwd as a child process. In the child,
/// after the change of folder, setUp points the standard streams where the
/// test wants them; the child ends with 126 when it returns false. Returns
/// the child's id (the caller waits for it), or -1.
inline pid_t startCheck(const std::vector<std::string>& args, const fs::path& cwd,
                        const std::function<bool()>& setUp) {
    std::vector<std::string> argv{QUENDAL_CHECK_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> rawArgv;
    rawArgv.reserve(argv.size() + 1);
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
    const CaptureFiles files(stdoutPath, stdinText);
    const fs::path& outPath = files.out;
    const fs::path& errPath = files.err;
    const fs::path& inPath = files.in;
    const fs::path& capturePath = files.folder;
    const std::string outText = outPath.string();
    const std::string errText = errPath.string();
    const std::string inText = inPath.string();
    constexpr int kWritten = O_WRONLY | O_CREAT | O_TRUNC;
    const pid_t child = startCheck(args, cwd.empty() ? capturePath : cwd, [&] {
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

#endif

/// A path as the program writes it: with the host's own separators.
inline std::string shown(fs::path path) {
    return path.make_preferred().string();
}

/// A path or line compared as the host's file system compares names: on
/// Windows without regard to letter case (a folder keeps the case the page
/// wrote it in).
inline std::string caseBlind(std::string text) {
#ifdef _WIN32
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
#endif
    return text;
}

/// The window's own analysis of a page, written out line by line from its
/// cells and captions: what a user reads after choosing that page first.
inline std::string windowText(const fs::path& page) {
    const auto fileSystem = platform::makeHostFileSystem();
    const std::string pagePath = shown(page);
    analysis::makePageFolderCurrent(*fileSystem, pagePath);
    analysis::HeadlessSession session;
    session.scanner(*fileSystem).analyse(pagePath);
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

// Runs a Python 3 program with arguments; its standard output and whether it succeeded.
inline std::pair<bool, std::string>
runPython(const std::string& program, const std::vector<std::string>& args, const fs::path& dir) {
    const fs::path script = dir / "check.py";
    const fs::path output = dir / "python.out";
    {
        std::ofstream out(script, std::ios::binary);
        out << program;
    }
    // An analysis in this process may have left a removed folder current.
    fs::current_path(dir);
    std::string command = "python3 '" + script.string() + "'";
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    command += " > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return {status == 0, readFile(output)};
}

// Validates the --json report at report against the program's JSON schema
// (strict 2020-12, python3-jsonschema), then runs body, Python that finds the
// report in `doc` and base64, json and sys imported; its standard output, or
// the validator's complaint, and whether all of it succeeded.
inline std::pair<bool, std::string> validatedReport(const fs::path& report, const std::string& body,
                                                    const fs::path& dir) {
    const fs::path schema = fs::path(QUENDAL_SOURCE_DIR) / "docs/quendal-check.schema.json";
    return runPython("import base64, json, sys\n"
                     "from jsonschema import Draft202012Validator\n"
                     "schema = json.load(open(sys.argv[1]))\n"
                     "Draft202012Validator.check_schema(schema)\n"
                     "doc = json.load(open(sys.argv[2], encoding='utf-8'))\n"
                     "Draft202012Validator(schema).validate(doc)\n" +
                         body,
                     {schema.string(), report.string()}, dir);
}

// Reads the JUnit report at report with Python's XML parser: one line per
// test case, "False" when it passed, else its failure's ('type', 'message').
inline std::pair<bool, std::string> junitFailures(const fs::path& report, const fs::path& dir) {
    return runPython("import sys, xml.etree.ElementTree as ET\n"
                     "for case in ET.parse(sys.argv[1]).getroot().iter('testcase'):\n"
                     "    failure = case.find('failure')\n"
                     "    print(failure is not None and (failure.get('type'), "
                     "failure.get('message')))\n",
                     {report.string()}, dir);
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

/// The lines of text that start with prefix.
inline std::vector<std::string> startingWith(const std::string& text, std::string_view prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines(text))
        if (line.starts_with(prefix))
            found.push_back(line);
    return found;
}

} // namespace checktest
