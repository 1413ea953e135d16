/*
 * Holds the program-wide questions object and its two stock implementations. A single installed
 * pointer, which is not owned, overrides a batch instance created on first use.
 * ScriptedDocumentQuestions saves the previous pointer when constructed and restores it when
 * destroyed, so scripted instances nest in stack order. The batch answers refuse or cancel every
 * question, while the scripted answers come from queues filled in advance, with each answer
 * consumed once.
 */
#include "document/DocumentQuestions.h"

#include "platform/Trace.h"

namespace korv {
namespace {

DocumentQuestions* g_installed = nullptr;

} // namespace

DocumentQuestions& CurrentDocumentQuestions() {
    static BatchDocumentQuestions batch;
    // The batch object lives for the whole run and is returned whenever nothing is installed.
    return g_installed ? *g_installed : batch;
}

void SetDocumentQuestions(DocumentQuestions* questions) {
    g_installed = questions;
}

DocumentQuestions* InstalledDocumentQuestions() {
    return g_installed;
}

// ---- Batch ------------------------------------------------------------------------------------

bool BatchDocumentQuestions::AskDecryptionPassphrase(const std::string& path, std::string&) {
    Trace("No passphrase can be asked for '%s' in a batch run\n", path.c_str());
    return false;
}

bool BatchDocumentQuestions::AskEncryptionPassphrase(std::string&) {
    return false;
}

RecoveryAnswer BatchDocumentQuestions::AskRecovery(const RecoveryQuestion& question) {
    Trace("%s %s\n", question.found.c_str(), question.opening.c_str());
    return RecoveryAnswer::Cancel;
}

void BatchDocumentQuestions::ShowHelp(const std::string&) {}

bool BatchDocumentQuestions::AskUseRememberedSettings(const std::string&, bool& dontAskAgain) {
    dontAskAgain = false;
    return false;
}

void BatchDocumentQuestions::ShowStatus(const std::string& text) {
    // A newline is added only when the text lacks one, so each status takes exactly one trace
    // line; an empty text prints just a newline.
    Trace("%s%s", text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
}

void BatchDocumentQuestions::RecoveryLoaded(CTextDoc&) {}

// ---- Scripted ---------------------------------------------------------------------------------

bool ScriptedDocumentQuestions::NextPassphrase(std::string& passphrase) {
    if (m_passphrases.empty())
        return false;
    // A scripted cancellation is consumed like an answer but leaves the caller's passphrase
    // untouched.
    Passphrase next = m_passphrases.front();
    m_passphrases.pop_front();
    if (next.ok)
        passphrase = next.text;
    return next.ok;
}

bool ScriptedDocumentQuestions::AskDecryptionPassphrase(const std::string& path, std::string& passphrase) {
    decryptionPaths.push_back(path);
    return NextPassphrase(passphrase);
}

bool ScriptedDocumentQuestions::AskEncryptionPassphrase(std::string& passphrase) {
    ++encryptionAsked;
    return NextPassphrase(passphrase);
}

RecoveryAnswer ScriptedDocumentQuestions::AskRecovery(const RecoveryQuestion& question) {
    // Each question is recorded before the script is checked, so a test still sees questions asked
    // after its script has run out.
    recoveryQuestions.push_back(question);
    if (m_recoveries.empty())
        return RecoveryAnswer::Cancel;
    RecoveryAnswer answer = m_recoveries.front();
    m_recoveries.pop_front();
    return answer;
}

bool ScriptedDocumentQuestions::AskUseRememberedSettings(const std::string& text, bool& dontAskAgain) {
    settingsQuestions.push_back(text);
    // With nothing scripted the answer is no, and dontAskAgain is cleared so the caller never
    // reads a stale flag.
    if (m_settings.empty()) {
        dontAskAgain = false;
        return false;
    }
    Settings next = m_settings.front();
    m_settings.pop_front();
    dontAskAgain = next.dontAskAgain;
    return next.yes;
}

} // namespace korv
