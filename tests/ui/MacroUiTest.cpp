// Macros in the running main frame: the Macro menu and its keys, the Macros dialog's rules,
// recordings made through keys and the find and replace dialogs that replay to the same text,
// macro commands as one undo step recorded as RunMacro, and Escape stopping a run without end.
#include "app/AppCommandHost.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/QtDispatcher.h"
#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"
#include "edit/Clipboard.h"
#include "edit/CommandHost.h"
#include "macro/MacroManager.h"
#include "platform/Dispatcher.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Sound.h"
#include "settings/Preferences.h"
#include "support/FileBytes.h"
#include "support/QtEnvironment.h"
#include "support/QtMainFrameTest.h"
#include "support/QtMenus.h"
#include "ui/CommandPalette.h"
#include "ui/FindDialog.h"
#include "ui/KeysDialog.h"
#include "ui/MacrosDialog.h"
#include "ui/QtClipboard.h"
#include "ui/ReplaceDialog.h"
#include "ui/TextViewWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace korv {
namespace {

using test::FileBytes;

// Fixture on the shared main-frame test base, built with the clipboard, command host and active
// options; each test writes its macros into the macro manager's user folder and drives the frame
// through menu items, keys and dialogs.
class MacroUiTest : public test::MainFrameTest {
protected:
    MacroUiTest() : MainFrameTest({.clipboard = true, .commandHost = true, .active = true}) {}
    // A test that stops on a failed assertion between the two Record Quick Macro triggers leaves a
    // recording on; discarding it here, before the base TearDown, keeps that recording from
    // reaching the next test.
    void TearDown() override {
        m_frame->Macros().DiscardRecording();
        MainFrameTest::TearDown();
    }
    // Joins a file name to the user macro folder; UserMacro(".pmac") is the file that a finished
    // quick recording is read from, as the checks below expect.
    std::string UserMacro(const std::string& file) const {
        return JoinPath(m_frame->Macros().Folder().UserFolder(), file);
    }
    // Wraps the body in "macro m()\n{ ... }" and writes it as name.pmac. A name such as
    // "Zsub/Inner" lands in a subfolder, which must already exist because ofstream creates no
    // folders. RefreshCommandIds follows so that IdFromName and the menus see the new file at
    // once.
    void WriteMacro(const std::string& name, const std::string& body) {
        std::ofstream(UserMacro(name + ".pmac"), std::ios::binary) << "macro m()\n{\n" << body << "\n}\n";
        m_frame->Macros().RefreshCommandIds();
    }
};

// Each item is looked up by its menu path with its & marks; the expected key is the shortcut as
// QKeySequence::toString spells it, and an empty string means the item has none.
TEST_F(MacroUiTest, TheMacroMenuHasItsCommandsAndKeys) {
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {
        {"&Macro/&Macros...", "Alt+F8"},
        {"&Macro/&Record Macro...", ""},
        {"&Macro/Record &Quick Macro", "Ctrl+Shift+R"},
        {"&Macro/&Play Quick Macro", "Ctrl+R"},
    };
    for (const Case& c : cases) {
        QAction* item = Item(c.path);
        ASSERT_NE(item, nullptr) << c.path;
        EXPECT_EQ(item->shortcut().toString().toStdString(), c.key) << c.path;
    }
    // KeyRows lists key text against command names; keys that are missing from the map read back
    // as an empty QString.
    std::map<QString, QString> byKey;
    for (const KeyRow& row : m_frame->KeyRows())
        byKey[row.keys] = row.command;
    EXPECT_EQ(byKey["Ctrl+R"], "Play Quick Macro");
    EXPECT_EQ(byKey["Alt+F8"], "Macros");

    // The quick macro's item is checked while it records, and the named recording waits.
    ASSERT_NE(Open("menu.c", "x\n"), nullptr);
    // The first trigger starts the quick recording, and the second trigger below stops it and
    // writes the file.
    Item("&Macro/Record &Quick Macro")->trigger();
    // The test emits aboutToShow on the Macro menu itself, as opening it would, before it reads
    // the checked and enabled states.
    for (QAction* top : m_frame->menuBar()->actions())
        if (top->menu() && top->text() == "&Macro")
            emit top->menu()->aboutToShow();
    EXPECT_TRUE(Item("&Macro/Record &Quick Macro")->isChecked());
    EXPECT_FALSE(Item("&Macro/&Record Macro...")->isEnabled());
    Item("&Macro/Record &Quick Macro")->trigger();
    EXPECT_FALSE(Item("&Macro/Record &Quick Macro")->isChecked());
    // The quick macro is saved under the bare extension ".pmac" in the user folder.
    EXPECT_TRUE(FileExists(UserMacro(".pmac")));
}

// A subfolder's macros sit in a submenu of the folder's name; showing the menu again rebuilds it
// without doubling anything.
TEST_F(MacroUiTest, SubfolderMacrosAreListedInASubmenu) {
    // Created first because WriteMacro cannot create the folder.
    std::filesystem::create_directories(UserMacro("Zsub"));
    WriteMacro("Zsub/Inner", "TypeText(\"inner\");");
    WriteMacro("Top", "TypeText(\"top\");");
    CTextDoc* doc = Open("sub.txt", "");
    ASSERT_NE(doc, nullptr);
    QMenu* macroMenu = nullptr;
    for (QAction* top : m_frame->menuBar()->actions())
        if (top->menu() && top->text() == "&Macro")
            macroMenu = top->menu();
    ASSERT_NE(macroMenu, nullptr);
    // The second pass shows the menu again, and each name must still appear exactly once.
    for (int shown = 0; shown < 2; ++shown) {
        emit macroMenu->aboutToShow();
        QStringList texts;
        for (const QAction* action : macroMenu->actions())
            texts << action->text();
        EXPECT_EQ(texts.count("Zsub"), 1) << texts.join(',').toStdString();
        EXPECT_EQ(texts.count("Top"), 1);
        // The subfolder's macro must not also appear flat under its backslash name.
        EXPECT_FALSE(texts.contains("Zsub\\Inner"));
    }
    // Menu paths separate levels with '/', while the macro's own name uses a backslash, as its
    // status tip shows.
    QAction* inner = Item("&Macro/Zsub/Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->statusTip(), "Runs the macro 'Zsub\\Inner'");
    int listed = 0; // the palette names it whole, so that a top-level "Inner" would not clash
    for (const PaletteEntry& entry : m_frame->PaletteEntries())
        listed += entry.name == "Zsub\\Inner";
    EXPECT_EQ(listed, 1);
    inner->trigger();
    EXPECT_EQ(Text(*doc), "inner");
}

// The dialog is given (name, description) pairs. A name typed in any case that matches a listed
// one enables Run and Edit and shows its description. A new name enables only Record and leaves
// the description box open for typing. An empty name disables everything.
TEST_F(MacroUiTest, TheMacrosDialogEnablesByWhatIsTyped) {
    MacrosDialog dialog({{"Tidy", "Tidies the file"}, {"sub\\Wrap", ""}});
    EXPECT_EQ(dialog.windowTitle(), "Macros");
    struct Case {
        QString typed;
        bool run, record, description;
        QString shown;
    } cases[] = {
        {"Tidy", true, false, true, "Tidies the file"},
        {"tidy", true, false, true, "Tidies the file"},
        {"sub\\wrap", true, false, true, ""},
        {"new one", false, true, true, ""},
        {"", false, false, false, ""},
    };
    for (const Case& c : cases) {
        dialog.NameBox()->setEditText(c.typed);
        EXPECT_EQ(dialog.RunButton()->isEnabled(), c.run) << c.typed.toStdString();
        EXPECT_EQ(dialog.EditButton()->isEnabled(), c.run) << c.typed.toStdString();
        EXPECT_EQ(dialog.RecordButton()->isEnabled(), c.record) << c.typed.toStdString();
        EXPECT_EQ(dialog.DescriptionBox()->isEnabled(), c.description) << c.typed.toStdString();
        EXPECT_EQ(dialog.DescriptionBox()->text(), c.shown) << c.typed.toStdString();
    }
    // For a name that is not listed, Record is the default button, so Return would record.
    dialog.NameBox()->setEditText("Fresh");
    dialog.DescriptionBox()->setText("Does things");
    EXPECT_TRUE(dialog.RecordButton()->isDefault());
    dialog.RecordButton()->click();
    EXPECT_EQ(dialog.Chosen(), MacrosDialog::Choice::Record);
    EXPECT_EQ(dialog.Name(), "Fresh");
    EXPECT_EQ(dialog.Description(), "Does things");
    // The listed spelling is the one run.
    MacrosDialog again({{"Tidy", ""}});
    again.NameBox()->setEditText("TIDY");
    QTest::keyClick(again.NameBox(), Qt::Key_Return);
    EXPECT_EQ(again.Chosen(), MacrosDialog::Choice::Run);
    EXPECT_EQ(again.Name(), "Tidy");
    // The description is the comment between the header and the opening brace. For example "
    // Two\n  lines\n" trims to "Two", the newline becomes one space, and the two indent spaces
    // stay, giving "Two   lines".
    EXPECT_EQ(MacroFileDescription("macro a()\n/*\n  Two\n  lines\n*/\n{\n}\n"), "Two   lines");
    // A comment inside the body is not a description.
    EXPECT_EQ(MacroFileDescription("macro a()\n{\n /* not this */\n}\n"), "");
}

// Each recording is made on one document through the editor's keys and dialogs, then played on
// a second document with the same start: both end with the same text.
TEST_F(MacroUiTest, RecordedMacrosReplayToTheSameText) {
    using Steps = std::function<void(CMainFrame&, CTextViewWidget*)>;
    // Returns a step that clicks each key into the view in order; the presses are captured by
    // value, so the step outlives the argument vector.
    const auto keys = [](std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> presses) {
        return [presses](CMainFrame&, CTextViewWidget* w) {
            for (const auto& [key, modifiers] : presses)
                QTest::keyClick(w, key, modifiers);
        };
    };
    // Each option is set every time, so state the dialog kept from an earlier case cannot change
    // what is found. Clicking Find twice records two searches before the dialog closes.
    const auto find = [](const QString& pattern, bool regex) {
        return [pattern, regex](CMainFrame& frame, CTextViewWidget* w) {
            frame.ShowFindDialog(*w->Model());
            FindDialog* dialog = frame.FindDialogWindow();
            dialog->FindBox()->setEditText(pattern);
            dialog->Regex()->setChecked(regex);
            dialog->MatchCase()->setChecked(false);
            dialog->WholeWords()->setChecked(false);
            dialog->Down()->setChecked(true);
            dialog->FindButton()->click();
            dialog->FindButton()->click();
            dialog->close();
        };
    };
    // Captures by value like the find step. inSelection picks the radio button that limits Replace
    // All to the current selection; case matching is on and regex is off.
    const auto replaceAll = [](const QString& pattern, const QString& with, bool inSelection) {
        return [=](CMainFrame& frame, CTextViewWidget* w) {
            frame.ShowReplaceDialog(*w->Model());
            ReplaceDialog* dialog = frame.ReplaceDialogWindow();
            dialog->FindBox()->setEditText(pattern);
            dialog->ReplaceBox()->setEditText(with);
            dialog->Regex()->setChecked(false);
            dialog->MatchCase()->setChecked(true);
            dialog->WholeWords()->setChecked(false);
            (inSelection ? dialog->InSelection() : dialog->EntireFile())->setChecked(true);
            dialog->ReplaceAllButton()->click();
            dialog->close();
        };
    };
    // Each case has a name for the trace, the starting text, the steps to record and a piece that
    // must appear in the saved macro, such as an escaped quote, or a semicolon kept inside a
    // TypeText string rather than run as code.
    struct Case {
        const char* what;
        std::string start;
        std::vector<Steps> steps;
        const char* recorded; // a piece of the recorded macro
    } cases[] = {
        {"typing",
         "int x;\n",
         {[](CMainFrame&, CTextViewWidget* w) { QTest::keyClicks(w, "a\"b\\c"); },
          keys({{Qt::Key_Return, Qt::NoModifier}})},
         "TypeText (\"\\\"\")"},
        {"typed text that looks like code",
         "x\n",
         {[](CMainFrame&, CTextViewWidget* w) { QTest::keyClicks(w, "\"); AppExit(); //"); }},
         "TypeText (\";\")"},
        {"deleting",
         "alpha beta\ngamma delta\n",
         {keys({{Qt::Key_End, Qt::NoModifier},
                {Qt::Key_Backspace, Qt::NoModifier},
                {Qt::Key_Home, Qt::NoModifier},
                {Qt::Key_Delete, Qt::NoModifier},
                {Qt::Key_Delete, Qt::ControlModifier},
                {Qt::Key_Down, Qt::NoModifier},
                {Qt::Key_End, Qt::NoModifier},
                {Qt::Key_Backspace, Qt::ControlModifier}})},
         "TypeBackspace();"},
        {"indenting",
         "a\nb\nc\n",
         {keys({{Qt::Key_Down, Qt::ShiftModifier},
                {Qt::Key_Down, Qt::ShiftModifier},
                {Qt::Key_Tab, Qt::NoModifier},
                {Qt::Key_Tab, Qt::NoModifier},
                {Qt::Key_Backtab, Qt::ShiftModifier}})},
         "Unindent();"},
        {"a search for \\d+",
         "x 12 y 345 z\n",
         {find("\\d+", true), [](CMainFrame&, CTextViewWidget* w) { QTest::keyClicks(w, "N"); }},
         "FindText (\"\\\\d+\", 0x"},
        {"replace-all in the whole file",
         "hi there hi\nhi",
         {replaceAll("hi", "say \"hi\"", false)},
         "ReplaceAll (\"hi\", \"say \\\"hi\\\"\", 1, 1, -1, "},
        {"replace-all in the selection",
         "hi\nhi\nhi\nhi\n",
         {keys({{Qt::Key_Down, Qt::NoModifier},
                {Qt::Key_Down, Qt::ShiftModifier},
                {Qt::Key_Down, Qt::ShiftModifier}}),
          replaceAll("hi", "ho", true), keys({{Qt::Key_Down, Qt::ShiftModifier}}),
          replaceAll("ho", "he", true)},
         "= GetSelection()"},
    };
    // Each case records on one document, closes it and plays the macro on a fresh document with
    // the same start; the two texts must match.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTextDoc* recorded = Open("recorded.txt", c.start);
        ASSERT_NE(recorded, nullptr);
        Widget()->setFocus();
        Item("&Macro/Record &Quick Macro")->trigger();
        ASSERT_TRUE(m_frame->Macros().RecordingQuickMacro());
        for (const Steps& step : c.steps)
            step(*m_frame, Widget());
        Item("&Macro/Record &Quick Macro")->trigger();
        ASSERT_FALSE(m_frame->Macros().RecordingOn());
        const std::string expected = Text(*recorded);
        // A recording that changed nothing would make the replay comparison pass trivially, so the
        // text must differ from the start.
        EXPECT_NE(expected, c.start);
        const std::string macro = FileBytes(UserMacro(".pmac"));
        EXPECT_NE(macro.find(c.recorded), std::string::npos) << macro;
        // Clears the modified flag so that closing does not have to ask about unsaved changes.
        recorded->SetModified(false);
        ASSERT_TRUE(m_frame->CloseDocument(*recorded));

        CTextDoc* replayed = Open("replayed.txt", c.start);
        ASSERT_NE(replayed, nullptr);
        Item("&Macro/&Play Quick Macro")->trigger();
        // The message carries the macro source and the status text, so a mismatch shows what was
        // replayed.
        EXPECT_EQ(Text(*replayed), expected) << macro << m_frame->StatusText().toStdString();
        QTest::qWait(20); // an AppExit run by mistake would close the window now
        EXPECT_TRUE(m_frame->isVisible());
        replayed->SetModified(false);
        ASSERT_TRUE(m_frame->CloseDocument(*replayed));
    }
}

TEST_F(MacroUiTest, AMacroCommandIsOneUndoStepAndRecordsAsRunMacro) {
    WriteMacro("Shout", "TypeText(\"AB\"); TypeReturn(); TypeText(\"C\");");
    // The lower-case name finds "Shout", so the lookup ignores case; macro command ids start at
    // kFirstId.
    const int id = m_frame->Macros().IdFromName("shout");
    ASSERT_GE(id, MacroManager::kFirstId);
    CTextDoc* doc = Open("shout.txt", "x\n");
    ASSERT_NE(doc, nullptr);

    Item("&Macro/Record &Quick Macro")->trigger();
    // Running the macro while the quick recording is on must record only the call, not the macro's
    // own TypeText steps.
    EXPECT_TRUE(m_frame->RunMacroCommand(id));
    Item("&Macro/Record &Quick Macro")->trigger();
    // "AB" is typed at the start of "x\n", TypeReturn splits the line after it, and "C" lands
    // before the x, giving "AB\nCx\n".
    EXPECT_EQ(Text(*doc), "AB\nCx\n");
    const std::string macro = FileBytes(UserMacro(".pmac"));
    EXPECT_NE(macro.find("     RunMacro (\"Shout\");\n"), std::string::npos) << macro;
    EXPECT_EQ(macro.find("TypeText"), std::string::npos) << "the macro's own steps were recorded:\n" << macro;

    ASSERT_FALSE(m_frame->UndoList().isEmpty());
    // All three edits form one undo entry named after the macro, so a single undo step restores
    // "x\n".
    EXPECT_EQ(m_frame->UndoList().front(), "Macro 'Shout'");
    m_frame->UndoSteps(1);
    EXPECT_EQ(Text(*doc), "x\n");

    // No macro has this identifier: the refusal sound.
    CountingSoundPlayer sounds;
    // kLastId is used here as an id that no macro holds; the run is refused and one sound plays.
    EXPECT_FALSE(m_frame->RunMacroCommand(MacroManager::kLastId));
    EXPECT_EQ(sounds.Count(), 1);
    // A run-time failure is reported, and the document keeps what it had.
    WriteMacro("Broken", "TypeText(\"Z\"); string s = \"x\"; while (1) s = s + s;");
    ScriptedPrompter prompter;
    EXPECT_FALSE(m_frame->RunMacroNamed("Broken"));
    ASSERT_EQ(prompter.Requests().size(), 1u);
    EXPECT_NE(prompter.Requests()[0].text.find("Macro 'Broken' failed"), std::string::npos);
    EXPECT_EQ(Text(*doc), "Zx\n");
}

TEST_F(MacroUiTest, EscapeStopsAMacroThatNeverEnds) {
    WriteMacro("Forever", "TypeText(\"a\"); while (1) { }");
    CTextDoc* doc = Open("forever.txt", "x\n");
    ASSERT_NE(doc, nullptr);
    CTextViewWidget* w = Widget();
    // After 200 ms, a "b" and then Escape are posted to the view. They are handled while
    // RunMacroNamed is still running the endless loop, and Escape ends the run.
    QTimer::singleShot(200, [w] {
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    // A stopped run counts as success, and the status line says it was stopped.
    EXPECT_TRUE(m_frame->RunMacroNamed("Forever")); // stopped, not failed
    EXPECT_TRUE(m_frame->StatusText().contains("stopped")) << m_frame->StatusText().toStdString();
    // The key typed during the run did not reach the document; what the macro did undoes.
    EXPECT_EQ(Text(*doc), "ax\n");
    // The "a" the macro typed is one undo step.
    m_frame->UndoSteps(1);
    EXPECT_EQ(Text(*doc), "x\n");
}

} // namespace
} // namespace korv
