#include "edit/TypingActions.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "edit/BlockActions.h"
#include "edit/CharSteps.h"
#include "edit/CommandIds.h"
#include "edit/EditContext.h"
#include "edit/MacroText.h"
#include "platform/Utf8.h"
#include "settings/Preferences.h"
#include "syntax/WordChars.h"
#include "view/CTextView.h"
#include "view/EditState.h"
#include "view/TabLayout.h"

#include <algorithm>

namespace korv {

namespace {

bool IsLineEndChar(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

// ---- TypeChar and TypeText --------------------------------------------------------------------

TypeTextAction::TypeTextAction(int commandId, std::string text)
    : TextEditAction(commandId, "Typing", true), m_text(std::move(text)) {}

std::string TypeTextAction::MacroText() const {
    if (m_text.size() == 1)
        return TypedCharMacro(m_text[0]);
    return "TypeText (" + MacroString(m_text) + ")";
}

std::unique_ptr<TextEditAction> TypeTextAction::Again() const {
    return std::make_unique<TypeTextAction>(CommandId(), m_text);
}

bool TypeTextAction::MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) {
    if (!view || m_text.empty())
        return false;
    const LineBuffer& buffer = doc.Buffer();
    TEXTRANGE range = view->Selection();
    if (range.IsEmpty() && view->IsOverwrite()) {
        // Overwrite replaces as many characters as the text brings before its first line end,
        // never the line end itself.
        const size_t typed = std::find_if(m_text.begin(), m_text.end(), IsLineEndChar) - m_text.begin();
        const std::string_view line = buffer.LineText(range.start.line);
        if (range.start.col < static_cast<int>(line.size()))
            range.end.col = CharsForward(line, range.start.col,
                                         CharCount(std::string_view(m_text).substr(0, typed), doc.Encoding()),
                                         doc.Encoding());
    }
    plan.edits.push_back({range.start, range.end, m_text});

    // One character typed: a byte, or one UTF-8 character in a UTF-8 document.
    const char c = m_text[0];
    const bool oneChar =
        m_text.size() == 1 || (doc.Encoding() == TextEncoding::Utf8 && DecodeUtf8At(m_text, 0).valid &&
                               static_cast<size_t>(DecodeUtf8At(m_text, 0).length) == m_text.size());
    if (!oneChar || IsLineEndChar(c) || c == ' ' || c == '\t' || range.start.line != range.end.line)
        return true;
    if (!WordWrapOn(*view) || RightMargin(*view) < 1)
        return true;
    // Most keys land left of the margin: that is known without copying the line (the typed
    // character is no tab, so it takes at most two columns).
    if (view->DisplayColumnOf(range.start.line, range.start.col) + 2 < RightMargin(*view))
        return true;
    // The break looks back from the typed character only.
    const std::string_view line = buffer.LineText(range.start.line);
    std::string typed(line.substr(0, range.start.col));
    typed += m_text;
    PlanWordWrap(doc, *view, range.start, typed, plan);
    return true;
}

// Word wrap while typing: a character that leaves the cursor at or beyond the right margin
// takes the word it ends to a new line, indented as the margins and auto-indent say.
bool TypeTextAction::PlanWordWrap(CTextDoc& doc, CTextView& view, TEXTPOS typedAt, std::string_view line,
                                  Plan& plan) {
    const CPreferences& prefs = view.Preferences();
    const int rhs = RightMargin(view);
    const int tabSize = TabSizeFor(doc, &view);
    const int cursorCol = static_cast<int>(line.size());
    if (DisplayColumn(line, cursorCol, tabSize, doc.Encoding()) < rhs)
        return false;
    // The word runs back to the last character that is no word character (by the word moves'
    // rule); the characters before the typed one are the buffer's own.
    const TextEncoding encoding = doc.Encoding();
    const std::string_view before =
        line.substr(0, static_cast<size_t>(std::clamp(typedAt.col, 0, cursorCol)));
    int wordStart = static_cast<int>(before.size());
    while (wordStart > 0) {
        const size_t previous = PreviousCharacterStart(before, static_cast<size_t>(wordStart), encoding);
        if (!IsWordCharacterAt(doc.Language(), before, previous, encoding))
            break;
        wordStart = static_cast<int>(previous);
    }
    int breakAt = wordStart;
    while (breakAt > 0 && (line[breakAt - 1] == ' ' || line[breakAt - 1] == '\t'))
        --breakAt;
    // No word break, or only the indentation before the word: typed without a break.
    if (wordStart == 0 || breakAt == 0)
        return false;

    const int lhs = std::max(0, LeftMargin(view));
    std::string indent;
    if (prefs.AutoIndent()) {
        indent = std::string(LeadingBlanks(line));
        const int width = DisplayWidth(indent, tabSize, TextEncoding::Cp1252);
        if (width < lhs)
            indent.append(lhs - width, ' ');
        if (!prefs.InsertSpaces())
            indent = IndentString(std::max(width, lhs), tabSize, false);
    } else {
        indent = IndentString(lhs, tabSize, prefs.InsertSpaces());
    }
    // The break is the line end TypeReturn would put there.
    plan.edits.push_back(
        {{typedAt.line, breakAt}, {typedAt.line, wordStart}, std::string(DocumentLineEnd(doc)) + indent});
    plan.explicitSelection = true;
    plan.cursor = {typedAt.line + 1, static_cast<int>(indent.size()) + (cursorCol - wordStart)};
    plan.anchor = plan.cursor;
    return true;
}

// ---- TypeReturn -------------------------------------------------------------------------------

TypeReturnAction::TypeReturnAction() : TextEditAction(kCmdTypeReturn, "New line") {}

std::unique_ptr<TextEditAction> TypeReturnAction::Again() const {
    return std::make_unique<TypeReturnAction>();
}

bool TypeReturnAction::MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) {
    if (!view)
        return false;
    const TEXTRANGE range = view->Selection();
    std::string text(DocumentLineEnd(doc));
    if (view->Preferences().AutoIndent()) {
        const std::string_view line = doc.Buffer().LineText(range.start.line);
        const std::string_view lead = LeadingBlanks(line);
        text += lead.substr(0, std::min<size_t>(lead.size(), std::max(0, range.start.col)));
    }
    plan.edits.push_back({range.start, range.end, std::move(text)});
    return true;
}

// ---- TypeTab ----------------------------------------------------------------------------------

TypeTabAction::TypeTabAction() : TextEditAction(kCmdTypeTab, "Typing", true) {}

std::unique_ptr<TextEditAction> TypeTabAction::Again() const {
    return std::make_unique<TypeTabAction>();
}

bool TypeTabAction::MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) {
    if (!view)
        return false;
    TEXTRANGE range = view->Selection();
    if (range.start.line != range.end.line)
        return PlanIndent(doc, view, range, view->Cursor() < view->Anchor(), false, plan);
    const LineBuffer& buffer = doc.Buffer();
    const std::string_view line = buffer.LineText(range.start.line);
    std::string text = "\t";
    if (view->Preferences().InsertSpaces())
        text = std::string(SpacesToNextTabStop(line, range.start.col, TabSizeFor(doc, view), doc.Encoding()),
                           ' ');
    if (range.IsEmpty() && view->IsOverwrite() && range.start.col < static_cast<int>(line.size()))
        range.end.col = NextCharColumn(line, range.start.col, doc.Encoding());
    plan.edits.push_back({range.start, range.end, std::move(text)});
    return true;
}

