/*
 * Holds the text document's edits, change reporting, observers and title state. Each insert or
 * delete goes to the line buffer, then tells the colouring engine, marks the document modified and
 * reports the change. Between BeginChange and EndChange those reports merge into one record per
 * nesting level. Notification tolerates observers removing themselves. The title carries a
 * trailing " *" while the document is modified.
 */
#include "document/CTextDoc.h"
#include "document/FtpConnection.h"

#include "document/DocumentQuestions.h"
#include "document/FileTimes.h"
#include "document/LanguageLookup.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "syntax/CLanguage.h"

#include <algorithm>

namespace korv {

CTextDoc::CTextDoc()
    : m_buffer(std::make_unique<LineBuffer>()), m_undo(*this), m_colouring(new ColouringEngine(*this)) {}

CTextDoc::~CTextDoc() = default;

// ---- Edits --------------------------------------------------------------------------------------

TEXTPOS CTextDoc::InsertText(TEXTPOS pos, const char* text, size_t length) {
    // The position is clamped before the read-only check, so even a refused insert returns a valid
    // position.
    m_buffer->ClampPosition(pos);
    if (IsReadOnly() || !text || length == 0)
        return pos;
    const TEXTPOS after = m_buffer->InsertText(pos, text, length);
    // An unchanged position means the buffer inserted nothing, so no recolouring, modified flag or
    // change report follows.
    if (after == pos)
        return pos;
    const bool multiLine = after.line != pos.line;
    m_colouring->NoteEdit(pos, pos, after);
    RecolourAfterEdit(pos.line, multiLine);
    SetModified(true);
    NoteChange(pos, after, multiLine);
    return after;
}

bool CTextDoc::DeleteText(TEXTPOS start, TEXTPOS end) {
    if (IsReadOnly())
        return false;
    // The buffer resolves both ends into the range it will delete; an empty result succeeds
    // without marking the document modified.
    const TEXTRANGE range = m_buffer->ResolveRange(start, end);
    start = range.start;
    end = range.end;
    if (start == end)
        return true;
    if (!m_buffer->DeleteRange(start, end))
        return false;
    const bool multiLine = end.line != start.line;
    m_colouring->NoteEdit(start, end, start);
    RecolourAfterEdit(start.line, multiLine);
    SetModified(true);
    // After a delete, the changed range collapses to the start point, and multiLine tells views
    // that lines were removed.
    NoteChange(start, start, multiLine);
    return true;
}

void CTextDoc::RecolourAfterEdit(int line, bool force) {
    m_colouring->RecolourLineAfterEdit(line, force);
}

// ---- Change records -----------------------------------------------------------------------------

void CTextDoc::BeginChange() {
    m_pending.emplace_back();
}

// Edits reported here are not passed up to an enclosing action: each reaches the views once.
void CTextDoc::EndChange(UpdateHint hint, CTextView* targetView) {
    // An EndChange without a matching BeginChange is ignored, and a level whose edits changed
    // nothing notifies no one.
    if (m_pending.empty())
        return;
    PendingChange done = m_pending.back();
    m_pending.pop_back();
    if (!done.changed)
        return;
    done.record.targetView = targetView;
    UpdateAllViews(hint, done.record);
}

void CTextDoc::NoteChange(TEXTPOS start, TEXTPOS end, bool multiLine) {
    ChangeRecord piece;
    piece.start = start;
    piece.multiLine = multiLine;
    piece.range = {start, end};
    if (m_pending.empty()) {
        UpdateAllViews(kHintTextChanged, piece);
        return;
    }
    PendingChange& pending = m_pending.back();
    if (!pending.changed) {
        pending.changed = true;
        pending.record = piece;
        return;
    }
    // Example: edits at 3:5-3:9 and then 2:1-2:4 merge into 2:1-3:9, and multiLine becomes true
    // because the start and end lines differ.
    ChangeRecord& merged = pending.record;
    merged.start = std::min(merged.start, start);
    merged.range.start = std::min(merged.range.start, start);
    merged.range.end = std::max(merged.range.end, end);
    merged.multiLine = merged.multiLine || multiLine || merged.range.start.line != merged.range.end.line;
}

// ---- Views --------------------------------------------------------------------------------------

void CTextDoc::AddObserver(DocObserver* observer) {
    // Null and duplicate observers are not added, so each is notified at most once per update.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void CTextDoc::RemoveObserver(DocObserver* observer) {
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it == m_observers.end())
        return;
    // Erasing during a notification would shift the indices Notify is walking, so the slot is
    // nulled instead.
    if (m_notifying > 0)
        *it = nullptr; // compacted when the outermost notification ends
    else
        m_observers.erase(it);
}

