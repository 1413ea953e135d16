// Find and replace as the commands, the dialogs and the toolbar use them on a view: find from
// the cursor, find next and previous with the current find text, mark all, the replace dialog's
// single replace and replace-all.
#pragma once

#include "document/TextPos.h"

#include <string>
#include <string_view>

namespace korv {

class CTextView;

// Finds from `start` (see FindInDocument), the mask from the find settings when -1; on success
// the match is selected (anchor at its start, cursor at its end) and scrolled into view, and a
// wrap is reported on the status bar ("Wrapped the bottom of file" / "Wrapped top of file"). The
// find settings remember whether it succeeded. Answers a FindStatus.
int FindFromCursor(CTextView& view, std::string_view pattern, TEXTPOS start, int mask);

// Where a command's search starts: after the selection going down, before it going up.
TEXTPOS FindStartFor(const CTextView& view, bool down);

// FindNext / FindPrev: the most recent find text with the find settings' options, searching
// down or up from the selection. A failure shows "Cannot find \"%s\""; with no find text yet
// the find dialog is opened instead. Answers whether a match was selected.
bool FindNextCommand(CTextView& view, bool forward);

// Paints every match of the whole document as found text (the view's found-text ranges are
// replaced; none found clears them). Answers the number of matches.
int MarkAll(CTextView& view, std::string_view pattern, int mask);

// The replace dialog's "&Replace": when the selection is exactly a match it is replaced (one
// undoable action); then the next match is found. Answers the dialog's status text: empty on
// success, "Passed the end of file" after a wrap, "No more \"%s\"" when there is none.
std::string ReplaceCurrent(CTextView& view, std::string_view pattern, std::string_view replacement, int mask);

// "Replace &All" over the selection (with kFindInSelection) or the whole document, through the
// ReplaceAll command so that it is recorded in a macro. Answers the status text: "Done! %d
// replacements", or "Could not find \"%s\"" (nothing for a read-only document, which refuses the
// edit with its sound).
std::string ReplaceAllCommand(CTextView& view, std::string_view pattern, std::string_view replacement,
                              int mask);

} // namespace korv
