/*
 * Holds the replacements of one replace-all, with every old and new text packed into two strings,
 * and applies them through the document's delete and insert calls. Do works from the last record
 * to the first and, when one fails, reverses those it had already applied; Undo reverses from the
 * first record on and, on failure, applies again those it had reversed. Reverse deletes up to the
 * newEnd that Apply stored, so it relies on Apply having run on that record.
 */
#include "search/ReplaceEdits.h"

#include "document/CTextDoc.h"

namespace korv {

void ReplaceEdits::Add(TEXTRANGE range, std::string_view oldText, std::string_view newText) {
    // newEnd and newOffset are placeholders here; newOffset is set just below and newEnd by Apply.
    Record record{range.start, range.end, range.end, m_oldTexts.size(), oldText.size(), 0, newText.size()};
    m_oldTexts.append(oldText);
    // Most replace-alls put the same text everywhere: it is held once.
    const size_t last = m_records.empty() ? 0 : m_records.back().newOffset;
    const size_t lastLength = m_records.empty() ? 0 : m_records.back().newLength;
    // Only the previous record's text is compared, so texts alternating A, B, A are each appended.
    if (!m_records.empty() && std::string_view(m_newTexts).substr(last, lastLength) == newText) {
        record.newOffset = last;
    } else {
        record.newOffset = m_newTexts.size();
        m_newTexts.append(newText);
    }
    // Replacing "cat" with "tiger" adds 2.
    m_growth += static_cast<int64_t>(newText.size()) - static_cast<int64_t>(oldText.size());
    m_records.push_back(record);
    m_endKinds.push_back(0);
}

bool ReplaceEdits::Apply(CTextDoc& doc, Record& record) {
    const std::string_view newText(m_newTexts.data() + record.newOffset, record.newLength);
    // The terminator is read before the delete, since the delete may join that line to the one the
    // range starts on.
    m_endKinds[static_cast<size_t>(&record - m_records.data())] =
        static_cast<uint8_t>(doc.Buffer().LineEndKind(record.oldEnd.line));
    if (!doc.DeleteText(record.start, record.oldEnd))
        return false;
    record.newEnd = record.start;
    if (newText.empty())
        return true;
    const TEXTPOS end = doc.InsertText(record.start, newText);
    // An insert that returns its own start is taken as failed; the empty text returned above, so a
    // successful insert always moves the end.
    if (end == record.start) {
        // The insertion failed: the deleted text goes back.
        PutBack(doc, record);
        return false;
    }
    record.newEnd = end;
    return true;
}

bool ReplaceEdits::PutBack(CTextDoc& doc, const Record& record) {
    const std::string_view oldText(m_oldTexts.data() + record.oldOffset, record.oldLength);
    TEXTPOS end = record.start;
    if (!oldText.empty()) {
        end = doc.InsertText(record.start, oldText);
        if (end == record.start)
            return false;
    }
    const auto kind = static_cast<LineEndKind>(m_endKinds[static_cast<size_t>(&record - m_records.data())]);
    // The terminator is set only when the reinserted text left a different one on that line.
    if (doc.Buffer().LineEndKind(end.line) != kind)
        doc.Buffer().SetLineEndKind(end.line, kind);
    return true;
}

bool ReplaceEdits::Reverse(CTextDoc& doc, const Record& record) {
    if (!doc.DeleteText(record.start, record.newEnd))
        return false;
    return PutBack(doc, record);
}

bool ReplaceEdits::Do(CTextDoc& doc) {
    m_applied = true;
    // Going from last to first, each edit changes only text after the ranges still waiting.
    for (size_t i = m_records.size(); i-- > 0;) {
        if (!Apply(doc, m_records[i])) {
            // The records after i are those this call has already applied.
            for (size_t j = i + 1; j < m_records.size(); ++j)
                Reverse(doc, m_records[j]);
            return false;
        }
    }
    return true;
}

bool ReplaceEdits::Undo(CTextDoc& doc) {
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (!Reverse(doc, m_records[i])) {
            while (i-- > 0)
                Apply(doc, m_records[i]);
            return false;
        }
    }
    return true;
}

} // namespace korv
