// Commands that rewrite a block of text: indent and unindent, tabify and untabify, the four case
// commands and the Align family.
#pragma once

#include "edit/TextEditAction.h"
#include "platform/TextEncoding.h"

namespace korv {

class LineBuffer;

// The selection widened to whole lines (the current line without one): from column 0 of its
// first line to column 0 of the line after its last (or the end of the last line). An end at
// column 0 of a later line leaves that line out.
TEXTRANGE WholeLines(const LineBuffer& buffer, TEXTRANGE selection);

// Indent (also TypeTab over several lines) and Unindent.
class IndentAction : public TextEditAction {
public:
    IndentAction(int commandId, bool unindent);

protected:
    bool MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) override;
    std::unique_ptr<TextEditAction> Again() const override;

private:
    bool m_unindent;
};

// Adds the indent or unindent of the whole lines of `selection` to the plan, keeping the lines
// selected. False when nothing would change.
bool PlanIndent(CTextDoc& doc, const CTextView* view, TEXTRANGE selection, bool cursorAtStart, bool unindent,
                TextEditAction::Plan& plan);

class TabifyAction : public TextEditAction {
public:
    TabifyAction(int commandId, bool untabify);

protected:
    bool MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) override;
    std::unique_ptr<TextEditAction> Again() const override;

private:
    bool m_untabify;
};

// Tabify and untabify of a text that starts at display column `column`.
std::string TabifyText(std::string_view text, int column, int tabSize, TextEncoding encoding);
std::string UntabifyText(std::string_view text, int column, int tabSize, TextEncoding encoding);

class CaseAction : public TextEditAction {
public:
    explicit CaseAction(int commandId);

protected:
    bool MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) override;
    std::unique_ptr<TextEditAction> Again() const override;
};

class AlignAction : public TextEditAction {
public:
    explicit AlignAction(int commandId);

protected:
    bool MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) override;
    std::unique_ptr<TextEditAction> Again() const override;
};

} // namespace korv

namespace korv {

// The Align family on a list of words: the lines filled between the margins and aligned as the
// command says (AlignLeft, AlignRight, AlignCentre or AlignCenter, AlignJustify), indentation
// included. Empty when the margins leave no width.
std::vector<std::string> AlignWords(const std::vector<std::string>& words, int commandId, int lhsMargin,
                                    int rhsMargin, int tabSize, bool insertSpaces);

} // namespace korv
