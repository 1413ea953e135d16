// Cut and paste through the system clipboard (copy changes no text: see ViewActions).
#pragma once

#include "edit/TextEditAction.h"

namespace korv {

class ClipboardCutAction : public TextEditAction {
public:
    ClipboardCutAction();

protected:
    bool MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) override;
    std::unique_ptr<TextEditAction> Again() const override;
};

// Replaces the selection with the clipboard's text, its line ends made the document's own.
class ClipboardPasteAction : public TextEditAction {
public:
    ClipboardPasteAction();

protected:
    bool MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) override;
    std::unique_ptr<TextEditAction> Again() const override;
};

// Line ends of any kind in `text` written as `lineEnd`.
std::string WithLineEnds(std::string_view text, std::string_view lineEnd);

} // namespace korv
