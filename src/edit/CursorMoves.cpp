/*
 * Computes where each cursor command moves the cursor and applies the move to a view. MoveCursor
 * splits a kind into a base move and an extend flag. Character, word, line and document moves get
 * their target from the line buffer and set the cursor once at the end. Vertical, page and scroll
 * moves go through helpers that work in display rows, because a wrapped line spans several rows.
 * Those helpers read the goal column before moving and store it again afterwards, so a run of up
 * or down moves returns to the same column across shorter lines.
 */
#include "edit/CursorMoves.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "edit/CharSteps.h"
#include "edit/CommandIds.h"
#include "edit/EditChars.h"
#include "view/CTextView.h"
#include "view/EditState.h"
#include "view/TabLayout.h"

#include <algorithm>

namespace korv {

TEXTPOS WordRightFrom(const LineBuffer& buffer, const CLanguage* language, TEXTPOS pos,
                      TextEncoding encoding) {
    const std::string_view text = buffer.LineText(pos.line);
    const int length = static_cast<int>(text.size());
    // At or past the line's end, the move goes to the next line's start; on the last line it stays
    // at the end.
    if (pos.col >= length) {
        if (pos.line + 1 < buffer.LineCount())
            return {pos.line + 1, 0};
        return {pos.line, length};
    }
    int before = std::max(0, pos.col);
    // The loop walks adjacent pairs (before, col) and stops where a word run or a punctuation run
    // begins. In "foo  bar" from column 0, columns 1 to 4 are no such start, and column 5 ('b'
    // after a blank) is returned.
    for (int col = NextCharColumn(text, before, encoding); col < length;
         before = col, col = NextCharColumn(text, col, encoding)) {
        if (IsWordCharAt(language, text, col, encoding) && !IsWordCharAt(language, text, before, encoding))
            return {pos.line, col};
        if (IsPunctCharAt(text, col, encoding) && !IsPunctCharAt(text, before, encoding))
            return {pos.line, col};
    }
    return {pos.line, length};
}

TEXTPOS WordLeftFrom(const LineBuffer& buffer, const CLanguage* language, TEXTPOS pos,
                     TextEncoding encoding) {
    // From column 0 the move goes to the end of the previous line, or stays at the document's
    // start.
    if (pos.col <= 0) {
        if (pos.line > 0)
            return {pos.line - 1, buffer.LineLength(pos.line - 1)};
        return {0, 0};
    }
    const std::string_view text = buffer.LineText(pos.line);
    // A column past the line's end is treated as the end.
    const int col = std::min(pos.col, static_cast<int>(text.size()));
    if (col == 0)
        return {pos.line, 0};
    // The character just left of the cursor is always passed over; only whether it is blank
    // counts towards where the scan stops.
    int after = PreviousCharColumn(text, col, encoding);
    bool nonSpaceSeen = !IsBlankChar(text[static_cast<size_t>(after)]);
    bool nonWordSeen = false;
    bool nonPunctSeen = false;
    // The scan walks left and stops just after a character whose class the scan has already left.
    // In "foo bar" with the cursor at column 7, the blank at column 3 follows non-blanks, so the
    // result is column 4. In "foo " at column 4, only the blank has been passed, so the scan runs
    // on to column 0.
    while (after > 0) {
        const int at = PreviousCharColumn(text, after, encoding);
        const bool blank = IsBlankChar(text[static_cast<size_t>(at)]);
        const bool word = IsWordCharAt(language, text, at, encoding);
        const bool punct = IsPunctCharAt(text, at, encoding);
        if ((blank && nonSpaceSeen) || (word && nonWordSeen) || (punct && nonPunctSeen))
            return {pos.line, after};
        nonSpaceSeen = nonSpaceSeen || !blank;
        nonWordSeen = nonWordSeen || !word;
        nonPunctSeen = nonPunctSeen || !punct;
        after = at;
    }
    return {pos.line, 0};
}

int SmartHomeColumn(std::string_view line, int col) {
    int first = 0;
    const int length = static_cast<int>(line.size());
    while (first < length && IsBlankChar(line[first]))
        ++first;
    // This makes home toggle. In "    x" (first non-blank at 4), column 0 or 6 goes to 4, and
    // column 4 or 2 goes to 0.
    return col == 0 || col > first ? first : 0;
}

namespace {

// The row and goal of a vertical move: the target row keeps the goal column, taken within the
// row when lines wrap.
TEXTPOS PositionOnRow(const CTextView& view, int row, int goal) {
    int column = goal;
    const int columns = view.VisibleColumns();
    // On wrapped lines the goal is taken within one row: a goal of 85 with 80 columns becomes 5.
    // The check on columns avoids a modulo by zero.
    if (view.LineWrap() && columns >= 1)
        column = goal % columns;
    return view.RowColumnToPosition(row, column);
}

void MoveVertically(CTextView& view, int rows, bool extend) {
    const int goal = GoalColumn(view);
    const CTextView::RowColumn from = view.PositionToRowColumn(view.Cursor());
    // The target row is kept within the document's rows, so at the top or bottom the cursor does
    // not move.
    const int row = std::clamp(from.row + rows, 0, view.RowCount() - 1);
    if (row != from.row)
        view.SetCursor(PositionOnRow(view, row, goal), extend);
    // The goal read before the move is stored again, even when the row did not change, so a short
    // row does not lower it.
    KeepGoalColumn(view, goal);
}

void MovePage(CTextView& view, bool down, bool extend) {
    const int page = view.RowsShown();
    const int goal = GoalColumn(view);
    // The window scrolls by a page first, then the cursor moves by the same number of rows,
    // keeping its place on screen.
    view.ScrollRows(down ? page : -page);
    const CTextView::RowColumn from = view.PositionToRowColumn(view.Cursor());
    const int row = std::clamp(from.row + (down ? page : -page), 0, view.RowCount() - 1);
    if (row != from.row)
        view.SetCursor(PositionOnRow(view, row, goal), extend);
    KeepGoalColumn(view, goal);
}

// Scrolling by a row keeps the cursor inside the window, at its goal column.
void ScrollByRow(CTextView& view, int delta, bool extend) {
    const int goal = GoalColumn(view);
    view.ScrollRows(delta);
    const CTextView::RowColumn at = view.PositionToRowColumn(view.Cursor());
    const int first = view.FirstRow();
    // The window's last row is capped at the document's last row and never above the first. For
    // example, first 10, 20 rows shown and 25 rows gives 24.
    const int last = std::max(first, std::min(view.RowCount() - 1, first + view.RowsShown() - 1));
    const int row = std::clamp(at.row, first, last);
    // The cursor moves only when scrolling pushed it out of the window, and then to the nearest
    // edge row.
    if (row != at.row) {
        view.SetCursor(PositionOnRow(view, row, goal), extend);
        KeepGoalColumn(view, goal);
    }
}

// The last line whose rows are all in the window.
int LastLineFullyShown(const CTextView& view) {
    const int lastRow = std::min(view.RowCount() - 1, view.FirstRow() + view.RowsShown() - 1);
    int sub = 0;
    int line = view.LineOfRow(lastRow, &sub);
    // If the window's last row is not the last row of its line, that line is cut off, so the line
    // before it is taken. The result is never above the window's first line.
    if (sub != view.RowsOfLine(line) - 1)
        --line;
    return std::max(line, view.FirstLine());
}

} // namespace

void MoveCursor(CTextView& view, int kind) {
    if (kind < 0 || kind > kMoveLastKind)
        return;
    // The low bit of a kind means "extend" (kind 3 gives move 2, extending). kMoveScrollDown is
    // exempt: its kind is used whole and it never extends.
    const bool extend = kind != kMoveScrollDown && (kind & 1) != 0;
    const int move = kind == kMoveScrollDown ? kind : (kind & ~1);
    const LineBuffer& buffer = view.Buffer();
    const CLanguage* language = view.Document().Language();
    const TextEncoding encoding = view.Document().Encoding();
    const TEXTPOS cursor = view.Cursor();
    const int lineCount = buffer.LineCount();
    const std::string_view line = buffer.LineText(cursor.line);
    const int length = static_cast<int>(line.size());

    // A plain left or right move with a selection first only collapses it.
    const bool horizontal =
        move == kMoveLeft || move == kMoveRight || move == kMoveWordLeft || move == kMoveWordRight;
    // Only the left, right and word moves collapse the selection; vertical, line and document
    // moves act at once.
    if (horizontal && !extend && view.HasSelection()) {
        // Setting the cursor without extend drops the selection but leaves the cursor where it
        // was.
        view.SetCursor(cursor);
        view.EnsureCursorVisible();
        return;
    }

    TEXTPOS target = cursor;
    switch (move) {
    case kMoveLeft:
        // At column 0 the move wraps to the end of the previous line; on the first line it stays
        // put.
        if (cursor.col > 0)
            target = {cursor.line, PreviousCharColumn(line, cursor.col, encoding)};
        else if (cursor.line > 0)
            target = {cursor.line - 1, buffer.LineLength(cursor.line - 1)};
        break;
    case kMoveRight:
        // At a line's end the move wraps to the next line's start; on the last line it stays put.
        if (cursor.col < length)
            target = {cursor.line, NextCharColumn(line, cursor.col, encoding)};
        else if (cursor.line + 1 < lineCount)
            target = {cursor.line + 1, 0};
        break;
    case kMoveUp:
    case kMoveDown:
        MoveVertically(view, move == kMoveUp ? -1 : 1, extend);
        view.EnsureCursorVisible();
        return;
    case kMoveWordLeft:
        target = WordLeftFrom(buffer, language, cursor, encoding);
        break;
    case kMoveWordRight:
        target = WordRightFrom(buffer, language, cursor, encoding);
        break;
    case kMoveLineStart:
        target = {cursor.line, 0};
        break;
    case kMoveLineEnd:
        target = {cursor.line, length};
        break;
    case kMovePageUp:
    case kMovePageDown:
        MovePage(view, move == kMovePageDown, extend);
        view.EnsureCursorVisible();
        return;
    case kMoveDocStart:
        target = {0, 0};
        break;
    case kMoveDocEnd:
        target = buffer.LastPosition();
        break;
    case kMoveHome:
        target = {cursor.line, SmartHomeColumn(line, cursor.col)};
        break;
    case kMoveHomeBrief:
        // Brief home is a three-step sequence: first to column 0, then to the window's top line,
        // then to the document's start.
        if (cursor.col > 0)
            target = {cursor.line, 0};
        else if (view.FirstLine() < cursor.line)
            target = {view.FirstLine(), 0};
        else
            target = {0, 0};
        break;
    case kMoveEndBrief:
        // With no lines, the cursor stays where it is.
        if (lineCount == 0)
            break;
        // Brief end is also a sequence: first to the line's end, then to the end of the last fully
        // shown line, then to the end of the document.
        if (cursor.col < length) {
            target = {cursor.line, length};
        } else {
            const int last = LastLineFullyShown(view);
            // If the last fully shown line is not below the cursor, the move goes to the last line
            // of the document instead.
            const int to = last > cursor.line ? last : lineCount - 1;
            target = {to, buffer.LineLength(to)};
        }
        break;
    case kMoveScrollUp:
    case kMoveScrollDown:
        // Scrolling by a row never extends the selection, and it does not force the cursor into
        // view afterwards.
        ScrollByRow(view, move == kMoveScrollUp ? -1 : 1, false);
        return;
    default:
        // Kinds without a move.
        return;
    }
    // All the moves that only compute a target end here, in one place.
    view.SetCursor(target, extend);
    view.EnsureCursorVisible();
}

} // namespace korv
