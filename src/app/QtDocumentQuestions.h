// The document's questions in the windowed editor: the passphrase dialogs, the autosave recovery
// dialog, the remembered-settings question, the help, the status bar and the end of a recovery.
#pragma once

#include "document/DocumentQuestions.h"

namespace korv {

class CMainFrame;

class QtDocumentQuestions : public DocumentQuestions {
public:
    void SetFrame(CMainFrame* frame) { m_frame = frame; }

    bool AskDecryptionPassphrase(const std::string& path, std::string& passphrase) override;
    bool AskEncryptionPassphrase(std::string& passphrase) override;
    RecoveryAnswer AskRecovery(const RecoveryQuestion& question) override;
    void ShowHelp(const std::string& topic) override;
    bool AskUseRememberedSettings(const std::string& text, bool& dontAskAgain) override;
    void ShowStatus(const std::string& text) override;
    void RecoveryLoaded(CTextDoc& doc) override;

private:
    CMainFrame* m_frame = nullptr;
};

} // namespace korv
