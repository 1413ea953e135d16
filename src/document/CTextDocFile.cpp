// CTextDoc and the disk: open, read, save, autosave, external changes, reload, read-only state,
// remembered per-file settings and close.
#include "document/AutosaveName.h"
#include "document/BackupPath.h"
#include "document/CTextDoc.h"
#include "document/DocumentQuestions.h"
#include "document/DocumentReader.h"
#include "document/DocumentStreamReader.h"
#include "document/DocumentWriter.h"
#include "document/EncryptedFile.h"
#include "document/FileHistory.h"
#include "document/FileList.h"
#include "document/FileTimes.h"
#include "document/FileType.h"
#include "document/FtpConnection.h"
#include "document/LineEnd.h"
#include "document/LineSplitter.h"
#include "document/SafeFileWriter.h"
#include "platform/Dispatcher.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Sound.h"
#include "platform/Stopwatch.h"
#include "platform/Trace.h"
#include "settings/Preferences.h"
#include "syntax/CLanguage.h"
#include "syntax/CLanguages.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace korv {
namespace {

// The recovery dialog may be asked again after each "&Help"; a dialog that only ever answers
// "&Help" must not hold the open for ever.
constexpr int kMaxRecoveryQuestions = 50;

// Routes a status-bar text through whichever document-questions object is current. Reads and saves
// report their timing this way.
void ShowStatus(const std::string& text) {
    CurrentDocumentQuestions().ShowStatus(text);
}

// This one error message serves local saves, FTP uploads and autosaves. The quoted path comes
// first and the reason follows on its own line.
void ReportFailedSave(const std::string& path, const std::string& reason) {
    CurrentPrompter().Message(StrFormat("Could not save \"%s\".\n%s", path.c_str(), reason.c_str()),
                              PromptIcon::Error);
}

} // namespace

// All three accessors resolve the environment on every call rather than caching it, so a
// SetEnvironment made after construction takes effect at the next lookup.
CPreferences& CTextDoc::Preferences() const {
    return m_environment.preferences ? *m_environment.preferences : Prefs();
}

CLanguages& CTextDoc::LanguageCollection() const {
    return m_environment.languages ? *m_environment.languages : Languages();
}

CFileList& CTextDoc::FileList() const {
    return m_environment.fileList ? *m_environment.fileList : FileHistory();
}

// ---- New and open -------------------------------------------------------------------------------

bool CTextDoc::OnNewDocument() {
    // Resets all the file state an earlier load could have left behind. Clearing only the buffer
    // would keep colouring states and undo steps that refer to lines of the old text.
    m_buffer->Clear();
    m_colouring->ForgetLineStates();
    m_undo.Clear();
    m_pathName.clear();
    // Lines end as this system's programs expect (a script written here must run here).
    m_fileType = kLineEndUnix;
    m_encoding = TextEncoding::Utf8;
    // Clearing the user's encoding choice lets the next file read detect its encoding instead of
    // keeping one chosen for the old text.
    m_encodingChosen = false;
    m_tabSize = Preferences().TabSize();
    m_createdTime = NowNs();
    m_fileTime = 0;
    m_changeReported = false;
    m_passphrase.clear();
    m_keepFile = false;
    m_autosavePath.clear();
    m_language = nullptr;
    // Going through SetModified clears the title's " *" and the modified-since time, which a plain
    // assignment would not.
    SetModified(false);
    SetReadOnly(false);
    return true;
}

