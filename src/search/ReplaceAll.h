// Replace-all over a range of a document: every match, from the start of the range on, replaced
// by the replacement text (expanded as a template for regular expressions, given the matched
// text's case with keep case), as one undoable action.
#pragma once

#include "document/TextPos.h"

#include <string_view>

namespace korv {

class CTextDoc;
class CTextView;

struct ReplaceAllResult {
    int count = 0;
    // The document was not changed although there were matches: read-only, or the result
    // would not fit in memory.
    bool failed = false;
    // The search gave up on a limit (a runaway pattern); the replacements found until then
    // were made.
    bool stoppedByLimit = false;
};

// `range` may end at line -1 (the end of the document); a mask of -1 takes the find settings.
// The action is executed through the document's undo manager (with `view` as its target), so
// inside a running compound it becomes one of its children. The count is stored in the find
// settings.
ReplaceAllResult ReplaceAll(CTextDoc& doc, std::string_view pattern, std::string_view replacement,
                            TEXTRANGE range, int mask, CTextView* view = nullptr);

// The text of a match as a replacement puts it: the template expanded with the groups (regular
// expressions), or the replacement with the case of the matched text (keep case), or as typed.
struct SearchHit;
std::string ReplacementFor(std::string_view replacement, const SearchHit& hit, std::string_view matched,
                           int mask);

} // namespace korv
