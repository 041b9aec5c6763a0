/*
 * Follows HTML's tokenizer one byte at a time, as far as tags, attributes and comments go, and
 * checks whether an attribute name whose start startSrc marks is followed by its value. step keeps
 * the tokenizer state in m_state, and whether the last byte was whitespace in m_afterSpace. read
 * feeds step with bytes, passing each byte through watch first while m_watch is Name or AfterName.
 * startSrc decides from the state at the moment it is called whether watching starts, and watch
 * ends it with Yes or No. All of this lives in members, so bytes may come in any number of read
 * calls.
 */
#include "analysis/SrcAttribute.h"

#include <cstring>

namespace analysis {
namespace {

// HTML's whitespace, with CR, which HTML reads as a line feed.
bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool isLineEnd(unsigned char c) {
    return c == '\r' || c == '\n';
}

bool isAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// Watching starts only in a start tag, where an attribute name can begin after whitespace. After
// the bytes "<img " the state is BeforeAttributeName and m_afterSpace is true, so Watch::Name.
// After "<img/" the state is SelfClosing, and after "</a " m_endTag is set, so both give
// Watch::No.
void SrcAttributeScan::startSrc() {
    const bool atNameStart =
        m_state == State::BeforeAttributeName || m_state == State::AfterAttributeName;
    m_watch = atNameStart && m_afterSpace && !m_endTag ? Watch::Name : Watch::No;
    m_nameRead = 0;
}

void SrcAttributeScan::watch(unsigned char c) {
    // The first three bytes watched after startSrc are the name and are only counted; the byte
    // after them decides. "src=" gives Yes, "src " keeps watching as AfterName, and "src\n=" and
    // "srcset" give No. Yes and No stay until startSrc runs again, since read calls watch only for
    // Name and AfterName.
    if (m_watch == Watch::Name && m_nameRead < 3) {
        ++m_nameRead; // a letter of "SRC" itself
        return;
    }
    // After the name: blanks on the same line, then "=".
    if (c == '=')
        m_watch = Watch::Yes;
    else if (isSpace(c) && !isLineEnd(c))
        m_watch = Watch::AfterName;
    else
        m_watch = Watch::No;
}

void SrcAttributeScan::read(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        // While watching, no byte may be skipped, so each goes to watch and then to step, with the
        // state as it was before that byte.
        if (m_watch == Watch::Name || m_watch == Watch::AfterName) {
            const auto c = static_cast<unsigned char>(*p++);
            watch(c);
            step(c);
            continue;
        }
        // Where nothing but one byte can change the state, go straight to it.
        int next = -1;
        switch (m_state) {
        case State::Data:
            next = '<';
            break;
        case State::Comment:
            next = '-';
            break;
        case State::BogusComment:
            next = '>';
            break;
        case State::ValueDoubleQuoted:
            next = '"';
            break;
        case State::ValueSingleQuoted:
            next = '\'';
            break;
        default:
            break;
        }
        if (next >= 0) {
            const auto* found =
                static_cast<const char*>(std::memchr(p, next, static_cast<std::size_t>(end - p)));
            const char* const stop = found != nullptr ? found : end;
            // When the byte at p is already the one searched for, stop equals p, and the byte
            // falls through to step, which changes the state.
            if (stop != p) {
                // Each skipped byte would have set m_afterSpace, so the last one's value is kept,
                // and startSrc sees the same flag as after stepping byte by byte. In Data with "ab
                // <", stop points at '<' and m_afterSpace becomes true from the blank.
                m_afterSpace = isSpace(static_cast<unsigned char>(stop[-1]));
                p = stop;
                continue;
            }
        }
        step(static_cast<unsigned char>(*p++));
    }
}

// One byte of HTML's tokenizer, as far as tags, attribute names and values,
// and comments go. Where HTML reconsumes a byte in another state, that
// state's answer is written out here.
void SrcAttributeScan::step(unsigned char c) {
    const bool space = isSpace(c);
    switch (m_state) {
    case State::Data:
        if (c == '<')
            m_state = State::TagOpen;
        break;
    case State::TagOpen:
        if (isAsciiLetter(c)) {
            m_state = State::TagName;
            m_endTag = false;
        } else if (c == '/') {
            m_state = State::EndTagOpen;
        } else if (c == '!') {
            m_state = State::MarkupDeclaration;
        } else if (c == '?') {
            m_state = State::BogusComment;
        } else {
            // A byte that cannot open a tag goes back to Data, except '<', which opens a new one:
            // "<<a" ends in TagName.
            m_state = c == '<' ? State::TagOpen : State::Data;
        }
        break;
    case State::EndTagOpen:
        if (isAsciiLetter(c)) {
            m_state = State::TagName;
            m_endTag = true;
        } else {
            // "</>" drops back to Data; any other non-letter, as in "</1", makes a bogus comment
            // that lasts to the next '>'.
            m_state = c == '>' ? State::Data : State::BogusComment;
        }
        break;
    case State::TagName:
        if (space)
            m_state = State::BeforeAttributeName;
        else if (c == '/')
            m_state = State::SelfClosing;
        else if (c == '>')
            m_state = State::Data;
        break;
    case State::BeforeAttributeName:
    // SelfClosing without '>' reads its byte again in BeforeAttributeName, so both states share
    // these steps.
    case State::SelfClosing:
        if (space)
            m_state = State::BeforeAttributeName;
        else if (c == '/')
            m_state = State::SelfClosing;
        else if (c == '>')
            m_state = State::Data;
        else
            m_state = State::AttributeName; // "=" too starts a name here
        break;
    case State::AttributeName:
        if (space)
            m_state = State::AfterAttributeName;
        else if (c == '/')
            m_state = State::SelfClosing;
        else if (c == '>')
            m_state = State::Data;
        else if (c == '=')
            m_state = State::BeforeAttributeValue;
        break;
    case State::AfterAttributeName:
        if (space)
            break;
        if (c == '/')
            m_state = State::SelfClosing;
        else if (c == '=')
            m_state = State::BeforeAttributeValue;
        else if (c == '>')
            m_state = State::Data;
        else
            m_state = State::AttributeName;
        break;
    case State::BeforeAttributeValue:
        if (space)
            break;
        if (c == '"')
            m_state = State::ValueDoubleQuoted;
        else if (c == '\'')
            m_state = State::ValueSingleQuoted;
        else if (c == '>')
            m_state = State::Data;
        else
            m_state = State::ValueUnquoted;
        break;
    case State::ValueDoubleQuoted:
        if (c == '"')
            m_state = State::AfterQuotedValue;
        break;
    case State::ValueSingleQuoted:
        if (c == '\'')
            m_state = State::AfterQuotedValue;
        break;
    case State::ValueUnquoted:
        if (space)
            m_state = State::BeforeAttributeName;
        else if (c == '>')
            m_state = State::Data;
        break;
    case State::AfterQuotedValue:
        if (space)
            m_state = State::BeforeAttributeName;
        else if (c == '/')
            m_state = State::SelfClosing;
        else if (c == '>')
            m_state = State::Data;
        else
            m_state = State::AttributeName; // a name without whitespace before it
        break;
    // Only "<!--" opens a comment. A byte other than '-' or '>' after "<!" or "<!-", as in
    // "<!DOCTYPE", makes a bogus comment, and "<!>" or "<!->" returns to Data.
    case State::MarkupDeclaration:
    case State::MarkupDeclarationDash:
        if (c == '-')
            m_state = m_state == State::MarkupDeclaration ? State::MarkupDeclarationDash
                                                          : State::CommentStart;
        else
            m_state = c == '>' ? State::Data : State::BogusComment;
        break;
    case State::CommentStart:
        if (c == '-')
            m_state = State::CommentStartDash;
        else
            m_state = c == '>' ? State::Data : State::Comment;
        break;
    case State::CommentStartDash:
        if (c == '-')
            m_state = State::CommentEnd;
        else
            m_state = c == '>' ? State::Data : State::Comment;
        break;
    case State::Comment:
        if (c == '-')
            m_state = State::CommentEndDash;
        break;
    case State::CommentEndDash:
        m_state = c == '-' ? State::CommentEnd : State::Comment;
        break;
    // More dashes keep CommentEnd, so "--->" still closes, and "--!" waits in CommentEndBang for
    // '>'.
    case State::CommentEnd:
        if (c == '>')
            m_state = State::Data;
        else if (c == '!')
            m_state = State::CommentEndBang;
        else if (c != '-')
            m_state = State::Comment;
        break;
    case State::CommentEndBang:
        if (c == '-')
            m_state = State::CommentEndDash;
        else
            m_state = c == '>' ? State::Data : State::Comment;
        break;
    case State::BogusComment:
        if (c == '>')
            m_state = State::Data;
        break;
    }
    // Kept for startSrc, which starts watching only after a whitespace byte.
    m_afterSpace = space;
}

} // namespace analysis
