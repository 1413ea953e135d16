// One open text file: its line buffer, its undo manager, its language and flags, its file state
// (type, times, passphrase, autosave) and the views (observers) it tells of every change through
// numbered update hints. Reading and writing the file live in CTextDocFile.cpp.
#pragma once

#include "document/ColouringEngine.h"
#include "document/EditAction.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"
#include "document/TextPos.h"
#include "document/UndoManager.h"
#include "document/ViewUpdate.h"
#include "platform/TextEncoding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

class CFileList;
class CFtpConnection;
class DocumentStreamReader;
class CLanguage;
class CLanguages;
class CPreferences;
class LanguageLookup;
struct FileListSource;

// What a document consults besides itself; nullptr members mean the program's own: Prefs(),
// Languages(), FileHistory(). Tests give their own.
struct DocumentEnvironment {
    CPreferences* preferences = nullptr;
    CLanguages* languages = nullptr;
    CFileList* fileList = nullptr;
};

class CTextDoc {
public:
    CTextDoc();
    ~CTextDoc();
    CTextDoc(const CTextDoc&) = delete;
    CTextDoc& operator=(const CTextDoc&) = delete;

    // The buffer object is replaced when a file is read again, so that a failed reload keeps the
    // text: do not keep the reference across a reload (kHintReloaded).
    LineBuffer& Buffer() { return *m_buffer; }
    const LineBuffer& Buffer() const { return *m_buffer; }
    UndoManager& GetUndoManager() { return m_undo; }
    const UndoManager& GetUndoManager() const { return m_undo; }
    // The document's colouring: one engine and one cache of line states, kept up to date by
    // every edit, shared by the views and the export.
    ColouringEngine& Colouring() { return *m_colouring; }
    const ColouringEngine& Colouring() const { return *m_colouring; }

    // ---- The edits actions make -------------------------------------------------------------
    // Inserts at the clamped position, re-colours from the first changed line, marks the
    // document modified and reports the change to the views (with the running action's hint,
    // or at once with kHintTextChanged when no action runs). Answers the position after the text; the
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
    // Whether the observer is registered (an action checks that its view still exists).
    bool HasObserver(const DocObserver* observer) const;
    // Tells every observer but `sender`. kHintRecolourAll first marks every line for
    // re-colouring; kHintPreferences first gives a document without a language the one its file
    // name calls for and marks every line (OnPreferencesChanged also sets the undo capacity).
    void UpdateAllViews(UpdateHint hint, DocObserver* sender = nullptr);
    void UpdateAllViews(UpdateHint hint, const ChangeRecord& change, DocObserver* sender = nullptr);
    void UpdateAllViews(UpdateHint hint, std::string_view path, DocObserver* sender = nullptr);
    // Preferences changed: the undo capacity becomes `undoMax` (the UndoMax setting), then
    // kHintPreferences.
    void OnPreferencesChanged(int undoMax);
    // Every line must be re-coloured (kHintRecolourAll).
    void RecolourAll() { UpdateAllViews(kHintRecolourAll); }

    // ---- State ------------------------------------------------------------------------------
    bool IsModified() const { return m_modified; }
    // A change of the mark is document-level state: the views get kHintDocState. Becoming modified
    // appends " *" to the title and starts the modified-since time (if not running); becoming
    // clean removes them.
    void SetModified(bool modified);
    // Edits of a read-only document are refused (undoable actions with the refusal sound). A
    // file whose write permission is off is read-only, and so is an encrypted file shown
    // undecrypted, until the user toggles it.
    bool IsReadOnly() const { return m_readOnly || m_keepFile; }
    void SetReadOnly(bool readOnly);
    // An edit was refused because the document is read-only: the first refusal since the state
    // last changed says why on the status bar (a refusal is otherwise only a sound).
    void EditRefused();
    const std::string& PathName() const { return m_pathName; }
    // Also makes the title the file's name.
    void SetPathName(const std::string& path);
    const CLanguage* Language() const { return m_language; }
    void SetLanguage(const CLanguage* language) { m_language = language; }
    // The language's name, or "(none)"; the path, or "(blank)" (status and trace texts).
    std::string LanguageDisplayName() const;
    std::string PathDisplayName() const;
    // The window title: the file name (or the name the framework gave an untitled document),
    // with " *" while modified.
    const std::string& Title() const { return m_title; }
    void SetTitle(const std::string& title);

    // ---- File state -------------------------------------------------------------------------
    void SetEnvironment(const DocumentEnvironment& environment) { m_environment = environment; }
    // kLineEndUnix "UNIX", kLineEndDos "DOS", kLineEndMac "Mac", kLineEndBinary "Binary" (each
    // line its own): how the lines are ended when the file is written.
    LineEndKind FileType() const { return m_fileType; }
    void SetFileType(LineEndKind type) { m_fileType = type; }
    // How the bytes are read as characters: UTF-8 when the file read was valid UTF-8 (and for a
    // new document), Windows-1252 otherwise. Setting it changes no byte; the views get
    // kHintEncoding. An encoding set here is the user's choice: a reload keeps it (opening a file
    // detects the encoding afresh).
    TextEncoding Encoding() const { return m_encoding; }
    void SetEncoding(TextEncoding encoding);
    int TabSize() const { return m_tabSize; }
    void SetTabSize(int tabSize) { m_tabSize = tabSize; }
    // Non-empty: every save writes the encrypted form.
    const std::string& Passphrase() const { return m_passphrase; }
    void SetPassphrase(const std::string& passphrase) { m_passphrase = passphrase; }
    // Times in nanoseconds since the epoch; 0 when there is none.
    int64_t CreatedTime() const { return m_createdTime; }
    int64_t FileTime() const { return m_fileTime; }
    int64_t ModifiedSince() const { return m_modifiedSince; }
    bool AutosaveDisabled() const { return m_autosaveDisabled; }
    // The autosave file this document wrote or recovered from; empty when there is none.
    const std::string& AutosavePathName() const { return m_autosavePath; }
    bool IsClosing() const { return m_closing; }
    bool ChangeReported() const { return m_changeReported; }
    // A document opened from an FTP server carries its connection (saved through it); its path
    // is "//host/dir/name" and its title names the site.
    CFtpConnection* FtpConnection() const { return m_ftp.get(); }
    void SetFtpConnection(std::unique_ptr<CFtpConnection> connection);
    // An encrypted file was loaded undecrypted (cancelled, or a damaged header).
    bool ShowsUndecryptedFile() const { return m_keepFile; }

