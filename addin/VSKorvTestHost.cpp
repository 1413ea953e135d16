// vskorv-host: a stand-in IDE for trying the add-in. It loads the library with dlopen, connects
// it, and plays the steps given as arguments, printing on standard output what the add-in did to
// it (commands and buttons added, modeless windows, the dialog, documents closed).
//   vskorv-host LIBRARY STEP...
// Steps:
//   connect first | connect again | disconnect     the add-in's connection
//   command NAME                                   runs a command added by the add-in
//   open PATH [LINE]                               opens a text file (document-opened event)
//   new [PATH [LINE]]                              a new text document, with or without a file
//   open-resource PATH                             opens a document that is not text
//   unsaved                                        the next document comes with unsaved changes
//   answer-save yes|no|cancel                      how the user answers the save prompt
//   answer-dialog ok|cancel [CHECKS CHOICE]        how the user answers the settings dialog:
//                                                  CHECKS is one 0/1 per check box
//   events                                         fires every other event (they do nothing)
//   documents                                      lists the open documents
//   unload                                         releases the add-in and unloads the library
#include "DevHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Declared ahead because Document keeps a Host reference, and its Close, defined after Host, calls
// back into it.
class Host;

// Reports the line given when the document was added and never fails.
class TextSelection : public devhost::ITextSelection {
public:
    explicit TextSelection(long line) : m_line(line) {}
    bool CurrentLine(long& line) override {
        line = m_line;
        return true;
    }

private:
    long m_line;
};

// A scripted document: its path and kind are fixed at creation, and `modified` decides whether a
// prompted close asks about saving.
class Document : public devhost::IDocument {
public:
    Document(Host& host, std::string path, std::string type, long line)
        : m_host(host), m_path(std::move(path)), m_type(std::move(type)), m_selection(line) {}
    bool FullName(std::string& path) override {
        path = m_path;
        return true;
    }
    bool Type(std::string& type) override {
        type = m_type;
        return true;
    }
    devhost::ITextSelection* Selection() override { return m_type == "Text" ? &m_selection : nullptr; }
    bool Close(devhost::SaveChanges saveChanges, bool& closed) override;
    const std::string& Path() const { return m_path; }
    // Set by Host::Add when an unsaved step came before.
    bool modified = false;

private:
    Host& m_host;
    std::string m_path;
    std::string m_type;
    TextSelection m_selection;
};

class Host : public devhost::IApplication {
public:
    // The most recently added document that is still open counts as active.
    devhost::IDocument* ActiveDocument() override {
        return m_documents.empty() ? nullptr : m_documents.back().get();
    }
    bool EnableModeless(bool enable) override {
        std::printf("modeless windows %s\n", enable ? "enabled" : "disabled");
        return true;
    }
    // Keeps the commands object; until this is called, the command step can run nothing.
    bool SetAddInInfo(const devhost::AddInInfo& info) override {
        m_commands = info.commands;
        std::printf("add-in info: bitmaps %d and %d, cookie %ld\n", info.largeBitmap, info.smallBitmap,
                    info.cookie);
        return true;
    }
    bool AddCommand(const std::string& commandText, const std::string& method, int bitmapOffset,
                    long) override {
        // Newlines are shown as '|' so each command prints on one line.
        std::string shown = commandText;
        for (char& c : shown)
            if (c == '\n')
                c = '|';
        std::printf("command %s -> %s, image %d\n", shown.c_str(), method.c_str(), bitmapOffset);
        // The name is the text up to the first newline, for example "VSKorvDialogCmd", which the
        // command step matches against its NAME.
        m_methods.emplace_back(commandText.substr(0, commandText.find('\n')), method);
        return true;
    }
    bool AddCommandBarButton(const std::string& commandName, long) override {
        std::printf("toolbar button %s\n", commandName.c_str());
        return true;
    }
    // Events are fired only while these are set.
    bool Advise(devhost::IApplicationEvents* application, devhost::IDebuggerEvents* debugger) override {
        m_events = application;
        m_debugger = debugger;
        return true;
    }
    // Clears both sinks, whatever was passed.
    void Unadvise(devhost::IApplicationEvents*, devhost::IDebuggerEvents*) override {
        m_events = nullptr;
        m_debugger = nullptr;
    }
    // Prints the dialog as the add-in filled it (x for a checked box, * for the chosen option),
    // then applies the answer scripted by answer-dialog.
    bool RunDialog(devhost::DialogTemplate& dialog) override {
        std::printf("dialog \"%s\":", dialog.title.c_str());
        for (const devhost::DialogCheckBox& box : dialog.checkBoxes)
            std::printf(" [%c] %s;", box.checked ? 'x' : ' ', box.text.c_str());
        for (size_t i = 0; i < dialog.choices.size(); ++i)
            std::printf(" (%c) %s;", static_cast<int>(i) == dialog.chosen ? '*' : ' ',
                        dialog.choices[i].c_str());
        std::printf(" -> %s\n", m_dialogOk ? "OK" : "Cancel");
        if (!m_dialogOk)
            return false;
        // Each character of CHECKS sets one box: '1' checks it and any other character clears it;
        // boxes beyond its length keep the add-in's values, so "10" checks the first box and
        // clears the second.
        for (size_t i = 0; i < m_dialogChecks.size() && i < dialog.checkBoxes.size(); ++i)
            dialog.checkBoxes[i].checked = m_dialogChecks[i] == '1';
        // -1, set when no CHOICE was given, keeps the add-in's choice.
        if (m_dialogChoice >= 0)
            dialog.chosen = m_dialogChoice;
        return true;
    }