bool CTextDoc::HasObserver(const DocObserver* observer) const {
    return observer && std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

void CTextDoc::Notify(const ViewUpdate& update, DocObserver* sender) {
    ++m_notifying;
    // Observers added during the notification are not told of this update.
    const size_t count = m_observers.size();
    for (size_t i = 0; i < count; ++i) {
        DocObserver* observer = m_observers[i];
        if (observer && observer != sender)
            observer->OnUpdate(*this, update);
    }
    // Only the outermost of nested notifications compacts, once no loop is still indexing the
    // vector.
    if (--m_notifying == 0)
        std::erase(m_observers, nullptr);
}

void CTextDoc::UpdateAllViews(UpdateHint hint, DocObserver* sender) {
    // A preferences change gives a file-backed document without a language a fresh lookup, then a
    // full recolour before the views hear of it.
    if (hint == kHintPreferences && !m_language && m_languageLookup && !m_pathName.empty())
        m_language = m_languageLookup->LanguageForFile(m_pathName);
    if (hint == kHintPreferences || hint == kHintRecolourAll)
        RecolourAfterEdit(-1, true);
    ViewUpdate update;
    update.hint = hint;
    Notify(update, sender);
}

void CTextDoc::UpdateAllViews(UpdateHint hint, const ChangeRecord& change, DocObserver* sender) {
    ViewUpdate update;
    update.hint = hint;
    update.change = &change;
    Notify(update, sender);
}

void CTextDoc::UpdateAllViews(UpdateHint hint, std::string_view path, DocObserver* sender) {
    ViewUpdate update;
    update.hint = hint;
    update.path = path;
    Notify(update, sender);
}

void CTextDoc::OnPreferencesChanged(int undoMax) {
    m_undo.SetCapacity(undoMax);
    UpdateAllViews(kHintPreferences);
}

// ---- State --------------------------------------------------------------------------------------

// Every edit comes here: the modified-since time starts again after an autosave stopped it
// although the document stayed modified.
void CTextDoc::SetModified(bool modified) {
    // Zero means not modified; a further edit while the document is modified keeps the first
    // edit's time.
    if (modified && m_modifiedSince == 0)
        m_modifiedSince = NowNs();
    if (!modified)
        m_modifiedSince = 0;
    if (m_modified == modified)
        return;
    m_modified = modified;
    constexpr std::string_view marker = " *";
    if (modified)
        m_title += marker;
    else if (m_title.ends_with(marker))
        m_title.erase(m_title.size() - marker.size());
    UpdateAllViews(kHintDocState);
}

void CTextDoc::SetTitle(const std::string& title) {
    m_title = title;
    if (m_modified)
        m_title += " *";
}

void CTextDoc::SetPathName(const std::string& path) {
    m_pathName = path;
    if (path.empty())
        return;
    // A file on a server names its site, so that two files of one name on two sites differ.
    if (m_ftp)
        SetTitle(FileNamePart(path) + " (" + m_ftp->Host() + ")");
    else
        SetTitle(FileNamePart(path));
}

void CTextDoc::SetFtpConnection(std::unique_ptr<CFtpConnection> connection) {
    m_ftp = std::move(connection);
    // Setting a connection gives the document its server path and a host-qualified title; clearing
    // one leaves the path as it was.
    if (m_ftp)
        SetPathName(FtpDocumentPath(m_ftp->Host(), m_ftp->RemotePath()));
    RefreshReadOnly();
}

std::string CTextDoc::LanguageDisplayName() const {
    return m_language ? m_language->Name() : std::string("(none)");
}

std::string CTextDoc::PathDisplayName() const {
    return m_pathName.empty() ? std::string("(blank)") : m_pathName;
}

void CTextDoc::SetEncoding(TextEncoding encoding) {
    // Marked as chosen even when the encoding is unchanged, but views hear only of a real change.
    m_encodingChosen = true;
    if (m_encoding == encoding)
        return;
    m_encoding = encoding;
    UpdateAllViews(kHintEncoding);
}

void CTextDoc::SetReadOnly(bool readOnly) {
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    m_refusalExplained = false;
    UpdateAllViews(kHintDocState);
}

void CTextDoc::EditRefused() {
    // Only the first refused edit after a read-only change shows the status message, so repeated
    // typing shows it once.
    if (m_refusalExplained)
        return;
    m_refusalExplained = true;
    std::string name = m_title;
    if (name.ends_with(" *"))
        name.erase(name.size() - 2);
    CurrentDocumentQuestions().ShowStatus(
        m_keepFile
            ? StrFormat("\"%s\" is shown undecrypted, read-only (File > Read Only allows changes)",
                        name.c_str())
            : StrFormat("\"%s\" is read-only: its file may not be written (File > Read Only allows changes)",
                        name.c_str()));
}

} // namespace korv
