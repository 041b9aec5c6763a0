// quendal-check: the analysis of the main window for build pipelines.
// Analyses each page given on the command line, found below a folder or read
// from a list, writes the results in the chosen forms, and tells through its
// exit status whether every page stays within its budget.

#include "Baseline.h"
#include "BudgetFile.h"
#include "CiReport.h"
#include "JsonReader.h"
#include "JsonReport.h"
#include "JunitReport.h"
#include "PageBudget.h"
#include "PageList.h"
#include "Progress.h"
#include "ReadAhead.h"
#include "SitePattern.h"
#include "TextReport.h"

#include "analysis/Analysis.h"
#include "analysis/WebAnalysis.h"
#include "base/Version.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/HeapPages.h"
#include "platform/HostFiles.h"
#include "platform/SiteWalk.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// In order of precedence: the highest status that applies to any page wins.
constexpr int kAllWithinBudget = 0;
// These values are the process's exit codes. Their numeric order is not their precedence, which
// precedence() gives.
constexpr int kOverBudget = 1;
constexpr int kMissingReferences = 3; // only with --strict
constexpr int kFailed = 2;

// Ranks the statuses so that failure (2) outranks missing references (3), which outrank over
// budget (1). Success and any unknown value rank lowest.
int precedence(int status) {
    switch (status) {
    case kFailed:
        return 3;
    case kMissingReferences:
        return 2;
    case kOverBudget:
        return 1;
    default:
        return 0;
    }
}

// Keeps the status of highest precedence seen so far, so the order in which pages come never
// changes the exit code. For example, a page over budget after a --strict failure still leaves 3.
void raise(int& status, int candidate) {
    if (precedence(candidate) > precedence(status))
        status = candidate;
}

/// A list of pages to read before the run: a file, or "-" for standard input.
struct PageList {
    std::string source;
    bool nulSeparated = false;
};

/// A source of page names, in the order given.
struct PageArgument {
    // isList marks a --files-from source whose entries are names; otherwise name is a page or a
    // folder given directly.
    std::string name;
    bool isList = false;
};

/// A report written to a file of its own.
struct FileReport {
    std::string path;
    // Called with the opened file when the run starts, alongside the standard-output writer.
    check::WriterFactory make;
};

// Filled by parseArguments from the option table and read, never changed, during the run; Run
// holds only a reference to it.
struct Options {
    // Standard output has one writer: each --json or --format overwrites it, so the last one given
    // wins, while --junit adds file reports beside it.
    check::WriterFactory standardOutput = check::makeTextReport;
    std::vector<FileReport> fileReports;
    check::ReportSettings settings;
    bool quiet = false;
    // Read only after parsing ends, so it applies to every --files-from list wherever --null
    // stands among the arguments.
    bool nulSeparated = false;
    platform::WalkOptions walk;
    std::int64_t budget = analysis::kSizeLimit;
    std::optional<std::string> root;           ///< --root, as given
    std::optional<std::string> budgetFile;     ///< --budget, as given
    bool compressed = false;                   ///< --compressed
    std::vector<check::SitePattern> exclude;   ///< --exclude, in the order given
    std::optional<std::string> baselineFile;   ///< --baseline, as given
    std::optional<check::MaxGrowth> maxGrowth; ///< --max-growth
    std::vector<PageArgument> pages;
};

// Writes raw bytes without formatting, so a "%" in a name is never interpreted.
void writeOut(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Reports a command-line error with a pointer to --help and exits with status 2 at once, during
// parsing and before any page is read.
[[noreturn]] void usageError(const std::string& message) {
    writeOut(stderr, "quendal-check: " + message + "\nHilfe: quendal-check --help\n");
    std::exit(kFailed);
}

// Escapes a name for a message, so a file name cannot add lines or terminal controls to standard
// error.
std::string visible(std::string_view text) {
    std::string out;
    check::appendVisible(out, text);
    return out;
}

void setBudget(Options& options, std::string_view value) {
    std::int64_t budget = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), budget);
    // A leading sign is refused outright. from_chars must consume every byte, so "35k" fails, an
    // out-of-range value sets error, and "0" fails the lower bound, while "35000" passes.
    if (value.empty() || value[0] == '+' || value[0] == '-' || error != std::errc{} ||
        end != value.data() + value.size() || budget < 1)
        usageError("Ungültige Grenze „" + visible(value) +
                   "“: eine ganze Zahl von Byte ab 1 wird erwartet.");
    options.budget = budget;
}

void setMaxGrowth(Options& options, std::string_view value) {
    // parseMaxGrowth yields nothing for text it cannot read, and that case ends the run with a
    // usage error.
    options.maxGrowth = check::parseMaxGrowth(value);
    if (!options.maxGrowth)
        usageError("Ungültige Wachstumsgrenze „" + visible(value) +
                   "“: eine ganze Zahl von Byte ab 0 oder ein Anteil wie „5%“ oder „2.5%“ "
                   "wird erwartet.");
}

void setFormat(Options& options, std::string_view form) {
    // Like --json, this only chooses the standard-output writer; the exit status is decided
    // elsewhere and is the same for every form.
    if (form == "text")
        options.standardOutput = check::makeTextReport;
    else if (form == "json")
        options.standardOutput = check::makeJsonReport;
    else if (form == "markdown")
        options.standardOutput = check::makeMarkdownReport;
    else if (form == "github")
        options.standardOutput = check::makeGithubReport;
    else
        usageError("Unbekannte Form „" + visible(form) +
                   "“: text, json, markdown oder github wird erwartet.");
}

void addExclude(Options& options, std::string_view pattern) {
    // The SitePattern constructor throws for a pattern that can match nothing. Its message is kept
    // and the option is named after it.
    try {
        options.exclude.emplace_back(pattern);
    } catch (const std::invalid_argument& e) {
        usageError(std::string(e.what()) + " (--exclude)");
    }
}

/// One command-line option. Adding an output form adds one row here.
struct OptionRow {
    std::string_view name;
    std::string_view shortName; ///< empty when there is none
    std::string_view valueName; ///< empty for a switch
    // Called with the value, or with an empty view for a switch.
    void (*apply)(Options&, std::string_view value);
    std::string_view help; ///< German; continuation lines start with "\n"
};