// Reads a file into the document and adopts its line-end type, encoding, passphrase and file time.
// The path, language, tab size and modified state are left to the callers: LoadFile, Reload and
// the recovery branch of OnOpenDocument.
bool CTextDoc::ReadFile(const std::string& path, std::string* error, bool* keptFile) {
    Stopwatch watch;
    DocumentReadOptions options;
    // The reader calls this back for an encrypted file; the passphrase question names the file
    // being read.
    options.askPassphrase = [&path](std::string& passphrase) {
        return CurrentDocumentQuestions().AskDecryptionPassphrase(path, passphrase);
    };
    // A document that holds text reads into a fresh buffer, so that a failure keeps the text.
    std::unique_ptr<LineBuffer> fresh;
    LineBuffer* target = m_buffer.get();
    // An empty buffer is read into directly because there is no text to lose. A reload of a
    // 10-line document reads into the fresh buffer instead, and swaps it in only on success.
    if (m_buffer->LineCount() > 0) {
        try {
            fresh = std::make_unique<LineBuffer>();
        } catch (const std::bad_alloc&) {
            if (error)
                *error = StrFormat("There is not enough memory to hold \"%s\".", path.c_str());
            return false;
        }
        target = fresh.get();
    }
    DocumentReadResult result;
    if (!ReadDocumentFile(path, *target, options, result)) {
        if (error)
            *error = result.message;
        return false;
    }
    if (fresh)
        m_buffer = std::move(fresh);
    // From here the text is the new file's. Old line states and undo steps would index lines that
    // no longer exist.
    m_colouring->ForgetLineStates();
    m_undo.Clear();
    m_fileType = result.fileType;
    // An encoding the user set survives a reload. Otherwise, text that is not valid UTF-8 falls
    // back to Windows-1252.
    if (!m_encodingChosen)
        m_encoding = result.validUtf8 ? TextEncoding::Utf8 : TextEncoding::Cp1252;
    // A plain or undecrypted file clears the passphrase, so the next save writes plain text unless
    // a passphrase is set again.
    m_passphrase = result.decrypted ? result.passphrase : std::string();
    // While keepFile is set, IsReadOnly answers true, so edits of the undecrypted bytes are
    // refused.
    m_keepFile = result.keepFile;
    m_fileTime = result.modTimeNs;
    if (keptFile)
        *keptFile = result.keepFile;
    if (!result.warning.empty())
        CurrentPrompter().Message(result.warning, PromptIcon::Warning);
    ShowStatus(StrFormat("Read \"%s\" as a %s file (%d lines) in %g secs\n", path.c_str(),
                         FileTypeName(m_fileType), m_buffer->LineCount(), watch.Seconds()));
    return true;
}

// With syntax colouring off the document has no language. Otherwise the collection picks one from
// the path and, when there is text, the first line; an empty buffer passes null rather than an
// empty string.
void CTextDoc::ChooseLanguage() {
    if (!Preferences().UseSyntax()) {
        m_language = nullptr;
        return;
    }
    std::string firstLine;
    if (m_buffer->LineCount() > 0)
        firstLine.assign(m_buffer->LineText(0));
    m_language =
        LanguageCollection().ChooseLanguage(m_pathName, m_buffer->LineCount() > 0 ? &firstLine : nullptr);
}

// std::exchange clears the encoding choice for this read, so a fresh open detects the encoding.
// The choice is restored if the read fails, so the shown document keeps its setting.
bool CTextDoc::LoadFile(const std::string& path, std::string* error) {
    const std::string full = AbsolutePath(path);
    const bool chosen = std::exchange(m_encodingChosen, false);
    if (!ReadFile(full, error)) {
        m_encodingChosen = chosen;
        return false;
    }
    // CheckForExternalChange compares against this time only while the file time is 0.
    m_createdTime = NowNs();
    SetPathName(full);
    m_changeReported = false;
    // Freshly loaded text has no autosave file yet; the first autosave claims one.
    m_autosavePath.clear();
    m_tabSize = Preferences().TabSize();
    ChooseLanguage();
    SetModified(false);
    // RefreshReadOnly must come after SetPathName because it stats m_pathName.
    RefreshReadOnly();
    return true;
}

