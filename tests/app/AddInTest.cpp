// The IDE add-in, loaded by its test host (a real second process) and talking to the editor over
// a real session bus: documents the IDE opens reach the editor at their line while the
// integration is enabled, and only then are they closed in the IDE; the commands and the
// settings dialog; an editor that is not running is started through its activation file.
#include "app/ChildFrame.h"
#include "app/KorvApp.h"
#include "app/MainFrame.h"
#include "document/CTextDoc.h"
#include "platform/ActivationFile.h"
#include "platform/Paths.h"
#include "support/FileBytes.h"
#include "support/QtEnvironment.h"
#include "support/QtSessionBus.h"
#include "ui/TextViewWidget.h"
#include "view/CTextView.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>

namespace korv {
namespace {

using test::ActivatedTrace;
using test::EditorProgram;
using test::FileBytes;
using test::Outcome;
using test::QtEnvironment;
using test::RunToEnd;
using test::StartTestBus;

std::string Library() {
    return std::string(KORV_BINARY_DIR) + "/libVSKorv.so";
}

// Plays the IDE with these steps; the host's leaks checker stays off, as libdbus keeps its
// process-wide locks until the process ends, and the host unloads the library before that.
Outcome Host(const std::vector<std::string>& steps) {
    QStringList args = {QString::fromStdString(Library())};
    for (const std::string& step : steps)
        args << QString::fromStdString(step);
    return RunToEnd(std::string(KORV_BINARY_DIR) + "/vskorv-host", args);
}

std::string File(const std::string& name) {
    const std::string path = QtEnvironment::Scratch().File(name);
    std::ofstream out(path);
    for (int line = 1; line <= 10; ++line)
        out << "line " << line << "\n";
    return path;
}

size_t Count(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// The editor's documents, each with the line of its caret (counted from 1).
std::map<std::string, int> EditorDocuments(CMainFrame& frame) {
    std::map<std::string, int> documents;
    for (CChildFrame* child : frame.Children())
        documents[child->Document().PathName()] = child->View()->Model()->Cursor().line + 1;
    return documents;
}

TEST(AddIn, SendsWhatTheIdeOpensWhileEnabledAndClosesItOnlyWhenTheEditorTookIt) {
    ASSERT_TRUE(StartTestBus());
    const std::string a = File("a.c"), b = File("b file.c"), c = File("c.c"), d = File("d.c"),
                      e = File("e.c"), f = File("f.c");
    const std::string refused = QtEnvironment::Scratch().File("no folder/x.c");
    CKorvApp app;
    ASSERT_TRUE(app.InitInstance({EditorProgram(), "-Batch", "-NoSplash", "-Automation"}));
    CMainFrame* frame = app.MainFrame();
    ASSERT_TRUE(frame->Documents().empty());

    Outcome run = Host({
        "connect first",
        "open " + a + " 3",              // disabled: the editor is not asked
        "command VSKorvOpenDocumentCmd", // the command sends it all the same, and it stays
        "command VSKorvEnableCmd",
        "unsaved",
        "open " + b + " 5", // sent, then closed after the save prompt
        "answer-save cancel",
        "unsaved",
        "open " + c + " 7",   // sent; the user keeps it open
        "new",                // no file yet: not sent
        "open-resource " + f, // not text: not sent
        "open " + refused,    // the editor refuses it: it stays
        "command VSKorvToggleCmd",
        "open " + d + " 2", // disabled again
        "command VSKorvToggleCmd",
        "answer-dialog ok 10 2",
        "command VSKorvDialogCmd", // "Open in DevStudio as well"
        "answer-dialog cancel",
        "command VSKorvDialogCmd",
        "open " + e + " 9", // sent and kept
        "command VSKorvDisableCmd",
        "open " + f + " 1",
        "events",
        "documents",
        "connect again",
        "disconnect",
    });
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::string& out = run.output;

    // The editor has exactly what was sent, each at its line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return EditorDocuments(*frame).size() == 4; }, 20000));
    std::map<std::string, int> expected = {{a, 3}, {b, 5}, {c, 7}, {e, 9}};
    EXPECT_EQ(EditorDocuments(*frame), expected);

    // The IDE kept everything but the file that was sent and closed.
    EXPECT_NE(out.find("save prompt for " + b + " -> yes\nsaved " + b + "\nclosed " + b + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("save prompt for " + c + " -> cancel\n"), std::string::npos) << out;
    EXPECT_EQ(Count(out, "closed "), 1u) << out;
    EXPECT_NE(out.find("documents: " + a + " " + c + " (new document) " + f + " " + refused + " " + d + " " +
                       e + " " + f + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(run.errors.find("VSKorv: " + refused + " was not opened in Korvanel: "), std::string::npos)
        << run.errors;

    // Five commands on each connection, their buttons only on the first.
    EXPECT_EQ(Count(out, "\ncommand "), 10u) << out;
    EXPECT_EQ(Count(out, "toolbar button "), 5u) << out;
    EXPECT_NE(out.find("command VSKorvOpenDocumentCmd|VSKorv OpenDocument Command|Opens a document in "
                       "Korvanel|VSKorv Command -> VSKorvOpenDocument, image 4\ntoolbar button "
                       "VSKorvOpenDocumentCmd\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("add-in info: bitmaps 128 and 129"), std::string::npos) << out;
    // The dialog shows the settings kept from its last OK, with modeless windows off meanwhile.
    EXPECT_NE(
        out.find("modeless windows disabled\ndialog \"Korvanel integration settings\": [ ] Open in "
                 "DevStudio as well; [ ] Enable on startup; ( ) Start &Enabled; ( ) Start &Disabled; (*) "
                 "&Same as last time; -> OK\nmodeless windows enabled\n"),
        std::string::npos)
        << out;
    EXPECT_NE(
        out.find("dialog \"Korvanel integration settings\": [x] Open in DevStudio as well; [ ] Enable on "
                 "startup; ( ) Start &Enabled; ( ) Start &Disabled; (*) &Same as last time; -> Cancel\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("events fired\n"), std::string::npos) << out;
    EXPECT_NE(out.find("can unload: yes\n"), std::string::npos) << out;
    app.ExitInstance(0);
}

TEST(AddIn, StartsTheEditorThroughItsActivationFile) {
    ASSERT_TRUE(StartTestBus());
    ASSERT_EQ(RunToEnd(EditorProgram(), {"-Batch", "-Register"}).exitCode, 0);
    const std::string g = File("g.c");
    Outcome run = Host({"connect first", "command VSKorvEnableCmd", "open " + g + " 6", "documents"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.find("closed " + g + "\ndocuments:\n"), std::string::npos) << run.output;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return FileBytes(ActivatedTrace()).find("Opened " + g + " at line 6") != std::string::npos; },
        60000))
        << FileBytes(ActivatedTrace());
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    QDBusReply<uint> pid = bus->servicePid(kAutomationBusName);
    ASSERT_TRUE(pid.isValid());
    ::kill(static_cast<pid_t>(pid.value()), SIGKILL);
}

TEST(AddIn, TheStartChoiceOfTheSettingsAppliesOnTheNextConnection) {
    // No editor serves the bus and none is registered: a document that is sent fails, and says so.
    ASSERT_TRUE(StartTestBus());
    const std::string h = File("h.c"), i = File("i.c"), j = File("j.c");
    Outcome run = Host({"connect first", "open " + h, "answer-dialog ok 01 0", "command VSKorvDialogCmd",
                        "connect again", "open " + i, "answer-dialog ok 01 1", "command VSKorvDialogCmd",
                        "connect again", "open " + j, "documents"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // Each load starts disabled; "Enable on startup" with "Start Enabled", then "Start Disabled".
    EXPECT_EQ(run.errors.find(h), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("VSKorv: " + i + " was not opened in Korvanel: "), std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find(j), std::string::npos) << run.errors;
    EXPECT_NE(run.output.find("documents: " + h + " " + i + " " + j + "\n"), std::string::npos) << run.output;
}

TEST(AddIn, TheLibraryLinksNothingOfTheEditor) {
    Outcome run = RunToEnd("readelf", {"-d", QString::fromStdString(Library())});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.find("[libdbus-1.so"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Qt"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("korv"), std::string::npos) << run.output;
}

} // namespace
} // namespace korv
