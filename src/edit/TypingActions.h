// Typing: characters and texts (insert and overwrite, word wrap at the right margin), the line
// end with auto-indent, the tab, and the two single-character deletions.
#pragma once

#include "edit/TextEditAction.h"

#include <string>

namespace korv {

// TypeChar (one character, typed from a key or a macro) and TypeText (a text from a macro).
class TypeTextAction : public TextEditAction {
public:
    TypeTextAction(int commandId, std::string text);
    std::string MacroText() const override;
    const std::string& Text() const { return m_text; }

protected:
    bool MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) override;
    std::unique_ptr<TextEditAction> Again() const override;

private:
    bool PlanWordWrap(CTextDoc& doc, CTextView& view, TEXTPOS typedAt, std::string_view lineAfter,
                      Plan& plan);
    std::string m_text;
};

class TypeReturnAction : public TextEditAction {
public:
    TypeReturnAction();

protected:
    bool MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) override;
    std::unique_ptr<TextEditAction> Again() const override;
};

class TypeTabAction : public TextEditAction {
public:
    TypeTabAction();

protected:
    bool MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) override;
    std::unique_ptr<TextEditAction> Again() const override;
};

// TypeBackspace and TypeDelete: the selection, or one character (a line end joins lines).
class DeleteCharAction : public TextEditAction {
public:
    explicit DeleteCharAction(int commandId);

protected:
    bool MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) override;
    std::unique_ptr<TextEditAction> Again() const override;
};

} // namespace korv
