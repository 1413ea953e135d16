/*
 * Runs searches from the toolbar's find combo. Enter, or picking an entry from the list, calls
 * Search. Search records the text in the shared find history, converts it to the active view's
 * encoding, and runs a FindTextAction through that view's document. The list is reloaded from the
 * settings on construction, before the popup opens and on focus, so texts added elsewhere show up.
 */
#include "ui/FindToolbarBox.h"

#include "document/CTextDoc.h"
#include "edit/ViewActions.h"
#include "platform/Prompter.h"
#include "search/FindInDocument.h"
#include "search/FindOptions.h"
#include "search/FindSettings.h"
#include "search/FindTexts.h"
#include "ui/Cp1252.h"
#include "ui/FindDialog.h"
#include "view/CTextView.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace korv {

FindToolbarBox::FindToolbarBox(std::function<CTextView*()> activeView, QWidget* parent,
                               FindSettings* settings)
    : QComboBox(parent), m_activeView(std::move(activeView)),
      m_settings(settings ? *settings : AppFindSettings()) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMinimumContentsLength(20);
    setToolTip("Find");
    RefreshHistory();
    // Picking an entry from the list searches for it at once.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int) { Search(true); });
}

void FindToolbarBox::RefreshHistory() {
    FillHistoryBox(this, m_settings.findTexts);
}

int FindToolbarBox::Search(bool down) {
    CTextView* view = m_activeView ? m_activeView() : nullptr;
    // The conversion depends only on the encoding. Its result is used only after the checks below,
    // once the text has been added to the history.
    const std::optional<std::string> text = FindTextBytes(currentText(), EncodingOf(view));
    if (!view || currentText().isEmpty())
        return kNotFound;
    // The text is added to the history even when the document's encoding cannot hold it.
    FindSettings::AddToHistory(m_settings.findTexts, currentText().toStdString());
    RefreshHistory();
    if (!text) {
        // The document's encoding has no byte for one of the characters: nothing can match.
        CurrentPrompter().Message(CannotFindText(currentText().toStdString()), PromptIcon::Information);
        return kNotFound;
    }
    // Direction comes only from `down`, and a toolbar search never limits itself to the selection.
    // Case, whole word and the other stored options pass through unchanged.
    int mask = m_settings.Mask() & ~(kFindDown | kFindInSelection);
    if (down)
        mask |= kFindDown;
    int result = kNotFound;
    auto action = std::make_unique<FindTextAction>(*text, mask, &result);
    action->SetTargetView(view);
    // During Execute the action writes its answer through the pointer; if nothing is written, the
    // result stays kNotFound and the message below is shown.
    view->Document().Execute(std::move(action));
    if (result == kNotFound)
        CurrentPrompter().Message(CannotFindText(currentText().toStdString()), PromptIcon::Information);
    return result;
}

void FindToolbarBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter searches down and Shift+Enter up. The key is consumed here, so QComboBox's own
        // Enter handling never runs.
        Search(!(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    QComboBox::keyPressEvent(event);
}

void FindToolbarBox::showPopup() {
    RefreshHistory();
    QComboBox::showPopup();
}

void FindToolbarBox::focusInEvent(QFocusEvent* event) {
    RefreshHistory();
    QComboBox::focusInEvent(event);
}

} // namespace korv
