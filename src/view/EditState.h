// What the editing commands remember for each view between commands: the goal column of
// vertical moves, the word-wrap flag and a pending "quote next key". Each view holds its own
// (CTextView::EditState), so it lives and dies with the view.
#pragma once

#include "document/TextPos.h"

namespace korv {

class CTextView;

struct ViewEditState {
    // The display column vertical moves aim at, valid while the cursor is still where the last
    // vertical move put it: any other placement (typing, a click, a horizontal move) takes the
    // cursor's own column as the new goal.
    bool goalValid = false;
    int goalColumn = 0;
    TEXTPOS goalCursor;
    // Word wrap while typing, and the WordWrap setting it was last taken from.
    bool wordWrap = false;
    bool wordWrapSetting = false;
    // The next key is typed as a character instead of running its binding.
    bool quoteNextKey = false;
    // The view's left and right margins (display columns) for Align and word wrap: the "LHS
    // Margin"/"RHS Margin" settings as last applied, unless set for this view since (-1: none set).
    int lhsMargin = -1;
    int rhsMargin = -1;
    int lhsMarginSetting = 0;
    int rhsMarginSetting = 0;
};

// The goal column for a vertical move from the cursor where it is now: its display column, or
// with line wrap its column within its row.
int GoalColumn(const CTextView& view);
// A vertical move put the cursor at its place aiming at `goal`.
void KeepGoalColumn(CTextView& view, int goal);

// The view's word-wrap flag: the WordWrap setting, as last applied, unless switched since.
bool WordWrapOn(CTextView& view);
void SetWordWrap(CTextView& view, bool on);

// The margins Align and word wrap use in this view: the settings, unless set for the view since
// (a change of the setting itself applies to every view again).
int LeftMargin(CTextView& view);
int RightMargin(CTextView& view);
void SetLeftMargin(CTextView& view, int column);
void SetRightMargin(CTextView& view, int column);

} // namespace korv
