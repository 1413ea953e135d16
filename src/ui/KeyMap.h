// Keys of the text view: translates Qt key events into the editor's key codes, runs the command
// bound to a key, types the characters of the other keys, and honours QuoteNextKey. Installed
// on each text view window by InstallEditorKeys.
#pragma once

#include <QObject>

class QKeyEvent;

namespace korv {

class CTextViewWidget;

// Our key code and modifiers for the event; false for a key the table cannot name (a bare
// modifier, a key without code).
bool TranslateKey(const QKeyEvent& event, int* key, int* modifiers);
// The byte a quoted key types: its text, or the control character of Enter, Tab, Escape,
// Backspace, Delete and Ctrl with a letter. -1 when the key has none.
int QuotedByte(const QKeyEvent& event);

class EditorKeyFilter : public QObject {
public:
    explicit EditorKeyFilter(CTextViewWidget* widget);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleKey(QKeyEvent& event);
    CTextViewWidget* m_widget;
};

// Owned by the widget.
void InstallEditorKeys(CTextViewWidget* widget);

} // namespace korv
