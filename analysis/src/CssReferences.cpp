#include "analysis/CssReferences.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace analysis {
namespace {

constexpr int kEof = -1;
constexpr char32_t kReplacement = 0xFFFD;

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}
bool isHex(int c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hexValue(int c) {
    if (isDigit(c))
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}
bool isWhitespace(int c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool isLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Every byte from 0x80 on belongs to a non-ASCII code point (or is a stray
// byte, taken as it is), and every non-ASCII code point may start an ident.
bool isIdentStart(int c) {
    return isLetter(c) || c == '_' || c >= 0x80;
}
bool isIdentChar(int c) {
    return isIdentStart(c) || isDigit(c) || c == '-';
}
bool isNonPrintable(int c) {
    return (c >= 0 && c <= 0x08) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// ASCII letters compared without case; everything else exactly.
bool equalsFolded(std::string_view text, std::string_view lowerName) {
    if (text.size() != lowerName.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerName[i])
            return false;
    }
    return true;
}

// The preprocessing of the input stream: CR LF, CR and FF become LF, NUL
// becomes U+FFFD. Everything after works on the result.
std::string preprocess(std::string_view css) {
    std::string text;
    text.reserve(css.size());
    for (std::size_t i = 0; i < css.size(); ++i) {
        const char c = css[i];
        if (c == '\r') {
            text.push_back('\n');
            if (i + 1 < css.size() && css[i + 1] == '\n')
                ++i;
        } else if (c == '\f') {
            text.push_back('\n');
        } else if (c == '\0') {
            appendUtf8(text, kReplacement);
        } else {
            text.push_back(c);
        }
    }
    return text;
}

enum class TokenType : std::uint8_t {
    Whitespace,
    Ident,
    Function,
    AtKeyword,
    Hash,
    String,
    BadString,
    Url,
    BadUrl,
    Delim,
    Number,
    Percentage,
    Dimension,
    Cdo,
    Cdc,
    Colon,
    Semicolon,
    Comma,
    OpenSquare,
    CloseSquare,
    OpenParen,
    CloseParen,
    OpenCurly,
    CloseCurly,
    End,
};

struct Token {
    TokenType type = TokenType::End;
    /// Ident, Function (without "("), AtKeyword (without "@"), String and Url;
    /// escapes resolved. Other tokens leave it empty.
    std::string value;
    std::size_t start = 0; ///< of a Url its first character, of a String its quote
};

// "Consume a token" of CSS Syntax Level 3, section 4.3, on preprocessed text.
class Tokenizer {
public:
    explicit Tokenizer(const std::string& text) : m_text(text) {}

    // Reads the next token into token (its value buffer is reused).
    void next(Token& token) {
        skipComments();
        token.value.clear();
        token.start = m_pos;
        const int c = at(m_pos);
        if (c == kEof) {
            token.type = TokenType::End;
            return;
        }
        if (isWhitespace(c)) {
            while (isWhitespace(at(m_pos)))
                ++m_pos;
            token.type = TokenType::Whitespace;
            return;
        }
        switch (c) {
        case '"':
        case '\'':
            string(token);
            return;
        case '#':
            if (isIdentChar(at(m_pos + 1)) || validEscape(m_pos + 1)) {
                ++m_pos;
                identSequence(m_scratch);
                token.type = TokenType::Hash;
                return;
            }
            break;
        case '(':
            return single(token, TokenType::OpenParen);
        case ')':
            return single(token, TokenType::CloseParen);
        case ',':
            return single(token, TokenType::Comma);
        case ':':
            return single(token, TokenType::Colon);
        case ';':
            return single(token, TokenType::Semicolon);
        case '[':
            return single(token, TokenType::OpenSquare);
        case ']':
            return single(token, TokenType::CloseSquare);
        case '{':
            return single(token, TokenType::OpenCurly);
        case '}':
            return single(token, TokenType::CloseCurly);
        case '+':
        case '.':
            if (startsNumber(m_pos))
                return numeric(token);
            break;
        case '-':
            if (startsNumber(m_pos))
                return numeric(token);
            if (at(m_pos + 1) == '-' && at(m_pos + 2) == '>') {
                m_pos += 3;
                token.type = TokenType::Cdc;
                return;
            }
            if (startsIdent(m_pos))
                return identLike(token);
            break;
        case '<':
            if (at(m_pos + 1) == '!' && at(m_pos + 2) == '-' && at(m_pos + 3) == '-') {
                m_pos += 4;
                token.type = TokenType::Cdo;
                return;
            }
            break;
        case '@':
            if (startsIdent(m_pos + 1)) {
                ++m_pos;
                identSequence(token.value);
                token.type = TokenType::AtKeyword;
                return;
            }
            break;
        case '\\':
            if (validEscape(m_pos))
                return identLike(token);
            break;
        default:
            if (isDigit(c))
                return numeric(token);
            if (isIdentStart(c))
                return identLike(token);
            break;
        }
        single(token, TokenType::Delim);
    }

private:
    [[nodiscard]] int at(std::size_t i) const {
        return i < m_text.size() ? static_cast<unsigned char>(m_text[i]) : kEof;
    }

    // "\" not followed by a newline (the end of the text included).
    [[nodiscard]] bool validEscape(std::size_t i) const {
        return at(i) == '\\' && at(i + 1) != '\n';
    }

    [[nodiscard]] bool startsIdent(std::size_t i) const {
        const int c = at(i);
        if (c == '-')
            return isIdentStart(at(i + 1)) || at(i + 1) == '-' || validEscape(i + 1);
        if (isIdentStart(c))
            return true;
        return validEscape(i);
    }

    [[nodiscard]] bool startsNumber(std::size_t i) const {
        const int c = at(i);
        if (c == '+' || c == '-') {
            if (isDigit(at(i + 1)))
                return true;
            return at(i + 1) == '.' && isDigit(at(i + 2));
        }
        if (c == '.')
            return isDigit(at(i + 1));
        return isDigit(c);
    }

    void single(Token& token, TokenType type) {
        ++m_pos;
        token.type = type;
    }

    void skipComments() {
        while (at(m_pos) == '/' && at(m_pos + 1) == '*') {
            const std::size_t end = m_text.find("*/", m_pos + 2);
            m_pos = end == std::string::npos ? m_text.size() : end + 2;
        }
    }

    // After the "\" of a valid escape.
    void escapedCodePoint(std::string& out) {
        const int c = at(m_pos);
        if (c == kEof) {
            appendUtf8(out, kReplacement);
            return;
        }
        if (isHex(c)) {
            char32_t value = 0;
            for (int digits = 0; digits < 6 && isHex(at(m_pos)); ++digits, ++m_pos)
                value = value * 16 + static_cast<char32_t>(hexValue(at(m_pos)));
            if (isWhitespace(at(m_pos)))
                ++m_pos;
            if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
                value = kReplacement;
            appendUtf8(out, value);
            return;
        }
        // Any other character: a byte of it here, the rest of a multi-byte
        // character follows as ordinary bytes of 0x80 and more.
        out.push_back(static_cast<char>(c));
        ++m_pos;
    }

    void identSequence(std::string& out) {
        for (;;) {
            const int c = at(m_pos);
            if (isIdentChar(c)) {
                out.push_back(static_cast<char>(c));
                ++m_pos;
            } else if (validEscape(m_pos)) {
                ++m_pos;
                escapedCodePoint(out);
            } else {
                return;
            }
        }
    }

    void numeric(Token& token) {
        if (at(m_pos) == '+' || at(m_pos) == '-')
            ++m_pos;
        while (isDigit(at(m_pos)))
            ++m_pos;
        if (at(m_pos) == '.' && isDigit(at(m_pos + 1))) {
            m_pos += 2;
            while (isDigit(at(m_pos)))
                ++m_pos;
        }
        if (at(m_pos) == 'e' || at(m_pos) == 'E') {
            const int after = at(m_pos + 1);
            if (isDigit(after) || ((after == '+' || after == '-') && isDigit(at(m_pos + 2)))) {
                m_pos += isDigit(after) ? 2 : 3;
                while (isDigit(at(m_pos)))
                    ++m_pos;
            }
        }
        if (startsIdent(m_pos)) {
            m_scratch.clear();
            identSequence(m_scratch);
            token.type = TokenType::Dimension;
        } else if (at(m_pos) == '%') {
            ++m_pos;
            token.type = TokenType::Percentage;
        } else {
            token.type = TokenType::Number;
        }
    }

    void identLike(Token& token) {
        identSequence(token.value);
        if (at(m_pos) != '(') {
            token.type = TokenType::Ident;
            return;
        }
        ++m_pos;
        if (!equalsFolded(token.value, "url")) {
            token.type = TokenType::Function;
            return;
        }
        while (isWhitespace(at(m_pos)) && isWhitespace(at(m_pos + 1)))
            ++m_pos;
        const auto quote = [](int c) { return c == '"' || c == '\''; };
        if (quote(at(m_pos)) || (isWhitespace(at(m_pos)) && quote(at(m_pos + 1)))) {
            token.type = TokenType::Function;
            return;
        }
        url(token);
    }

    void url(Token& token) {
        token.value.clear();
        while (isWhitespace(at(m_pos)))
            ++m_pos;
        token.start = m_pos;
        for (;;) {
            const int c = at(m_pos);
            if (c == kEof) {
                token.type = TokenType::Url;
                return;
            }
            if (c == ')') {
                ++m_pos;
                token.type = TokenType::Url;
                return;
            }
            if (isWhitespace(c)) {
                while (isWhitespace(at(m_pos)))
                    ++m_pos;
                if (at(m_pos) == kEof || at(m_pos) == ')') {
                    if (at(m_pos) == ')')
                        ++m_pos;
                    token.type = TokenType::Url;
                    return;
                }
                return badUrl(token);
            }
            if (c == '"' || c == '\'' || c == '(' || isNonPrintable(c))
                return badUrl(token);
            if (c == '\\') {
                if (!validEscape(m_pos))
                    return badUrl(token);
                ++m_pos;
                escapedCodePoint(token.value);
                continue;
            }
            token.value.push_back(static_cast<char>(c));
            ++m_pos;
        }
    }

    // "Consume the remnants of a bad url": up to and with the next ")" that
    // is not escaped, or to the end.
    void badUrl(Token& token) {
        token.value.clear();
        token.type = TokenType::BadUrl;
        for (;;) {
            const int c = at(m_pos);
            if (c == kEof)
                return;
            ++m_pos;
            if (c == ')')
                return;
            // The escaped character, whatever it is, cannot end the url.
            if (c == '\\' && at(m_pos) != '\n' && at(m_pos) != kEof)
                ++m_pos;
        }
    }

    void string(Token& token) {
        const int quote = at(m_pos);
        ++m_pos;
        for (;;) {
            const int c = at(m_pos);
            if (c == quote || c == kEof) {
                if (c == quote)
                    ++m_pos;
                token.type = TokenType::String;
                return;
            }
            if (c == '\n') {
                // Left for the next token, as the CSS tokenizer "reconsumes" it.
                token.value.clear();
                token.type = TokenType::BadString;
                return;
            }
            if (c == '\\') {
                const int after = at(m_pos + 1);
                if (after == kEof) {
                    ++m_pos;
                } else if (after == '\n') {
                    m_pos += 2;
                } else {
                    ++m_pos;
                    escapedCodePoint(token.value);
                }
                continue;
            }
            token.value.push_back(static_cast<char>(c));
            ++m_pos;
        }
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
    std::string m_scratch; ///< values nobody reads (hash names, units)
};

// The at-rules browsers know in their block form: each is a valid rule that
// ends the @import rules, and its block is read. Browsers drop any other
// at-rule with its block: it neither ends the imports nor fetches anything.
constexpr std::array<std::string_view, 16> kBlockAtRules = {
    "media",
    "supports",
    "font-face",
    "keyframes",
    "-webkit-keyframes",
    "page",
    "layer",
    "container",
    "counter-style",
    "property",
    "font-feature-values",
    "font-palette-values",
    "scope",
    "starting-style",
    "view-transition",
    "position-try",
};

bool isKnownBlockAtRule(std::string_view name) {
    return std::any_of(kBlockAtRules.begin(), kBlockAtRules.end(),
                       [&](std::string_view known) { return equalsFolded(name, known); });
}

enum class AtRule : std::uint8_t { Import, Charset, Layer, Namespace, FontFace, Other };

AtRule atRuleOf(std::string_view name) {
    if (equalsFolded(name, "import"))
        return AtRule::Import;
    if (equalsFolded(name, "charset"))
        return AtRule::Charset;
    if (equalsFolded(name, "layer"))
        return AtRule::Layer;
    if (equalsFolded(name, "namespace"))
        return AtRule::Namespace;
    if (equalsFolded(name, "font-face"))
        return AtRule::FontFace;
    return AtRule::Other;
}

// Where a statement of a rule list or block stands.
enum class Statement : std::uint8_t {
    Start,            ///< between statements
    AtPrelude,        ///< after an at-keyword, before its ";" or block
    QualifiedPrelude, ///< a style rule's selector at the top level
    SrcName,          ///< "src" in an @font-face block, before its ":"
    SrcValue,         ///< the value of an @font-face src descriptor
    Other,            ///< any other declaration (or nested rule) in a block
};

// What an @import's prelude has shown so far.
enum class ImportUrl : std::uint8_t { Waiting, InFunction, Found, Invalid };

// The top level, or the block of a rule: the statement being read there.
struct Level {
    std::size_t base = 0; ///< frames open when the level began (its own included)
    bool fontFace = false;
    bool dropped = false; ///< inside the block of a rule browsers drop: nothing counts
    Statement statement = Statement::Start;
    AtRule atRule = AtRule::Other;
    bool atRuleKnown = false; ///< a block at-rule browsers know
    bool srcFound = false;    ///< the src declaration's url is taken
};

// An open (, [, { or function, and what closes it.
enum class Frame : std::uint8_t {
    Paren,       ///< ( or a function other than url( and src(
    UrlFunction, ///< url( or src( with a string argument
    Square,      ///< [
    Curly,       ///< { inside a value: a simple block, not a rule's
    RuleBlock,   ///< the { of a rule: a Level of its own
};

char closerOf(Frame frame) {
    switch (frame) {
    case Frame::Square:
        return ']';
    case Frame::Curly:
    case Frame::RuleBlock:
        return '}';
    case Frame::Paren:
    case Frame::UrlFunction:
        break;
    }
    return ')';
}

char closerOf(TokenType type) {
    switch (type) {
    case TokenType::CloseParen:
        return ')';
    case TokenType::CloseSquare:
        return ']';
    case TokenType::CloseCurly:
        return '}';
    default:
        return 0;
    }
}

class Finder {
public:
    explicit Finder(const std::string& text) : m_text(text), m_tokenizer(text) {
        m_levels.push_back(Level{});
    }

    // Starts as inside the braces of a rule, so that the text is read as a
    // block's declarations; a "}" that closes those braces ends it.
    void startInsideBlock() {
        m_levels.front().statement = Statement::QualifiedPrelude;
        m_importsAllowed = false;
        m_frames.push_back(Frame::RuleBlock);
        m_levels.push_back(Level{m_frames.size()});
        m_declarationsOnly = true;
    }

    std::vector<CssReference> run() {
        Token token;
        for (;;) {
            m_tokenizer.next(token);
            if (token.type == TokenType::End)
                break;
            take(token);
            if (m_declarationsOnly && atTop())
                return std::move(m_found);
        }
        // The end of the text closes every block and ends the statement.
        if (atTop() && m_levels.front().statement == Statement::AtPrelude)
            endAtRule(m_levels.front());
        keepPending();
        return std::move(m_found);
    }

private:
    [[nodiscard]] bool atTop() const { return m_levels.size() == 1; }
    // How deep in (, [ or { the current token stands within its statement.
    [[nodiscard]] std::size_t depth() const { return m_frames.size() - m_levels.back().base; }

    // Line numbers are asked for in text order, so one pass counts them all.
    std::uint64_t lineAt(std::size_t pos) {
        if (pos < m_countedTo) {
            m_countedTo = 0;
            m_line = 1;
        }
        m_line += static_cast<std::uint64_t>(
            std::count(m_text.begin() + static_cast<std::ptrdiff_t>(m_countedTo),
                       m_text.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
        m_countedTo = pos;
        return m_line;
    }

    // The URLs of a statement in a block wait for its end: a "{" at its own
    // depth makes it the prelude of a nested rule, whose URLs are no fetch.
    void report(const std::string& url, CssReferenceKind kind, std::size_t start) {
        if (url.empty())
            return;
        auto& list = kind == CssReferenceKind::Import ? m_found : m_pending;
        list.push_back({url, kind, lineAt(start)});
    }

    void keepPending() {
        m_found.insert(m_found.end(), std::make_move_iterator(m_pending.begin()),
                       std::make_move_iterator(m_pending.end()));
        m_pending.clear();
    }

    void take(const Token& token) {
        const bool space = token.type == TokenType::Whitespace;
        // The first token inside url( or src( names the URL if it is a string.
        if (!space && m_urlFunctionOpen) {
            m_urlFunctionOpen = false;
            const bool named = token.type == TokenType::String;
            if (named)
                urlFound(token, depth() - 1);
            Level& level = m_levels.back();
            if (!named && atTop() && level.statement == Statement::AtPrelude &&
                level.atRule == AtRule::Import && m_import == ImportUrl::InFunction)
                m_import = ImportUrl::Invalid;
        }

        // A closer that matches the innermost open frame closes it; any other
        // is an ordinary token.
        if (const char closer = closerOf(token.type);
            closer != 0 && !m_frames.empty() && closerOf(m_frames.back()) == closer) {
            const Frame frame = m_frames.back();
            m_frames.pop_back();
            if (frame == Frame::RuleBlock) {
                keepPending();
                m_levels.pop_back();
                m_levels.back().statement = Statement::Start;
            }
            return;
        }

        Level& level = m_levels.back();
        const bool level0 = depth() == 0;
        if (level0)
            statementToken(level, token);

        if (token.type == TokenType::Url)
            urlFound(token, depth());

        switch (token.type) {
        case TokenType::OpenParen:
            m_frames.push_back(Frame::Paren);
            break;
        case TokenType::OpenSquare:
            m_frames.push_back(Frame::Square);
            break;
        case TokenType::Function:
            if (equalsFolded(token.value, "url") || equalsFolded(token.value, "src")) {
                m_frames.push_back(Frame::UrlFunction);
                m_urlFunctionOpen = true;
            } else {
                m_frames.push_back(Frame::Paren);
            }
            break;
        case TokenType::OpenCurly:
            if (level0)
                openRuleBlock(level);
            else
                m_frames.push_back(Frame::Curly);
            break;
        default:
            break;
        }
    }

    // A token at the statement's own depth (not inside its parentheses).
    void statementToken(Level& level, const Token& token) {
        const TokenType type = token.type;
        switch (level.statement) {
        case Statement::Start:
            if (type == TokenType::Whitespace)
                return;
            if (atTop() && (type == TokenType::Cdo || type == TokenType::Cdc))
                return;
            if (!atTop() && type == TokenType::Semicolon)
                return;
            if (type == TokenType::AtKeyword) {
                level.statement = Statement::AtPrelude;
                level.atRule = atRuleOf(token.value);
                level.atRuleKnown = isKnownBlockAtRule(token.value);
                m_import = ImportUrl::Waiting;
                return;
            }
            if (atTop()) {
                // A style rule's prelude runs to its block, ";" included.
                level.statement = Statement::QualifiedPrelude;
                m_importsAllowed = false;
                return;
            }
            level.statement =
                level.fontFace && type == TokenType::Ident && equalsFolded(token.value, "src")
                    ? Statement::SrcName
                    : Statement::Other;
            return;
        case Statement::AtPrelude:
            if (type == TokenType::Semicolon) {
                endAtRule(level);
                return;
            }
            if (atTop() && level.atRule == AtRule::Import && m_import == ImportUrl::Waiting &&
                type != TokenType::Whitespace) {
                if (type == TokenType::String) {
                    m_import = ImportUrl::Found;
                    m_importUrl = token.value;
                    m_importStart = token.start;
                } else if (type == TokenType::Function &&
                           (equalsFolded(token.value, "url") || equalsFolded(token.value, "src"))) {
                    m_import = ImportUrl::InFunction;
                } else if (type != TokenType::Url) {
                    m_import = ImportUrl::Invalid; // a Url token is taken by urlFound
                }
            }
            return;
        case Statement::QualifiedPrelude:
            return;
        case Statement::SrcName:
            if (type == TokenType::Colon) {
                level.statement = Statement::SrcValue;
                level.srcFound = false;
            } else if (type == TokenType::Semicolon) {
                level.statement = Statement::Start;
            } else if (type != TokenType::Whitespace) {
                level.statement = Statement::Other;
            }
            return;
        case Statement::SrcValue:
        case Statement::Other:
            if (type == TokenType::Semicolon) {
                keepPending();
                level.statement = Statement::Start;
            }
            return;
        }
    }

    // A URL: a url token, or the string of url( or src(; depth is where
    // the url( stands within its statement.
    void urlFound(const Token& token, std::size_t urlDepth) {
        Level& level = m_levels.back();
        if (level.dropped)
            return;
        if (atTop()) {
            if (level.statement == Statement::AtPrelude && level.atRule == AtRule::Import &&
                urlDepth == 0 &&
                (m_import == ImportUrl::Waiting || m_import == ImportUrl::InFunction)) {
                m_import = ImportUrl::Found;
                m_importUrl = token.value;
                m_importStart = token.start;
            }
            return;
        }
        switch (level.statement) {
        case Statement::AtPrelude:
            return;
        case Statement::SrcValue:
            if (urlDepth == 0 && !level.srcFound && !token.value.empty()) {
                level.srcFound = true;
                report(token.value, CssReferenceKind::FontSource, token.start);
            }
            return;
        default:
            report(token.value, CssReferenceKind::Url, token.start);
            return;
        }
    }

    // The ";" of an at-rule, or the end of the text.
    void endAtRule(Level& level) {
        level.statement = Statement::Start;
        if (!atTop())
            return;
        switch (level.atRule) {
        case AtRule::Import:
            if (m_import == ImportUrl::Found && m_importsAllowed) {
                report(m_importUrl, CssReferenceKind::Import, m_importStart);
                m_importSeen = true;
            }
            break;
        case AtRule::Layer:
            // An @layer statement between two @imports ends them.
            if (m_importSeen)
                m_importsAllowed = false;
            break;
        case AtRule::Namespace:
            m_importsAllowed = false;
            break;
        case AtRule::Charset:
        case AtRule::FontFace:
        case AtRule::Other:
            // A block at-rule without its block is dropped.
            break;
        }
    }

    // A "{" at the statement's own depth: a rule's block.
    void openRuleBlock(Level& level) {
        m_pending.clear();
        Level inner;
        inner.dropped = level.dropped;
        if (level.statement == Statement::AtPrelude) {
            inner.fontFace = level.atRule == AtRule::FontFace;
            // An unknown at-rule, or @import, @charset or @namespace with a
            // block, is dropped with all it holds.
            if (!level.atRuleKnown)
                inner.dropped = true;
            else if (atTop())
                m_importsAllowed = false;
        } else if (atTop()) {
            m_importsAllowed = false;
        }
        m_frames.push_back(Frame::RuleBlock);
        inner.base = m_frames.size();
        m_levels.push_back(inner);
    }

    const std::string& m_text;
    Tokenizer m_tokenizer;
    std::vector<Frame> m_frames;
    std::vector<Level> m_levels;
    bool m_declarationsOnly = false;
    bool m_urlFunctionOpen = false; ///< the innermost frame is url( or src( and still empty
    bool m_importsAllowed = true;
    bool m_importSeen = false;
    ImportUrl m_import = ImportUrl::Waiting;
    std::string m_importUrl;
    std::size_t m_importStart = 0;
    std::size_t m_countedTo = 0;
    std::uint64_t m_line = 1;
    std::vector<CssReference> m_found;
    std::vector<CssReference> m_pending; ///< of the statement being read in a block
};

} // namespace

std::vector<CssReference> findCssReferences(std::string_view css) {
    const std::string text = preprocess(css);
    Finder finder(text);
    return finder.run();
}

std::vector<CssReference> findCssDeclarationReferences(std::string_view declarations) {
    const std::string text = preprocess(declarations);
    Finder finder(text);
    finder.startInsideBlock();
    return finder.run();
}

} // namespace analysis