    // Answers false for a step it does not know.
    bool Step(const std::vector<std::string>& words, const std::string& text);
    // Erasing the owning pointer destroys the document, so a caller must not touch it afterwards;
    // a document not in the list is left alone.
    void CloseDocument(Document& document) {
        for (auto it = m_documents.begin(); it != m_documents.end(); ++it)
            if (it->get() == &document) {
                m_documents.erase(it);
                return;
            }
    }
    // Read by Document::Close: "cancel" keeps the document open, "yes" prints a save, and any
    // other word closes without saving.
    std::string saveAnswer = "yes";
    devhost::IAddIn* addIn = nullptr;

private:
    // m_documents owns the document, and the returned reference lives until it is closed; the
    // unsaved flag applies to this one document and is then cleared.
    Document& Add(const std::string& path, const std::string& type, long line) {
        m_documents.push_back(std::make_unique<Document>(*this, path, type, line));
        m_documents.back()->modified = m_nextUnsaved;
        m_nextUnsaved = false;
        return *m_documents.back();
    }

    std::vector<std::unique_ptr<Document>> m_documents;
    std::vector<std::pair<std::string, std::string>> m_methods; // command name, method
    devhost::ICommands* m_commands = nullptr;
    devhost::IApplicationEvents* m_events = nullptr;
    devhost::IDebuggerEvents* m_debugger = nullptr;
    bool m_nextUnsaved = false;
    // False until answer-dialog ok, so by default the dialog is cancelled.
    bool m_dialogOk = false;
    std::string m_dialogChecks;
    int m_dialogChoice = -1;
};

bool Document::Close(devhost::SaveChanges saveChanges, bool& closed) {
    closed = false;
    // Only a modified document closed with Prompt asks; every other close goes straight through.
    if (modified && saveChanges == devhost::SaveChanges::Prompt) {
        std::printf("save prompt for %s -> %s\n", m_path.c_str(), m_host.saveAnswer.c_str());
        // Cancel answers success with `closed` false.
        if (m_host.saveAnswer == "cancel")
            return true;
        if (m_host.saveAnswer == "yes")
            std::printf("saved %s\n", m_path.c_str());
    }
    std::printf("closed %s\n", m_path.empty() ? "(new document)" : m_path.c_str());
    // Set before CloseDocument, because that call destroys this object.
    closed = true;
    m_host.CloseDocument(*this); // the last use of this object
    return true;
}

