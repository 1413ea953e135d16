#include "view/EditState.h"

#include "document/LineBuffer.h"
#include "settings/Preferences.h"
#include "view/CTextView.h"
#include "view/TabLayout.h"

namespace korv {

int GoalColumn(const CTextView& view) {
    const ViewEditState& state = view.EditState();
    const TEXTPOS cursor = view.Cursor();
    if (state.goalValid && state.goalCursor == cursor)
        return state.goalColumn;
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

} // namespace korv
