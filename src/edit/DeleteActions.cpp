/*
 * Works out, for each cursor-based delete command, the span of text to remove, and turns it into a
 * single deletion for the TextEditAction machinery. DeleteRangeFor picks the span from the cursor
 * alone. Its word moves group characters into blanks, word characters and everything else through
 * CharClass. WordAt finds the word around a column. An empty span tells MakePlan there is nothing
 * to do.
 */
#include "edit/DeleteActions.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "edit/CharSteps.h"
#include "edit/CommandIds.h"
#include "edit/EditChars.h"
#include "view/CTextView.h"

#include <algorithm>

namespace korv {

namespace {

// White space, word characters, everything else.
int CharClass(const CLanguage* language, std::string_view text, int col, TextEncoding encoding) {
    // The class numbers are only ever compared with each other, so their values carry no meaning.
    if (IsBlankChar(text[static_cast<size_t>(col)]))
        return 0;
    return IsWordCharAt(language, text, col, encoding) ? 1 : 2;
}

} // namespace

TEXTRANGE WordAt(const LineBuffer& buffer, const CLanguage* language, TEXTPOS pos, TextEncoding encoding) {
    const std::string_view text = buffer.LineText(pos.line);
    const int length = static_cast<int>(text.size());
    int col = std::clamp(pos.col, 0, length);
    const auto word = [&](int at) { return IsWordCharAt(language, text, at, encoding); };
    // Three cases: the cursor is on a word character, the cursor is just after one, or there is no
    // word and the result is the empty range at pos.
    if (col < length && word(col)) {
        // On the word.
    } else if (col > 0 && word(PreviousCharColumn(text, col, encoding))) {
        col = PreviousCharColumn(text, col, encoding); // just after it
    } else {
        return {pos, pos};
    }
    int start = col;
    int end = NextCharColumn(text, col, encoding);
    // The span grows both ways from the found character. In "a foo b" at column 4, this gives
    // columns 2 to 5.
    while (start > 0 && word(PreviousCharColumn(text, start, encoding)))
        start = PreviousCharColumn(text, start, encoding);
    while (end < length && word(end))
        end = NextCharColumn(text, end, encoding);
    return {{pos.line, start}, {pos.line, end}};
}

TEXTRANGE DeleteRangeFor(int commandId, const LineBuffer& buffer, const CLanguage* language, TEXTPOS cursor,
                         TextEncoding encoding) {
    buffer.ClampPosition(cursor);
    const int line = cursor.line;
    const std::string_view text = buffer.LineText(line);
    const int length = static_cast<int>(text.size());
    const int lineCount = buffer.LineCount();
    const TEXTRANGE none{cursor, cursor};
    const auto classAt = [&](int at) { return CharClass(language, text, at, encoding); };
    switch (commandId) {
    case kCmdDeleteLineRight:
        return {cursor, {line, length}};
    case kCmdDeleteLineLeft:
        return {{line, 0}, cursor};
    case kCmdDeleteLine:
        if (lineCount == 0)
            return none;
        if (line + 1 < lineCount)
            return {{line, 0}, {line + 1, 0}};
        if (line > 0)
            return {{line - 1, buffer.LineLength(line - 1)}, {line, length}};
        return {{line, 0}, {line, length}};
    case kCmdDeleteWordRight: {
        // At a line's end, the line end itself is deleted, joining the next line; on the last line
        // there is nothing to delete.
        if (cursor.col >= length)
            return line + 1 < lineCount ? TEXTRANGE{cursor, {line + 1, 0}} : none;
        const int kind = classAt(cursor.col);
        int end = NextCharColumn(text, cursor.col, encoding);
        // The deletion removes one run of the class under the cursor. In "foo  bar" at column 3,
        // the two blanks go and the span ends at column 5.
        while (end < length && classAt(end) == kind)
            end = NextCharColumn(text, end, encoding);
        return {cursor, {line, end}};
    }
    case kCmdDeleteWordLeft: {
        // At column 0, the previous line's end is deleted, joining the two lines.
        if (cursor.col == 0)
            return line > 0 ? TEXTRANGE{{line - 1, buffer.LineLength(line - 1)}, cursor} : none;
        int start = PreviousCharColumn(text, cursor.col, encoding);
        const int kind = classAt(start);
        while (start > 0 && classAt(PreviousCharColumn(text, start, encoding)) == kind)
            start = PreviousCharColumn(text, start, encoding);
        return {{line, start}, cursor};
    }
    case kCmdDeleteWord:
        // Only a word under the cursor: a word that merely ends at the cursor stays.
        if (cursor.col >= length || !IsWordCharAt(language, text, cursor.col, encoding))
            return none;
        return WordAt(buffer, language, cursor, encoding);
    default:
        return none;
    }
}

DeleteAction::DeleteAction(int commandId) : TextEditAction(commandId, "Delete") {}

std::unique_ptr<TextEditAction> DeleteAction::Again() const {
    return std::make_unique<DeleteAction>(CommandId());
}

bool DeleteAction::MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) {
    // These commands work from the cursor, so without a view there is nothing to plan.
    if (!view)
        return false;
    const TEXTRANGE range =
        DeleteRangeFor(CommandId(), doc.Buffer(), doc.Language(), view->Cursor(), doc.Encoding());
    if (range.IsEmpty())
        return false;
    // One edit with empty text, meaning the range is removed and nothing is inserted.
    plan.edits.push_back({range.start, range.end, {}});
    return true;
}

} // namespace korv
