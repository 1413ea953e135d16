// The replacements of one replace-all as a single undoable action: every match's range, the text
// it held and the text put in its place, applied from the last to the first (so that each range
// is still where the search found it) and undone in the opposite order, byte for byte.
#pragma once

#include "document/EditAction.h"
#include "document/TextPos.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

class ReplaceEdits : public EditAction {
public:
    // Ranges are added in document order, none overlapping, as the search found them (on the
    // text before any of them is replaced). `oldText` is the range's text with each line's own
    // line end.
    void Add(TEXTRANGE range, std::string_view oldText, std::string_view newText);
    size_t Count() const { return m_records.size(); }
    // The bytes held for undo and redo.
    size_t HeldBytes() const { return m_oldTexts.size() + m_newTexts.size(); }
    // The change in the document's size once applied (line ends counted as one byte).
    int64_t Growth() const { return m_growth; }

    // Applies every replacement; when one fails (out of memory, a line too long) those already
    // made are reversed and the document is as it was.
    bool Do(CTextDoc& doc) override;
    bool Undo(CTextDoc& doc) override;
    // Before it runs it counts as a change (a read-only document refuses it); afterwards only
    // when it replaced something.
    bool CanUndo() const override { return !m_applied || !m_records.empty(); }
    std::string Description() const override { return "Replace All"; }

private:
    struct Record {
        TEXTPOS start;
        TEXTPOS oldEnd;
        TEXTPOS newEnd;
        size_t oldOffset;
        size_t oldLength;
        size_t newOffset;
        size_t newLength;
    };
    bool Apply(CTextDoc& doc, Record& record);
    bool Reverse(CTextDoc& doc, const Record& record);
    bool PutBack(CTextDoc& doc, const Record& record);

    std::vector<Record> m_records;
    // For each record, the terminator of the line its old text ended on (a join keeps the first
    // line's, so an undo gives that line its own again); a byte each, beside the records.
    std::vector<uint8_t> m_endKinds;
    std::string m_oldTexts;
    std::string m_newTexts;
    int64_t m_growth = 0;
    bool m_applied = false;
};

} // namespace korv