// This replaces the buffer outright with the reader's. Only the failure paths before that swap
// leave the document as it was.
bool CTextDoc::LoadFtpText(DocumentStreamReader& reader, std::unique_ptr<CFtpConnection> connection,
                           std::string* error) {
    Stopwatch watch;
    // Read as a file's bytes are: an encrypted one asks for its passphrase.
    const std::string path =
        connection ? FtpDocumentPath(connection->Host(), connection->RemotePath()) : m_pathName;
    DocumentReadOptions options;
    options.askPassphrase = [&path](std::string& passphrase) {
        return CurrentDocumentQuestions().AskDecryptionPassphrase(path, passphrase);
    };
    DocumentReadResult result;
    try {
        // Finish can throw bad_alloc while assembling lines. That, and a false result with no
        // message, are both reported as lack of memory.
        if (!reader.Finish(options, result)) {
            if (error)
                *error =
                    result.message.empty() ? "There is not enough memory to hold the file." : result.message;
            return false;
        }
        m_buffer = reader.TakeBuffer();
    } catch (const std::bad_alloc&) {
        if (error)
            *error = "There is not enough memory to hold the file.";
        return false;
    }
    const LineEndKind fileType = result.fileType;
    m_colouring->ForgetLineStates();
    m_undo.Clear();
    m_fileType = fileType;
    // There is no m_encodingChosen check here: text from a server always has its encoding
    // detected.
    m_encoding = result.validUtf8 ? TextEncoding::Utf8 : TextEncoding::Cp1252;
    m_passphrase = result.decrypted ? result.passphrase : std::string();
    m_keepFile = result.keepFile;
    // A server file has no local modification time, and CheckForExternalChange skips FTP
    // documents.
    m_fileTime = 0;
    m_createdTime = NowNs();
    m_changeReported = false;
    m_autosavePath.clear();
    m_tabSize = Preferences().TabSize();
    // The status text, language choice and history entry below all read m_pathName, so they must
    // come after the connection is set.
    SetFtpConnection(std::move(connection));
    if (!result.warning.empty())
        CurrentPrompter().Message(result.warning, PromptIcon::Warning);
    ShowStatus(StrFormat("Read \"%s\" as a %s file (%d lines) in %g secs\n", m_pathName.c_str(),
                         FileTypeName(m_fileType), m_buffer->LineCount(), watch.Seconds()));
    ChooseLanguage();
    SetModified(false);
    // Remembered settings are applied after ChooseLanguage so that a remembered language can
    // override the chosen one. They come before the history Add so the entry records the settings
    // in use.
    ApplyRememberedSettings();
    FileList().Add(HistorySource());
    // The LineBuffer object was replaced, so views must drop any reference they held to the old
    // one.
    UpdateAllViews(kHintReloaded);
    return true;
}

