/*
 * Turns Qt key events into the editor's key codes, commands and typed bytes. TranslateKey maps an
 * event to a key code and modifier bits; EditorKeyFilter, installed on a text view widget, runs
 * the command bound to that key, or otherwise types the event's text in the document's encoding,
 * one command per byte or per multi-byte UTF-8 character. While the view's quote-next-key state is
 * set, the next key types the literal byte from QuotedByte instead. ShortcutOverride handling lets
 * keys the view binds win over application shortcuts.
 */
#include "ui/KeyMap.h"

#include "document/CTextDoc.h"
#include "edit/CommandFactory.h"
#include "edit/CommandIds.h"
#include "edit/DocumentText.h"
#include "edit/KeyBindings.h"
#include "platform/Utf8.h"
#include "ui/QtClipboard.h"
#include "ui/TextViewWidget.h"
#include "view/CTextView.h"

#include <QKeyEvent>

namespace korv {

namespace {

// The keypad's digits and operators are keys of their own; 0 for the keypad's other keys (its
// arrows, Home, Enter...), which are the same keys as elsewhere.
int KeypadKey(int qtKey) {
    // Digits map by offset, e.g. keypad 7 gives kKeyNum0 + 7.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return kKeyNum0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Asterisk:
        return kKeyNumMultiply;
    case Qt::Key_Plus:
        return kKeyNumAdd;
    case Qt::Key_Minus:
        return kKeyNumSubtract;
    case Qt::Key_Period:
    case Qt::Key_Comma: // the decimal key of many locales
        return kKeyNumDecimal;
    case Qt::Key_Slash:
        return kKeyNumDivide;
    default:
        return 0;
    }
}

} // namespace

bool TranslateKey(const QKeyEvent& event, int* key, int* modifiers) {
    const Qt::KeyboardModifiers mods = event.modifiers();
    // Shift, Ctrl and Alt become modifier bits; any other modifier adds nothing.
    int m = 0;
    if (mods & Qt::ShiftModifier)
        m |= kModShift;
    if (mods & Qt::ControlModifier)
        m |= kModCtrl;
    if (mods & Qt::AltModifier)
        m |= kModAlt;
    const int qtKey = event.key();
    int k = 0;
    switch (qtKey) {
    case Qt::Key_Backspace:
        k = kKeyBackspace;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        k = kKeyTab;
        // Backtab is how Qt reports Shift+Tab; it becomes Tab with Shift so bindings see one key.
        if (qtKey == Qt::Key_Backtab)
            m |= kModShift;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        k = kKeyReturn;
        break;
    case Qt::Key_Escape:
        k = kKeyEscape;
        break;
    case Qt::Key_Insert:
        k = kKeyInsert;
        break;
    case Qt::Key_Delete:
        k = kKeyDelete;
        break;
    case Qt::Key_Home:
        k = kKeyHome;
        break;
    case Qt::Key_End:
        k = kKeyEnd;
        break;
    case Qt::Key_PageUp:
        k = kKeyPageUp;
        break;
    case Qt::Key_PageDown:
        k = kKeyPageDown;
        break;
    case Qt::Key_Left:
        k = kKeyLeft;
        break;
    case Qt::Key_Right:
        k = kKeyRight;
        break;
    case Qt::Key_Up:
        k = kKeyUp;
        break;
    case Qt::Key_Down:
        k = kKeyDown;
        break;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: // Shift+] on most layouts
        k = ']';
        break;
    case Qt::Key_Space:
        k = ' ';
        break;
    default:
        // Function keys by offset, e.g. F5 gives kKeyF1 + 4.
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
            k = kKeyF1 + (qtKey - Qt::Key_F1);
        else if ((mods & Qt::KeypadModifier) && KeypadKey(qtKey))
            k = KeypadKey(qtKey);
        else if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
            k = qtKey; // the same ASCII codes
        else if (qtKey > 32 && qtKey < 127)
            k = qtKey;
        break;
    }
    // False for unmapped keys, with both outputs left untouched.
    if (k == 0)
        return false;
    *key = k;
    *modifiers = m;
    return true;
}

// Control keys give their control byte and Ctrl+letter gives 1 to 26, e.g. Ctrl+C gives 3;
// otherwise the first byte of the key's text in CP-1252, or -1 when there is no text.
int QuotedByte(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return '\r';
    case Qt::Key_Tab:
        return '\t';
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Delete:
        return 0x7F;
    default:
        break;
    }
    if ((event.modifiers() & Qt::ControlModifier) && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
        return event.key() - Qt::Key_A + 1;
    const std::string bytes = ToCp1252(event.text());
    if (bytes.empty())
        return -1;
    return static_cast<unsigned char>(bytes[0]);
}

