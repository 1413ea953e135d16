#include "view/EditState.h"

#include "document/LineBuffer.h"
#include "settings/Preferences.h"
#include "view/CTextView.h"
#include "view/TabLayout.h"

#include <unordered_map>

namespace korv {

namespace {

struct Entry {
    const CTextDoc* doc = nullptr;
    ViewEditState state;
};

std::unordered_map<const CTextView*, Entry>& Table() {
    static std::unordered_map<const CTextView*, Entry> table;
    return table;
}

} // namespace

ViewEditState& EditStateOf(const CTextView& view) {
    auto [it, added] = Table().try_emplace(&view);
    Entry& entry = it->second;
    // A view at the address of one that went without being forgotten starts afresh.
    if (added || entry.doc != &view.Document()) {
        entry.doc = &view.Document();
        entry.state = ViewEditState{};
        entry.state.wordWrapSetting = view.Preferences().WordWrap();
        entry.state.wordWrap = entry.state.wordWrapSetting;
    }
    return entry.state;
}

void ForgetEditState(const CTextView& view) {
    ForgetEditState(static_cast<const void*>(&view));
}

void ForgetEditState(const void* view) {
    Table().erase(static_cast<const CTextView*>(view));
}

int GoalColumn(const CTextView& view) {
    const ViewEditState& state = EditStateOf(view);
    const TEXTPOS cursor = view.Cursor();
    if (state.goalValid && state.goalCursor == cursor)
        return state.goalColumn;
    return DisplayColumn(view.Buffer().LineText(cursor.line), cursor.col, view.TabSize());
}

void KeepGoalColumn(const CTextView& view, int goal) {
    ViewEditState& state = EditStateOf(view);
    state.goalValid = true;
    state.goalColumn = goal;
    state.goalCursor = view.Cursor();
}

bool WordWrapOn(const CTextView& view) {
    ViewEditState& state = EditStateOf(view);
    // Applying preferences that change the setting sets every view's flag anew.
    const bool setting = view.Preferences().WordWrap();
    if (setting != state.wordWrapSetting) {
        state.wordWrapSetting = setting;
        state.wordWrap = setting;
    }
    return state.wordWrap;
}

void SetWordWrap(const CTextView& view, bool on) {
    WordWrapOn(view);
    EditStateOf(view).wordWrap = on;
}

} // namespace korv