bool CTextDoc::OnOpenDocument(const std::string& path) {
    const std::string full = AbsolutePath(path);
    struct stat info;
    // Only a missing file (ENOENT) offers creation. Any other stat failure falls through to the
    // load, which reports its own error.
    if (::stat(full.c_str(), &info) != 0 && errno == ENOENT) {
        PromptRequest ask;
        ask.text = StrFormat("The file \"%s\" does not exist.\nShall I create it for you?", full.c_str());
        ask.buttons = PromptButtons::YesNo;
        ask.icon = PromptIcon::Question;
        if (CurrentPrompter().Ask(ask) != PromptAnswer::Yes)
            return false;
        // With O_EXCL, if the file appeared after the stat, creation fails and the user is told;
        // an existing file is never truncated.
        const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            CurrentPrompter().Message(StrFormat("Could not create \"%s\"", full.c_str()),
                                      PromptIcon::Warning);
            return false;
        }
        ::close(fd);
    }

    // An autosave file beside it: an edit session crashed, or another program edits the file.
    std::string recoverFrom;
    // Opening an autosave file itself never looks for an autosave of that file.
    const std::string autosave = IsAutosaveFileName(full) ? std::string() : ExistingAutosaveFor(full);
    if (!autosave.empty()) {
        int64_t autosaveTime = 0, fileTime = 0;
        // The results are ignored: a time that cannot be read stays 0 and is formatted as such.
        FileModTimeNs(autosave, autosaveTime);
        FileModTimeNs(full, fileTime);
        RecoveryQuestion question;
        question.autosavePath = autosave;
        question.path = full;
        question.found = StrFormat("Found an autosave file '%s' dated %s", autosave.c_str(),
                                   FormatFileTime(autosaveTime).c_str());
        question.opening =
            StrFormat("while opening\n'%s'\ndated %s.", full.c_str(), FormatFileTime(fileTime).c_str());
        RecoveryAnswer answer = RecoveryAnswer::Cancel;
        // Each Help answer shows the help and asks again. After kMaxRecoveryQuestions answers of
        // Help, the answer stays Cancel, which opens the file itself and leaves the autosave file
        // in place.
        for (int asked = 0; asked < kMaxRecoveryQuestions; ++asked) {
            answer = CurrentDocumentQuestions().AskRecovery(question);
            if (answer != RecoveryAnswer::Help)
                break;
            CurrentDocumentQuestions().ShowHelp("Autosave Recover");
            answer = RecoveryAnswer::Cancel;
        }
        // Recover only records the path here. The read happens below so that a failed recovery can
        // fall back to the file.
        if (answer == RecoveryAnswer::Recover)
            recoverFrom = autosave;
        else if (answer == RecoveryAnswer::DeleteIt)
            ::unlink(autosave.c_str());
    }

    std::string error;
    bool recovered = false;
    // A failed recovery read is reported, then the file itself is loaded as if Cancel had been
    // chosen; the autosave file stays.
    if (!recoverFrom.empty()) {
        recovered = ReadFile(recoverFrom, &error);
        if (!recovered)
            CurrentPrompter().Message(error, PromptIcon::Error);
    }
    if (recovered) {
        // The text is the autosave file's; the document is the file, with the changes unsaved.
        m_createdTime = NowNs();
        // The path is the real file, not the autosave, so saves go to the file. m_autosavePath
        // remembers the autosave so that a save or close deletes it, and later autosaves overwrite
        // it instead of claiming a new name.
        SetPathName(full);
        m_changeReported = false;
        m_tabSize = Preferences().TabSize();
        ChooseLanguage();
        int64_t fileTime = 0;
        // The file's own time replaces the autosave's time that ReadFile set, so the file is not
        // reported as changed outside the editor.
        m_fileTime = FileModTimeNs(full, fileTime) ? fileTime : 0;
        m_autosavePath = recoverFrom;
        RefreshReadOnly();
        // The document is marked modified last because the recovered changes are not in the file
        // yet.
        SetModified(true);
    } else if (!LoadFile(full, &error)) {
        CurrentPrompter().Message(error, PromptIcon::Error);
        return false;
    }
    ApplyRememberedSettings();
    FileList().Add(HistorySource());
    if (recovered) {
        std::weak_ptr<bool> alive = m_alive;
        // The recovery notice runs after the open returns. m_alive dies with the document, so the
        // weak_ptr expires and a notice for a destroyed document does nothing.
        MainDispatcher().Post([this, alive]() {
            if (alive.lock())
                CurrentDocumentQuestions().RecoveryLoaded(*this);
        });
    }
    return true;
}

// Restores bookmarks silently. The remembered language and tab size follow FileOpenAction: 2
// applies them, 1 ignores them, and any other value asks the user.
void CTextDoc::ApplyRememberedSettings() {
    FileListEntry* entry = FileList().Find(m_pathName);
    if (!entry)
        return;
    for (int line : BookmarkLines(entry->bookmarks)) {
        // Bookmarks past the end of a file that has since got shorter are dropped.
        if (line >= 0 && line < m_buffer->LineCount())
            m_buffer->SetBookmarked(line, true);
    }
    // An entry without a language (or one no longer defined) says nothing about it.
    const CLanguage* remembered = nullptr;
    if (Preferences().UseSyntax() && !entry->language.empty())
        remembered = LanguageCollection().FindByName(entry->language);
    // For example, a remembered tab size of 4 against a current 8, with the same language, gives
    // only tabDiffers. The question then reads "you had the tab size set to 4 (default is 8)".
    const bool languageDiffers = remembered && remembered != m_language;
    const bool tabDiffers = entry->tabSize > 0 && entry->tabSize != m_tabSize;
    if (!languageDiffers && !tabDiffers)
        return;
    bool apply = false;
    const int action = Preferences().FileOpenAction();
    if (action == 2) {
        apply = true;
    } else if (action != 1) {
        std::string differences;
        if (languageDiffers)
            differences += StrFormat("you had the language set to '%s' (default is %s)\n",
                                     entry->language.c_str(), LanguageDisplayName().c_str());
        if (tabDiffers) {
            differences += languageDiffers ? "and " : "you had ";
            differences += StrFormat("the tab size set to %d (default is %d)\n", entry->tabSize, m_tabSize);
        }
        const std::string text =
            StrFormat("The last time you edited '%s',\n%s\nShall I use these settings again?",
                      m_pathName.c_str(), differences.c_str());
        bool dontAskAgain = false;
        apply = CurrentDocumentQuestions().AskUseRememberedSettings(text, dontAskAgain);
        // "Don't ask again" turns the answer into the setting, saved at once: yes stores 2 and no
        // stores 1.
        if (dontAskAgain) {
            Preferences().EditValues().fileOpenAction = apply ? 2 : 1;
            Preferences().Save();
        }
    }
    if (!apply)
        return;
    if (tabDiffers)
        m_tabSize = entry->tabSize;
    if (languageDiffers)
        m_language = remembered;
}

