/*
 * Runs the find and replace commands on a view. Each one resolves its option mask through the
 * application's find settings and adds the document encoding's flag to it. FindFromCursor is the
 * shared last step: it selects a match, scrolls to it, reports a wrap and records in the settings
 * whether it succeeded. FindNextCommand and ReplaceCurrent both end in it. MarkAll scans the whole
 * buffer forward and hands the ranges to the view. The two replace commands submit undoable
 * actions through the document's Execute and turn the outcome into status text for the dialog.
 */
#include "edit/FindCommands.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "edit/CommandHost.h"
#include "edit/CommandReplaceAll.h"
#include "edit/DocumentText.h"
#include "edit/PositionActions.h"
#include "platform/Prompter.h"
#include "search/FindInDocument.h"
#include "search/FindOptions.h"
#include "search/FindSettings.h"
#include "search/FindTexts.h"
#include "search/MateSearch.h"
#include "search/ReplaceAll.h"
#include "search/SearchPattern.h"
#include "search/SearchScanner.h"
#include "view/CTextView.h"

#include <memory>
#include <vector>

namespace korv {

namespace {

// More found-text ranges than this are not kept: the view would spend its time on them.
constexpr size_t kMostMarks = 1000000;

} // namespace

// Going down, the search begins at the selection's end, so the match already selected is not found
// again. Going up, it begins at the selection's start.
TEXTPOS FindStartFor(const CTextView& view, bool down) {
    const TEXTRANGE selection = view.Selection();
    return down ? selection.end : selection.start;
}

int FindFromCursor(CTextView& view, std::string_view pattern, TEXTPOS start, int mask) {
    FindSettings& settings = AppFindSettings();
    mask = settings.Resolve(mask);
    // The encoding flag is added after the mask is resolved, so the pattern is matched against the
    // buffer's bytes in the document's own encoding.
    const FindResult result =
        FindInDocument(view.Buffer(), pattern, start, mask | EncodingFindFlag(view.Document().Encoding()));
    // This is set before the early return, so a failed search is remembered as well as a
    // successful one.
    settings.lastSearchSucceeded = result.status != kNotFound;
    if (result.status == kNotFound)
        return kNotFound;
    view.SetSelection(result.match.start, result.match.end);
    view.EnsureCursorVisible();
    // A wrap still selects the match. It only adds a status message, and only when a command host
    // exists; the found-down bit chooses the message for the direction searched.
    if (result.status == kFoundAfterWrap) {
        if (CommandHost* host = CurrentCommandHost())
            host->SetStatusText(WrapText(mask & kFindDown));
    }
    return result.status;
}

bool FindNextCommand(CTextView& view, bool forward) {
    FindSettings& settings = AppFindSettings();
    const std::string text = settings.CurrentFindText();
    if (text.empty()) {
        if (CommandHost* host = CurrentCommandHost())
            host->ShowFindDialog(view);
        return false;
    }
    // The history holds what the user typed; the document is searched for it in its encoding
    // (a character it cannot hold is reported, not searched for as something else).
    std::string bytes;
    if (!TextForDocument(view.Document(), text, bytes))
        return false;
    // The direction bit of the saved options is cleared and then set from `forward`, so FindNext
    // and FindPrev share every other option.
    int mask = settings.Mask() & ~kFindDown;
    if (forward)
        mask |= kFindDown;
    // The search uses the encoded bytes, but the failure message quotes the text as the user typed
    // it.
    if (FindFromCursor(view, bytes, FindStartFor(view, forward), mask) != kNotFound)
        return true;
    CurrentPrompter().Message(CannotFindText(text), PromptIcon::Information);
    return false;
}

int MarkAll(CTextView& view, std::string_view pattern, int mask) {
    mask = AppFindSettings().Resolve(mask);
    const LineBuffer& buffer = view.Buffer();
    std::vector<TEXTRANGE> ranges;
    // kFindDown is forced because the scanner here only runs forward from the start of the
    // document.
    const SearchPattern compiled(pattern, mask | kFindDown | EncodingFindFlag(view.Document().Encoding()));
    // An unusable pattern or an empty buffer still reaches SetFoundRanges, with an empty vector,
    // which clears any earlier marks.
    if (compiled.IsUsable() && buffer.LineCount() > 0) {
        SearchScanner scanner(buffer, compiled, {0, 0}, buffer.LastPosition());
        SearchStart start;
        start.subjectStart = {0, 0};
        SearchHit hit;
        // The loop stops at kMostMarks ranges, so the count returned is then the cap and not the
        // real number of matches.
        while (ranges.size() < kMostMarks && scanner.FindForward(start, &hit)) {
            TEXTPOS next = hit.range.end;
            // An empty match is not marked. The next search starts one position further on, so the
            // scanner cannot return the same empty hit forever, and the loop ends when there is no
            // next position.
            if (hit.range.IsEmpty()) {
                if (!buffer.NextPosition(next))
                    break;
            } else {
                ranges.push_back(hit.range);
            }
            // A non-empty match resumes at its own end, so the marked ranges never overlap.
            start.from = next;
        }
    }
    const int count = static_cast<int>(ranges.size());
    view.SetFoundRanges(std::move(ranges));
    return count;
}

std::string ReplaceCurrent(CTextView& view, std::string_view pattern, std::string_view replacement,
                           int mask) {
    mask = AppFindSettings().Resolve(mask);
    const TEXTRANGE selection = view.Selection();
    CTextDoc& doc = view.Document();
    const bool down = mask & kFindDown;
    bool replaced = false;
    // Only an exact match is replaced. The scanner is bounded by the selection, and its first hit
    // must cover all of it, so a selection that merely contains a match is left alone.
    if (!selection.IsEmpty()) {
        const SearchPattern compiled(pattern, mask | kFindDown | EncodingFindFlag(doc.Encoding()));
        if (compiled.IsUsable()) {
            SearchScanner scanner(doc.Buffer(), compiled, selection.start, selection.end);
            SearchHit hit;
            if (scanner.FindFirst(&hit) && hit.range == selection) {
                // For a regex with captured groups, group 0 is the matched text passed to
                // ReplacementFor. Otherwise the selected text is copied from the buffer.
                const std::string matched = compiled.IsRegex() && !hit.groups.empty()
                                                ? hit.groups[0]
                                                : doc.Buffer().CopyRange(selection.start, selection.end, 0);
                auto action = std::make_unique<ReplaceTextAction>(
                    selection, ReplacementFor(replacement, hit, matched, mask));
                action->SetTargetView(&view);
                // Execute runs the replacement as one undoable action. Its success decides where
                // the following search starts.
                replaced = doc.Execute(std::move(action));
            }
        }
    }
    // Going up, the search starts before the new text, which must not be found again.
    const TEXTPOS from = replaced && !down ? selection.start : FindStartFor(view, down);
    // The unencoded pattern is passed on. kNotFound falls to the default branch and gives the "No
    // more" text.
    switch (FindFromCursor(view, pattern, from, mask)) {
    case kFound:
        return {};
    case kFoundAfterWrap:
        return PassedEndText();
    default:
        return NoMoreText(pattern);
    }
}

std::string ReplaceAllCommand(CTextView& view, std::string_view pattern, std::string_view replacement,
                              int mask) {
    mask = AppFindSettings().Resolve(mask);
    // The range runs from the document start to an end line of -1. Only with kFindInSelection does
    // the selection replace it.
    TEXTRANGE range{{0, 0}, {-1, 0}};
    if (mask & kFindInSelection)
        range = view.Selection();
    // The action writes its count and failure flag into `outcome`, which lives on this frame and
    // is read once Execute returns.
    ReplaceAllResult outcome;
    auto action = std::make_unique<ReplaceAllAction>(std::string(pattern), std::string(replacement), range,
                                                     mask, nullptr, &outcome);
    action->SetTargetView(&view);
    view.Document().Execute(std::move(action));
    // The order matters: a positive count wins, then a read-only document, then a reported
    // failure. "Could not find" is given only when none of these apply.
    if (outcome.count > 0)
        return ReplacedText(outcome.count);
    // A read-only document refused the edit with its sound: there is nothing more to say.
    if (view.Document().IsReadOnly())
        return {};
    if (outcome.failed)
        return ReplaceTooLargeText();
    return CouldNotFindText(pattern);
}

} // namespace korv