bool Host::Step(const std::vector<std::string>& words, const std::string& text) {
    const std::string& verb = words[0];
    // Missing words read as empty strings, so "command" alone looks for an empty name.
    auto word = [&](size_t i) { return i < words.size() ? words[i] : std::string(); };
    if (verb == "connect") {
        bool connected = false;
        // "connect first" passes firstTime true and "connect again" false; the cookie is always 7.
        bool ok = addIn->OnConnection(this, word(1) == "first", 7, connected);
        std::printf("connection %s, %s\n", ok ? "answered" : "failed",
                    connected ? "connected" : "not connected");
    } else if (verb == "disconnect") {
        // Reports this as the last disconnection.
        addIn->OnDisconnection(true);
        std::printf("disconnected\n");
    } else if (verb == "command") {
        // The step takes Invoke's result, so a registered name whose method the add-in does not
        // know fails the step, while an unknown name only prints a line.
        for (const auto& [name, method] : m_methods)
            if (name == word(1) && m_commands) {
                std::printf("run %s\n", name.c_str());
                return m_commands->Invoke(method);
            }
        std::printf("no command %s\n", word(1).c_str());
    } else if (verb == "open" || verb == "new" || verb == "open-resource") {
        // The path is the rest of the step (blanks and all), but for a last word of digits: the line.
        std::string path = text.substr(std::min(text.size(), verb.size() + 1));
        long line = 1;
        const size_t blank = path.rfind(' ');
        if (verb != "open-resource" && blank != std::string::npos && blank + 1 < path.size() &&
            path.find_first_not_of("0123456789", blank + 1) == std::string::npos) {
            line = std::atol(path.c_str() + blank + 1);
            path.resize(blank);
        }
        // Resources get type "Resource", so the add-in's open handler leaves them alone.
        Document& document = Add(path, verb == "open-resource" ? "Resource" : "Text", line);
        // Printed before the event, because the add-in may close the document from its handler,
        // and closing destroys it.
        std::printf("%s %s\n", verb == "new" ? "created" : "opened",
                    document.Path().empty() ? "(new document)" : document.Path().c_str());
        // Before a connection or after a disconnect, the document opens with no event.
        if (m_events) {
            if (verb == "new")
                m_events->NewDocument(&document);
            else
                m_events->DocumentOpen(&document);
        }
    } else if (verb == "unsaved") {
        // Only the next document added takes the flag.
        m_nextUnsaved = true;
    } else if (verb == "answer-save") {
        saveAnswer = word(1);
    } else if (verb == "answer-dialog") {
        m_dialogOk = word(1) == "ok";
        m_dialogChecks = word(2);
        // A missing CHOICE is -1, keeping the add-in's choice; a non-numeric one reads as 0.
        m_dialogChoice = word(3).empty() ? -1 : std::atoi(word(3).c_str());
    } else if (verb == "events") {
        if (m_events) {
            // Null when no document is open; the add-in's handlers for these events ignore their
            // arguments.
            devhost::IDocument* active = ActiveDocument();
            m_events->BeforeBuildStart();
            m_events->BuildFinish(0, 0);
            m_events->WorkspaceOpen();
            m_events->NewWorkspace();
            m_events->WorkspaceClose();
            m_events->WindowActivate(active);
            m_events->WindowDeactivate(active);
            m_events->DocumentSave(active);
            m_events->BeforeDocumentClose(active);
            m_events->BeforeApplicationShutDown();
        }
        if (m_debugger)
            m_debugger->BreakpointHit(1);
        std::printf("events fired\n");
    } else if (verb == "documents") {
        std::printf("documents:");
        for (const auto& document : m_documents)
            std::printf(" %s", document->Path().empty() ? "(new document)" : document->Path().c_str());
        std::printf("\n");
    } else {
        // Unknown verbs fail the step; main reports it and goes on with the next step.
        return false;
    }
    return true;
}

// Splits on single blanks and drops empty pieces, so "open  a" gives "open" and "a".
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t blank = text.find(' ', start);
        if (blank == std::string::npos)
            blank = text.size();
        if (blank > start)
            words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

} // namespace

int main(int argc, char** argv) {
    // Line buffering flushes each printed line at once, so the output stays in order with standard
    // error even when piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2) {
        std::fprintf(stderr, "Usage: vskorv-host LIBRARY STEP...\n");
        return 2;
    }
    // RTLD_NOW resolves every symbol at load, so a library with unresolved references fails here
    // rather than during a step.
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "vskorv-host: %s\n", dlerror());
        return 1;
    }
    auto create = reinterpret_cast<devhost::IAddIn* (*)()>(dlsym(library, "VSKorvCreateAddIn"));
    auto release = reinterpret_cast<void (*)(devhost::IAddIn*)>(dlsym(library, "VSKorvReleaseAddIn"));
    auto canUnload = reinterpret_cast<int (*)()>(dlsym(library, "VSKorvCanUnloadNow"));
    auto identity = reinterpret_cast<const devhost::AddInIdentity* (*)()>(dlsym(library, "VSKorvIdentity"));
    // All four exports must be present; if any is missing, the library is rejected.
    if (!create || !release || !canUnload || !identity) {
        std::fprintf(stderr, "vskorv-host: %s is not the add-in\n", argv[1]);
        return 1;
    }
    const devhost::AddInIdentity* id = identity();
    std::printf("loaded %s (%s): %s - %s\n", id->progId, id->description, id->name, id->summary);
    Host host;
    // One add-in object serves the whole run, and every step acts on it.
    host.addIn = create();
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        std::vector<std::string> words = Words(argv[i]);
        if (words.empty())
            continue;
        // "unload" ends the run early, and later steps are not played.
        if (words[0] == "unload")
            break;
        // A failing step sets the exit status to 1, but the run goes on.
        if (!host.Step(words, argv[i])) {
            std::fprintf(stderr, "vskorv-host: step \"%s\" failed\n", argv[i]);
            status = 1;
        }
    }
    // Releasing first brings the object count back to zero, so the add-in's VSKorvCanUnloadNow can
    // answer 1.
    release(host.addIn);
    std::printf("can unload: %s\n", canUnload() ? "yes" : "no");
    // Unloaded only after the last call into the library.
    dlclose(library);
    return status;
}
