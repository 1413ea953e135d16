// The IDE as the add-in sees it: exactly the host operations the add-in uses (the application,
// its documents with their full paths, a text document's selection and current line, closing
// with the save prompt, enabling modeless windows, command registration with toolbar buttons,
// the settings dialog shown by the host, application and debugger events), and the add-in's
// side that the host calls. An IDE, or the test host, implements the host's side.
#pragma once

#include <string>
#include <vector>

namespace devhost {

// What a document's close does with unsaved changes.
enum class SaveChanges { Yes = 1, No = 2, Prompt = 3 };

class ITextSelection {
public:
    virtual ~ITextSelection() = default;
    // The line of the caret, counted from 1; false when it cannot be told.
    virtual bool CurrentLine(long& line) = 0;
};

class IDocument {
public:
    virtual ~IDocument() = default;
    // The full path of the document's file; empty for a new document that has no file yet.
    virtual bool FullName(std::string& path) = 0;
    // "Text" for a text document; other kinds (resources, binaries) say what they are.
    virtual bool Type(std::string& type) = 0;
    // The selection of a text document; nullptr for other kinds.
    virtual ITextSelection* Selection() = 0;
    // Closes the document; with Prompt the user is asked about unsaved changes and may cancel.
    // `closed` says whether it closed.
    virtual bool Close(SaveChanges saveChanges, bool& closed) = 0;
};

// The add-in's commands, called by the host by the method name they were added with.
class ICommands {
public:
    virtual ~ICommands() = default;
    // False when there is no such method or it failed.
    virtual bool Invoke(const std::string& method) = 0;
};

class IApplicationEvents {
public:
    virtual ~IApplicationEvents() = default;
    virtual void BeforeBuildStart() = 0;
    virtual void BuildFinish(long errors, long warnings) = 0;
    virtual void BeforeApplicationShutDown() = 0;
    virtual void DocumentOpen(IDocument* document) = 0;
    virtual void BeforeDocumentClose(IDocument* document) = 0;
    virtual void DocumentSave(IDocument* document) = 0;
    virtual void NewDocument(IDocument* document) = 0;
    virtual void WindowActivate(IDocument* document) = 0;
    virtual void WindowDeactivate(IDocument* document) = 0;
    virtual void WorkspaceOpen() = 0;
    virtual void WorkspaceClose() = 0;
    virtual void NewWorkspace() = 0;
};

class IDebuggerEvents {
public:
    virtual ~IDebuggerEvents() = default;
    virtual void BreakpointHit(long breakpoint) = 0;
};

// A modal dialog described by the add-in and shown by the host: check boxes and one group of
// choices, with OK and Cancel. The host fills in what the user chose.
struct DialogCheckBox {
    std::string text;
    bool checked = false;
};

struct DialogTemplate {
    std::string title;
    std::vector<DialogCheckBox> checkBoxes;
    std::vector<std::string> choices; // "&" marks the access key
    int chosen = 0;
};

// What the add-in tells the host about itself when it connects.
struct AddInInfo {
    void* module = nullptr; // the add-in library (any address inside it)
    ICommands* commands = nullptr;
    int largeBitmap = 0; // the toolbar images: resource numbers of the add-in
    int smallBitmap = 0;
    long cookie = 0;
};

class IApplication {
public:
    virtual ~IApplication() = default;
    // The active document; nullptr when there is none.
    virtual IDocument* ActiveDocument() = 0;
    // Disables (while a modal dialog of the add-in shows) and enables the host's modeless
    // windows.
    virtual bool EnableModeless(bool enable) = 0;
    virtual bool SetAddInInfo(const AddInInfo& info) = 0;
    // `commandText` is "Name\nButton text\nStatus bar text\nTooltip"; the host calls `method` on
    // the commands object when the command runs; `bitmapOffset` is the button's image.
    virtual bool AddCommand(const std::string& commandText, const std::string& method, int bitmapOffset,
                            long cookie) = 0;
    // A toolbar button for a command added before.
    virtual bool AddCommandBarButton(const std::string& commandName, long cookie) = 0;
    // The event sinks; the host calls them until they are taken back.
    virtual bool Advise(IApplicationEvents* application, IDebuggerEvents* debugger) = 0;
    virtual void Unadvise(IApplicationEvents* application, IDebuggerEvents* debugger) = 0;
    // Shows the dialog modally; true for OK, with the user's choices written back.
    virtual bool RunDialog(DialogTemplate& dialog) = 0;
};

// The add-in object. OnConnection answers false for a failure (the add-in could not add its
// commands); `connected` says whether the add-in is connected.
class IAddIn {
public:
    virtual ~IAddIn() = default;
    virtual bool OnConnection(IApplication* application, bool firstTime, long cookie, bool& connected) = 0;
    virtual void OnDisconnection(bool lastTime) = 0;
};

// The add-in library's identity, as a host lists it.
struct AddInIdentity {
    const char* progId;
    const char* description;
    const char* name;    // shown by the host
    const char* summary; // shown by the host
};

} // namespace devhost

// The library's exports, looked up by name (dlsym).
extern "C" {
// A new add-in object; the host releases it with VSKorvReleaseAddIn.
devhost::IAddIn* VSKorvCreateAddIn();
void VSKorvReleaseAddIn(devhost::IAddIn* addIn);
// 1 when no object of the library is alive, so that it may be unloaded.
int VSKorvCanUnloadNow();
const devhost::AddInIdentity* VSKorvIdentity();
}
