/*
 * Implements the add-in: on connection it registers its five commands, with toolbar buttons on the
 * first connection, and advises a sink object whose document-opened and new-document events go to
 * OnDocumentOpened. That handler runs only while m_enabled is set. It sends a text document that
 * has a file to the editor through SendDocument and SendToEditor, then asks the host to close it
 * with the save prompt unless the user chose to keep it. The host runs commands by name through
 * Invoke, which changes m_enabled, shows the settings dialog or sends the active document. A
 * counter of live objects lets the host ask whether the library may be unloaded.
 */
#include "VSKorvAddIn.h"

#include "EditorLink.h"

#include <atomic>
#include <cstdio>

namespace vskorv {
namespace {

// Objects of the library alive, for VSKorvCanUnloadNow.
std::atomic<int> g_objects{0};

// The strings and images of the add-in.
constexpr int kLargeBitmap = 128;
constexpr int kSmallBitmap = 129;

// The host calls `method` back through Invoke; `image` is the button's offset in the toolbar
// bitmaps.
struct Command {
    const char* method;
    const char* text; // the resource string: "\nButton text\nStatus bar text\nTooltip"
    int image;
};

// OnConnection prefixes each text with the method plus "Cmd", so the first entry becomes
// "VSKorvDialogCmd\nVSKorv Dialog Command\n...", whose first field is the command name that
// AddCommandBarButton is given.
constexpr Command kCommands[] = {
    {"VSKorvDialog", "\nVSKorv Dialog Command\nSets preferences for Korvanel integration\nVSKorv Command", 0},
    {"VSKorvEnable", "\nVSKorv Enable Command\nEnables Korvanel integration\nVSKorv Command", 1},
    {"VSKorvDisable", "\nVSKorv Disable Command\nDisables Korvanel integration\nVSKorv Command", 2},
    {"VSKorvToggle", "\nVSKorv Toggle Command\nToggles Korvanel integration\nVSKorv Command", 3},
    {"VSKorvOpenDocument", "\nVSKorv OpenDocument Command\nOpens a document in Korvanel\nVSKorv Command", 4},
};

constexpr devhost::AddInIdentity kIdentity = {
    "VSKorv.DSAddIn.1",
    "VSKorv Developer Studio Add-in",
    "Korvanel Add-in for Developer Studio",
    "Integrates Korvanel with Developer Studio",
};

} // namespace

// The event sinks: the document-opened and new-document events; every other event does nothing.
class AddIn::Sinks : public devhost::IApplicationEvents, public devhost::IDebuggerEvents {
public:
    // Holds a reference to its owner; the AddIn owns the sinks through m_sinks and takes them back
    // from the host before destroying them.
    explicit Sinks(AddIn& addIn) : m_addIn(addIn) {}
    void BeforeBuildStart() override {}
    void BuildFinish(long, long) override {}
    void BeforeApplicationShutDown() override {}
    void DocumentOpen(devhost::IDocument* document) override { m_addIn.OnDocumentOpened(document); }
    void BeforeDocumentClose(devhost::IDocument*) override {}
    void DocumentSave(devhost::IDocument*) override {}
    void NewDocument(devhost::IDocument* document) override { m_addIn.OnDocumentOpened(document); }
    void WindowActivate(devhost::IDocument*) override {}
    void WindowDeactivate(devhost::IDocument*) override {}
    void WorkspaceOpen() override {}
    void WorkspaceClose() override {}
    void NewWorkspace() override {}
    void BreakpointHit(long) override {}

private:
    AddIn& m_addIn;
};

AddIn::AddIn() {
    ++g_objects;
}

// Disconnects first so the host stops calling the sinks, which are destroyed with this object.
AddIn::~AddIn() {
    OnDisconnection(false);
    --g_objects;
}

bool AddIn::OnConnection(devhost::IApplication* application, bool firstTime, long cookie, bool& connected) {
    // A null application is answered as success but leaves the add-in not connected.
    connected = false;
    if (!application)
        return true;
    OnDisconnection(false); // a second connection replaces the first
    m_application = application;
    m_cookie = cookie;
    // Fresh sinks for this connection; the previous ones were taken back just above.
    m_sinks = std::make_unique<Sinks>(*this);
    devhost::AddInInfo info;
    // Any address inside the library identifies the module, and an exported function of it is one.
    info.module = reinterpret_cast<void*>(&VSKorvIdentity);
    // The host calls the commands back through this object's Invoke.
    info.commands = this;
    info.largeBitmap = kLargeBitmap;
    info.smallBitmap = kSmallBitmap;
    info.cookie = cookie;
    application->SetAddInInfo(info);
    for (const Command& command : kCommands) {
        const std::string name = std::string(command.method) + "Cmd";
        // Registration stops at the first command the host refuses and answers false before the
        // sinks are advised, so no events arrive.
        if (!application->AddCommand(name + command.text, command.method, command.image, cookie))
            return false;
        // Toolbar buttons are added only when the host reports a first connection.
        if (firstTime)
            application->AddCommandBarButton(name, cookie);
    }
    // After advising, the start-up choice applies: with Enable on startup checked and Start
    // Disabled (1) chosen, each connection sets m_enabled false; with Same as last time the state
    // is left as it was.
    application->Advise(m_sinks.get(), m_sinks.get());
    // The start-up choice of the settings, kept while the library stays loaded.
    if (m_enableOnStartup && m_startChoice != kSameAsLastTime)
        m_enabled = m_startChoice == kStartEnabled;
    connected = true;
    return true;
}

// Does nothing to the host when not connected; afterwards m_application is null, so the dialog and
// open-document commands return early.
void AddIn::OnDisconnection(bool) {
    if (m_application && m_sinks)
        m_application->Unadvise(m_sinks.get(), m_sinks.get());
    m_sinks.reset();
    m_application = nullptr;
}

bool AddIn::Invoke(const std::string& method) {
    // Dispatches on the exact method names registered from kCommands; any other name answers
    // false.
    if (method == "VSKorvDialog")
        VSKorvDialog();
    else if (method == "VSKorvEnable")
        VSKorvEnable();
    else if (method == "VSKorvDisable")
        VSKorvDisable();
    else if (method == "VSKorvToggle")
        VSKorvToggle();
    else if (method == "VSKorvOpenDocument")
        VSKorvOpenDocument();
    else
        return false;
    return true;
}

void AddIn::VSKorvDialog() {
    if (!m_application)
        return;
    devhost::DialogTemplate dialog;
    dialog.title = "Korvanel integration settings";
    // The order matters: the answers are read back by index 0 and 1 below.
    dialog.checkBoxes = {{"Open in DevStudio as well", m_alsoOpenInDevStudio},
                         {"Enable on startup", m_enableOnStartup}};
    dialog.choices = {"Start &Enabled", "Start &Disabled", "&Same as last time"};
    dialog.chosen = m_startChoice;
    // The host's modeless windows are disabled around the modal dialog and enabled again whether
    // the user chose OK or Cancel.
    m_application->EnableModeless(false);
    if (m_application->RunDialog(dialog)) {
        // Saving the settings keeps them in memory only: each load starts disabled.
        m_alsoOpenInDevStudio = dialog.checkBoxes[0].checked;
        m_enableOnStartup = dialog.checkBoxes[1].checked;
        // A choice outside 0 to 2 is ignored, keeping the previous start choice.
        if (dialog.chosen >= kStartEnabled && dialog.chosen <= kSameAsLastTime)
            m_startChoice = dialog.chosen;
    }
    m_application->EnableModeless(true);
}

void AddIn::VSKorvOpenDocument() {
    if (!m_application)
        return;
    // The command sends any document, whatever the integration's state or the document's kind.
    if (devhost::IDocument* document = m_application->ActiveDocument())
        SendDocument(*document);
}

void AddIn::OnDocumentOpened(devhost::IDocument* document) {
    if (!m_enabled || !document)
        return;
    // A new document without a file has nothing for the editor to open, and a document that is
    // not text is not for a text editor.
    std::string path, type;
    // The checks stop at the first failure, so nothing is sent for a document whose type is not
    // "Text".
    if (!document->FullName(path) || path.empty() || !document->Type(type) || type != "Text")
        return;
    if (!SendDocument(*document))
        return; // the editor did not take it: the document stays where it is
    // The close may be cancelled at the save prompt; `closed` is not looked at, and a cancelled
    // close leaves the document open in the IDE.
    if (!m_alsoOpenInDevStudio) {
        bool closed = false;
        document->Close(devhost::SaveChanges::Prompt, closed);
    }
}

bool AddIn::SendDocument(devhost::IDocument& document) {
    std::string path;
    if (!document.FullName(path) || path.empty())
        return false;
    long line = 1;
    if (devhost::ITextSelection* selection = document.Selection()) {
        if (!selection->CurrentLine(line))
            return false;
    }
    std::string error;
    // The reason for a failure goes to standard error only; the caller learns just false.
    if (!SendToEditor(path, line, &error)) {
        std::fprintf(stderr, "VSKorv: %s was not opened in Korvanel: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

} // namespace vskorv

extern "C" {

__attribute__((visibility("default"))) devhost::IAddIn* VSKorvCreateAddIn() {
    return new vskorv::AddIn();
}

__attribute__((visibility("default"))) void VSKorvReleaseAddIn(devhost::IAddIn* addIn) {
    delete addIn;
}

// Answers 1 only when every AddIn created has been destroyed.
__attribute__((visibility("default"))) int VSKorvCanUnloadNow() {
    return vskorv::g_objects.load() == 0 ? 1 : 0;
}

__attribute__((visibility("default"))) const devhost::AddInIdentity* VSKorvIdentity() {
    return &vskorv::kIdentity;
}
}