// Declared ahead so that the table can point at them; both exit the process when applied.
void showHelp(Options&, std::string_view);
void showVersion(Options&, std::string_view);

// Both option lookup and the help text come from this table, so the order here is the order shown
// by --help. Options are applied as they are met, so --help exits after any earlier argument has
// been handled.
constexpr OptionRow kOptions[] = {
    {"--json", "", "",
     [](Options& o, std::string_view) { o.standardOutput = check::makeJsonReport; },
     "ein JSON-Dokument mit denselben Angaben als Zahlen\n"
     "und Texte (schemaVersion 1, mit --web 2), beschrieben\n"
     "im JSON-Schema\n" QUENDAL_SCHEMA_FILE},
    {"--format", "", "FORM", setFormat,
     "die Form der Ausgabe: text (Vorgabe), json (wie\n"
     "--json), markdown (eine Zusammenfassung für die\n"
     "Job-Übersicht eines CI-Servers: Zahlen, die zehn\n"
     "schwersten Seiten, die Fehlschläge) oder github\n"
     "(Anmerkungen für GitHub Actions an den Seiten:\n"
     "::error für Seiten über der Grenze und Fehler,\n"
     "fehlende Dateien als ::warning, mit --strict als\n"
     "::error); der Rückgabewert bleibt derselbe"},
    {"--junit", "", "DATEI",
     [](Options& o, std::string_view file) {
         // Each --junit adds another file report, so several report files can be written in one
         // run.
         o.fileReports.push_back({std::string(file), check::makeJunitReport});
     },
     "zusätzlich einen JUnit-XML-Bericht in DATEI schreiben:\n"
     "ein Testfall je Seite, fehlgeschlagen ab der Grenze\n"
     "(mit --strict auch bei fehlenden Dateien), die Tabelle\n"
     "als Ausgabe des Testfalls; DATEI darf keine Seite\n"
     "oder Liste dieses Laufs sein"},
    {"--web", "", "", [](Options& o, std::string_view) { o.settings.web = true; },
     "jede Seite so wiegen, wie ein Browser sie aus dem\n"
     "Ordner der Website lädt: alles, was HTML und CSS\n"
     "laden (Bilder, srcset, Stylesheets mit @import und\n"
     "url(), Schriften, Skripte, Medien, Frames), jede\n"
     "Datei einmal, nach Arten (document, stylesheet,\n"
     "script, image, font, media, other); Adressen wie ein\n"
     "Webserver sie auflöst, mit genauer Schreibweise\n"
     "(eine nur ohne sie gefundene Datei zählt und wird\n"
     "gewarnt, mit --strict ein Fehler); JSON mit\n"
     "schemaVersion 2"},
    {"--compressed", "", "", [](Options& o, std::string_view) { o.compressed = true; },
     "mit --web: dazu die Größe, die ein Server überträgt,\n"
     "je Datei und in Summe: gzip (Stufe 6) und brotli\n"
     "(Stufe 4); Bilder, Schriften und andere schon\n"
     "gepackte Formate mit ihrer eigenen Größe. Urteil und\n"
     "Ladezeiten gelten dann der gzip-Größe"},
    {"--root", "", "ORDNER",
     [](Options& o, std::string_view folder) { o.root = std::string(folder); },
     "mit --web oder --budget: der Wurzelordner der\n"
     "Website, für den „/“ am Anfang einer Adresse steht\n"
     "(Vorgabe: der angegebene ORDNER, bei einer einzeln\n"
     "genannten Seite ihr eigener Ordner)"},
    {"--budget", "", "DATEI",
     [](Options& o, std::string_view file) {
         o.budgetFile = std::string(file);
         // The flag tells the writers that budgets apply, while budgetFile is what execute reads
         // and what parseArguments checks --root against.
         o.settings.budgets = true;
     },
     "Budgets je Seite und je Art aus DATEI im Format\n"
     "budget.json (wie Lighthouse und sitespeed.io):\n"
     "für jede Seite gilt das letzte Budget, dessen\n"
     "„path“ ihren Pfad unter dem Wurzelordner trifft\n"
     "(wie in robots.txt); sie ist darüber, sobald eine\n"
     "Grenze überschritten ist (KB = 1.024 Byte; die\n"
     "Grenze zu erreichen ist erlaubt). Seiten ohne\n"
     "Budget beurteilt --limit. Ohne --web kennt die\n"
     "Analyse nur „total“ und „document“; was nicht\n"
     "geprüft werden kann (auch die Größe von\n"
     "„third-party“ und Zeitbudgets), wird genannt"},
    {"--exclude", "", "MUSTER", addExclude,
     "Seiten und Dateien, deren Pfad unter dem\n"
     "Wurzelordner MUSTER trifft, auslassen (mehrfach\n"
     "möglich; wie in .gitignore: * und ? innerhalb eines\n"
     "Namens, ** über Ordner hinweg; ohne „/“ ein Name in\n"
     "jeder Tiefe, sonst ab dem Wurzelordner; ein Ordner\n"
     "mit allem darunter, mit „/“ am Ende nur Ordner).\n"
     "Ausgelassene Ordner werden nicht gelesen, Dateien\n"
     "nicht gezählt; fehlende Dateien werden weiter genannt"},
    {"--baseline", "", "DATEI",
     [](Options& o, std::string_view file) {
         o.baselineFile = std::string(file);
         // As with --budget, the flag is for the writers and baselineFile for the run.
         o.settings.baseline = true;
     },
     "jede Seite mit einem früheren Bericht von --json\n"
     "(DATEI) vergleichen: Wachstum in Byte und Prozent\n"
     "der Größe, nach der geurteilt wird, neue und\n"
     "entfernte Seiten. Seiten werden über ihren Pfad\n"
     "unter dem Wurzelordner („sitePath“) zugeordnet,\n"
     "in einem Bericht ohne ihn über den vollen Pfad.\n"
     "Der Bericht muss aus einem Lauf mit denselben\n"
     "Optionen (--web, --compressed) stammen"},
    {"--max-growth", "", "N|N%", setMaxGrowth,
     "mit --baseline: eine Seite, die um mehr als N Byte\n"
     "oder N Prozent (auch „2.5%“) ihrer früheren Größe\n"
     "gewachsen ist, lässt den Lauf scheitern\n"
     "(Rückgabewert 1); neue Seiten nie"},
    {"--full-paths", "", "", [](Options& o, std::string_view) { o.settings.fullPaths = true; },
     "volle Pfade statt der gekürzten Anzeigepfade ausgeben\n"
     "(Duplikate und Summen bleiben die des Fensters)"},
    {"--missing", "", "", [](Options& o, std::string_view) { o.settings.showMissing = true; },
     "nach jeder Seite die Verweise nennen, die keine Datei\n"
     "finden: „Fehlt in Zeile N: Verweis“ (nur Verweise,\n"
     "deren \"SRC\" als Attributname in einem Tag steht,\n"
     "siehe unten)"},
    {"--strict", "", "", [](Options& o, std::string_view) { o.settings.strict = true; },
     "fehlende Dateien (dieselben wie bei --missing)\n"
     "lassen den Lauf scheitern (Rückgabewert 3)"},
    {"--limit", "", "BYTE", setBudget,
     "Grenze in Byte für Urteil und Rückgabewert\n"
     "(Vorgabe 35000); eine Seite ist darüber, sobald sie\n"
     "die Grenze erreicht"},
    {"--files-from", "", "DATEI",
     [](Options& o, std::string_view file) {
         // Stored in the same sequence as plain page arguments, so pages from lists and from the
         // command line keep the order they were given.
         o.pages.push_back({std::string(file), true});
     },
     "Seiten oder Ordner aus DATEI lesen, einer je Zeile\n"
     "(„-“: Standardeingabe)"},
    {"--follow-links", "", "", [](Options& o, std::string_view) { o.walk.followLinksOut = true; },
     "in einem ORDNER auch Verknüpfungen folgen, die aus\n"
     "ihm hinausführen (jeder Ordner wird trotzdem nur\n"
     "einmal gelesen)"},
    {"--null", "-0", "", [](Options& o, std::string_view) { o.nulSeparated = true; },
     "die Namen in --files-from sind durch Nullbytes\n"
     "getrennt (wie „find -print0“ sie schreibt)"},
    {"--quiet", "-q", "", [](Options& o, std::string_view) { o.quiet = true; },
     "nichts ausgeben außer Fehlermeldungen; nur der\n"
     "Rückgabewert zählt"},
    {"--help", "-h", "", showHelp, "diese Hilfe anzeigen"},
    {"--version", "", "", showVersion, "die Version anzeigen"},
};

