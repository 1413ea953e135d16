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
};

// The goal column for a vertical move from the cursor where it is now.
int GoalColumn(const CTextView& view);
// A vertical move put the cursor at its place aiming at `goal`.
void KeepGoalColumn(CTextView& view, int goal);

// The view's word-wrap flag: the WordWrap setting, as last applied, unless switched since.
bool WordWrapOn(CTextView& view);
void SetWordWrap(CTextView& view, bool on);

} // namespace korv
