/*
 * Wraps the search module's replace-all as an undoable compound action. Run decides the range,
 * performs the replacements against the target view's document, and reports the count and outcome
 * once through the caller's pointers. MacroText builds and caches the statement a recorded macro
 * replays. RepeatRecord builds a fresh action with the same pattern, replacement, range, mask and
 * target view, but with no result pointers.
 */
#include "edit/CommandReplaceAll.h"

#include "document/CTextDoc.h"
#include "edit/CommandIds.h"
#include "edit/MacroText.h"
#include "platform/Format.h"
#include "search/FindOptions.h"
#include "search/FindSettings.h"
#include "view/CTextView.h"

namespace korv {

ReplaceAllAction::ReplaceAllAction(std::string pattern, std::string replacement, TEXTRANGE range, int mask,
                                   int* result, ReplaceAllResult* outcome)
    : CompoundAction("Replace all"), m_pattern(std::move(pattern)), m_replacement(std::move(replacement)),
      m_range(range), m_mask(mask), m_result(result), m_outcome(outcome) {}

int ReplaceAllAction::CommandId() const {
    return kCmdReplaceAll;
}

// The text is built on the first call and then kept, so later calls repeat the same trN name
// instead of drawing a new number.
std::string ReplaceAllAction::MacroText() const {
    if (!m_macroText.empty())
        return m_macroText;
    const std::string pattern = MacroString(m_pattern);
    const std::string replacement = MacroString(m_replacement);
    const unsigned mask = static_cast<unsigned>(m_mask);
    if (m_mask != kFindUseSettings && (m_mask & kFindInSelection)) {
        // Static, so every ReplaceAllAction shares one counter: each selection-bound statement
        // gets a distinct name for as long as the program runs.
        static int counter = 0;
        const int n = ++counter;
        m_macroText = StrFormat("TEXTRANGE tr%d = GetSelection()\nReplaceAll (%s, %s, tr%d.start.line, "
                                "tr%d.start.col, tr%d.end.line, tr%d.end.col, 0x%x)",
                                n, pattern.c_str(), replacement.c_str(), n, n, n, n, mask);
    } else {
        // The stored range is 0-based and the macro's is 1-based, but an end of -1 ("to the end")
        // must stay -1. For example, start {0,4} with end {-1,-1} is written as 1, 5, -1, -1.
        const auto end = [](int value) { return value == -1 ? -1 : value + 1; };
        m_macroText = StrFormat("ReplaceAll (%s, %s, %d, %d, %d, %d, 0x%x)", pattern.c_str(),
                                replacement.c_str(), m_range.start.line + 1, m_range.start.col + 1,
                                end(m_range.end.line), end(m_range.end.col), mask);
    }
    return m_macroText;
}

std::unique_ptr<EditAction> ReplaceAllAction::RepeatRecord() const {
    // The repeat gets no result or outcome pointers, so it reports to nobody.
    auto again = std::make_unique<ReplaceAllAction>(m_pattern, m_replacement, m_range, m_mask);
    again->SetTargetView(TargetView());
    return again;
}

bool ReplaceAllAction::Run(CTextDoc& doc) {
    CTextView* view = TargetView();
    ReplaceAllResult outcome;
    // With no target view, or a view on another document, nothing is replaced and the default
    // outcome is reported.
    if (view && &view->Document() == &doc) {
        // "In the selection" means the view's selection wherever the replace comes from (the
        // dialog, a macro, a repeat), whatever range came with it.
        TEXTRANGE range = m_range;
        // The resolved mask decides, not the raw one, so a mask that defers to the find settings
        // can still restrict the replace to the selection.
        if (AppFindSettings().Resolve(m_mask) & kFindInSelection)
            range = view->Selection();
        outcome = ReplaceAll(doc, m_pattern, m_replacement, range, m_mask, view);
    }
    if (m_result)
        *m_result = outcome.count;
    if (m_outcome)
        *m_outcome = outcome;
    // Only the first run reports: a redo must not write to a caller that has gone.
    m_result = nullptr;
    m_outcome = nullptr;
    // The action counts as having changed the document only when at least one replacement was
    // made.
    return outcome.count > 0;
}

} // namespace korv
