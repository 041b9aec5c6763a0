#include "richtext/RtfReader.h"

#include "richtext/TextDecoding.h"

#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace richtext {

namespace {

// A page is about 22 inches at most; nothing sensible indents further.
constexpr int kMaxTwips = 31680;
// For example \li720 becomes a left margin of 720 / 15 = 48 pixels.
constexpr int kTwipsPerPixel = 15; // 1440 twips per inch at 96 dots per inch
// Caps both the font map and the colour list; later entries are dropped.
constexpr std::size_t kMaxTableEntries = 4096;
constexpr qsizetype kMaxFontNameLength = 256;
constexpr int kMaxUnicodeSkip = 255;
// \tx words past this many in one paragraph are ignored.
constexpr std::size_t kMaxTabStops = 64;
// Longer names are still consumed with their number but never looked up.
constexpr std::size_t kMaxControlWordLength = 32;

// Where plain bytes go: Text shows them, Skip drops them, FontTable gathers a font name, and
// ColorTable only watches for the ';' that ends an entry.
enum class Destination : std::uint8_t { Text, Skip, FontTable, ColorTable };

// The character formatting of one group; the whole struct is compared to decide whether new text
// may join the pending run. halfPoints 24 is 12 points, and highlight 0 means no background.
struct CharProps {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int font = -1; // -1: the \deff font, or the document's own
    int halfPoints = 24;
    int color = 0;
    int highlight = 0;
    bool operator==(const CharProps&) const = default;
};

// Paragraph formatting in twips, turned into a block format only when a paragraph ends or the
// document finishes.
struct ParaProps {
    Qt::Alignment alignment = Qt::AlignLeft;
    int left = 0;
    int right = 0;
    int firstLine = 0;
    int before = 0;
    int after = 0;
    std::vector<int> tabs; // twips
};

// One entry per open group; '{' copies the enclosing entry, so anything changed inside a group is
// undone at its '}'.
struct State {
    CharProps chars;
    ParaProps para;
    Destination destination = Destination::Text;
    int unicodeSkip = 1;
};

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns -1 for anything that is not a hex digit, which ends the \' loop in escape().
int hexValue(char c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int clampTwips(int twips, int lowest) {
    return std::clamp(twips, lowest, kMaxTwips);
}

// Holds a view of the caller's bytes, so the input must outlive the parser, and writes through a
// cursor on the target document.
class Parser {
public:
    Parser(std::string_view input, QTextDocument& document) : m_in(input), m_cursor(&document) {}

    std::optional<RtfError> run() {
        if (!m_in.starts_with("{\\rtf"))
            return RtfError::NotRtf;
        // The cursor is rebuilt on the emptied document so insertion starts at its beginning.
        m_cursor.document()->clear();
        m_cursor = QTextCursor(m_cursor.document());
        // Outside an edit block every insertion re-lays out its whole
        // paragraph to place the cursor, which is quadratic in its length.
        m_cursor.beginEditBlock();
        const auto result = parse();
        // Reached on errors too, so the edit block is always closed.
        m_cursor.endEditBlock();
        return result;
    }

private:
    // Returns nothing only when the outermost group closes; running out of input first is
    // Unbalanced. Because run() checked that the input starts with '{', the stack is never empty
    // when '}' or a control word is read.
    std::optional<RtfError> parse() {
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos++];
            switch (c) {
            case '{':
                // The fallback characters after \uN never reach past a brace.
                m_skipChars = 0;
                // With kMaxGroupDepth 512, the 513th nested '{' stops the parse with TooDeep.
                if (m_stack.size() >= static_cast<std::size_t>(kMaxGroupDepth))
                    return RtfError::TooDeep;
                m_stack.push_back(m_stack.empty() ? State{} : m_stack.back());
                break;
            case '}':
                m_skipChars = 0;
                // A font entry that has no closing ';' is still stored when its group ends.
                if (m_stack.back().destination == Destination::FontTable)
                    commitFont();
                // Closing the outermost group ends the parse, so any bytes after it are never
                // read.
                if (m_stack.size() == 1) {
                    finish();
                    return std::nullopt;
                }
                m_stack.pop_back();
                break;
            case '\\':
                escape();
                break;
            // Raw line breaks in RTF source are formatting only, not text.
            case '\r':
            case '\n':
                break;
            default:
                textByte(static_cast<unsigned char>(c));
                break;
            }
        }
        return RtfError::Unbalanced;
    }

