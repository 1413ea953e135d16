// Small actions and observers for the document tests: the editing commands proper live in the
// view layer, these only exercise what the undo manager and the document promise.
#pragma once

#include "document/CTextDoc.h"
#include "document/CompoundAction.h"
#include "document/EditAction.h"
#include "document/LineEnd.h"

#include <functional>
#include <string>
#include <vector>

namespace korv::test {

// Inserts text; undo deletes what it inserted.
class InsertAction : public EditAction {
public:
    InsertAction(TEXTPOS pos, std::string text, std::string description = "Insert", bool merges = false)
        : m_pos(pos), m_text(std::move(text)), m_description(std::move(description)), m_merges(merges) {}
    bool Do(CTextDoc& doc) override {
        m_at = m_pos;
        doc.Buffer().ClampPosition(m_at);
        m_kind = doc.Buffer().LineEndKind(m_at.line);
        m_after = doc.InsertText(m_at, m_text);
        return m_text.empty() || m_after != m_at;
    }
    // The join keeps the first line's terminator: the line gets its own back.
    bool Undo(CTextDoc& doc) override {
        if (!doc.DeleteText(m_at, m_after))
            return false;
        if (doc.Buffer().LineCount() > 0)
            doc.Buffer().SetLineEndKind(m_at.line, m_kind);
        return true;
    }
    bool MergesWithPrevious() const override { return m_merges; }
    std::string Description() const override { return m_description; }

private:
    TEXTPOS m_pos;
    std::string m_text;
    std::string m_description;
    bool m_merges;
    TEXTPOS m_at, m_after;
    LineEndKind m_kind = kLineEndNone;
};

// A typed character: "Typing", merging with the typing before it.
inline std::unique_ptr<EditAction> Typing(TEXTPOS pos, char c) {
    return std::make_unique<InsertAction>(pos, std::string(1, c), "Typing", true);
}

// Deletes a range, keeping the text (with each line's own terminator) to put back.
class DeleteAction : public EditAction {
public:
    DeleteAction(TEXTPOS start, TEXTPOS end) : m_start(start), m_end(end) {}
    bool Do(CTextDoc& doc) override {
        TEXTPOS start = m_start, end = m_end;
        doc.Buffer().ClampPosition(start);
        doc.Buffer().ClampPosition(end);
        if (end < start)
            std::swap(start, end);
        m_saved = doc.Buffer().CopyRange(start, end, kLineEndNone);
        m_kind = doc.Buffer().LineEndKind(end.line);
        m_at = start;
        return doc.DeleteText(start, end);
    }
    // The text goes back and the line it ended on takes its own terminator again.
    bool Undo(CTextDoc& doc) override {
        const TEXTPOS back = m_saved.empty() ? m_at : doc.InsertText(m_at, m_saved);
        if (!m_saved.empty() && back == m_at)
            return false;
        if (doc.Buffer().LineCount() > 0)
            doc.Buffer().SetLineEndKind(back.line, m_kind);
        return true;
    }
    std::string Description() const override { return "Delete"; }

private:
    TEXTPOS m_start, m_end, m_at;
    std::string m_saved;
    LineEndKind m_kind = kLineEndNone;
};

// Changes no text and leaves no record, like a cursor move; repeatable.
class MoveAction : public EditAction {
public:
    explicit MoveAction(int* runs) : m_runs(runs) {}
    bool Do(CTextDoc&) override {
        ++*m_runs;
        return true;
    }
    bool Undo(CTextDoc&) override { return false; }
    bool CanUndo() const override { return false; }
    std::unique_ptr<EditAction> RepeatRecord() const override { return std::make_unique<MoveAction>(m_runs); }

private:
    int* m_runs;
};

// An action whose Do fails after changing nothing.
class FailingAction : public EditAction {
public:
    bool Do(CTextDoc&) override { return false; }
    bool Undo(CTextDoc&) override { return true; }
};

// A compound whose work is a function of the document (it executes actions through it).
class ScriptedCompound : public CompoundAction {
public:
    ScriptedCompound(std::string description, std::function<bool(CTextDoc&)> work)
        : CompoundAction(std::move(description)), m_work(std::move(work)) {}

protected:
    bool Run(CTextDoc& doc) override { return m_work(doc); }

private:
    std::function<bool(CTextDoc&)> m_work;
};

// Records every update a document sends; the news of the undo and redo lists only when asked to.
class HintLog : public DocObserver {
public:
    struct Entry {
        int hint;
        bool hasChange;
        ChangeRecord change;
        std::string path;
    };
    bool undoLists = false;
    void OnUpdate(CTextDoc&, const ViewUpdate& update) override {
        if (update.hint == kHintUndoLists && !undoLists)
            return;
        Entry entry{update.hint, update.change != nullptr, {}, std::string(update.path)};
        if (update.change)
            entry.change = *update.change;
        entries.push_back(entry);
    }
    std::vector<int> Hints() const {
        std::vector<int> hints;
        for (const Entry& e : entries)
            hints.push_back(e.hint);
        return hints;
    }
    // The hints without the document-state ones (10), which come and go with the modified mark.
    std::vector<int> EditHints() const {
        std::vector<int> hints;
        for (const Entry& e : entries)
            if (e.hint != kHintDocState)
                hints.push_back(e.hint);
        return hints;
    }
    std::vector<Entry> entries;
};

inline std::vector<std::string> Lines(const LineBuffer& buffer) {
    std::vector<std::string> lines;
    for (int i = 0; i < buffer.LineCount(); ++i)
        lines.emplace_back(buffer.LineText(i));
    return lines;
}

inline std::vector<int> Kinds(const LineBuffer& buffer) {
    std::vector<int> kinds;
    for (int i = 0; i < buffer.LineCount(); ++i)
        kinds.push_back(buffer.LineEndKind(i));
    return kinds;
}

inline void Fill(LineBuffer& buffer, const std::vector<std::string>& lines, int kind = kLineEndDos) {
    for (const std::string& line : lines)
        buffer.AppendLine(line, kind);
}

} // namespace korv::test
