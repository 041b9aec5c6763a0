// quendal-check: the analysis of the main window for build pipelines.
// Analyses each page given on the command line and prints what the window
// would show, as text or JSON; the exit status tells whether every page
// stays below 35,000 bytes.

#include "CheckReport.h"

#include "platform/FileError.h"
#include "platform/FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kAllBelowLimit = 0;
constexpr int kOverLimit = 1;
constexpr int kFailed = 2;

constexpr std::string_view kHelp =
    "Aufruf: quendal-check [--json] [--full-paths] SEITE...\n"
    "\n"
    "Analysiert jede SEITE genau so, wie Varnholm Quendal es nach „Öffnen“ tut:\n"
    "die Seite selbst und jede lokale Datei, die eine Zeile nach dem ersten\n"
    "\"SRC\" in doppelten Anführungszeichen nennt, mit Größe, Gesamtgröße,\n"
    "Urteil (Grenze 35.000 Byte) und den Ladezeiten bei sechs Geschwindigkeiten.\n"
    "Jede Seite wird für sich analysiert, als erste Analyse nach dem Start;\n"
    "ihr Ordner ist dabei der aktuelle Ordner.\n"
    "\n"
    "Ausgabe je Seite (Textform, Seiten durch eine Leerzeile getrennt):\n"
    "  Datei: <voller Pfad der Seite>\n"
    "  <Anzeigepfad><Tabulator><Größe>      je gelistete Datei\n"
    "  Gesamtgröße: <Größe>\n"
    "  Datei größer als 35 KB!  oder  Dateigröße ist OK!\n"
    "  14,4K: <Sekunden> sec  …   128K: <Sekunden> sec   (sechs Zeilen)\n"
    "\n"
    "Optionen:\n"
    "  --json        ein JSON-Dokument mit denselben Angaben als Zahlen und Texte\n"
    "  --full-paths  volle Pfade statt der gekürzten Anzeigepfade ausgeben\n"
    "                (Duplikate und Summen bleiben die des Fensters)\n"
    "  --help        diese Hilfe anzeigen\n"
    "  --version     die Version anzeigen\n"
    "  --            alles Folgende sind Seiten, auch wenn es mit \"-\" beginnt\n"
    "\n"
    "Rückgabewert:\n"
    "  0  jede Seite bleibt unter 35.000 Byte\n"
    "  1  mindestens eine Seite erreicht 35.000 Byte oder mehr\n"
    "  2  eine Seite konnte nicht gelesen werden (Meldung auf der\n"
    "     Fehlerausgabe, die übrigen Seiten werden trotzdem analysiert),\n"
    "     oder der Aufruf war fehlerhaft\n";

struct Options {
    bool json = false;
    bool fullPaths = false;
    std::vector<std::string> pages;
};

void writeOut(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

[[noreturn]] void usageError(const std::string& message) {
    writeOut(stderr, "quendal-check: " + message + "\nHilfe: quendal-check --help\n");
    std::exit(kFailed);
}

Options parseArguments(int argc, char** argv) {
    Options options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            options.pages.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--full-paths") {
            options.fullPaths = true;
        } else if (argument == "--help" || argument == "-h") {
            writeOut(stdout, kHelp);
            std::exit(std::fflush(stdout) == 0 ? kAllBelowLimit : kFailed);
        } else if (argument == "--version") {
            writeOut(stdout, "quendal-check (Varnholm Quendal 1.1)\n");
            std::exit(std::fflush(stdout) == 0 ? kAllBelowLimit : kFailed);
        } else {
            usageError("Unbekannte Option „" + std::string(argument) + "“.");
        }
    }
    if (options.pages.empty())
        usageError("Keine Seite angegeben.");
    return options;
}

int run(const Options& options) {
    const auto fs = platform::makeHostFileSystem();

    // Each analysis changes the current directory, so every page is resolved
    // against the starting directory before the first one runs.
    std::vector<std::string> fullPaths(options.pages.size());
    std::vector<std::optional<std::string>> errors(options.pages.size());
    for (std::size_t i = 0; i < options.pages.size(); ++i) {
        try {
            fullPaths[i] = fs->pagePath(options.pages[i]);
        } catch (const std::exception& e) {
            fullPaths[i] = options.pages[i];
            errors[i] = platform::errorBoxText(e.what());
        }
    }

    int status = kAllBelowLimit;
    bool textPrinted = false;
    std::string out;
    if (options.json)
        out += "{\"pages\": [";
    for (std::size_t i = 0; i < options.pages.size(); ++i) {
        std::optional<check::PageResult> result;
        if (!errors[i]) {
            try {
                result = check::analysePage(*fs, fullPaths[i]);
            } catch (const std::exception& e) {
                errors[i] = platform::errorBoxText(e.what());
            }
        }
        const std::string error = errors[i].value_or("");

        if (options.json) {
            out += i == 0 ? "\n  " : ",\n  ";
            if (result) {
                check::appendJson(out, *result);
            } else {
                out += "{\"page\": ";
                check::appendJsonString(out, fullPaths[i]);
                out += ", \"error\": ";
                check::appendJsonString(out, error);
                out += '}';
            }
        } else if (result) {
            if (textPrinted)
                out += '\n';
            check::appendText(out, *result, options.fullPaths);
            textPrinted = true;
        }

        // Results go out page by page, so a long run shows progress and a
        // failure message lands between the pages it belongs to.
        writeOut(stdout, out);
        out.clear();
        if (!result) {
            std::fflush(stdout);
            writeOut(stderr, options.pages[i] + ": " + error + "\n");
            status = kFailed;
        } else if (result->overBudget && status == kAllBelowLimit) {
            status = kOverLimit;
        }
    }
    if (options.json)
        writeOut(stdout, "\n]}\n");

    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        writeOut(stderr, "quendal-check: Die Ausgabe konnte nicht geschrieben werden.\n");
        return kFailed;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parseArguments(argc, argv);
    try {
        return run(options);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        writeOut(stderr, "quendal-check: " + platform::errorBoxText(e.what()) + "\n");
        return kFailed;
    }
}