// Printed before the option rows, with kHelpOutro after them; helpText joins the three.
constexpr std::string_view kHelpIntro =
    "Aufruf: quendal-check [OPTION]... SEITE|ORDNER...\n"
    "\n"
    "Analysiert jede SEITE genau so, wie Varnholm Quendal es nach „Öffnen“ tut:\n"
    "die Seite selbst und jede lokale Datei, die eine Zeile nach dem ersten\n"
    "\"SRC\" in doppelten Anführungszeichen nennt, mit Größe, Gesamtgröße,\n"
    "Urteil (Grenze 35.000 Byte) und den Ladezeiten bei sechs Geschwindigkeiten.\n"
    "Eine Zeile endet an CR, CR LF oder LF; jede Zeile bringt höchstens die Datei\n"
    "ihres ersten \"SRC\" ein, ein zweites Bild in derselben Zeile zählt nicht.\n"
    "Jede Seite wird für sich analysiert, als erste Analyse nach dem Start;\n"
    "ihr Ordner ist dabei der aktuelle Ordner.\n"
    "\n"
    "Ein ORDNER steht für alle Seiten darunter, deren Name auf .htm oder .html\n"
    "endet (gleich in welcher Schreibweise), in allen Unterordnern, sortiert nach\n"
    "dem Pfad. Jede Seite wird unter ihrem eigenen Pfad geprüft: eine\n"
    "Verknüpfung auf einen Ordner darin wird nicht verfolgt, denn der Ordner\n"
    "kommt unter seinem eigenen Namen an die Reihe; eine Verknüpfung, die aus\n"
    "dem ORDNER hinausführt, nur mit --follow-links. Ein Ordner, der nicht\n"
    "gelesen werden kann, ist ein Fehler (Rückgabewert 2).\n"
    "\n"
    "„KB“ in der Tabelle sind 1.024 Byte, abgerundet; die Grenze zählt dagegen\n"
    "Byte. Deshalb kann „34 KB“ neben „Datei größer als 35 KB!“ stehen: 34 KB\n"
    "sind bis zu 35.839 Byte.\n"
    "\n"
    "Ausgabe je Seite (Textform, Seiten durch eine Leerzeile getrennt):\n"
    "  Datei: <voller Pfad der Seite>\n"
    "  <Anzeigepfad><Tabulator><Größe>      je gelistete Datei\n"
    "  Gesamtgröße: <Größe>\n"
    "  Datei größer als 35 KB!  oder  Dateigröße ist OK!\n"
    "  Gegenüber Vergleich: +1.234 Byte (+3,5 %)     nur mit --baseline\n"
    "  14,4K: <Sekunden> sec  …   128K: <Sekunden> sec   (sechs Zeilen)\n"
    "Nach mehreren Seiten folgt eine Zeile „Zusammenfassung: …“ mit der Zahl der\n"
    "Seiten, der Seiten über der Grenze, mit fehlenden Dateien und mit Fehlern und\n"
    "der schwersten Seite; mit --baseline vor ihr die entfernten Seiten, je eine\n"
    "Zeile „Entfernt gegenüber Vergleich: …“, und in ihr die Zahl der Seiten über\n"
    "der Wachstumsgrenze, der neuen und der entfernten.\n"
    "Steuerzeichen in Namen erscheinen sichtbar als \\n, \\t, \\r, \\xHH oder\n"
    "\\u0080 … \\u009F.\n"
    "\n"
    "Optionen:\n";