// For a server document the entry carries host, user, password and transfer type. For a local file
// those stay at their defaults.
FileListSource CTextDoc::HistorySource() const {
    FileListSource source;
    source.path = m_pathName;
    source.language = m_language ? m_language->Name() : std::string();
    source.tabSize = m_tabSize;
    if (m_ftp) {
        source.host = m_ftp->Host();
        source.user = m_ftp->User();
        source.password = m_ftp->Password();
        source.transferType = m_ftp->TransferType();
    }
    return source;
}

// ---- Save and autosave --------------------------------------------------------------------------

bool CTextDoc::WriteFile(const std::string& path, bool autosave, std::string* error, bool* backupFailed) {
    // Writes through SafeFileWriter and commits only after the open and every write succeeded. A
    // false result or a throw takes the abandon path instead.
    Stopwatch watch;
    SafeFileWriter writer;
    SafeFileWriter::Options options;
    // Autosaves never make a backup. A server document's backup path is built with the FTP flag
    // set.
    if (!autosave && Preferences().Backup())
        options.backupPath = BackupPathFor(path, Preferences(), m_ftp != nullptr);
    // Autosave files hold the user's text in folders others may read: only the user reads them.
    if (autosave)
        options.newFileMode = 0600;
    bool ok = false;
    try {
        // Plain text streams to the writer part by part. The encrypted form is built whole in
        // memory first, because its header is made from the payload's size.
        if (m_passphrase.empty()) {
            options.expectedSize = DocumentTextSize(*m_buffer, m_fileType);
            ok = writer.Open(path, options) &&
                 WriteDocumentText(*m_buffer, m_fileType, [&writer](const char* data, size_t size) {
                     return writer.Write(data, size);
                 });
        } else {
            std::string payload = EncryptDocumentPayload(DocumentText(*m_buffer, m_fileType), m_passphrase);
            const std::string header = EncryptedFileHeader(payload.size());
            options.expectedSize = header.size() + payload.size();
            ok = writer.Open(path, options) && writer.Write(header.data(), header.size()) &&
                 writer.Write(payload.data(), payload.size());
        }
        // The && chain means a failed open or write never reaches Commit.
        ok = ok && writer.Commit();
    } catch (const std::bad_alloc&) {
        writer.Abandon();
        if (error)
            *error = "There is not enough memory to write it.";
        if (backupFailed)
            *backupFailed = false;
        return false;
    }
    if (backupFailed)
        *backupFailed = writer.BackupFailed();
    if (!ok) {
        if (error)
            *error = std::strerror(writer.Error());
        return false;
    }
    // A save names the file written (Save As of an untitled document too); an autosave names
    // the document.
    const std::string name = !autosave ? path : m_pathName.empty() ? m_title : m_pathName;
    ShowStatus(StrFormat(autosave ? "\"%s\" auto-saved as a %s file (%d lines) in %g secs"
                                  : "\"%s\" saved as a %s file (%d lines) in %g secs",
                         name.c_str(), FileTypeName(m_fileType), m_buffer->LineCount(), watch.Seconds()));
    return true;
}

