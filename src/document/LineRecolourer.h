// The colouring engine's part in an edit: after the text of a line changed, re-lex it and drop
// the stored end states below it as far as they may have changed.
#pragma once

namespace korv {

class CTextDoc;

class LineRecolourer {
public:
    virtual ~LineRecolourer() = default;
    // `line` is the first changed line, or -1 for "every line must be re-coloured"; `force`
    // invalidates the lines below even when the line's own end state came out unchanged (the
    // change added or removed lines).
    virtual void RecolourLineAfterEdit(CTextDoc& doc, int line, bool force) = 0;
};

} // namespace korv
