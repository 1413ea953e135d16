// Bookmarks: a flag on each line, shown in the selection margin. Toggling marks the cursor's
// line; next and previous go round the document to the nearest marked line. These are not
// editing actions: they leave no undo record and are not recorded in macros.
#pragma once

namespace korv {

class CTextView;

void ToggleBookmark(CTextView& view);
// The cursor goes to column 0 of the marked line found; without one (or in a document of at
// most one line) the default beep (next) or the refusal sound (previous) plays. Answers
// whether the cursor moved to a bookmark.
bool NextBookmark(CTextView& view);
bool PrevBookmark(CTextView& view);

} // namespace korv
