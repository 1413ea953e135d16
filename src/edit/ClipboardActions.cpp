/*
 * Cut copies the selection to the clipboard first and plans its deletion only when the copy
 * succeeds. Paste reads the clipboard, converts the text for the document and rewrites its line
 * ends to the document's own. It then plans one edit that replaces anchor to cursor. Either plan
 * is dropped, with a warning, when the clipboard or memory fails.
 */
#include "edit/ClipboardActions.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"
#include "edit/Clipboard.h"
#include "edit/CommandIds.h"
#include "edit/DocumentText.h"
#include "platform/Prompter.h"
#include "view/CTextView.h"

#include <cstdint>
#include <new>

namespace korv {

// CR LF, a lone CR and a lone LF each become one lineEnd, so a, CR LF, b, CR, c with LF gives a,
// LF, b, LF, c.
std::string WithLineEnds(std::string_view text, std::string_view lineEnd) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out.append(lineEnd);
        } else {
            out += text[i];
        }
    }
    return out;
}

ClipboardCutAction::ClipboardCutAction() : TextEditAction(kCmdClipboardCut, "Cut") {}

std::unique_ptr<TextEditAction> ClipboardCutAction::Again() const {
    return std::make_unique<ClipboardCutAction>();
}

bool ClipboardCutAction::MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) {
    if (!view)
        return false;
    const TEXTRANGE selection = view->Selection();
    if (selection.IsEmpty())
        return false;
    // The text goes to the clipboard first: a failed copy deletes nothing.
    const std::string text =
        TextForOthers(doc, doc.Buffer().CopyRange(selection.start, selection.end, kLineEndUnix));
    const ClipboardError error = CurrentClipboard().SetText(text);
    if (error != ClipboardError::None) {
        CurrentPrompter().Message(ClipboardErrorText(error), PromptIcon::Warning);
        return false;
    }
    // An edit with empty text deletes the selection.
    plan.edits.push_back({selection.start, selection.end, {}});
    return true;
}

ClipboardPasteAction::ClipboardPasteAction() : TextEditAction(kCmdClipboardPaste, "Paste") {}

std::unique_ptr<TextEditAction> ClipboardPasteAction::Again() const {
    return std::make_unique<ClipboardPasteAction>();
}

bool ClipboardPasteAction::MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) {
    if (!view)
        return false;
    std::string pasted;
    if (!CurrentClipboard().GetText(pasted) || pasted.empty())
        return false;
    std::string text;
    if (!TextForDocument(doc, pasted, text))
        return false;
    // Releases the clipboard copy's memory before WithLineEnds may build another string.
    std::string().swap(pasted);
    // A line of the buffer holds at most 2 GiB; a text beyond what one insert can take, or
    // beyond the memory left, is refused whole.
    bool held = text.size() < static_cast<size_t>(INT32_MAX);
    if (held) {
        try {
            const std::string_view own = LineEndText(doc.FileType());
            // An empty line end for the file type leaves the pasted line ends as they are.
            if (!own.empty())
                text = WithLineEnds(text, own);
            // Anchor to cursor replaces the selection; when they are equal, the text goes in at
            // the cursor.
            plan.edits.push_back({view->Anchor(), view->Cursor(), std::move(text)});
        } catch (const std::bad_alloc&) {
            held = false;
        }
    }
    if (!held) {
        // Cleared so that no partial plan survives a refusal.
        plan.edits.clear();
        CurrentPrompter().Message("Not enough memory to paste", PromptIcon::Warning);
        return false;
    }
    return true;
}

} // namespace korv