    // ---- File operations (CTextDocFile.cpp) -------------------------------------------------
    // File New: empty, "DOS", created now, language from the default.
    bool OnNewDocument();
    // Open with the create prompt, the autosave recovery question, the language, the remembered
    // settings and the file history. False when not loaded (the user was told why).
    bool OnOpenDocument(const std::string& path);
    // Opens text received from an FTP server (read as it arrived by `reader`, which this
    // finishes) as the file at the connection's remote path, with the language, the remembered
    // settings and a file-history entry that carries the site. False (nothing changed) when the
    // text cannot be held.
    bool LoadFtpText(DocumentStreamReader& reader, std::unique_ptr<CFtpConnection> connection,
                     std::string* error);
    // Loads the file without any question but an encrypted file's passphrase, sets the path, the
    // language and the times. False with the reason in `error` (nothing shown).
    bool LoadFile(const std::string& path, std::string* error);
    // Writes the document to `path` (backup first when the Backup setting says so) and makes it
    // the document's path. On failure the file on disk is as it was, the document stays
    // modified and the user has been told.
    bool OnSaveDocument(const std::string& path);
    // The view was activated: asks (or, with AutoReloadFiles, reloads) when the file changed on
    // disk. `ask` false only notes whether it changed. Answers whether the file had changed.
    bool CheckForExternalChange(bool ask = true);
    // Reads the file again; the text in memory is kept when that fails.
    bool Reload();
    // The user's reload command: asks first when the document is modified.
    bool ReloadCommand();
    // Autosave: the rule and the write (the main frame's timer calls them).
    bool IsAutosaveDue(int64_t nowNs) const;
    bool AutosaveNow();
    // Deletes this document's autosave file and records its bookmarks in the file history.
    void OnCloseDocument();
    // Reads the file's write permission again (untitled, FTP or unexaminable: writable).
    void RefreshReadOnly();
    // The read-only toggle command: sets or clears the file's write permission on disk.
    bool ToggleReadOnly();
    // What the file history takes from this document.
    FileListSource HistorySource() const;

    // ---- Collaborators (none set: nothing happens) ------------------------------------------
    void SetLanguageLookup(LanguageLookup* lookup) { m_languageLookup = lookup; }

private:
    friend class UndoManager;
    // The undo manager brackets each Do and Undo, so that the edits it makes are reported as
    // one change record with the action's hint.
    void BeginChange();
    void EndChange(UpdateHint hint, CTextView* targetView);
    void NoteChange(TEXTPOS start, TEXTPOS end, bool multiLine);
    void RecolourAfterEdit(int line, bool force);
    void Notify(const ViewUpdate& update, DocObserver* sender);

    struct PendingChange {
        bool changed = false;
        ChangeRecord record;
    };

    bool ReadFile(const std::string& path, std::string* error, bool* keptFile = nullptr);
    bool WriteFile(const std::string& path, bool autosave, std::string* error, bool* backupFailed);
    bool SaveOverFtp(const std::string& path);
    void ChooseLanguage();
    void ApplyRememberedSettings();
    void DeleteAutosaveFile();
    // A free autosave name for this document, created empty so that it is ours; "" on failure.
    std::string ClaimAutosavePath(std::string* error) const;
    CPreferences& Preferences() const;
    CLanguages& LanguageCollection() const;
    CFileList& FileList() const;

    std::unique_ptr<LineBuffer> m_buffer;
    UndoManager m_undo;
    std::unique_ptr<ColouringEngine> m_colouring;
    std::vector<DocObserver*> m_observers;
    int m_notifying = 0;
    std::vector<PendingChange> m_pending;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_refusalExplained = false;
    std::string m_pathName;
    std::string m_title;
    const CLanguage* m_language = nullptr;
    DocumentEnvironment m_environment;
    LineEndKind m_fileType = kLineEndUnix;
    TextEncoding m_encoding = TextEncoding::Utf8;
    bool m_encodingChosen = false;
    int m_tabSize = 0;
    std::string m_passphrase;
    int64_t m_createdTime = 0;
    int64_t m_fileTime = 0;
    int64_t m_modifiedSince = 0;
    bool m_autosaveDisabled = false;
    std::string m_autosavePath;
    bool m_closing = false;
    bool m_changeReported = false;
    bool m_keepFile = false;
    std::unique_ptr<CFtpConnection> m_ftp;
    // Posted work (the recovery notice) checks that the document still exists.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    LanguageLookup* m_languageLookup = nullptr;
};

} // namespace korv