// Builds the whole text in memory and uploads it in one call. The connection's remote path is
// switched to the target only for the upload, and restored on failure.
bool CTextDoc::SaveOverFtp(const std::string& path) {
    Stopwatch watch;
    const std::string remote = FtpRemotePathOf(path, m_ftp->Host());
    std::string bytes;
    try {
        if (m_passphrase.empty()) {
            bytes = DocumentText(*m_buffer, m_fileType);
        } else {
            std::string payload = EncryptDocumentPayload(DocumentText(*m_buffer, m_fileType), m_passphrase);
            bytes = EncryptedFileHeader(payload.size()) + payload;
        }
    } catch (const std::bad_alloc&) {
        ReportFailedSave(path, "There is not enough memory to write it.");
        return false;
    }
    const std::string previous = m_ftp->RemotePath();
    // Pointing the connection at the new remote name first makes a Save As on the same site write
    // the new file.
    m_ftp->SetRemotePath(remote);
    std::string error;
    if (!m_ftp->Upload(bytes, &error)) {
        // The document stays as it was: modified, and named as before.
        m_ftp->SetRemotePath(previous);
        ReportFailedSave(path, error);
        return false;
    }
    ShowStatus(StrFormat("\"%s\" saved as a %s file (%d lines) in %g secs", path.c_str(),
                         FileTypeName(m_fileType), m_buffer->LineCount(), watch.Seconds()));
    // renamed must be computed before SetPathName overwrites the old path.
    const bool renamed = path != m_pathName;
    SetPathName(path);
    if (renamed)
        ChooseLanguage();
    m_changeReported = false;
    SetModified(false);
    UpdateAllViews(kHintSaved, std::string_view(m_pathName));
    return true;
}

bool CTextDoc::OnSaveDocument(const std::string& path) {
    // A document of a server is saved there, under any name on the same site; a name on this
    // machine makes it a local file.
    if (m_ftp && !FtpRemotePathOf(path, m_ftp->Host()).empty())
        return SaveOverFtp(path);
    const std::string full = AbsolutePath(path);
    std::string error;
    bool backupFailed = false;
    const bool written = WriteFile(full, false, &error, &backupFailed);
    // The backup warning is only a warning: the save carries on, and it may still succeed.
    if (backupFailed) {
        const std::string backup = BackupPathFor(full, Preferences(), false);
        CurrentPrompter().Message(
            StrFormat("Couldn't create backup '%s' - carrying on saving '%s' regardless", backup.c_str(),
                      full.c_str()),
            PromptIcon::Warning);
    }
    if (!written) {
        ReportFailedSave(full, error);
        return false;
    }
    int64_t fileTime = 0;
    // The time after writing becomes the one CheckForExternalChange compares with, so the save
    // itself does not look like an outside change.
    m_fileTime = FileModTimeNs(full, fileTime) ? fileTime : 0;
    // The autosave file held only unsaved changes, and those are now in the file.
    DeleteAutosaveFile();
    // Once saved to a local name, the document stops being a server document.
    m_ftp.reset();
    const bool renamed = full != m_pathName;
    SetPathName(full);
    // A new name may call for another language; the same name keeps the one the user chose.
    if (renamed)
        ChooseLanguage();
    m_changeReported = false;
    SetModified(false);
    // Reads the permissions of the file just written, which may have a new name.
    RefreshReadOnly();
    UpdateAllViews(kHintSaved, std::string_view(m_pathName));
    return true;
}

bool CTextDoc::IsAutosaveDue(int64_t nowNs) const {
    // m_modifiedSince is 0 while the document is clean or just autosaved, so only edits since then
    // count.
    if (!Preferences().AutoSave() || m_autosaveDisabled || m_modifiedSince == 0 || m_ftp || m_closing)
        return false;
    if (IsAutosaveFileName(m_pathName))
        return false;
    // AutoSaveInt is in seconds and is widened to 64 bits before scaling to nanoseconds. For
    // example, 60 with the first edit at t is due from t + 60000000000.
    return nowNs - m_modifiedSince >= static_cast<int64_t>(Preferences().AutoSaveInt()) * 1000000000;
}