EditorKeyFilter::EditorKeyFilter(CTextViewWidget* widget) : QObject(widget), m_widget(widget) {}

namespace {

// Presses of a modifier alone are ignored, so they neither run commands nor end quote mode.
bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

} // namespace

bool EditorKeyFilter::HandleKey(QKeyEvent& event) {
    CTextView* view = m_widget->Model();
    if (!view || IsModifierKey(event.key()))
        return false;
    ViewEditState& state = view->EditState();
    if (state.quoteNextKey) {
        const int byte = QuotedByte(event);
        // A key without a byte leaves quote mode on and goes on to Qt.
        if (byte < 0)
            return false;
        state.quoteNextKey = false;
        const std::string typed = event.text().toStdString();
        // A non-ASCII first byte is the start of a UTF-8 character; without Ctrl it is typed
        // through the document's encoding, and the key is consumed even when that conversion
        // fails.
        if (!typed.empty() && static_cast<unsigned char>(typed[0]) >= 0x80 &&
            !(event.modifiers() & Qt::ControlModifier)) {
            // A character beyond ASCII types itself in the document's encoding.
            std::string bytes;
            if (TextForDocument(view->Document(), typed, bytes))
                RunCommand(*view, bytes.size() == 1 ? kCmdTypeChar : kCmdTypeText,
                           {bytes.size() == 1 ? CommandArg::Number(static_cast<unsigned char>(bytes[0]))
                                              : CommandArg::Text(bytes)});
            return true;
        }
        RunCommand(*view, kCmdTypeChar, {CommandArg::Number(byte)});
        return true;
    }
    int key = 0;
    int modifiers = 0;
    if (TranslateKey(event, &key, &modifiers)) {
        // A bound command wins over typing the key's text.
        if (const int command = CommandForKey(key, modifiers)) {
            RunCommand(*view, command);
            return true;
        }
    }
    // Characters: not with Ctrl or Alt (menus and shortcuts), but AltGr (Ctrl+Alt) types.
    const Qt::KeyboardModifiers mods = event.modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    // Ctrl alone or Alt alone types nothing; both together (AltGr) or neither type.
    if (ctrl != alt)
        return false;
    std::string utf8 = event.text().toStdString();
    // Control characters are dropped, e.g. the text Ctrl combinations carry, so only printable
    // text is typed.
    std::erase_if(utf8, [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
    if (utf8.empty())
        return false;
    // In the document's encoding; a character it cannot hold is refused whole, with a message.
    std::string bytes;
    // Returns true so a refused character is consumed rather than passed on.
    if (!TextForDocument(view->Document(), utf8, bytes))
        return true;
    // A byte at a time as TypeChar (as macros record it); a UTF-8 character of several bytes
    // as one TypeText.
    const bool utf8Document = view->Document().Encoding() == TextEncoding::Utf8;
    // In a UTF-8 document "é" is two bytes and one TypeText; in a single-byte encoding each byte
    // is its own TypeChar.
    for (size_t at = 0; at < bytes.size();) {
        const size_t length =
            utf8Document ? static_cast<size_t>(DecodeUtf8(bytes.data() + at, bytes.size() - at).length) : 1;
        if (length == 1)
            RunCommand(*view, kCmdTypeChar, {CommandArg::Number(static_cast<unsigned char>(bytes[at]))});
        else
            RunCommand(*view, kCmdTypeText, {CommandArg::Text(bytes.substr(at, length))});
        at += length;
    }
    return true;
}

bool EditorKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    // Only key events touch the widget: others also come while it is destroyed.
    if ((event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) ||
        watched != m_widget)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the text view binds win over the application's shortcuts while it has focus.
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        CTextView* view = m_widget->Model();
        int key = 0;
        int modifiers = 0;
        // Accepting the override makes Qt deliver the key as a KeyPress instead of firing a
        // shortcut; in quote mode every key is taken, so the next key reaches HandleKey.
        if (view && (view->EditState().quoteNextKey ||
                     (TranslateKey(*keyEvent, &key, &modifiers) && CommandForKey(key, modifiers)))) {
            event->accept();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress)
        return HandleKey(*static_cast<QKeyEvent*>(event));
    return false;
}

void InstallEditorKeys(CTextViewWidget* widget) {
    // The filter is parented to the widget, so it is deleted with it.
    widget->installEventFilter(new EditorKeyFilter(widget));
}

} // namespace korv
