#include "view/EditState.h"

#include "document/LineBuffer.h"
#include "settings/Preferences.h"
#include "view/CTextView.h"
#include "view/TabLayout.h"

#include <algorithm>

namespace korv {

int GoalColumn(const CTextView& view) {
    const ViewEditState& state = view.EditState();
    const TEXTPOS cursor = view.Cursor();
    if (state.goalValid && state.goalCursor == cursor)
        return state.goalColumn;
    // With wrap, the column within the cursor's row: a wide character that did not fit at the end
    // of a row left an empty cell there, so the column in the line would be off by it.
    if (view.LineWrap())
        return view.PositionToRowColumn(cursor).column;
    return view.DisplayColumnOf(cursor.line, cursor.col);
}

void KeepGoalColumn(CTextView& view, int goal) {
    ViewEditState& state = view.EditState();
    state.goalValid = true;
    state.goalColumn = goal;
    state.goalCursor = view.Cursor();
}

bool WordWrapOn(CTextView& view) {
    ViewEditState& state = view.EditState();
    // Applying preferences that change the setting sets every view's flag anew.
    const bool setting = view.Preferences().WordWrap();
    if (setting != state.wordWrapSetting) {
        state.wordWrapSetting = setting;
        state.wordWrap = setting;
    }
    return state.wordWrap;
}

void SetWordWrap(CTextView& view, bool on) {
    WordWrapOn(view);
    view.EditState().wordWrap = on;
}

namespace {

// The margin in force: the view's own, unless the setting changed since it was last taken.
int MarginOf(int setting, int& taken, int& own) {
    if (setting != taken) {
        taken = setting;
        own = -1;
    }
    return own >= 0 ? own : setting;
}

} // namespace

int LeftMargin(CTextView& view) {
    ViewEditState& state = view.EditState();
    return MarginOf(view.Preferences().LhsMargin(), state.lhsMarginSetting, state.lhsMargin);
}

int RightMargin(CTextView& view) {
    ViewEditState& state = view.EditState();
    return MarginOf(view.Preferences().RhsMargin(), state.rhsMarginSetting, state.rhsMargin);
}

void SetLeftMargin(CTextView& view, int column) {
    LeftMargin(view);
    view.EditState().lhsMargin = std::max(0, column);
}

void SetRightMargin(CTextView& view, int column) {
    RightMargin(view);
    view.EditState().rhsMargin = std::max(0, column);
}

} // namespace korv