bool CTextDoc::AutosaveNow() {
    if (m_autosaveDisabled || m_ftp || IsAutosaveFileName(m_pathName))
        return false;
    std::string error;
    // Only the first autosave claims a name; later ones overwrite that same file.
    const bool claimed = m_autosavePath.empty();
    const std::string target = m_autosavePath.empty() ? ClaimAutosavePath(&error) : m_autosavePath;
    // With no free name, autosave is switched off for this document, so the timer does not report
    // the same failure at every interval.
    if (target.empty()) {
        ReportFailedSave(AutosavePathFor(m_pathName, m_title), error);
        m_autosaveDisabled = true;
        return false;
    }
    Trace("Autosaving '%s' to '%s'...\n", PathDisplayName().c_str(), target.c_str());
    if (!WriteFile(target, true, &error, nullptr)) {
        // Only a name claimed in this call is removed. A file from an earlier autosave stays.
        if (claimed)
            ::unlink(target.c_str()); // the empty file that held the name
        ReportFailedSave(target, error);
        if (IsAutosaveFileName(target))
            m_autosaveDisabled = true;
        return false;
    }
    m_autosavePath = target;
    // Resetting the time makes IsAutosaveDue wait for the next edit; the modified mark stays.
    m_modifiedSince = 0;
    return true;
}

std::string CTextDoc::ClaimAutosavePath(std::string* error) const {
    // An autosave file this document did not write holds another session's work (a crash, or
    // another editor on the same file): it stays until the user recovers or deletes it, and this
    // document takes the next free name. Creating the file exclusively claims the name, so two
    // sessions never pick the same one.
    int lastError = EEXIST;
    // Tries the numbered names from 1 upward. Any error other than EEXIST, such as a folder that
    // cannot be written, stops the search and is reported.
    for (int number = 1; number <= kMaxAutosaveNumber; ++number) {
        const std::string candidate = AutosavePathFor(m_pathName, m_title, number);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        lastError = errno;
        if (lastError != EEXIST)
            break;
    }
    // If every number is taken, lastError is still EEXIST, which is reported as every name being
    // taken.
    if (error)
        *error = lastError == EEXIST ? std::string("Every autosave name for it is taken.")
                                     : std::string(std::strerror(lastError));
    return std::string();
}

// The path is cleared even when unlink fails, so the next autosave claims a fresh name.
void CTextDoc::DeleteAutosaveFile() {
    if (!m_autosavePath.empty())
        ::unlink(m_autosavePath.c_str());
    m_autosavePath.clear();
}

// ---- External changes and reload ----------------------------------------------------------------

bool CTextDoc::CheckForExternalChange(bool ask) {
    Trace("Checking if '%s' was modified...\n", PathDisplayName().c_str());
    // Once the user declines a reload, no further check runs until a save, load or reload clears
    // m_changeReported.
    if (m_changeReported || m_ftp || m_pathName.empty())
        return false;
    int64_t current = 0;
    if (!FileModTimeNs(m_pathName, current))
        return false;
    // A file time of 0, as after File New, falls back to the creation time.
    const int64_t known = m_fileTime ? m_fileTime : m_createdTime;
    if (current == known)
        return false;
    if (!ask)
        return true;
    // AutoReloadFiles reloads silently only when no unsaved change would be lost. With changes,
    // the user is still asked.
    if (Preferences().AutoReloadFiles() && !m_modified) {
        Reload();
        return true;
    }
    PromptRequest question;
    question.text =
        StrFormat("%s has changed!\n\nCurrent file timestamp: %s\nLast saved/read by Korvanel at: "
                  "%s.\n\nDo you want to reload it?",
                  m_pathName.c_str(), FormatFileTime(current).c_str(), FormatFileTime(known).c_str());
    if (m_modified)
        question.text += "\n(If you do, you will lose the unsaved changes)";
    question.buttons = PromptButtons::YesNo;
    question.icon = PromptIcon::Question;
    // With unsaved changes the default button is the second one, so just confirming keeps the
    // changes.
    question.defaultButton = m_modified ? 1 : 0;
    // Declining sets m_changeReported so that later activations stop asking about the same change.
    if (CurrentPrompter().Ask(question) == PromptAnswer::Yes)
        Reload();
    else
        m_changeReported = true;
    return true;
}

