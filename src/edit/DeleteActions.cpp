#include "edit/DeleteActions.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "edit/CommandIds.h"
#include "edit/EditChars.h"
#include "view/CTextView.h"

#include <algorithm>

namespace korv {

namespace {

// White space, word characters, everything else.
int CharClass(const CLanguage* language, char c) {
    if (IsBlankChar(c))
        return 0;
    return IsWordCharFor(language, c) ? 1 : 2;
}

} // namespace

TEXTRANGE WordAt(const LineBuffer& buffer, const CLanguage* language, TEXTPOS pos) {
    const std::string_view text = buffer.LineText(pos.line);
    const int length = static_cast<int>(text.size());
    int col = std::clamp(pos.col, 0, length);
    if (col < length && IsWordCharFor(language, text[col])) {
        // On the word.
    } else if (col > 0 && IsWordCharFor(language, text[col - 1])) {
        --col; // just after it
    } else {
        return {pos, pos};
    }
    int start = col;
    int end = col + 1;
    while (start > 0 && IsWordCharFor(language, text[start - 1]))
        --start;
    while (end < length && IsWordCharFor(language, text[end]))
        ++end;
    return {{pos.line, start}, {pos.line, end}};
}

TEXTRANGE DeleteRangeFor(int commandId, const LineBuffer& buffer, const CLanguage* language, TEXTPOS cursor) {
    buffer.ClampPosition(cursor);
    const int line = cursor.line;
    const std::string_view text = buffer.LineText(line);
    const int length = static_cast<int>(text.size());
    const int lineCount = buffer.LineCount();
    const TEXTRANGE none{cursor, cursor};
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
        if (cursor.col >= length)
            return line + 1 < lineCount ? TEXTRANGE{cursor, {line + 1, 0}} : none;
        const int kind = CharClass(language, text[cursor.col]);
        int end = cursor.col + 1;
        while (end < length && CharClass(language, text[end]) == kind)
            ++end;
        return {cursor, {line, end}};
    }
    case kCmdDeleteWordLeft: {
        if (cursor.col == 0)
            return line > 0 ? TEXTRANGE{{line - 1, buffer.LineLength(line - 1)}, cursor} : none;
        const int kind = CharClass(language, text[cursor.col - 1]);
        int start = cursor.col - 1;
        while (start > 0 && CharClass(language, text[start - 1]) == kind)
            --start;
        return {{line, start}, cursor};
    }
    case kCmdDeleteWord:
        // Only a word under the cursor: a word that merely ends at the cursor stays.
        if (cursor.col >= length || !IsWordCharFor(language, text[cursor.col]))
            return none;
        return WordAt(buffer, language, cursor);
    default:
        return none;
    }
}

DeleteAction::DeleteAction(int commandId) : TextEditAction(commandId, "Delete") {}

std::unique_ptr<TextEditAction> DeleteAction::Again() const {
    return std::make_unique<DeleteAction>(CommandId());
}

bool DeleteAction::MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) {
    if (!view)
        return false;
    const TEXTRANGE range = DeleteRangeFor(CommandId(), doc.Buffer(), doc.Language(), view->Cursor());
    if (range.IsEmpty())
        return false;
    plan.edits.push_back({range.start, range.end, {}});
    return true;
}

} // namespace korv