    // The innermost group's state; callers rely on the stack being non-empty.
    State& state() { return m_stack.back(); }

    bool skippingCharacter() {
        if (m_skipChars == 0)
            return false;
        --m_skipChars;
        return true;
    }

    void escape() {
        // A backslash at the very end of the input is ignored.
        if (m_pos >= m_in.size())
            return;
        const char c = m_in[m_pos];
        if (isLetter(c)) {
            controlWord();
            return;
        }
        ++m_pos;
        switch (c) {
        // Takes at most two hex digits: \'e9 gives byte 0xE9, \'4 gives byte 4, and \' with no
        // digit adds nothing.
        case '\'': {
            int value = 0;
            int digits = 0;
            while (digits < 2 && m_pos < m_in.size() && hexValue(m_in[m_pos]) >= 0) {
                value = value * 16 + hexValue(m_in[m_pos++]);
                ++digits;
            }
            if (digits > 0)
                textByte(static_cast<unsigned char>(value));
            break;
        }
        // Marks only the current group's state, so skipping ends with that group's '}'.
        case '*':
            state().destination = Destination::Skip;
            break;
        // Escaped braces and backslashes are literal text.
        case '\\':
        case '{':
        case '}':
            textByte(static_cast<unsigned char>(c));
            break;
        case '~':
            character(0x00A0);
            break;
        case '-':
            character(0x00AD);
            break;
        case '_':
            character(0x2011);
            break;
        // A backslash before a line break acts like \par.
        case '\r':
        case '\n':
            if (!skippingCharacter() && state().destination == Destination::Text)
                paragraph();
            break;
        default:
            // Unknown control symbols count only as a fallback character.
            skippingCharacter();
            break;
        }
    }