constexpr std::string_view kHelpOutro =
    "  --                  alles Folgende sind Seiten, auch wenn es mit \"-\"\n"
    "                      beginnt\n"
    "\n"
    "Fehlend ist ein Verweis nur, wenn sein \"SRC\" als Attributname in einem Tag\n"
    "steht: nach Leerraum innerhalb von <name …>, gefolgt von \"=\", wie in\n"
    "<img src=\"bild.gif\">, auch in einem Tag, das in einer früheren Zeile\n"
    "beginnt. Nur dort nennt es eine Datei, die ein Browser lädt; ein \"src\" im\n"
    "Fließtext, in einem Kommentar oder in einem als Text gezeigten Beispiel\n"
    "(&lt;img src=…&gt;) nennt keine. Zur Gesamtgröße zählt die Datei jeder\n"
    "Zeile trotzdem, wo immer ihr \"SRC\" steht.\n"
    "\n"
    "Rückgabewert (gilt mehreres, gewinnt das Erste dieser Liste):\n"
    "  2  eine Seite oder ein Ordner konnte nicht gelesen werden (Meldung auf\n"
    "     der Fehlerausgabe, die übrigen Seiten werden trotzdem analysiert),\n"
    "     eine Seite wurde bei der Suche nach Dateien nicht gefunden, die\n"
    "     Ausgabe konnte nicht geschrieben werden, die Budgetdatei von --budget\n"
    "     konnte nicht gelesen werden oder ist keine (dann wird keine Seite\n"
    "     analysiert), der Vergleichsbericht von --baseline ebenso oder passt\n"
    "     nicht zu diesem Lauf, oder der Aufruf war fehlerhaft\n"
    "  3  mit --strict: eine Seite nennt Dateien, die es nicht gibt\n"
    "  1  mindestens eine Seite erreicht die Grenze (35.000 Byte oder --limit)\n"
    "     oder überschreitet das Budget von --budget, das für sie gilt, oder\n"
    "     wächst gegenüber --baseline um mehr als --max-growth\n"
    "  0  jede Seite bleibt unter der Grenze oder in ihrem Budget\n";

// Each option row starts with its names padded to column 22, or with one space when the names are
// longer, and every further help line starts at that column. For example, "  -q, --quiet" is 13
// characters and gets 9 spaces.
std::string helpText() {
    std::string text(kHelpIntro);
    for (const OptionRow& option : kOptions) {
        std::string head = "  ";
        if (!option.shortName.empty())
            head.append(option.shortName).append(", ");
        head.append(option.name);
        if (!option.valueName.empty())
            head.append(" ").append(option.valueName);
        const std::size_t column = 22;
        head.append(head.size() < column ? column - head.size() : 1, ' ');
        std::string_view help = option.help;
        // Splits the help at each "\n": the loop runs once more than there are newlines, so help
        // without one gives a single line.
        for (bool first = true;; first = false) {
            const std::size_t end = help.find('\n');
            text.append(first ? head : std::string(column, ' '))
                .append(help.substr(0, end))
                .append(1, '\n');
            if (end == std::string_view::npos)
                break;
            help.remove_prefix(end + 1);
        }
    }
    return text.append(kHelpOutro);
}

void showHelp(Options&, std::string_view) {
    writeOut(stdout, helpText());
    // Exits with 0 only when the text reached standard output; a failed flush gives 2.
    std::exit(std::fflush(stdout) == 0 ? kAllWithinBudget : kFailed);
}

void showVersion(Options&, std::string_view) {
    writeOut(stdout, "quendal-check (" QUENDAL_PRODUCT_AND_VERSION ")\n");
    std::exit(std::fflush(stdout) == 0 ? kAllWithinBudget : kFailed);
}

// Linear search over the table. A short name is compared only for rows that have one, so an empty
// shortName never matches.
const OptionRow* findOption(std::string_view name) {
    for (const OptionRow& option : kOptions)
        if (name == option.name || (!option.shortName.empty() && name == option.shortName))
            return &option;
    return nullptr;
}

// Parses the whole command line before anything is read. Plain arguments, a lone "-", an empty
// argument and everything after "--" become page arguments, and any usage error exits at once.
// After the loop, options that depend on another are refused: --root without --web or --budget,
// --compressed without --web, and --max-growth without --baseline.
Options parseArguments(int argc, char** argv) {
    Options options;
    bool optionsEnded = false;
    // Applies option; its value is inlineValue when the argument held one
    // ("--limit=5", "-x5"), else the next argument.
    auto apply = [&](const OptionRow& option, std::optional<std::string_view> inlineValue, int& i) {
        // A switch refuses an inline value such as "--quiet=1". An option that takes a value uses
        // the inline value, or else advances i to take the next argument, or fails when there is
        // none.
        std::string_view value;
        if (option.valueName.empty()) {
            if (inlineValue)
                usageError("Die Option „" + std::string(option.name) + "“ nimmt keinen Wert.");
        } else if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            usageError("Die Option „" + std::string(option.name) + "“ braucht einen Wert (" +
                       std::string(option.valueName) + ").");
        }
        option.apply(options, value);
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Anything not starting with "-", a lone "-" and an empty argument are taken as page
        // names, not options.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            options.pages.push_back({std::string(argument), false});
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument.starts_with("--")) {
            // Only the part before the first "=" names the option, so "--limit=5=6" hands "5=6" to
            // setBudget, which refuses it.
            const std::size_t equals = argument.find('=');
            const OptionRow* known = findOption(argument.substr(0, equals));
            if (!known)
                usageError("Unbekannte Option „" + visible(argument) + "“.");
            apply(*known,
                  equals == argument.npos
                      ? std::nullopt
                      : std::optional<std::string_view>(argument.substr(equals + 1)),
                  i);
            continue;
        }
        // Short options may be grouped, "-q0"; one that takes a value takes
        // the rest of the group, or the next argument when nothing is left.
        for (std::size_t at = 1; at < argument.size(); ++at) {
            // Each byte of the group is looked up as its own short option.
            const std::string name{'-', argument[at]};
            const OptionRow* known = findOption(name);
            if (!known)
                usageError("Unbekannte Option „" + visible(name) + "“" +
                           (argument.size() > 2 ? " in „" + visible(argument) + "“" : "") + ".");
            if (!known->valueName.empty()) {
                apply(*known,
                      at + 1 < argument.size()
                          ? std::optional<std::string_view>(argument.substr(at + 1))
                          : std::nullopt,
                      i);
                // The value took the rest of the group, so scanning the group stops here.
                break;
            }
            apply(*known, std::nullopt, i);
        }
    }
    // Checked after every argument, so "--files-from" alone counts as a page source here even if
    // the list later turns out to be empty.
    if (options.pages.empty())
        usageError("Keine Seite angegeben.");
    if (options.root && !options.settings.web && !options.budgetFile)
        usageError("Die Option „--root“ gilt nur mit „--web“ oder „--budget“.");
    if (options.compressed && !options.settings.web)
        usageError("Die Option „--compressed“ gilt nur mit „--web“.");
    if (options.maxGrowth && !options.baselineFile)
        usageError("Die Option „--max-growth“ gilt nur mit „--baseline“.");
    return options;
}

