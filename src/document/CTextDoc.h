// One open text file: its line buffer, its undo manager, its language and flags, and the views
// (observers) it tells of every change through numbered update hints.
#pragma once

#include "document/EditAction.h"
#include "document/LineBuffer.h"
#include "document/TextPos.h"
#include "document/UndoManager.h"
#include "document/ViewUpdate.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

class CLanguage;
class LanguageLookup;
class LineRecolourer;

class CTextDoc {
public:
    CTextDoc();
    ~CTextDoc();
    CTextDoc(const CTextDoc&) = delete;
    CTextDoc& operator=(const CTextDoc&) = delete;

    LineBuffer& Buffer() { return m_buffer; }
    const LineBuffer& Buffer() const { return m_buffer; }
    UndoManager& GetUndoManager() { return m_undo; }
    const UndoManager& GetUndoManager() const { return m_undo; }

    // ---- The edits actions make -------------------------------------------------------------
    // Inserts at the clamped position, re-colours from the first changed line, marks the
    // document modified and reports the change to the views (with the running action's hint,
    // or at once with hint 2 when no action runs). Answers the position after the text; the
    // clamped position itself when nothing was inserted (empty text, read-only, out of memory).
    TEXTPOS InsertText(TEXTPOS pos, const char* text, size_t length);
    TEXTPOS InsertText(TEXTPOS pos, std::string_view text) {
        return InsertText(pos, text.data(), text.size());
    }
    // Deletes the range (ends as for LineBuffer::DeleteRange); an empty range changes nothing.
    // False when the document is read-only or memory ran out.
    bool DeleteText(TEXTPOS start, TEXTPOS end);

    // ---- Actions ----------------------------------------------------------------------------
    bool Execute(std::unique_ptr<EditAction> action, bool record = true) {
        return m_undo.Execute(std::move(action), record);
    }
    bool Undo() { return m_undo.Undo(); }
    bool Redo() { return m_undo.Redo(); }

    // ---- Views ------------------------------------------------------------------------------
    void AddObserver(DocObserver* observer);
    // Safe while the observers are being told of an update.
    void RemoveObserver(DocObserver* observer);
    // Tells every observer but `sender`. Hint 9 first marks every line for re-colouring; hint 1
    // first gives a document without a language the one its file name calls for and marks
    // every line (OnPreferencesChanged also sets the undo capacity).
    void UpdateAllViews(int hint, DocObserver* sender = nullptr);
    void UpdateAllViews(int hint, const ChangeRecord& change, DocObserver* sender = nullptr);
    void UpdateAllViews(int hint, std::string_view path, DocObserver* sender = nullptr);
    // Preferences changed: the undo capacity becomes `undoMax` (the UndoMax setting), then hint 1.
    void OnPreferencesChanged(int undoMax);
    // Every line must be re-coloured (hint 9).
    void RecolourAll() { UpdateAllViews(kHintRecolourAll); }

    // ---- State ------------------------------------------------------------------------------
    bool IsModified() const { return m_modified; }
    // A change of the mark is document-level state: the views get hint 10.
    void SetModified(bool modified);
    // Edits of a read-only document are refused (undoable actions with the refusal sound).
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    const std::string& PathName() const { return m_pathName; }
    void SetPathName(const std::string& path) { m_pathName = path; }
    const CLanguage* Language() const { return m_language; }
    void SetLanguage(const CLanguage* language) { m_language = language; }

    // ---- Collaborators (none set: nothing happens) ------------------------------------------
    void SetRecolourer(LineRecolourer* recolourer) { m_recolourer = recolourer; }
    void SetLanguageLookup(LanguageLookup* lookup) { m_languageLookup = lookup; }

private:
    friend class UndoManager;
    // The undo manager brackets each Do and Undo, so that the edits it makes are reported as
    // one change record with the action's hint.
    void BeginChange();
    void EndChange(int hint, CTextView* targetView);
    void NoteChange(TEXTPOS start, TEXTPOS end, bool multiLine);
    void RecolourAfterEdit(int line, bool force);
    void Notify(const ViewUpdate& update, DocObserver* sender);

    struct PendingChange {
        bool changed = false;
        ChangeRecord record;
    };

    LineBuffer m_buffer;
    UndoManager m_undo;
    std::vector<DocObserver*> m_observers;
    int m_notifying = 0;
    std::vector<PendingChange> m_pending;
    bool m_modified = false;
    bool m_readOnly = false;
    std::string m_pathName;
    const CLanguage* m_language = nullptr;
    LineRecolourer* m_recolourer = nullptr;
    LanguageLookup* m_languageLookup = nullptr;
};

} // namespace korv
