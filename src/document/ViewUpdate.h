// What a document tells its views: numbered update hints, with the change record of an edit or
// the new path of a save, delivered to every registered observer.
#pragma once

#include "document/TextPos.h"

#include <string_view>

namespace korv {

class CTextDoc;
class CTextView;

enum UpdateHint : int {
    kHintRepaint = 0,      // nothing in particular: every view paints its window again
    kHintPreferences = 1,  // preferences changed
    kHintTextChanged = 2,  // an action changed the text (change record)
    kHintUndoRestored = 3, // an undo restored text (change record)
    kHintReloaded = 4,     // the file was reloaded from disk
    kHintSaved = 5,        // saved under a (possibly new) name (path)
    kHintBeforeUndo = 8,   // an undo is about to run
    kHintRecolourAll = 9,  // everything must be re-coloured
    kHintDocState = 10,    // document-level state changed (modified, read-only)
    kHintEncoding = 11,    // the bytes are read in another encoding: the layout changed, the text not
    kHintUndoLists = 12,   // what Undo or Redo would do next changed (whether it can, its description)
};

// Where the text changed. `range` covers the text the change left in place: the inserted text,
// or the collapsed point of a deletion; several edits by one action are merged.
struct ChangeRecord {
    TEXTPOS start;
    // More than one line is affected: lines below moved or were joined.
    bool multiLine = false;
    TEXTRANGE range;
    // The view the action was run for, if any (its caret follows the change).
    CTextView* targetView = nullptr;
};

struct ViewUpdate {
    UpdateHint hint = kHintRepaint;
    const ChangeRecord* change = nullptr; // kHintTextChanged and kHintUndoRestored
    std::string_view path;                // kHintSaved
};

// Implemented by each view (and by tests); registered with the document.
class DocObserver {
public:
    virtual ~DocObserver() = default;
    virtual void OnUpdate(CTextDoc& doc, const ViewUpdate& update) = 0;
};

} // namespace korv
