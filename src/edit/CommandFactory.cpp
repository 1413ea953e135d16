/*
 * Converts macro arguments, builds the action for each command identifier and runs commands on a
 * view. RunCommand handles bookmarks, word wrap, select all, undo and redo itself. Anything else
 * goes through MakeAction: it checks the identifier against the registry, Make builds the action
 * from the arguments, and the document executes it. After a command that did something, the cursor
 * is scrolled into view, except after cursor commands, which scroll for themselves.
 */
#include "edit/CommandFactory.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "edit/BlockActions.h"
#include "edit/ClipboardActions.h"
#include "edit/CommandIds.h"
#include "edit/CommandRegistry.h"
#include "edit/CommandReplaceAll.h"
#include "edit/DeleteActions.h"
#include "edit/PositionActions.h"
#include "edit/TypingActions.h"
#include "edit/ViewActions.h"
#include "view/Bookmarks.h"
#include "view/CTextView.h"
#include "view/EditState.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace korv {

// A text argument gives its leading decimal integer, or 0 when it has none. Every value is
// clamped, so 5000000000 reads as INT_MAX.
int ArgInt(const CommandArgs& args, size_t index) {
    if (index >= args.size())
        return 0;
    const CommandArg& arg = args[index];
    int64_t value = arg.number;
    if (arg.isText)
        value = std::strtoll(arg.text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

std::string ArgText(const CommandArgs& args, size_t index) {
    if (index >= args.size())
        return {};
    const CommandArg& arg = args[index];
    // A number argument reads as its decimal text, so 42 reads as "42".
    return arg.isText ? arg.text : std::to_string(arg.number);
}

namespace {

// A one-based line or column from a macro; an end given as -1 keeps meaning "to the end".
int ZeroBased(int value, bool end) {
    // INT_MIN maps to -1 because subtracting 1 from it would overflow. Otherwise 1 gives 0, and 0
    // gives -1.
    if (end && value == -1)
        return -1;
    if (value == INT_MIN)
        return -1;
    return value - 1;
}

TEXTRANGE RangeArgs(const CommandArgs& args, size_t first) {
    // Four arguments from `first`: start line, start column, end line and end column, each made
    // zero-based.
    return {{ZeroBased(ArgInt(args, first), false), ZeroBased(ArgInt(args, first + 1), false)},
            {ZeroBased(ArgInt(args, first + 2), true), ZeroBased(ArgInt(args, first + 3), true)}};
}

// Builds the action but does not run it. Returns nullptr when the identifier has no action or when
// its arguments leave nothing to do, such as an empty text.
std::unique_ptr<EditAction> Make(int id, CTextView* view, const CommandArgs& args, int* result) {
    switch (id) {
    case kCmdTypeChar: {
        // A character from a macro comes as its code; a key's character the same way.
        const CommandArg* arg = args.empty() ? nullptr : &args[0];
        // A text argument gives its first byte; a number is cut to a char.
        char c = 0;
        if (arg && arg->isText) {
            if (arg->text.empty())
                return nullptr;
            c = arg->text[0];
        } else {
            c = static_cast<char>(ArgInt(args, 0));
        }
        return std::make_unique<TypeTextAction>(kCmdTypeChar, std::string(1, c));
    }
    case kCmdTypeText: {
        std::string text = ArgText(args, 0);
        if (text.empty())
            return nullptr;
        return std::make_unique<TypeTextAction>(kCmdTypeText, std::move(text));
    }
    case kCmdReplaceText:
        // Arguments 0 to 3 are the range and argument 4 is the replacement text.
        return std::make_unique<ReplaceTextAction>(RangeArgs(args, 0), ArgText(args, 4));
    case kCmdReplaceAll: {
        // Arguments 0 and 1 are the two texts, 2 to 5 are the range, and 6 is one more number
        // passed on as given.
        TEXTRANGE range = RangeArgs(args, 2);
        // Clamped to the document; an end of -1 stays "to the end".
        if (view) {
            const LineBuffer& buffer = view->Buffer();
            // Negative starts become 0 before clamping. Without a view, the range goes on
            // unclamped.
            range.start.line = std::max(0, range.start.line);
            range.start.col = std::max(0, range.start.col);
            buffer.ClampPosition(range.start);
            if (range.end.line != -1) {
                const int endCol = range.end.col;
                buffer.ClampPosition(range.end);
                // A column of -1 is put back after clamping, so it keeps meaning the end of the
                // line.
                if (endCol == -1)
                    range.end.col = -1;
            }
        }
        return std::make_unique<ReplaceAllAction>(ArgText(args, 0), ArgText(args, 1), range, ArgInt(args, 6),
                                                  result);
    }
    case kCmdFindText:
        return std::make_unique<FindTextAction>(ArgText(args, 0), ArgInt(args, 1), result);
    case kCmdTypeReturn:
        return std::make_unique<TypeReturnAction>();
    case kCmdTypeTab:
        return std::make_unique<TypeTabAction>();
    case kCmdTypeBackspace:
    case kCmdTypeDelete:
        return std::make_unique<DeleteCharAction>(id);
    case kCmdDeleteWordRight:
    case kCmdDeleteWordLeft:
    case kCmdDeleteWord:
    case kCmdDeleteLineRight:
    case kCmdDeleteLineLeft:
    case kCmdDeleteLine:
        return std::make_unique<DeleteAction>(id);
    case kCmdIndent:
    case kCmdUnindent:
        return std::make_unique<IndentAction>(id, id == kCmdUnindent);
    case kCmdSelectionTabify:
    case kCmdSelectionUntabify:
        return std::make_unique<TabifyAction>(id, id == kCmdSelectionUntabify);
    case kCmdSelectionUpper:
    case kCmdSelectionLower:
    case kCmdSelectionCapitalise:
    case kCmdSelectionToggleCase:
        return std::make_unique<CaseAction>(id);
    case kCmdAlignLeft:
    case kCmdAlignRight:
    case kCmdAlignCentre:
    case kCmdAlignCenter:
    case kCmdAlignJustify:
        return std::make_unique<AlignAction>(id);
    case kCmdClipboardCut:
        return std::make_unique<ClipboardCutAction>();
    case kCmdClipboardPaste:
        return std::make_unique<ClipboardPasteAction>();
    case kCmdClipboardCopy:
    case kCmdToggleInsertMode:
    case kCmdQuoteNextKey:
    case kCmdCancel:
    case kCmdFindDlg:
    case kCmdReplaceDlg:
    case kCmdFindNext:
    case kCmdFindPrev:
    case kCmdGotoMate:
    case kCmdGotoMateExtend:
    case kCmdOpenFileAtCursor:
        // These commands change no text; SimpleViewAction carries them.
        return std::make_unique<SimpleViewAction>(id);
    case kCmdRepeatLast: {
        // The repeat of what the document's last action left to be repeated.
        if (!view)
            return nullptr;
        // A document with no last action gives nullptr.
        const EditAction* last = view->Document().GetUndoManager().LastAction();
        return last ? last->RepeatRecord() : nullptr;
    }
    default:
        // An identifier left over becomes a CursorAction only when IsCursorCommand accepts it.
        if (IsCursorCommand(id))
            return std::make_unique<CursorAction>(id);
        return nullptr;
    }
}

} // namespace

std::unique_ptr<EditAction> MakeAction(const CommandRegistry& registry, int id, CTextView* view,
                                       const CommandArgs& args, int* result) {
    // An identifier missing from the registry gets no action, even one that Make could build.
    if (!registry.Find(id))
        return nullptr;
    std::unique_ptr<EditAction> action = Make(id, view, args, result);
    // The target view is set only on an action that was made.
    if (action)
        action->SetTargetView(view);
    return action;
}

bool IsViewCommand(int id) {
    switch (id) {
    case kCmdToggleBookmark:
    case kCmdNextBookmark:
    case kCmdPrevBookmark:
    case kCmdToggleWordWrap:
    case kCmdEditSelectAll:
    case kCmdEditUndo:
    case kCmdEditRedo:
        return true;
    default:
        // Any other identifier counts when the command registry names it.
        return Commands().Find(id) != nullptr;
    }
}

bool RunCommand(CTextView& view, int id, const CommandArgs& args, int* result) {
    CTextDoc& doc = view.Document();
    bool done = false;
    switch (id) {
    case kCmdToggleBookmark:
        ToggleBookmark(view);
        return true;
    case kCmdNextBookmark:
        return NextBookmark(view);
    case kCmdPrevBookmark:
        return PrevBookmark(view);
    case kCmdToggleWordWrap:
        SetWordWrap(view, !WordWrapOn(view));
        return true;
    case kCmdEditSelectAll:
        // Select all returns at once, without scrolling the cursor into view.
        view.SetSelection({0, 0}, doc.Buffer().LastPosition());
        return true;
    case kCmdEditUndo:
        // Undo and redo fall through to the scroll below when they changed something.
        done = doc.Undo();
        break;
    case kCmdEditRedo:
        done = doc.Redo();
        break;
    default: {
        std::unique_ptr<EditAction> action = MakeAction(Commands(), id, &view, args, result);
        if (!action)
            return false;
        const bool cursorMove = IsCursorCommand(id);
        done = doc.Execute(std::move(action), true);
        // Cursor commands scroll as their move requires (a scroll command must not be undone).
        if (cursorMove)
            return done;
        break;
    }
    }
    // The scroll follows only a command that did something.
    if (done)
        view.EnsureCursorVisible();
    return done;
}

bool RunCommandByName(CTextView& view, std::string_view name, const CommandArgs& args, int* result) {
    const int id = Commands().IdFromName(name);
    // An unknown name gives -1 and fails without running anything.
    return id >= 0 && RunCommand(view, id, args, result);
}

} // namespace korv
