/*
 * Runs find and replace against a view: find next or previous, marking every match, replacing a
 * selected match and moving on, and replace-all as one document action. Every command first
 * resolves its option mask through the app's find settings. InstallFindAndReplace packs these into
 * the SearchOperations the editing commands call. Its replace-all keeps the whole result in
 * g_lastReplaceAll, and ReplaceAllCommand reads the failed flag there.
 */
#include "view/FindCommands.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "platform/Prompter.h"
#include "view/CTextView.h"
#include "view/CommandHost.h"
#include "view/CommandReplaceAll.h"
#include "view/CommandSearch.h"
#include "view/FindFromCursor.h"
#include "view/FindOptions.h"
#include "view/FindSettings.h"
#include "view/FindTexts.h"
#include "view/MateSearch.h"
#include "view/PositionActions.h"
#include "view/ReplaceAll.h"
#include "view/SearchPattern.h"
#include "view/SearchScanner.h"

#include <memory>
#include <vector>

namespace korv {

namespace {

// What the last replace-all through the command said beyond its count.
ReplaceAllResult g_lastReplaceAll;

// More found-text ranges than this are not kept: the view would spend its time on them.
constexpr size_t kMostMarks = 1000000;

} // namespace

// With no find text it opens the find dialog, if a host is set, and answers false. Otherwise it
// searches from the direction's start point and tells the user when nothing is found.
bool FindNextCommand(CTextView& view, bool forward) {
    FindSettings& settings = AppFindSettings();
    const std::string text = settings.CurrentFindText();
    if (text.empty()) {
        if (CommandHost* host = CurrentCommandHost())
            host->ShowFindDialog(view);
        return false;
    }
    // The direction comes only from `forward`: the stored kFindDown bit is cleared first, so a
    // stored upward search still goes down when `forward` is true.
    int mask = settings.Mask() & ~kFindDown;
    if (forward)
        mask |= kFindDown;
    if (FindFromCursor(view, text, FindStartFor(view, forward), mask) != kNotFound)
        return true;
    CurrentPrompter().Message(CannotFindText(text), PromptIcon::Information);
    return false;
}

// Scans the whole buffer forward and gives the view every non-empty match, up to kMostMarks, as
// found ranges. It answers how many were kept, which is 0 for an unusable pattern or an empty
// buffer.
int MarkAll(CTextView& view, std::string_view pattern, int mask) {
    mask = AppFindSettings().Resolve(mask);
    const LineBuffer& buffer = view.Buffer();
    std::vector<TEXTRANGE> ranges;
    const SearchPattern compiled(pattern, mask | kFindDown);
    if (compiled.IsUsable() && buffer.LineCount() > 0) {
        SearchScanner scanner(buffer, compiled, {0, 0}, buffer.LastPosition());
        SearchStart start;
        start.subjectStart = {0, 0};
        SearchHit hit;
        while (ranges.size() < kMostMarks && scanner.FindForward(start, &hit)) {
            TEXTPOS next = hit.range.end;
            // An empty match adds no range and moves the next start one position on, so the scan
            // cannot stall in one place. At the buffer's end the scan stops.
            if (hit.range.IsEmpty()) {
                if (!buffer.NextPosition(next))
                    break;
            } else {
                ranges.push_back(hit.range);
            }
            start.from = next;
        }
    }
    const int count = static_cast<int>(ranges.size());
    view.SetFoundRanges(std::move(ranges));
    return count;
}

// Replaces the selection only when the first match inside it covers exactly the selection, then
// searches on from the cursor. It answers empty when found, the passed-end text after a wrap, and
// otherwise the no-more text.
std::string ReplaceCurrent(CTextView& view, std::string_view pattern, std::string_view replacement,
                           int mask) {
    mask = AppFindSettings().Resolve(mask);
    const TEXTRANGE selection = view.Selection();
    CTextDoc& doc = view.Document();
    const bool down = mask & kFindDown;
    bool replaced = false;
    if (!selection.IsEmpty()) {
        const SearchPattern compiled(pattern, mask | kFindDown);
        if (compiled.IsUsable()) {
            SearchScanner scanner(doc.Buffer(), compiled, selection.start, selection.end);
            SearchHit hit;
            if (scanner.FindFirst(&hit) && hit.range == selection) {
                // A regex with groups takes its first group as the matched text; otherwise the
                // selected text is copied from the buffer.
                const std::string matched = compiled.IsRegex() && !hit.groups.empty()
                                                ? hit.groups[0]
                                                : doc.Buffer().CopyRange(selection.start, selection.end, 0);
                auto action = std::make_unique<ReplaceTextAction>(
                    selection, ReplacementFor(replacement, hit, matched, mask));
                action->SetTargetView(&view);
                replaced = doc.Execute(std::move(action));
            }
        }
    }
    // Going up, the search starts before the new text, which must not be found again.
    const TEXTPOS from = replaced && !down ? selection.start : FindStartFor(view, down);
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
    TEXTRANGE range{{0, 0}, {-1, 0}};
    if (mask & kFindInSelection)
        range = view.Selection();
    int count = 0;
    // Cleared before the action runs, so that a failed flag left by an earlier replace-all cannot
    // make this one report too large.
    g_lastReplaceAll = ReplaceAllResult();
    auto action = std::make_unique<ReplaceAllAction>(std::string(pattern), std::string(replacement), range,
                                                     mask, &count);
    action->SetTargetView(&view);
    view.Document().Execute(std::move(action));
    if (count > 0)
        return ReplacedText(count);
    // A read-only document refused the edit with its sound: there is nothing more to say.
    if (view.Document().IsReadOnly())
        return {};
    if (g_lastReplaceAll.failed)
        return ReplaceTooLargeText();
    return CouldNotFindText(pattern);
}

// findText resolves its mask itself. replaceAll answers only the count but keeps the whole result.
void InstallFindAndReplace() {
    SearchOperations operations;
    operations.findNext = [](CTextView& view, bool forward) { return FindNextCommand(view, forward); };
    operations.findText = [](CTextView& view, const std::string& text, int mask) {
        mask = AppFindSettings().Resolve(mask);
        return FindFromCursor(view, text, FindStartFor(view, mask & kFindDown), mask);
    };
    operations.replaceAll = [](CTextView& view, const std::string& pattern, const std::string& replacement,
                               TEXTRANGE range, int mask) {
        g_lastReplaceAll = ReplaceAll(view.Document(), pattern, replacement, range, mask, &view);
        return g_lastReplaceAll.count;
    };
    operations.mateSearch = [](const CTextDoc& doc, TEXTPOS start, const std::vector<MatchRule>& rules,
                               bool backwards,
                               TEXTRANGE& mate) { return MateSearch(doc, start, rules, backwards, mate); };
    SetSearchOperations(std::move(operations));
}

} // namespace korv
