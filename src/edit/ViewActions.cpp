/*
 * Runs the commands that leave the text alone. ViewAction::Do finds the target view, checks that
 * it shows the given document and hands it to the subclass's Run; RepeatRecord builds a fresh
 * action through Again and points it at the same view. SimpleViewAction::Run dispatches on the
 * command id to the view, the command host, the find commands, the prompter or the clipboard, and
 * returns false when a needed host or result is missing. FileAtCursor takes a name from the
 * selection or from the run of name characters around the cursor, and returns the first candidate
 * path that exists as a file.
 */
#include "edit/ViewActions.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"
#include "edit/Clipboard.h"
#include "edit/CommandHost.h"
#include "edit/CommandIds.h"
#include "edit/CommandRegistry.h"
#include "edit/CursorMoves.h"
#include "edit/DocumentText.h"
#include "edit/FindCommands.h"
#include "edit/MacroText.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Trace.h"
#include "search/FindOptions.h"
#include "search/FindSettings.h"
#include "search/MateSearch.h"
#include "syntax/CLanguage.h"
#include "view/CTextView.h"

#include <algorithm>

namespace korv {

bool ViewAction::Do(CTextDoc& doc) {
    CTextView* view = TargetView();
    // The view must show the document being acted on; otherwise nothing runs and Do reports false.
    if (!view || &view->Document() != &doc)
        return false;
    return Run(*view);
}

std::string ViewAction::MacroText() const {
    // The name comes from the command registry, looked up by this action's id.
    return Commands().NameFromId(m_commandId) + "()";
}

std::unique_ptr<EditAction> ViewAction::RepeatRecord() const {
    std::unique_ptr<ViewAction> again = Again();
    // Again may return null; only a real action is given the view, and a null result passes
    // through as an empty record.
    if (again)
        again->SetTargetView(TargetView());
    return again;
}

bool CursorAction::Run(CTextView& view) {
    // MoveCursor takes the offset from kCmdCursorFirst, so kCmdCursorFirst + 3 passes 3.
    MoveCursor(view, CommandId() - kCmdCursorFirst);
    return true;
}

// ---- The mate ---------------------------------------------------------------------------------

bool FindMate(const CTextView& view, TEXTRANGE& mate) {
    const CTextDoc& doc = view.Document();
    const CLanguage* language = doc.Language();
    // Without a language there are no match rules, so there is no mate.
    if (!language)
        return false;
    const TEXTPOS cursor = view.Cursor();
    const std::string_view line = doc.Buffer().LineText(cursor.line);
    // Only the text from the cursor to the line end goes to the language. A column outside the
    // line is clamped: column 40 on a 10-byte line gives an empty rest, and a negative column
    // gives the whole line.
    const std::string_view rest = line.substr(std::min<size_t>(line.size(), std::max(0, cursor.col)));
    std::vector<MatchRule> rules;
    bool backwards = false;
    // FindMatches fills the rules and says whether the mate lies backwards; MateSearch then
    // searches the document from the cursor with them.
    if (!language->FindMatches(rest, rules, backwards))
        return false;
    return MateSearch(doc, cursor, rules, backwards, mate);
}

// ---- The file at the cursor -------------------------------------------------------------------

namespace {

bool IsFileNameChar(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    // Bytes of 128 and above count as name characters, so names in 8-bit or UTF-8 text stay whole.
    if (b >= 128)
        return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '.':
    case '_':
    case '-':
    case '/':
    case '\\':
    case '~':
    case '+':
    case '$':
    case '#':
    case '%':
    case '@':
    // The colon is kept here so that a following position such as ':12' is part of the run and can
    // be cut off afterwards.
    case ':':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string FileAtCursor(const CTextView& view, std::string* nameOut) {
    const CTextDoc& doc = view.Document();
    const LineBuffer& buffer = doc.Buffer();
    std::string name;
    const TEXTRANGE selection = view.Selection();
    // A selection on one line is the name as it stands; a selection over several lines is ignored
    // and the run at the cursor is used.
    if (!selection.IsEmpty() && selection.start.line == selection.end.line) {
        name = buffer.CopyRange(selection.start, selection.end, kLineEndNone);
    } else {
        const TEXTPOS cursor = view.Cursor();
        const std::string_view line = buffer.LineText(cursor.line);
        const int length = static_cast<int>(line.size());
        // The run grows both ways from the clamped cursor column. In 'see src/a.c:12: error', with
        // the cursor inside 'a', it becomes 'src/a.c:12:', because digits and ':' are name
        // characters.
        int start = std::clamp(cursor.col, 0, length);
        int end = start;
        while (start > 0 && IsFileNameChar(line[start - 1]))
            --start;
        while (end < length && IsFileNameChar(line[end]))
            ++end;
        name = std::string(line.substr(start, end - start));
        // "file.c:12:" and "file.c," name the file without what follows.
        while (!name.empty() && (name.back() == ':' || name.back() == '.' || name.back() == ','))
            name.pop_back();
        // Everything from the first colon on is dropped, unless the colon is the first character.
        // 'src/a.c:12:' loses its trailing colon above and becomes 'src/a.c' here.
        const size_t colon = name.find(':');
        if (colon != std::string::npos && colon > 0)
            name.resize(colon);
    }
    // Backslashes become slashes before the lookup, and nameOut receives this converted form even
    // when no file is found.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (nameOut)
        *nameOut = name;
    // An empty name, or one with an embedded NUL byte, yields no path.
    if (name.empty() || name.find('\0') != std::string::npos)
        return {};
    std::vector<std::string> candidates;
    // An absolute name is tried as it is. A relative one is tried beside the document first, when
    // the document has a path, and then in the current folder. The first candidate that exists and
    // is no folder is returned as an absolute path.
    if (IsAbsolutePath(name)) {
        candidates.push_back(name);
    } else {
        if (!doc.PathName().empty())
            candidates.push_back(JoinPath(FolderPart(doc.PathName()), name));
        candidates.push_back(JoinPath(CurrentFolder(), name));
    }
    for (const std::string& path : candidates)
        if (FileExists(path) && !IsDirectory(path))
            return AbsolutePath(path);
    return {};
}

// ---- The simple commands ----------------------------------------------------------------------

bool SimpleViewAction::Run(CTextView& view) {
    // The host may be null. The dialogs and opening a file then fail, while Cancel just skips it.
    CommandHost* host = CurrentCommandHost();
    switch (CommandId()) {
    case kCmdToggleInsertMode:
        view.ToggleInsertMode();
        return true;
    case kCmdQuoteNextKey:
        Trace("Quoting next key\n");
        view.EditState().quoteNextKey = true;
        return true;
    case kCmdCancel:
        view.EditState().quoteNextKey = false;
        // Setting the cursor where it already is collapses the selection without moving.
        if (view.HasSelection())
            view.SetCursor(view.Cursor());
        // What "Mark all" marked goes too.
        view.ClearFoundRanges();
        if (host)
            host->CancelOperation();
        return true;
    case kCmdFindDlg:
        if (!host)
            return false;
        host->ShowFindDialog(view);
        return true;
    case kCmdReplaceDlg:
        if (!host)
            return false;
        host->ShowReplaceDialog(view);
        return true;
    case kCmdFindNext:
    case kCmdFindPrev:
        return FindNextCommand(view, CommandId() == kCmdFindNext);
    case kCmdGotoMate:
    case kCmdGotoMateExtend: {
        TEXTRANGE mate;
        if (!FindMate(view, mate))
            return false;
        const TEXTPOS cursor = view.Cursor();
        // GotoMate jumps to the mate's start. The extending form selects from the cursor to the
        // mate's far side, its end when it lies after the cursor and its start when it lies
        // before, so the mate is inside the selection either way.
        if (CommandId() == kCmdGotoMate)
            view.SetCursor(mate.start);
        else if (cursor <= mate.start)
            view.SetSelection(cursor, mate.end);
        else
            view.SetSelection(cursor, mate.start);
        view.EnsureCursorVisible();
        return true;
    }
    case kCmdOpenFileAtCursor: {
        std::string name;
        const std::string path = FileAtCursor(view, &name);
        // The warning is shown only when there was a name; an empty name fails silently.
        if (path.empty()) {
            if (!name.empty())
                CurrentPrompter().Message(StrFormat("Cannot find the file '%s'.", name.c_str()),
                                          PromptIcon::Warning);
            return false;
        }
        return host && host->OpenFile(path);
    }
    case kCmdClipboardCopy: {
        const TEXTRANGE selection = view.Selection();
        if (selection.IsEmpty())
            return false;
        // The selection is copied with Unix line ends and then passed through TextForOthers with
        // the document before it reaches the clipboard.
        const std::string text = TextForOthers(
            view.Document(), view.Buffer().CopyRange(selection.start, selection.end, kLineEndUnix));
        const ClipboardError error = CurrentClipboard().SetText(text);
        // A clipboard failure is shown as a warning and the command fails.
        if (error != ClipboardError::None) {
            CurrentPrompter().Message(ClipboardErrorText(error), PromptIcon::Warning);
            return false;
        }
        return true;
    }
    default:
        return false;
    }
}

// ---- FindText ---------------------------------------------------------------------------------

FindTextAction::FindTextAction(std::string text, int mask, int* result)
    : ViewAction(kCmdFindText), m_text(std::move(text)), m_mask(mask), m_result(result) {}

std::string FindTextAction::MacroText() const {
    // The mask is written in hex, so a mask of 20 appears as 0x14.
    return StrFormat("FindText (%s, 0x%x)", MacroString(m_text).c_str(), static_cast<unsigned>(m_mask));
}

std::unique_ptr<ViewAction> FindTextAction::Again() const {
    // The copy gets no result pointer, so a repeat never writes into the original caller's result.
    return std::make_unique<FindTextAction>(m_text, m_mask);
}

bool FindTextAction::Run(CTextView& view) {
    // The stored mask is resolved against the application's find settings on every run, and the
    // kFindDown bit of the resolved mask chooses where the search starts.
    const int mask = AppFindSettings().Resolve(m_mask);
    const int found = FindFromCursor(view, m_text, FindStartFor(view, mask & kFindDown), mask);
    if (m_result)
        *m_result = found;
    // Any nonzero result counts as success.
    return found != 0;
}

} // namespace korv
