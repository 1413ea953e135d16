/*
 * Answers the document's questions with modal dialogs and passes status text and finished
 * recoveries to the main frame. Each dialog is parented on the open modal widget when there is
 * one, else on the frame, so a question raised from inside another dialog stacks above it.
 */
#include "app/QtDocumentQuestions.h"

#include "app/MainFrame.h"
#include "platform/Trace.h"
#include "ui/HelpTopics.h"
#include "ui/PassphraseDialogs.h"
#include "ui/RecoveryDialog.h"
#include "ui/RememberedSettingsDialog.h"

#include <QApplication>

namespace korv {
namespace {

// The frame pointer is null until SetFrame is called, so with no modal widget open the dialog may
// have no parent.
QWidget* Parent(CMainFrame* frame) {
    QWidget* active = QApplication::activeModalWidget();
    return active ? active : frame;
}

} // namespace

bool QtDocumentQuestions::AskDecryptionPassphrase(const std::string& path, std::string& passphrase) {
    DecryptionPassphraseDialog dialog(QString::fromStdString(path), Parent(m_frame));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    passphrase = dialog.Passphrase().toStdString();
    return true;
}

bool QtDocumentQuestions::AskEncryptionPassphrase(std::string& passphrase) {
    EncryptionPassphraseDialog dialog(QString::fromStdString(passphrase), Parent(m_frame));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    passphrase = dialog.Passphrase().toStdString();
    return true;
}

RecoveryAnswer QtDocumentQuestions::AskRecovery(const RecoveryQuestion& question) {
    RecoveryDialog dialog(question, Parent(m_frame));
    // The answer is read however the dialog was closed, so dismissing it still yields whatever
    // Answer reports.
    dialog.exec();
    return dialog.Answer();
}

void QtDocumentQuestions::ShowHelp(const std::string& topic) {
    ShowHelpTopic(topic, Parent(m_frame));
}

bool QtDocumentQuestions::AskUseRememberedSettings(const std::string& text, bool& dontAskAgain) {
    RememberedSettingsDialog dialog(QString::fromStdString(text), Parent(m_frame));
    dialog.exec();
    dontAskAgain = dialog.DontAskAgain();
    return dialog.Yes();
}

void QtDocumentQuestions::ShowStatus(const std::string& text) {
    // A newline is added to the trace only when the text lacks one; empty text traces a bare
    // newline.
    Trace("%s%s", text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
    if (m_frame)
        m_frame->ShowStatus(text);
}

void QtDocumentQuestions::RecoveryLoaded(CTextDoc& doc) {
    if (m_frame)
        m_frame->RecoveryLoaded(doc);
}

} // namespace korv
