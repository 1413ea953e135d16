// Find and replace as the commands, the dialogs and the toolbar use them on a view: find next
// and previous with the current find text, mark all, the replace dialog's single replace and
// replace-all, and the installation of these operations for the editing commands.
#pragma once

#include "document/TextPos.h"

#include <string>
#include <string_view>

namespace korv {

class CTextView;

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

// Makes these operations (and the mate search) the ones the editing commands call.
void InstallFindAndReplace();

} // namespace korv
