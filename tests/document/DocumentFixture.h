// A document test bench: a scratch folder, preferences and history on an in-memory store, the
// shipped languages, a scripted prompter, scripted document questions and a queue dispatcher.
#pragma once

#include "document/CTextDoc.h"
#include "document/DocumentQuestions.h"
#include "document/DocumentWriter.h"
#include "document/FileList.h"
#include "document/TestFolder.h"
#include "platform/Dispatcher.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "settings/Preferences.h"
#include "syntax/CLanguages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace korv::test {

inline CLanguages& ShippedLanguages() {
    static CLanguages* languages = [] {
        auto* made = new CLanguages;
        ScriptedPrompter quiet; // an error report would be a message box
        made->ReadAll(KORV_SOURCE_DIR "/data/Syntax");
        made->SettleAll(); // the tests colour every language, not only those looked up
        return made;
    }();
    return *languages;
}

// Records the hints a document sends.
class HintRecorder : public DocObserver {
public:
    void OnUpdate(CTextDoc&, const ViewUpdate& update) override {
        hints.push_back(update.hint);
        if (update.hint == kHintSaved)
            savedPath = std::string(update.path);
    }
    std::vector<int> hints;
    std::string savedPath;
};

class DocumentFixture : public ::testing::Test {
protected:
    DocumentFixture() : prefs(store.get()), history(store.get(), &prefs) {
        SetMainDispatcher(&dispatcher);
        environment.preferences = &prefs;
        environment.languages = &ShippedLanguages();
        environment.fileList = &history;
    }
    ~DocumentFixture() override { SetMainDispatcher(nullptr); }

    std::unique_ptr<CTextDoc> NewDoc() {
        auto doc = std::make_unique<CTextDoc>();
        doc->SetEnvironment(environment);
        doc->OnNewDocument();
        return doc;
    }
    std::unique_ptr<CTextDoc> Open(const std::string& path) {
        auto doc = NewDoc();
        if (!doc->OnOpenDocument(path))
            return nullptr;
        return doc;
    }
    // The document's bytes as a save would write them.
    static std::string Text(const CTextDoc& doc) { return DocumentText(doc.Buffer(), doc.FileType()); }
    std::vector<std::string> Texts() const { return prompter.Texts(); }

    DocumentTestFolder folder;
    std::unique_ptr<Registry> store = Registry::OpenInMemory();
    CPreferences prefs;
    CFileList history;
    DocumentEnvironment environment;
    ScriptedPrompter prompter;
    ScriptedDocumentQuestions questions;
    QueueDispatcher dispatcher;
};

// Runs `body` in a child process without root's right to override permissions (as "nobody" when
// the tests run as root), so that permission failures are real. Answers the child's exit code.
inline int RunUnprivileged(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(99);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

} // namespace korv::test