// ---- TypeBackspace and TypeDelete -------------------------------------------------------------

DeleteCharAction::DeleteCharAction(int commandId) : TextEditAction(commandId, "Delete") {}

std::unique_ptr<TextEditAction> DeleteCharAction::Again() const {
    return std::make_unique<DeleteCharAction>(CommandId());
}

bool DeleteCharAction::MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) {
    if (!view)
        return false;
    const LineBuffer& buffer = doc.Buffer();
    TEXTRANGE range = view->Selection();
    if (range.IsEmpty()) {
        TEXTPOS other = range.start;
        // Within a line a whole character goes (with its combining marks); at the line's ends
        // the line end does.
        const std::string_view line = buffer.LineText(other.line);
        const int length = static_cast<int>(line.size());
        bool moved = false;
        if (CommandId() == kCmdTypeBackspace && other.col > 0 && other.col <= length) {
            other.col = PreviousCharColumn(line, other.col, doc.Encoding());
            moved = true;
        } else if (CommandId() != kCmdTypeBackspace && other.col >= 0 && other.col < length) {
            other.col = NextCharColumn(line, other.col, doc.Encoding());
            moved = true;
        } else {
            moved = CommandId() == kCmdTypeBackspace ? buffer.PreviousPosition(other)
                                                     : buffer.NextPosition(other);
        }
        if (!moved)
            return false;
        buffer.ClampPosition(other);
        range = TEXTRANGE{range.start, other}.Normalised();
        if (range.IsEmpty())
            return false;
    }
    plan.edits.push_back({range.start, range.end, {}});
    return true;
}

} // namespace korv