/// A page to analyse, with the name the user gave or the walk found.
struct Page {
    std::string name;
    std::string fullPath;
    std::string error;    ///< set when the page failed before its analysis
    std::string root;     ///< the site root's full path
    std::string below;    ///< its path below root, "/blog/a.html"; empty when it lies outside
    std::string sitePath; ///< as PageOutcome::sitePath
};

/// A page's name, and the folder argument it was found in (empty when it was named).
struct PageName {
    std::string name;
    std::string folder;
};

using WebReadAhead = check::ReadAhead<analysis::ReadPage>;
using PlainReadAhead = check::ReadAhead<analysis::PageAhead>;
/// Parsing a page is most of a --web page's work: up to this many threads do it.
constexpr unsigned kMaxWebThreads = 4;
/// Opening and reading a small page takes about as many system calls as
/// its analysis: two threads keep ahead of it.
constexpr unsigned kMaxPlainThreads = 2;
/// The analysis on the main thread is as busy as the reading: a reader on
/// the main thread's processor would only take turns with it (thousands of
/// switches a second where there are two).
constexpr unsigned kKeptForPlainAnalysis = 1;
/// The bytes of a page read ahead: most pages whole, and the memory the pages
/// ahead take stays small (ReadAhead::kAhead pages at most).
constexpr std::size_t kReadAheadBytes = std::size_t{1} << 20;

/// The buffer of standard output where it is no terminal.
constexpr std::size_t kOutputBuffer = std::size_t{64} * 1024;

// Carries one run from start to exit status. It reads --budget and --baseline first, collects
// every page against the starting directory and opens the --junit files. Then it analyses the
// pages in order while threads read ahead, hands each outcome to every writer, and finally lists
// removed baseline pages, finishes the writers and checks that every output was written. m_status
// only ever moves up in precedence, through raise.
class Run {
public:
    explicit Run(const Options& options) : m_options(options) {}

    int execute() {
        // Both JSON files are read before the site, so a bad one ends the run with 2 before any
        // page is looked at.
        if (m_options.budgetFile && !readBudgets(*m_options.budgetFile))
            return kFailed;
        if (m_options.baselineFile && !readBaseline(*m_options.baselineFile))
            return kFailed;
        const auto fs = platform::makeHostFileSystem();
        // One run checks the site as it stands: a picture that a thousand
        // pages show is looked up once, not once per page.
        fs->holdListings(true);
        // A page of many references has its files examined on a thread too.
        fs->examineAhead(check::readingThreads(1) > 0);
        // The list of a large site's pages is its first large memory.
        platform::adviseHeapGrowth();
        // Errors from lists and folders are reported and raise the status during collection, while
        // the pages found are still returned.
        std::vector<Page> pages = collectPages(*fs);
        // Only when nothing else went wrong: a failed list or folder has already said why, so "no
        // page found" would only repeat it.
        if (pages.empty() && m_status == kAllWithinBudget) {
            message("quendal-check: Keine Seite gefunden.");
            raise(m_status, kFailed);
        }

        std::vector<std::unique_ptr<check::ReportWriter>> writers;
        std::vector<std::FILE*> files;
        for (const FileReport& report : m_options.fileReports) {
            // Opened before the first analysis changes the current directory,
            // and so a wrong path fails before a long run rather than after it.
            std::FILE* file = openReport(report.path, pages);
            // A refused or unwritable report ends the run with 2 before any page is analysed;
            // openReport has already told why.
            if (!file)
                return kFailed;
            files.push_back(file);
            writers.push_back(report.make(file, m_options.settings));
        }
        // With --quiet the standard-output writer is never created, but file reports still are.
        if (!m_options.quiet)
            writers.push_back(m_options.standardOutput(stdout, m_options.settings));

        // Queried once. On a terminal, the progress line is hidden before each page's output so
        // that the two do not interleave.
        const bool stdoutIsTerminal = platform::isTerminal(1);
        // Progress is shown unless --quiet; its total is the number of pages collected.
        m_progress = std::make_unique<check::Progress>(!m_options.quiet, pages.size());
        // The pages are opened and read ahead, parsed too with --web, where
        // parsing is most of a page's work; the analysis takes them in order.
        std::optional<WebReadAhead> webAhead;
        std::optional<PlainReadAhead> plainAhead;
        // Only one of the two read-aheads exists. Each reader returns an empty result for a page
        // that failed during collection, so every index still has a slot that analysePage can
        // take.
        if (m_options.settings.web)
            webAhead.emplace(
                pages.size(), check::readingThreads(kMaxWebThreads), [&](std::size_t i) {
                    return pages[i].error.empty() ? analysis::readWebPage(*fs, pages[i].fullPath)
                                                  : analysis::ReadPage{};
                });
        else
            plainAhead.emplace(
                pages.size(), check::readingThreads(kMaxPlainThreads, kKeptForPlainAnalysis),
                [&](std::size_t i) {
                    return pages[i].error.empty()
                               ? check::readPageAhead(*fs, pages[i].fullPath, kReadAheadBytes)
                               : analysis::PageAhead{};
                });
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // Pages are analysed strictly in index order, and index i is passed along so that
            // analysePage takes the matching read-ahead slot.
            analysePage(*fs, pages[i], writers, stdoutIsTerminal, webAhead ? &*webAhead : nullptr,
                        plainAhead ? &*plainAhead : nullptr, i);
            m_progress->update(i + 1);
        }
        // Both read-aheads are destroyed before the writers finish, and the progress line is
        // hidden so that the summary starts on a clean line.
        webAhead.reset();
        plainAhead.reset();
        m_progress->hide();

