#pragma once
// Whether the "SRC" a line's reference comes from stands as an attribute
// name inside a tag.
//
// The classic analysis takes from every line the file after its first "SRC",
// wherever that SRC stands, and counts it; that rule does not depend on this.
// But a reference that finds no file is reported as missing only when its SRC
// stands as an attribute name inside a tag, because only there does it name
// something a browser loads. On real pages, documentation above all, "src" is
// also a word of running text ("the src and dst arguments") and of code
// samples shown as text (src="x" inside a <pre>, its tags written as &lt; and
// &gt;): such a line names no file, and listing it as missing would bury the
// files that really are missing (a manual about code has hundreds of such
// lines). A file such a line does name still counts.
//
// The page is read from its first byte as a browser's HTML tokenizer finds
// tags: "<" and a letter open a start tag, which ends at the next ">" outside
// a quoted attribute value; "</" and a letter open an end tag (whose
// attributes name nothing); "<!--" opens a comment up to "-->" ("<!-->" and
// "<!--->" are empty ones); "<!" and "<?" open other markup up to ">". Any
// other "<", and "&lt;", is text. All of that state goes on from one line into
// the next, as a browser reads it: a tag, comment or quoted value opened on an
// earlier line and not closed yet still holds on the next.
//
// The SRC counts when it comes right after whitespace (a line end included)
// inside a start tag, where an attribute name may begin; the name is exactly
// SRC; and on the same line, after optional blanks, "=" follows.

#include <cstdint>
#include <string_view>

namespace analysis {

/// Reads a page in order and judges where each line's first SRC stands.
/// Keeps a few bytes of state, however long the page or its lines.
class SrcAttributeScan {
public:
    /// Reads the next bytes of the page (line ends included).
    void read(std::string_view bytes);

    /// Says that the next three bytes to be read are a line's first "SRC" (in
    /// any letter case); read() then judges it.
    void startSrc();

    /// Whether the SRC announced last stands as an attribute name inside a
    /// tag. Final once its line end has been read; before that, false while
    /// the "=" is still to come.
    [[nodiscard]] bool srcIsAttribute() const noexcept { return m_watch == Watch::Yes; }

private:
    enum class State : std::uint8_t {
        Data,
        TagOpen,
        EndTagOpen,
        TagName,
        BeforeAttributeName,
        AttributeName,
        AfterAttributeName,
        BeforeAttributeValue,
        ValueDoubleQuoted,
        ValueSingleQuoted,
        ValueUnquoted,
        AfterQuotedValue,
        SelfClosing,
        MarkupDeclaration,
        MarkupDeclarationDash,
        CommentStart,
        CommentStartDash,
        Comment,
        CommentEndDash,
        CommentEnd,
        CommentEndBang,
        BogusComment,
    };
    /// How far the SRC announced last has been judged.
    enum class Watch : std::uint8_t { None, Name, AfterName, Yes, No };

    // Inlined into read(), which takes most bytes one by one.
    [[gnu::always_inline]] inline void step(unsigned char c);
    void watch(unsigned char c);

    State m_state = State::Data;
    bool m_endTag = false;     ///< the open tag is an end tag
    bool m_afterSpace = false; ///< the last byte read was whitespace
    Watch m_watch = Watch::None;
    std::uint8_t m_nameRead = 0; ///< bytes of the watched "SRC" read so far
};

} // namespace analysis
