/*
 * Bookmark commands: toggling flips the flag on the cursor's line in the buffer and has every view
 * repaint, while next and previous share one search that walks round the document from the
 * cursor's line.
 */
#include "view/Bookmarks.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "platform/Sound.h"
#include "view/CTextView.h"

namespace korv {

namespace {

bool GotoBookmark(CTextView& view, int step) {
    CTextDoc& doc = view.Document();
    const LineBuffer& buffer = doc.Buffer();
    const int count = buffer.LineCount();
    if (count > 1) {
        const int from = view.Cursor().line;
        // The lines after (or before) the cursor's in order, round the end; its own line last.
        for (int i = 1; i <= count; ++i) {
            const int line = ((from + step * i) % count + count) % count;
            if (buffer.IsBookmarked(line)) {
                view.SetCursor({line, 0});
                if (!view.IsCursorVisible())
                    view.EnsureCursorVisible();
                return true;
            }
        }
    }
    PlaySound(step > 0 ? SoundId::Beep : SoundId::Refusal);
    return false;
}

} // namespace

void ToggleBookmark(CTextView& view) {
    CTextDoc& doc = view.Document();
    LineBuffer& buffer = doc.Buffer();
    const int line = view.Cursor().line;
    // A cursor line past the last line toggles nothing.
    if (line >= buffer.LineCount())
        return;
    buffer.SetBookmarked(line, !buffer.IsBookmarked(line));
    doc.UpdateAllViews(kHintRepaint);
}

bool NextBookmark(CTextView& view) {
    return GotoBookmark(view, 1);
}

bool PrevBookmark(CTextView& view) {
    return GotoBookmark(view, -1);
}

} // namespace korv
