// What a document needs from the user beyond message boxes (which go through the Prompter): the
// passphrase dialogs, the autosave-recovery dialog, the remembered-settings question with its
// "don't ask again" box, status-bar texts and the recovery notice. The Qt layer implements it
// with real dialogs; tests script it; batch runs take the cautious answer.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace korv {

class CTextDoc;

// The dialogs' own texts.
inline constexpr char kEncryptionTitle[] = "Encryption passphrase";
inline constexpr char kEncryptionNote[] =
    "NOTE.  This passphrase will be used to encrypt this file.  Please remember it, otherwise you will "
    "not be able to decrypt it when you next open this file.";
inline constexpr char kPassphrasesMustMatch[] = "The passphrases must match (or both be empty)";
inline constexpr char kDecryptionTitle[] = "Decryption passphrase";
inline constexpr char kDecryptionText[] =
    "This file was marked as being encrypted by Korvanel when it was last saved.  To decrypt it, enter "
    "the same passphrase that it was encrypted with.";
inline constexpr char kSaveAsTitle[] = "Save As";
inline constexpr char kSaveAsEncryptedTitle[] = "Save As (encrypted)";
inline constexpr char kRecoveryTitle[] = "Autosave Recover";
inline constexpr char kRecoveryCause1[] = "1. Another program is editing the same file.";
inline constexpr char kRecoveryCause1Note[] =
    "If this is the case, be careful not to end up with two instances of the same file.  Proceed with "
    "caution.";
inline constexpr char kRecoveryCause2[] = "2. An edit session for this file crashed.";
inline constexpr char kRecoveryCause2Note[] =
    "If this is the case, choose 'Recover' to recover changes (see Help for more details on how this is "
    "done).";
// The recovery dialog's buttons, in the order of RecoveryAnswer.
inline constexpr const char* kRecoveryButtons[] = {"&Edit anyway", "&Recover", "&Delete it", "&Help",
                                                   "&Cancel"};

// The encryption dialog accepts two equal fields (both empty: no encryption).
inline bool PassphrasesAccepted(const std::string& passphrase, const std::string& confirmation) {
    return passphrase == confirmation;
}

// The Save As dialog's title for the passphrase it holds.
inline const char* SaveAsTitle(const std::string& passphrase) {
    return passphrase.empty() ? kSaveAsTitle : kSaveAsEncryptedTitle;
}

enum class RecoveryAnswer { EditAnyway, Recover, DeleteIt, Help, Cancel };

struct RecoveryQuestion {
    std::string found;   // "Found an autosave file '%s' dated %s"
    std::string opening; // "while opening\n'%s'\ndated %s."
    std::string autosavePath;
    std::string path;
};

class DocumentQuestions {
public:
    virtual ~DocumentQuestions() = default;
    // The decryption dialog for the file; false when the user cancels.
    virtual bool AskDecryptionPassphrase(const std::string& path, std::string& passphrase) = 0;
    // The encryption dialog (the Save As dialog's extra button), starting from the current
    // passphrase; false when the user cancels. An empty answer means "save as plain text".
    virtual bool AskEncryptionPassphrase(std::string& passphrase) = 0;
    // The autosave recovery dialog. "&Help" shows the help and comes back here: the document
    // asks again after ShowHelp.
    virtual RecoveryAnswer AskRecovery(const RecoveryQuestion& question) = 0;
    virtual void ShowHelp(const std::string& topic) = 0;
    // The remembered-settings question (Yes/No with a "don't ask again" check box); true for yes.
    virtual bool AskUseRememberedSettings(const std::string& text, bool& dontAskAgain) = 0;
    // A short result for the status bar.
    virtual void ShowStatus(const std::string& text) = 0;
    // A document was loaded from its autosave file ("&Recover"); called from a post to the main
    // thread once the open has finished, so the main frame can finish the recovery.
    virtual void RecoveryLoaded(CTextDoc& doc) = 0;
};

// The program's questions; a batch implementation until the application installs its own.
DocumentQuestions& CurrentDocumentQuestions();
// Installs (not owned); nullptr restores the batch implementation.
void SetDocumentQuestions(DocumentQuestions* questions);
DocumentQuestions* InstalledDocumentQuestions();

// For unattended runs: no passphrase (an encrypted file stays undecrypted), recovery "&Cancel"
// (the file is read and the autosave file kept), remembered settings not applied; status texts
// go to the trace.
class BatchDocumentQuestions : public DocumentQuestions {
public:
    bool AskDecryptionPassphrase(const std::string& path, std::string& passphrase) override;
    bool AskEncryptionPassphrase(std::string& passphrase) override;
    RecoveryAnswer AskRecovery(const RecoveryQuestion& question) override;
    void ShowHelp(const std::string& topic) override;
    bool AskUseRememberedSettings(const std::string& text, bool& dontAskAgain) override;
    void ShowStatus(const std::string& text) override;
    void RecoveryLoaded(CTextDoc& doc) override;
};

// For tests: installs itself, records every question and answers from its scripts; an empty
// script cancels (passphrases), answers "&Cancel" (recovery) or no (remembered settings).
class ScriptedDocumentQuestions : public DocumentQuestions {
public:
    ScriptedDocumentQuestions() : m_previous(InstalledDocumentQuestions()) { SetDocumentQuestions(this); }
    ~ScriptedDocumentQuestions() override { SetDocumentQuestions(m_previous); }
    ScriptedDocumentQuestions(const ScriptedDocumentQuestions&) = delete;
    ScriptedDocumentQuestions& operator=(const ScriptedDocumentQuestions&) = delete;

    // The next passphrase dialog answers this passphrase, or is cancelled.
    void ScriptPassphrase(const std::string& passphrase) { m_passphrases.push_back({true, passphrase}); }
    void ScriptCancelPassphrase() { m_passphrases.push_back({false, {}}); }
    void ScriptRecovery(RecoveryAnswer answer) { m_recoveries.push_back(answer); }
    void ScriptSettings(bool yes, bool dontAskAgain) { m_settings.push_back({yes, dontAskAgain}); }

    bool AskDecryptionPassphrase(const std::string& path, std::string& passphrase) override;
    bool AskEncryptionPassphrase(std::string& passphrase) override;
    RecoveryAnswer AskRecovery(const RecoveryQuestion& question) override;
    void ShowHelp(const std::string& topic) override { helpShown.push_back(topic); }
    bool AskUseRememberedSettings(const std::string& text, bool& dontAskAgain) override;
    void ShowStatus(const std::string& text) override { statusTexts.push_back(text); }
    void RecoveryLoaded(CTextDoc& doc) override { recovered.push_back(&doc); }

    std::vector<std::string> decryptionPaths;
    int encryptionAsked = 0;
    std::vector<RecoveryQuestion> recoveryQuestions;
    std::vector<std::string> helpShown;
    std::vector<std::string> settingsQuestions;
    std::vector<std::string> statusTexts;
    std::vector<CTextDoc*> recovered;

private:
    struct Passphrase {
        bool ok;
        std::string text;
    };
    struct Settings {
        bool yes;
        bool dontAskAgain;
    };
    bool NextPassphrase(std::string& passphrase);

    DocumentQuestions* m_previous;
    std::deque<Passphrase> m_passphrases;
    std::deque<RecoveryAnswer> m_recoveries;
    std::deque<Settings> m_settings;
};

} // namespace korv