        // Removed pages are the baseline pages that no page of this run took. Every writer gets
        // the list once, even when it is empty, before finish.
        if (m_matcher) {
            const std::vector<check::BaselinePage> removed = m_matcher->untaken();
            for (const auto& writer : writers)
                writer->removedPages(removed);
        }
        for (const auto& writer : writers)
            writer->finish();
        // Standard output is flushed and checked even with --quiet. Each report file is checked
        // for a write error and then closed, and any failure raises the status to 2 whatever the
        // pages said.
        bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
        for (std::size_t i = 0; i < files.size(); ++i) {
            const bool ok = !std::ferror(files[i]) && std::fclose(files[i]) == 0;
            if (!ok)
                message(visible(m_options.fileReports[i].path) +
                        ": Die Datei konnte nicht geschrieben werden.");
            written = written && ok;
        }
        if (!written) {
            message("quendal-check: Die Ausgabe konnte nicht geschrieben werden.");
            raise(m_status, kFailed);
        }
        return m_status;
    }

private:
    // Hides the progress line and flushes standard output before writing to standard error, so an
    // error message never lands in the middle of a report line or a progress display.
    void message(const std::string& text) {
        if (m_progress)
            m_progress->hide();
        std::fflush(stdout);
        writeOut(stderr, text + "\n");
        std::fflush(stderr);
    }

    // A report replaces its file, so it must be none of the files the run
    // reads: "--junit *.html" would otherwise empty the first page before
    // it is analysed. Nothing is written or left behind when it is one.
    std::FILE* openReport(const std::string& path, const std::vector<Page>& pages) {
        // Checked before fopen, which may create the file, so that a refused report that did not
        // exist before can be removed again.
        const bool existed = platform::regularFileIdentity(path).has_value();
        std::FILE* file = std::fopen(path.c_str(), "ab"); // not emptied yet
        if (!file) {
            message(visible(path) + ": Die Datei kann nicht geschrieben werden.");
            return nullptr;
        }
        // A device or FIFO has nothing to empty, and a FIFO's reader must not see it closed.
        const auto identity = platform::regularFileIdentity(file);
        // A file that is not regular is written to as it is, without the check against pages and
        // lists.
        if (!identity)
            return file;
        std::string readBefore;
        // Lists and pages are compared by the identity regularFileIdentity gives, not by the path
        // text.
        for (const auto& [name, listIdentity] : m_lists)
            if (listIdentity == identity)
                readBefore = "die Liste " + visible(name);
        // Pages that failed during collection have no usable path and are skipped. The search
        // stops at the first match, and a list already found stops it before any page is looked
        // at.
        for (std::size_t i = 0; i < pages.size() && readBefore.empty(); ++i)
            if (pages[i].error.empty() &&
                platform::regularFileIdentity(pages[i].fullPath) == identity)
                readBefore = "die Seite " + visible(pages[i].name);
        if (!readBefore.empty()) {
            std::fclose(file);
            if (!existed)
                std::remove(path.c_str());
            message(visible(path) + ": Die Datei ist " + readBefore +
                    " dieses Laufs und wird nicht überschrieben.");
            return nullptr;
        }
        // Only now is the file emptied: freopen with "wb" reopens it on the same FILE and
        // truncates it. The earlier stream is not used again whether freopen succeeds or fails.
        file = std::freopen(path.c_str(), "wb", file);
        if (!file)
            message(visible(path) + ": Die Datei kann nicht geschrieben werden.");
        return file;
    }

    // Reads a JSON file the run needs before its first page (the budgets,
    // the earlier report) and hands its text to read, so that a file that
    // does not fit ends the run before a long analysis rather than after it.
    // False, with the reason told, when it cannot be read or read refuses it.
    bool readBeforeRun(const std::string& path,
                       const std::function<void(std::string_view text)>& read) {
        std::string text;
        bool readable = false;
        if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
            char buffer[65536];
            // Reads in 64 KiB chunks until fread returns 0; ferror afterwards tells a read error
            // apart from the end of the file.
            while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, in))
                text.append(buffer, got);
            readable = std::ferror(in) == 0;
            std::fclose(in);
        }
        const std::string shown = "quendal-check: " + visible(path);
        if (!readable) {
            message(shown + ": Die Datei kann nicht gelesen werden.");
            return false;
        }
        // Only JsonError is caught here, with its line; any other exception from read reaches
        // main's handler and also ends the run with 2.
        try {
            read(text);
        } catch (const check::JsonError& error) {
            message(shown + ", Zeile " + std::to_string(error.line()) + ": " + error.what());
            return false;
        }
        return true;
    }

    bool readBaseline(const std::string& path) {
        if (!readBeforeRun(path, [this](std::string_view text) {
                // The run's --web and --compressed are passed along, since the earlier report has
                // to come from a run with the same options.
                m_baseline =
                    check::readBaselineFile(text, m_options.settings.web, m_options.compressed);
            }))
            return false;
        // Built once from the report. analysePage takes pages from it one by one, and untaken
        // yields what is left after the last page.
        m_matcher = std::make_unique<check::BaselineMatcher>(*m_baseline);
        return true;
    }

    // Reads the budget file, and names once what no page of this run can check.
    bool readBudgets(const std::string& path) {
        if (!readBeforeRun(
                path, [this](std::string_view text) { m_budgets = check::readBudgetFile(text); }))
            return false;
        const std::string shown = "quendal-check: " + visible(path);
        // Each budget entry that this run cannot check is named with its line, but the run goes
        // on.
        for (const check::NotChecked& note : check::notCheckable(m_budgets, m_options.settings.web))
            message(shown + ", Zeile " + std::to_string(note.line) + ": " + note.description);
        return true;
    }

    void readList(platform::FileSystem& fs, const std::string& source,
                  std::vector<PageName>& names) {
        // "-" reads standard input, which is left open afterwards; any other list is closed after
        // reading.
        std::FILE* in = source == "-" ? stdin : std::fopen(source.c_str(), "rb");
        if (!in) {
            message(visible(source) + ": Die Liste kann nicht gelesen werden.");
            raise(m_status, kFailed);
            return;
        }
        // The identity is kept so that openReport can refuse to overwrite the list. It is empty
        // when the source is not a regular file.
        m_lists.emplace_back(source, platform::regularFileIdentity(in));
        const std::size_t longest = platform::longestHostPath();
        const check::ListEnd end =
            check::readPageList(in, m_options.nulSeparated, longest,
                                [&](const std::string& name) { addName(fs, name, names); });
        if (in != stdin)
            std::fclose(in);
        // Names read before an unreadable part or an over-long name are kept and analysed, but the
        // run still ends with 2.
        if (end == check::ListEnd::Unreadable)
            message(visible(source) + ": Die Liste kann nicht gelesen werden.");
        if (end == check::ListEnd::NameTooLong)
            message(visible(source) + ": Ein Name ist länger als " +
                    analysis::groupedNumber(static_cast<std::int64_t>(longest)) +
                    " Byte; der Rest der Liste wird nicht gelesen.");
        if (end != check::ListEnd::Complete)
            raise(m_status, kFailed);
    }

    // Every page is resolved against the starting directory before the first
    // analysis makes another folder current.
    std::vector<Page> collectPages(platform::FileSystem& fs) {
        std::vector<PageName> names;
        for (const PageArgument& argument : m_options.pages) {
            if (!argument.isList) {
                addName(fs, argument.name, names);
                continue;
            }
            readList(fs, argument.name, names);
        }
        std::vector<Page> pages;
        pages.reserve(names.size());
        // --root is resolved once. Without it, each page's root is the folder it was found under,
        // or else its own folder.
        const std::string root = m_options.root ? fs.pagePath(*m_options.root) : std::string();
        for (PageName& name : names) {
            Page page{std::move(name.name), {}, {}, {}, {}, {}};
            try {
                // pagePath may throw. The page is then kept with its name as its path and the
                // error text, so that it is reported as failed in its place in the order.
                page.fullPath = fs.pagePath(page.name);
                page.root = !root.empty() ? root
                            : !name.folder.empty()
                                ? fs.pagePath(name.folder)
                                : analysis::pageFolder(page.fullPath, fs.separator());
                page.below = check::sitePathBelow(page.fullPath, page.root, fs.separator());
                // A page named on its own has no site around it: its own
                // folder as the root would make every named index.html one page.
                if (!root.empty() || !name.folder.empty())
                    page.sitePath = page.below;
            } catch (const std::exception& e) {
                page.fullPath = page.name;
                page.error = platform::errorBoxText(e.what());
            }
            // Excluded pages are dropped before analysis. A page outside the root, or one that
            // failed above, has an empty below and never matches.
            if (check::anyMatches(m_options.exclude, page.below))
                continue;
            // Without a site around it, sitePath falls back to the name as given, which reports
            // and the baseline match by.
            if (page.sitePath.empty())
                page.sitePath = page.name;
            pages.push_back(std::move(page));
        }
        return pages;
    }

    void addName(platform::FileSystem& fs, const std::string& name, std::vector<PageName>& names) {
        // A name that is not a folder is taken as a page as it stands, whether it exists or not;
        // analysis reports it if it does not.
        if (!platform::isFolder(*m_folders, name)) {
            names.push_back({name, {}});
            return;
        }
        platform::WalkOptions walk = m_options.walk;
        // Walk entries begin with name as given. The part after it is joined to the folder's full
        // path so that sitePathBelow can measure it against the root. For example, with name
        // "site" resolved to "/home/x/site", the entry "site/vendor/a.js" becomes
        // "/home/x/site/vendor/a.js" and then "/vendor/a.js".
        if (!m_options.exclude.empty()) {
            // The walk names entries from the folder as given; the patterns
            // match paths below the site root.
            const std::string folder = fs.pagePath(name);
            const std::string root = m_options.root ? fs.pagePath(*m_options.root) : folder;
            const char separator = fs.separator();
            // Captures name and this by reference; the lambda is used only by walkSite below,
            // while both are alive.
            walk.leaveOut = [&, folder, root, separator](const std::string& path, bool isFolder) {
                std::string_view below = std::string_view(path).substr(name.size());
                while (!below.empty() && (below.front() == separator || below.front() == '/'))
                    below.remove_prefix(1);
                const std::string full = folder + separator + std::string(below);
                return check::anyMatches(m_options.exclude,
                                         check::sitePathBelow(full, root, separator), isFolder);
            };
        }
        platform::SiteWalk site = platform::walkSite(*m_folders, name, walk);
        // Each unreadable folder is reported and raises 2, but the pages found elsewhere in the
        // walk are still used.
        for (const platform::WalkError& error : site.errors) {
            message(visible(error.path) + ": " +
                    platform::errorBoxText(platform::errorText(error.code)));
            raise(m_status, kFailed);
        }
        for (const std::string& link : site.linksNotFollowed)
            message(visible(link) + ": Die Verknüpfung führt aus dem Ordner hinaus und wird nicht "
                                    "verfolgt (--follow-links folgt ihr).");
        // A folder without pages is an error only when no walk error already explained it.
        if (site.pages.empty() && site.errors.empty()) {
            message(visible(name) + ": Keine Seite (.htm, .html) gefunden.");
            raise(m_status, kFailed);
        }
        // Each page found keeps the folder argument, which later becomes its root unless --root is
        // given.
        for (std::string& page : site.pages)
            names.push_back({std::move(page), name});
    }

    // Analyses one page, builds its PageOutcome, hands it to every writer and raises the status.
    // The outcome points into the locals result, web, budget and growth, so a writer must not keep
    // those pointers after page() returns.
    void analysePage(platform::FileSystem& fs, const Page& page,
                     const std::vector<std::unique_ptr<check::ReportWriter>>& writers,
                     bool stdoutIsTerminal, WebReadAhead* webAhead, PlainReadAhead* plainAhead,
                     std::size_t index) {
        check::PageOutcome outcome{page.name,  page.fullPath, nullptr, nullptr,
                                   page.error, 0.0,           nullptr, page.sitePath};
        std::optional<analysis::PageResult> result;
        std::optional<analysis::WebPageResult> web;
        // Taken for every page, so that the reading ahead moves on past pages that failed.
        std::optional<analysis::ReadPage> read;
        std::exception_ptr readError;
        analysis::PageAhead opened;
        if (plainAhead)
            opened = plainAhead->take(index); // never throws: the reader holds any error
        // A read error is held rather than thrown here, so that the failed page is still taken
        // from the read-ahead and reported in order.
        if (webAhead) {
            try {
                read = webAhead->take(index);
            } catch (...) {
                readError = std::current_exception();
            }
        }
        // The timer starts after the read-ahead slot was taken, so only the analysis is timed, not
        // the waiting for the page.
        if (page.error.empty()) {
            const auto start = std::chrono::steady_clock::now();
            try {
                if (webAhead) {
                    // The session is created on the first analysed --web page and then kept for
                    // the whole run.
                    if (!m_web)
                        m_web = std::make_unique<analysis::WebSession>(fs);
                    // Outside the root is the first thing to say, as without reading ahead.
                    m_web->checkBelowRoot(page.fullPath, page.root);
                    // Rethrown only after the root check, so a page outside the root reports that
                    // first.
                    if (readError)
                        std::rethrow_exception(readError);
                    web = m_web->analysePage(*read, page.root, m_options.budget);
                    // Excluded files are dropped from the finished result by their sitePath.
                    if (!m_options.exclude.empty())
                        analysis::leaveOutFiles(*web, [this](const analysis::WebFile& file) {
                            return check::anyMatches(m_options.exclude, file.sitePath);
                        });
                    if (m_options.compressed) {
                        // Created on the first page that needs it, so a run without --compressed
                        // never builds it.
                        if (!m_sizes)
                            m_sizes = std::make_unique<analysis::TransferSizeCache>(fs);
                        analysis::addTransferSizes(*web, fs, *m_sizes);
                    }
                } else {
                    // Without --web, a page outside the root has no path to choose a budget by, so
                    // with --budget it fails.
                    if (m_options.budgetFile && page.below.empty())
                        throw std::invalid_argument("Die Seite liegt nicht im Wurzelordner „" +
                                                    page.root + "“");
                    result = analysis::analysePage(fs, page.fullPath, m_options.budget,
                                                   std::move(opened));
                    // The page itself must appear in its own listing. If it does not, its size is
                    // missing from the total, so the result is dropped and the page fails.
                    if (!result->pageListed) {
                        outcome.error =
                            "Die Seite wurde bei der Suche nach Dateien nicht gefunden; "
                            "ihre Größe fehlt in der Summe.";
                        result.reset();
                    } else if (!m_options.exclude.empty()) {
                        // Listed files are matched by their path below this page's root, computed
                        // for each file.
                        analysis::leaveOutFiles(*result, [&](const analysis::ListedFile& file) {
                            return check::anyMatches(
                                m_options.exclude,
                                check::sitePathBelow(file.path, page.root, fs.separator()));
                        });
                    }
                }
            } catch (const std::exception& e) {
                // Any exception during the analysis makes the page fail with its message; the
                // elapsed time is still recorded.
                outcome.error = platform::errorBoxText(e.what());
            }
            outcome.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        outcome.result = result ? &*result : nullptr;
        outcome.web = web ? &*web : nullptr;
        std::optional<check::BudgetOutcome> budget;
        if (m_options.budgetFile && (result || web)) {
            // With --web the budget path is the sitePath of the first listed file, or empty when
            // none is listed; without --web it is page.below.
            const std::string sitePath =
                web ? (web->files.empty() ? std::string() : web->files.front().sitePath)
                    : page.below;
            // When no budget applies, outcome.budget stays null and pageOverBudget falls back to
            // --limit.
            if (const check::Budget* applies = check::budgetFor(m_budgets, sitePath))
                budget = check::checkBudget(*applies, check::pageWeights(outcome));
        }
        outcome.budget = budget ? &*budget : nullptr;
        // Taken for a page that failed too: it is still there, not removed.
        std::optional<check::Growth> growth;
        if (m_matcher) {
            const check::BaselinePage* earlier = m_matcher->take(page.sitePath, page.fullPath);
            // A page that failed is still taken from the matcher, but gets no growth.
            if (result || web)
                growth =
                    check::growthAgainst(earlier, check::judgedBytes(outcome), m_options.maxGrowth);
        }
        outcome.growth = growth ? &*growth : nullptr;

        // On a terminal the progress line is hidden before writers print; elsewhere it is left
        // alone.
        if (stdoutIsTerminal && m_progress)
            m_progress->hide();
        for (const auto& writer : writers)
            writer->page(outcome);
        // The writers have already seen the failed page; its message goes to standard error
        // afterwards.
        if (!result && !web) {
            message(visible(page.name) + ": " + outcome.error);
            raise(m_status, kFailed);
            return;
        }
        // Missing references and size are judged separately, so a page can raise both 3 and 1, and
        // raise keeps 3.
        if (web ? check::missingFails(m_options.settings, *web)
                : check::missingFails(m_options.settings, *result))
            raise(m_status, kMissingReferences);
        if (check::pageOverBudget(outcome) || check::growthExceeded(outcome))
            raise(m_status, kOverBudget);
    }

    // Only a reference: the Options passed in must outlive the Run.
    const Options& m_options;
    // Used by addName to tell folders from pages and to walk them.
    std::unique_ptr<platform::FolderAccess> m_folders = platform::makeHostFolderAccess();
    int m_status = kAllWithinBudget;
    std::unique_ptr<check::Progress> m_progress;
    /// What the web analyses of this run learnt about the site (--web).
    std::unique_ptr<analysis::WebSession> m_web;
    /// Each distinct file's transfer sizes, compressed once in the run (--compressed).
    std::unique_ptr<analysis::TransferSizeCache> m_sizes;
    std::vector<check::Budget> m_budgets;              ///< --budget's, in file order
    std::optional<check::BaselineReport> m_baseline;   ///< --baseline's
    std::unique_ptr<check::BaselineMatcher> m_matcher; ///< over m_baseline
    /// Each page list read, by its name as given.
    std::vector<std::pair<std::string, std::optional<platform::FileIdentity>>> m_lists;
};

} // namespace

int main(int argc, char** argv) {
    platform::openClosedStandardStreams();
    // A site's report is some two kilobytes a page: written in blocks of
    // the default size, that is a system call for every other page. (The C
    // library takes the size only with a buffer given.)
    static char outputBuffer[kOutputBuffer];
    // On a terminal, the default buffering is kept so that each page appears as it is written.
    if (!platform::isTerminal(1))
        std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    // Parsed outside the try: usage errors, --help and --version exit on their own.
    const Options options = parseArguments(argc, argv);
    try {
        return Run(options).execute();
    } catch (const std::exception& e) {
        std::fflush(stdout);
        writeOut(stderr, "quendal-check: " + platform::errorBoxText(e.what()) + "\n");
        return kFailed;
    }
}
