// The delete commands that work from the cursor whatever is selected: word right and left, the
// word at the cursor, the line right and left of it, and the whole line.
#pragma once

#include "edit/TextEditAction.h"
#include "platform/TextEncoding.h"

namespace korv {

class CLanguage;
class LineBuffer;

class DeleteAction : public TextEditAction {
public:
    explicit DeleteAction(int commandId);

protected:
    bool MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) override;
    std::unique_ptr<TextEditAction> Again() const override;
};

// The range each command deletes from `cursor`; empty when there is nothing to delete.
TEXTRANGE DeleteRangeFor(int commandId, const LineBuffer& buffer, const CLanguage* language, TEXTPOS cursor,
                         TextEncoding encoding);
// The word (run of word characters) at or just before the column; empty when there is none.
TEXTRANGE WordAt(const LineBuffer& buffer, const CLanguage* language, TEXTPOS pos, TextEncoding encoding);

} // namespace korv
