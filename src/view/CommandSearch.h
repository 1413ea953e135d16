// The search operations the editing commands call (find next and previous, find with explicit
// text, replace all, the mate search). They belong to find and replace, which installs them;
// until then the commands that need them do nothing.
#pragma once

#include "document/TextPos.h"

#include <functional>
#include <string>
#include <vector>

namespace korv {

class CTextDoc;
class CTextView;
struct MatchRule;

struct SearchOperations {
    // The current find text from the cursor, forward or backward; answers whether found.
    std::function<bool(CTextView& view, bool forward)> findNext;
    // Explicit text and option mask from the cursor: 0 not found, 1 found, 2 found after wrapping.
    std::function<int(CTextView& view, const std::string& text, int mask)> findText;
    // Replaces every match in the range (one undoable action, run through the document's undo
    // manager); answers the number of replacements.
    std::function<int(CTextView& view, const std::string& pattern, const std::string& replacement,
                      TEXTRANGE range, int mask)>
        replaceAll;
    // The mate of what the rules found at `start`; false when there is none.
    std::function<bool(const CTextDoc& doc, TEXTPOS start, const std::vector<MatchRule>& rules,
                       bool backwards, TEXTRANGE& mate)>
        mateSearch;
};

const SearchOperations& CurrentSearchOperations();
void SetSearchOperations(SearchOperations operations);

} // namespace korv