bool CTextDoc::Reload() {
    std::string error;
    // An untitled document fails at once. Because ReadFile keeps the text when a read fails, the
    // message is the only effect.
    if (m_pathName.empty() || !ReadFile(m_pathName, &error)) {
        CurrentPrompter().Message(StrFormat("Could not reload \"%s\"!", m_pathName.c_str()),
                                  PromptIcon::Warning);
        return false;
    }
    m_changeReported = false;
    SetModified(false);
    RefreshReadOnly();
    // The re-colour and kHintReloaded run after the state updates, so views redraw the new buffer
    // with its read-only and modified state already set.
    RecolourAfterEdit(-1, true);
    UpdateAllViews(kHintReloaded);
    return true;
}

bool CTextDoc::ReloadCommand() {
    // Only a modified document asks first; a clean one reloads at once.
    if (m_modified) {
        PromptRequest question;
        question.text =
            StrFormat("Reload \"%s\" from the disk?\n(You have unsaved changes.  Discard changes?)",
                      PathDisplayName().c_str());
        question.buttons = PromptButtons::YesNo;
        question.icon = PromptIcon::Question;
        question.defaultButton = 1;
        if (CurrentPrompter().Ask(question) != PromptAnswer::Yes)
            return false;
    }
    return Reload();
}

// ---- Read-only state and close ------------------------------------------------------------------

void CTextDoc::RefreshReadOnly() {
    bool readOnly = false;
    struct stat info;
    // Read-only when the owner's write bit is off or access() denies writing, for example a file
    // owned by someone else. A failed stat, an untitled document or an FTP document leaves it
    // writable.
    if (!m_ftp && !m_pathName.empty() && ::stat(m_pathName.c_str(), &info) == 0)
        readOnly = (info.st_mode & S_IWUSR) == 0 || ::access(m_pathName.c_str(), W_OK) != 0;
    SetReadOnly(readOnly);
}

bool CTextDoc::ToggleReadOnly() {
    // For an undecrypted file the toggle only clears m_keepFile; the file on disk is left alone.
    // m_refusalExplained is reset so that the next refusal explains the new state.
    if (m_keepFile) {
        // The user takes the undecrypted bytes as they are.
        m_keepFile = false;
        m_refusalExplained = false;
        UpdateAllViews(kHintDocState);
        return true;
    }
    struct stat info;
    if (m_ftp || m_pathName.empty() || ::stat(m_pathName.c_str(), &info) != 0) {
        PlaySound(SoundId::Refusal);
        return false;
    }
    // Making the file writable adds only the owner's write bit; making it read-only removes all
    // three write bits. For example, 0664 becomes 0444, and toggling again gives 0644.
    const mode_t mode =
        IsReadOnly() ? (info.st_mode | S_IWUSR) : (info.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    // Masking with 07777 keeps only the permission bits and drops the file-type bits that stat
    // reports.
    if (::chmod(m_pathName.c_str(), mode & 07777) != 0) {
        CurrentPrompter().Message(StrFormat("Could not change the read-only state of \"%s\": %s",
                                            m_pathName.c_str(), std::strerror(errno)),
                                  PromptIcon::Warning);
        return false;
    }
    // The state is read back from disk rather than assumed, because a successful chmod need not
    // make access() allow writing, as on a read-only file system.
    RefreshReadOnly();
    return true;
}

void CTextDoc::OnCloseDocument() {
    // m_closing is set first so that IsAutosaveDue refuses any autosave while the document closes.
    m_closing = true;
    DeleteAutosaveFile();
    if (m_pathName.empty())
        return;
    // Collects the bookmarked line indices. A file not yet in the history gets an entry first, and
    // if Add returns null, nothing is stored.
    std::vector<int> lines;
    for (int line = 0; line < m_buffer->LineCount(); ++line) {
        if (m_buffer->IsBookmarked(line))
            lines.push_back(line);
    }
    CFileList& list = FileList();
    FileListEntry* entry = list.Find(m_pathName);
    if (!entry)
        entry = list.Add(HistorySource());
    if (entry)
        list.SetBookmarks(entry, BookmarkText(std::move(lines)));
}

} // namespace korv