    // Reads the letters of the name, an optional number, with '-' taken as a sign only when a
    // digit follows, and one trailing space, which is a delimiter and not text.
    void controlWord() {
        const std::size_t start = m_pos;
        while (m_pos < m_in.size() && isLetter(m_in[m_pos]))
            ++m_pos;
        const std::string_view name = m_in.substr(start, m_pos - start);

        bool hasParam = false;
        std::int64_t param = 0;
        bool negative = false;
        if (m_pos + 1 < m_in.size() && m_in[m_pos] == '-' && isDigit(m_in[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_in.size() && isDigit(m_in[m_pos])) {
            hasParam = true;
            // Saturate instead of overflowing; every use clamps further.
            param = std::min<std::int64_t>(param * 10 + (m_in[m_pos] - '0'), INT_MAX);
            ++m_pos;
        }
        if (negative)
            param = -param;
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos;

        const auto value = static_cast<int>(param);
        if (name == "bin") {
            // Binary data is skipped wherever it appears, even in skipped groups.
            const std::size_t length = value > 0 ? static_cast<std::size_t>(value) : 0;
            m_pos += std::min(length, m_in.size() - m_pos);
            skippingCharacter();
            return;
        }
        if (skippingCharacter())
            return;
        // Inside a skipped group no word acts, not even the table or destination words.
        if (state().destination == Destination::Skip || name.size() > kMaxControlWordLength)
            return;
        const auto found = actions().find(name);
        if (found == actions().end())
            return;
        const Action& action = found->second;
        // Formatting words are ignored while the font or colour table is being read.
        if (action.textOnly && state().destination != Destination::Text)
            return;
        action.handler(*this, Param{hasParam, value});
    }

    // What a control word's number says: absent, or the clamped value.
    struct Param {
        bool present = false;
        int value = 0;
        // \b, \i, ... switch on without a number and off with 0.
        bool on() const { return !present || value != 0; }
    };
    using Handler = void (*)(Parser&, Param);
    struct Action {
        Handler handler;
        // Most words only matter in visible text; table words and destination
        // changes act in the font and colour tables too.
        bool textOnly = true;
    };

    template <char16_t C> static void insert(Parser& p, Param /*unused*/) { p.character(C); }
    static void skipDestination(Parser& p, Param /*unused*/) {
        p.state().destination = Destination::Skip;
    }
    static void newParagraph(Parser& p, Param /*unused*/) { p.paragraph(); }
    static void underline(Parser& p, Param v) { p.state().chars.underline = v.on(); }
    // A negative index becomes 0, which charFormat treats as no highlight.
    static void highlight(Parser& p, Param v) { p.state().chars.highlight = std::max(v.value, 0); }

    // Every control word the reader acts on, and what it does: a new word
    // is one line here.
    static const std::unordered_map<std::string_view, Action>& actions() {
        using P = Parser;
        constexpr bool kAnywhere = false;
        // Built once on first use; its keys are string literals, so the views in it stay valid for
        // the whole program.
        static const std::unordered_map<std::string_view, Action> table = {
            {"par", {newParagraph}},
            {"sect", {newParagraph}},
            {"page", {newParagraph}},
            {"line", {insert<QChar::LineSeparator>}},
            {"tab", {insert<u'\t'>}},
            {"emdash", {insert<0x2014>}},
            {"endash", {insert<0x2013>}},
            {"bullet", {insert<0x2022>}},
            {"lquote", {insert<0x2018>}},
            {"rquote", {insert<0x2019>}},
            {"ldblquote", {insert<0x201C>}},
            {"rdblquote", {insert<0x201D>}},
            {"emspace", {insert<0x2003>}},
            {"enspace", {insert<0x2002>}},
            {"qmspace", {insert<0x2005>}},
            {"b", {[](P& p, Param v) { p.state().chars.bold = v.on(); }}},
            {"i", {[](P& p, Param v) { p.state().chars.italic = v.on(); }}},
            {"strike", {[](P& p, Param v) { p.state().chars.strike = v.on(); }}},
            {"ul", {underline}},
            {"uld", {underline}},
            {"uldb", {underline}},
            {"ulw", {underline}},
            {"ulnone", {[](P& p, Param) { p.state().chars.underline = false; }}},
            {"plain", {[](P& p, Param) { p.state().chars = CharProps{}; }}},
            {"pard", {[](P& p, Param) { p.state().para = ParaProps{}; }}},
            {"fs", {[](P& p, Param v) {
                 // \fs with no number restores 24 half points; otherwise it is kept within 2 to
                 // 288, so \fs1000 gives 144 points.
                 p.state().chars.halfPoints =
                     v.present ? std::clamp(v.value, 2, 2 * kMaxFontPoints) : 24;
             }}},
            {"cf", {[](P& p, Param v) { p.state().chars.color = std::max(v.value, 0); }}},
            {"highlight", {highlight}},
            {"cb", {highlight}},
            {"ql", {[](P& p, Param) { p.state().para.alignment = Qt::AlignLeft; }}},
            {"qr", {[](P& p, Param) { p.state().para.alignment = Qt::AlignRight; }}},
            {"qc", {[](P& p, Param) { p.state().para.alignment = Qt::AlignHCenter; }}},
            {"qj", {[](P& p, Param) { p.state().para.alignment = Qt::AlignJustify; }}},
            {"li", {[](P& p, Param v) { p.state().para.left = clampTwips(v.value, 0); }}},
            {"ri", {[](P& p, Param v) { p.state().para.right = clampTwips(v.value, 0); }}},
            {"fi",
             {[](P& p, Param v) { p.state().para.firstLine = clampTwips(v.value, -kMaxTwips); }}},
            {"sb", {[](P& p, Param v) { p.state().para.before = clampTwips(v.value, 0); }}},
            {"sa", {[](P& p, Param v) { p.state().para.after = clampTwips(v.value, 0); }}},
            {"tx", {[](P& p, Param v) {
                 if (p.state().para.tabs.size() < kMaxTabStops)
                     p.state().para.tabs.push_back(clampTwips(v.value, 0));
             }}},
            {"u", {[](P& p, Param v) { p.unicode(v.value); }}},
            {"uc", {[](P& p, Param v) {
                 // The count stays within 0 to 255.
                 p.state().unicodeSkip = std::clamp(v.value, 0, kMaxUnicodeSkip);
             }}},
            // A field's shown result is ordinary text; only its instruction is skipped.
            {"fldrslt", {[](P&, Param) {}}},
            // The font and colour tables.
            {"fonttbl",
             {[](P& p, Param) { p.state().destination = Destination::FontTable; }, kAnywhere}},
            {"colortbl",
             {[](P& p, Param) {
                  p.state().destination = Destination::ColorTable;
                  // Starts the first colour entry with no component set.
                  p.resetColorEntry();
              },
              kAnywhere}},
            {"f",
             {[](P& p, Param v) {
                  // Inside the font table \fN numbers the entry being named; elsewhere it selects
                  // the font of the text, with negative numbers turned into 0.
                  if (p.state().destination == Destination::FontTable)
                      p.m_fontNumber = v.value;
                  else
                      p.state().chars.font = std::max(v.value, 0);
              },
              kAnywhere}},
            {"deff", {[](P& p, Param v) { p.m_defaultFont = std::max(v.value, 0); }, kAnywhere}},
            {"red", {[](P& p, Param v) { p.colorComponent(p.m_red, v); }, kAnywhere}},
            {"green", {[](P& p, Param v) { p.colorComponent(p.m_green, v); }, kAnywhere}},
            {"blue", {[](P& p, Param v) { p.colorComponent(p.m_blue, v); }, kAnywhere}},
            // Destinations whose content is not part of the visible text.
            {"stylesheet", {skipDestination, kAnywhere}},
            {"info", {skipDestination, kAnywhere}},
            {"pict", {skipDestination, kAnywhere}},
            {"object", {skipDestination, kAnywhere}},
            {"fldinst", {skipDestination, kAnywhere}},
            {"header", {skipDestination, kAnywhere}},
            {"headerl", {skipDestination, kAnywhere}},
            {"headerr", {skipDestination, kAnywhere}},
            {"headerf", {skipDestination, kAnywhere}},
            {"footer", {skipDestination, kAnywhere}},
            {"footerl", {skipDestination, kAnywhere}},
            {"footerr", {skipDestination, kAnywhere}},
            {"footerf", {skipDestination, kAnywhere}},
            {"footnote", {skipDestination, kAnywhere}},
            {"annotation", {skipDestination, kAnywhere}},
            {"atnid", {skipDestination, kAnywhere}},
            {"atnauthor", {skipDestination, kAnywhere}},
            {"xe", {skipDestination, kAnywhere}},
            {"tc", {skipDestination, kAnywhere}},
            {"txe", {skipDestination, kAnywhere}},
            {"rxe", {skipDestination, kAnywhere}},
            {"filetbl", {skipDestination, kAnywhere}},
            {"listtable", {skipDestination, kAnywhere}},
            {"listoverridetable", {skipDestination, kAnywhere}},
            {"revtbl", {skipDestination, kAnywhere}},
            {"rsidtbl", {skipDestination, kAnywhere}},
            {"pn", {skipDestination, kAnywhere}},
            {"bkmkstart", {skipDestination, kAnywhere}},
            {"bkmkend", {skipDestination, kAnywhere}},
            {"themedata", {skipDestination, kAnywhere}},
            {"colorschememapping", {skipDestination, kAnywhere}},
            {"datastore", {skipDestination, kAnywhere}},
            {"latentstyles", {skipDestination, kAnywhere}},
            {"generator", {skipDestination, kAnywhere}},
            {"xmlnstbl", {skipDestination, kAnywhere}},
        };
        return table;
    }

    // \red, \green and \blue count only inside the colour table.
    void colorComponent(int& component, Param v) {
        if (state().destination != Destination::ColorTable)
            return;
        component = std::clamp(v.value, 0, 255);
        m_colorSet = true;
    }

    void unicode(int value) {
        // Values above 32767 are written as negative numbers.
        if (value < 0)
            value += 65536;
        character(value >= 0 && value <= 0xFFFF ? static_cast<char16_t>(value) : char16_t(0xFFFD));
        m_skipChars = state().unicodeSkip;
    }

    void textByte(unsigned char byte) {
        if (skippingCharacter())
            return;
        State& s = state();
        switch (s.destination) {
        case Destination::Text:
            character(cp1252ToUnicode(byte));
            break;
        case Destination::FontTable:
            // A ';' ends the font entry; longer names are cut at 256 characters.
            if (byte == ';')
                commitFont();
            else if (m_fontName.size() < kMaxFontNameLength)
                m_fontName += QChar(cp1252ToUnicode(byte));
            break;
        case Destination::ColorTable:
            // The entry's index in m_colors is the number that \cfN and \highlightN use. Past the
            // cap the entry is dropped but still reset.
            if (byte == ';') {
                if (m_colors.size() < kMaxTableEntries)
                    m_colors.push_back(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
                resetColorEntry();
            }
            break;
        case Destination::Skip:
            break;
        }
    }

    // Does nothing outside visible text.
    void character(char16_t c) {
        if (state().destination != Destination::Text)
            return;
        // Control characters other than tab and the line separator carry no text.
        if (c < 0x20 && c != u'\t')
            return;
        const CharProps& props = state().chars;
        // A change of properties closes the pending run, so each run is inserted with exactly one
        // format.
        if (!m_pending.isEmpty() && !(props == m_pendingProps))
            flush();
        m_pendingProps = props;
        m_pending += QChar(c);
        m_lastWasParagraph = false;
        // With 450 letters in a row, a zero-width space follows the 200th and the 400th.
        if (QChar(c).isSpace()) {
            m_unbrokenRun = 0;
        } else if (++m_unbrokenRun == kMaxUnbrokenRun) {
            m_pending += QChar(0x200B);
            m_unbrokenRun = 0;
        }
    }

    // Pending text is flushed first so it lands in the paragraph being closed, which then gets the
    // current paragraph properties before the new block opens.
    void paragraph() {
        flush();
        m_cursor.setBlockFormat(blockFormat(state().para));
        m_cursor.insertBlock();
        m_lastWasParagraph = true;
        m_unbrokenRun = 0;
    }

    // When the text ends with a paragraph mark, the empty block after it is removed; otherwise the
    // last block still needs its paragraph properties.
    void finish() {
        flush();
        // The paragraph mark that ends a document opens no further line.
        if (m_lastWasParagraph)
            m_cursor.deletePreviousChar();
        else
            m_cursor.setBlockFormat(blockFormat(state().para));
    }

    void flush() {
        if (m_pending.isEmpty())
            return;
        m_cursor.insertText(m_pending, charFormat(m_pendingProps));
        m_pending.clear();
    }

    // A font number of -1 falls back to \deff; when neither is in the table, no family is set and
    // the document's default applies. \fs21 gives 10.5 points. A colour index that is out of range
    // or names an invalid entry adds no colour.
    QTextCharFormat charFormat(const CharProps& props) const {
        QTextCharFormat format;
        format.setFontWeight(props.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(props.italic);
        format.setFontUnderline(props.underline);
        format.setFontStrikeOut(props.strike);
        format.setFontPointSize(props.halfPoints / 2.0);
        const int fontNumber = props.font >= 0 ? props.font : m_defaultFont;
        if (const auto font = m_fonts.find(fontNumber); font != m_fonts.end())
            format.setFontFamilies(QStringList{font->second});
        if (props.color >= 0 && static_cast<std::size_t>(props.color) < m_colors.size() &&
            m_colors[static_cast<std::size_t>(props.color)].isValid())
            format.setForeground(m_colors[static_cast<std::size_t>(props.color)]);
        if (props.highlight > 0 && static_cast<std::size_t>(props.highlight) < m_colors.size() &&
            m_colors[static_cast<std::size_t>(props.highlight)].isValid())
            format.setBackground(m_colors[static_cast<std::size_t>(props.highlight)]);
        return format;
    }

    static QTextBlockFormat blockFormat(const ParaProps& para) {
        QTextBlockFormat format;
        format.setAlignment(para.alignment);
        format.setLeftMargin(static_cast<double>(para.left) / kTwipsPerPixel);
        format.setRightMargin(static_cast<double>(para.right) / kTwipsPerPixel);
        format.setTextIndent(static_cast<double>(para.firstLine) / kTwipsPerPixel);
        format.setTopMargin(static_cast<double>(para.before) / kTwipsPerPixel);
        format.setBottomMargin(static_cast<double>(para.after) / kTwipsPerPixel);
        // RTF measures tab stops from the page margin, Qt from where the line
        // starts; tabs matter on first lines (numbers, bullets, key lists),
        // so measure from the first line. A hanging indent has an implicit
        // stop at the indent, as in Word.
        const int origin = para.left + para.firstLine;
        // Stops must increase, and ones at or before the origin are dropped. With
        // \li720\fi-360\tx1440 the origin is 360, the implicit stop at 720 lands at 24 pixels and
        // the 1440 stop at 72 pixels.
        int lastStop = origin;
        QList<QTextOption::Tab> tabs;
        const auto addStop = [&](int twips) {
            tabs.append(QTextOption::Tab(static_cast<double>(twips - origin) / kTwipsPerPixel,
                                         QTextOption::LeftTab));
            lastStop = twips;
        };
        if (para.firstLine < 0 && para.left > 0)
            addStop(para.left);
        for (const int twips : para.tabs) {
            if (twips > lastStop)
                addStop(twips);
        }
        if (!tabs.isEmpty())
            format.setTabPositions(tabs);
        return format;
    }

    // Needs both a non-empty trimmed name and a font number of 0 or more. Once the map is full,
    // only numbers already in it can be renamed.
    void commitFont() {
        const QString name = m_fontName.trimmed();
        m_fontName.clear();
        if (name.isEmpty() || m_fontNumber < 0)
            return;
        if (m_fonts.size() < kMaxTableEntries || m_fonts.contains(m_fontNumber))
            m_fonts[m_fontNumber] = name;
    }

    void resetColorEntry() {
        m_colorSet = false;
        m_red = m_green = m_blue = 0;
    }

    std::string_view m_in;
    std::size_t m_pos = 0;
    QTextCursor m_cursor;
    std::vector<State> m_stack;
    int m_skipChars = 0; // fallback characters after \uN still to drop (\ucN)

    // Text read but not yet inserted, all of it formatted by m_pendingProps.
    QString m_pending;
    CharProps m_pendingProps;
    // Tells finish() whether the text ended with a paragraph mark.
    bool m_lastWasParagraph = false;
    // Non-space characters since the last space, inserted break or paragraph.
    int m_unbrokenRun = 0;

    std::unordered_map<int, QString> m_fonts;
    // Set by \deff; -1 while there is none.
    int m_defaultFont = -1;
    // Number of the font table entry currently being named.
    int m_fontNumber = -1;
    QString m_fontName;

    std::vector<QColor> m_colors;
    bool m_colorSet = false;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
};

} // namespace

// A new parser for every call, so no table or state carries over from one read to the next.
std::optional<RtfError> errorReadingRtf(std::string_view rtf, QTextDocument& document) {
    return Parser(rtf, document).run();
}

QString describe(RtfError error) {
    switch (error) {
    case RtfError::NotRtf:
        return QStringLiteral("not RTF");
    case RtfError::Unbalanced:
        return QStringLiteral("unbalanced groups");
    case RtfError::TooDeep:
        return QStringLiteral("groups nested too deeply");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

} // namespace richtext
