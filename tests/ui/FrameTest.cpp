// The main frame: titles, the status bar, opening by drop, the recent files, undo lists, the
// read-only toggle, document tabs, the autosave timer, the external-change check on activation
// and the end of a recovery.
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/QtDispatcher.h"
#include "document/CTextDoc.h"
#include "document/DocumentQuestions.h"
#include "document/TestActions.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "settings/Preferences.h"
#include "settings/RecentFileList.h"
#include "settings/SettingsKeys.h"
#include "support/QtEnvironment.h"
#include "support/QtMainFrameTest.h"
#include "syntax/CLanguages.h"
#include "ui/SaveAsDialog.h"
#include "ui/TextViewWidget.h"

#include <QApplication>
#include <QDropEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace korv {
namespace {

using test::QtEnvironment;

// Questions that hand status texts and the end of a recovery to the frame, as the program's do.
class FrameQuestions : public ScriptedDocumentQuestions {
public:
    // Holds a reference to the frame, so the questions must be released before the frame; TearDown
    // below keeps that order.
    explicit FrameQuestions(CMainFrame& frame) : m_frame(frame) {}
    // The scripted base records the text first, so a test can check either the recorded texts or
    // what the frame's status bar shows.
    void ShowStatus(const std::string& text) override {
        ScriptedDocumentQuestions::ShowStatus(text);
        m_frame.ShowStatus(text);
    }
    // The base call adds the document to `recovered`, which the recovery test counts, before the
    // frame finishes the recovery its own way.
    void RecoveryLoaded(CTextDoc& doc) override {
        ScriptedDocumentQuestions::RecoveryLoaded(doc);
        m_frame.RecoveryLoaded(doc);
    }

private:
    CMainFrame& m_frame;
};

class FrameTest : public test::MainFrameTest {
protected:
    // The questions bind to *m_frame, so they are made only after the base set-up has run.
    void SetUp() override {
        MainFrameTest::SetUp();
        m_questions = std::make_unique<FrameQuestions>(*m_frame);
    }
    // Reverse order of SetUp: the questions go first, so they never outlive anything the base
    // tear-down releases.
    void TearDown() override {
        m_questions.reset();
        MainFrameTest::TearDown();
    }
    std::unique_ptr<FrameQuestions> m_questions;
};

TEST_F(FrameTest, TitlesStatusPanesAndTheModifiedAndEncryptedMarks) {
    // The syntax definitions are read first; without them the language pane would not show "C".
    Languages().ReadAll(SyntaxFolder());
    std::string path = MakeFile("main.c", "int x;\nint y;\n");
    CTextDoc* doc = m_frame->OpenDocument(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(m_frame->windowTitle(), "Korvanel - main.c");
    // The text has two lines ending in a newline, so the empty line after the last newline makes 3
    // lines, as the status text below also says.
    EXPECT_EQ(m_frame->CaretPane(), "Ln 1/3, Col 1");
    EXPECT_EQ(m_frame->ModePane(), "INS");
    EXPECT_EQ(m_frame->FileTypePane(), "UNIX");
    EXPECT_EQ(m_frame->LanguagePane(), "C");
    EXPECT_TRUE(m_frame->StatusText().startsWith(
        QString("Read \"%1\" as a UNIX file (3 lines) in ").arg(QString::fromStdString(path))))
        << m_frame->StatusText().toStdString();

    // Any edit marks the document modified, which adds " *" to the frame's title.
    doc->InsertText(TEXTPOS{0, 0}, "x");
    EXPECT_EQ(m_frame->windowTitle(), "Korvanel - main.c *");
    doc->SetPassphrase("secret");
    EXPECT_EQ(m_frame->DocumentTitle(*doc), "main.c * (encrypted)");
    EXPECT_EQ(m_frame->ActiveChild()->windowTitle(), "main.c *"); // refreshed on the next change
    // Clearing the modified flag is the change that refreshes the window title, so " *" goes and
    // "(encrypted)" appears.
    doc->SetModified(false);
    EXPECT_EQ(m_frame->ActiveChild()->windowTitle(), "main.c (encrypted)");
    EXPECT_EQ(m_frame->windowTitle(), "Korvanel - main.c (encrypted)");

    // Two windows on one document are told apart.
    m_frame->NewWindow(*doc);
    // Children come in creation order, and each window on a shared document gets ":1", ":2" after
    // its title.
    std::vector<CChildFrame*> children = m_frame->Children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->windowTitle(), "main.c (encrypted):1");
    EXPECT_EQ(children[1]->windowTitle(), "main.c (encrypted):2");
}

TEST_F(FrameTest, DroppedFilesOpenAndOpeningTwiceActivatesTheWindow) {
    // The 30 here is the same 30 passed to AbbreviatePath in the menu check below, so the expected
    // label matches the list's own entry.
    RecentFileList recent(kRecentFileListKey, "File%d", 4, 30);
    m_frame->SetRecentFiles(&recent);
    std::string a = MakeFile("a.txt", "a");
    std::string b = MakeFile("b.txt", "b");
    QMimeData mime;
    mime.setUrls(
        {QUrl::fromLocalFile(QString::fromStdString(a)), QUrl::fromLocalFile(QString::fromStdString(b))});
    // The frame must accept a drag that carries local file URLs before a drop of the same data is
    // offered.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_frame.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Both files open in URL order, so b, opened last, is active, and the recent list puts the
    // newest entry first: {b, a}.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_frame.get(), &drop);
    ASSERT_EQ(m_frame->Documents().size(), 2u);
    EXPECT_EQ(m_frame->ActiveDocument()->PathName(), b);
    EXPECT_EQ(recent.Entries(), (std::vector<std::string>{b, a}));

    // Opening a path that is already open returns the existing document and activates its window
    // instead of adding a third document.
    EXPECT_EQ(m_frame->OpenDocument(a), m_frame->Documents()[0]);
    EXPECT_EQ(m_frame->Documents().size(), 2u);
    EXPECT_EQ(m_frame->ActiveDocument()->PathName(), a);

    // The first menu on the bar holds the recent files; "&1 " is the numbered shortcut prefix of
    // the newest entry.
    QMenu* file = m_frame->menuBar()->actions().value(0)->menu();
    ASSERT_NE(file, nullptr);
    QStringList labels;
    for (QAction* action : file->actions())
        labels << action->text();
    EXPECT_TRUE(labels.contains("&1 " + QString::fromStdString(AbbreviatePath(b, 30))))
        << labels.join("|").toStdString();
    EXPECT_TRUE(labels.contains("File &History..."));
    EXPECT_TRUE(labels.contains("E&xit"));
}

TEST_F(FrameTest, UndoAndRedoListsAndSteps) {
    CTextDoc* doc = m_frame->NewDocument();
    doc->Execute(std::make_unique<test::InsertAction>(TEXTPOS{0, 0}, "one ", "Insert one"));
    doc->Execute(std::make_unique<test::InsertAction>(TEXTPOS{0, 4}, "two", "Insert two"));
    // The undo list shows the newest action first.
    EXPECT_EQ(m_frame->UndoList(), (QStringList{"Insert two", "Insert one"}));
    m_frame->UndoSteps(2);
    EXPECT_EQ(doc->Buffer().LineText(0), "");
    EXPECT_EQ(m_frame->RedoList(), (QStringList{"Insert one", "Insert two"}));
    // Only one step is redone, so just "one " comes back and "Insert two" stays on the redo list.
    m_frame->RedoSteps(1);
    EXPECT_EQ(doc->Buffer().LineText(0), "one ");
}

TEST_F(FrameTest, ReadOnlyToggleChangesTheFilesPermission) {
    std::string path = MakeFile("ro.txt", "text");
    CTextDoc* doc = m_frame->OpenDocument(path);
    ASSERT_NE(doc, nullptr);
    // The toggle changes the file itself: it clears the owner's write bit and marks the document
    // read-only; the second toggle sets the bit again.
    m_frame->OnToggleReadOnly();
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IWUSR, 0u);
    EXPECT_TRUE(doc->IsReadOnly());
    m_frame->OnToggleReadOnly();
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);
}

// A read-only document shows it in its tab and the status bar, says why it refuses the first key
// (once, until its state changes), and Save offers another name.
TEST_F(FrameTest, AReadOnlyDocumentSaysSoAndSaveOffersAnotherName) {
    std::string path = MakeFile("ro.txt", "text\n");
    // The file is made read-only before it is opened, so the document starts in the read-only
    // state.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    CTextDoc* doc = m_frame->OpenDocument(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->IsReadOnly());
    EXPECT_EQ(m_frame->ActiveChild()->windowTitle(), "ro.txt [read-only]");
    EXPECT_EQ(m_frame->ReadOnlyPane(), "READ");
    const QString why =
        "\"ro.txt\" is read-only: its file may not be written (File > Read Only allows changes)";
    QWidget* view = m_frame->ActiveChild()->View();
    // The key is refused, leaving the line as it was, and the reason goes to the status bar.
    QTest::keyClick(view, Qt::Key_X);
    EXPECT_EQ(doc->Buffer().LineText(0), "text");
    EXPECT_EQ(m_frame->StatusText(), why);
    // After the status text is replaced, a second refused key does not repeat the reason, since
    // the state has not changed.
    m_frame->ShowStatus("something else");
    QTest::keyClick(view, Qt::Key_Y);
    EXPECT_EQ(m_frame->StatusText(), "something else");

    // Two toggles count as a change of state, so the next refused key explains again.
    m_frame->OnToggleReadOnly();
    EXPECT_EQ(m_frame->ActiveChild()->windowTitle(), "ro.txt");
    EXPECT_EQ(m_frame->ReadOnlyPane(), "");
    m_frame->OnToggleReadOnly();
    QTest::keyClick(view, Qt::Key_Z);
    EXPECT_EQ(m_frame->StatusText(), why); // explained again after the change

    ScriptedPrompter prompter;
    // Answering No to the read-only question ends the save with false and shows no dialog.
    prompter.Script(PromptAnswer::No);
    EXPECT_FALSE(m_frame->SaveDocument(*doc));
    EXPECT_EQ(prompter.Texts(),
              std::vector<std::string>{"\"" + path +
                                       "\" is read-only.\nDo you want to save it under another name?"});

    // Yes: the Save As dialog, on the file's own name and showing every file.
    prompter.Script(PromptAnswer::Yes);
    QString proposed;
    QString type;
    // A zero-delay timer fires once the Save As dialog's modal loop is running, so it can read the
    // proposed name and filter and then reject the dialog.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<CSaveAsDlg*>(QApplication::activeModalWidget())) {
            proposed = dialog->selectedFiles().value(0);
            type = dialog->selectedNameFilter();
            dialog->reject();
        }
    });
    // The rejected dialog makes the save fail, and the file on disk keeps its text.
    EXPECT_FALSE(m_frame->SaveDocument(*doc));
    EXPECT_EQ(proposed.toStdString(), path);
    EXPECT_EQ(type, "All Files (*)");
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "text\n");
}

TEST_F(FrameTest, DocumentTabsFollowThePreferences) {
    m_frame->NewDocument();
    // Documents show as tabs by default; an mtiLocation of 1 moves the tabs to the bottom and
    // clearing tabbedMdi turns tabs off.
    EXPECT_EQ(m_frame->MdiArea()->viewMode(), QMdiArea::TabbedView);
    Prefs().EditValues().mtiLocation = 1;
    m_frame->ApplyPreferences();
    EXPECT_EQ(m_frame->MdiArea()->tabPosition(), QTabWidget::South);
    Prefs().EditValues().tabbedMdi = false;
    m_frame->ApplyPreferences();
    EXPECT_EQ(m_frame->MdiArea()->viewMode(), QMdiArea::SubWindowView);
}

TEST_F(FrameTest, AutosaveWaitsForTheIdlePeriod) {
    std::string path = MakeFile("auto.txt", "text\n");
    CTextDoc* doc = m_frame->OpenDocument(path);
    ASSERT_NE(doc, nullptr);
    doc->InsertText(TEXTPOS{0, 0}, "more ");
    Prefs().EditValues().autoSaveInt = 0;
    Prefs().EditValues().autoSaveIdlePer = 3600;
    // The input just noted falls inside the one-hour idle period, so the tick writes nothing and
    // returns 0.
    m_frame->NoteUserInput();
    EXPECT_EQ(m_frame->AutosaveTick(), 0); // the user is still typing
    Prefs().EditValues().autoSaveIdlePer = 0;
    // With no idle period the one modified document is written, and the tick returns 1.
    EXPECT_EQ(m_frame->AutosaveTick(), 1);
    // The autosave copy sits in the scratch folder as "#name#" and holds the buffer with the edit.
    std::ifstream autosave(m_scratch.File("#auto.txt#"));
    std::string text((std::istreambuf_iterator<char>(autosave)), {});
    EXPECT_EQ(text, "more text\n");
    // Nothing has changed since the last autosave, so nothing is written; with autoSave off, even
    // a new edit is not written.
    EXPECT_EQ(m_frame->AutosaveTick(), 0); // nothing changed since
    Prefs().EditValues().autoSave = false;
    doc->InsertText(TEXTPOS{0, 0}, "x");
    EXPECT_EQ(m_frame->AutosaveTick(), 0);
}

TEST_F(FrameTest, ActivatingAWindowChecksForChangesOnDisk) {
    std::string first = MakeFile("first.txt", "1");
    std::string second = MakeFile("second.txt", "2");
    ASSERT_NE(m_frame->OpenDocument(first), nullptr);
    ASSERT_NE(m_frame->OpenDocument(second), nullptr);
    // The contents are rewritten, and the modification time is moved 100 seconds ahead so it
    // differs from the time seen at opening even within the same second; UTIME_OMIT keeps the
    // access time.
    std::ofstream(first, std::ios::binary) << "changed";
    struct timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 100, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, first.c_str(), later, 0), 0);
    ScriptedPrompter prompter;
    // Yes to the "has changed" question reloads the file, so the buffer shows the new text.
    prompter.Script(PromptAnswer::Yes);
    m_frame->OpenDocument(first); // activates its window
    ASSERT_EQ(prompter.Texts().size(), 1u);
    EXPECT_EQ(prompter.Texts()[0].rfind(first + " has changed!", 0), 0u);
    EXPECT_EQ(m_frame->ActiveDocument()->Buffer().LineText(0), "changed");
}

TEST_F(FrameTest, RecoverLoadsTheAutosaveTextAndTheFrameFinishesIt) {
    std::string path = MakeFile("notes.txt", "on disk\n");
    // An autosave copy next to the file is found on opening; the scripted answer picks it over the
    // text on disk.
    MakeFile("#notes.txt#", "recovered\n");
    FrameQuestions& questions = *m_questions;
    questions.ScriptRecovery(RecoveryAnswer::Recover);
    CTextDoc* doc = m_frame->OpenDocument(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Buffer().LineText(0), "recovered");
    // The recovered text differs from the file, so the document counts as modified.
    EXPECT_TRUE(doc->IsModified());
    // The frame's recovery notice is posted rather than shown at once, hence the short wait before
    // checking the status text.
    QTest::qWait(20); // the recovery notice is posted
    ASSERT_EQ(questions.recovered.size(), 1u);
    EXPECT_TRUE(m_frame->StatusText().startsWith("Recovered \"" + QString::fromStdString(path)));
    EXPECT_EQ(m_frame->ActiveDocument(), doc);
}

TEST_F(FrameTest, ClosingTheLastWindowOfAModifiedDocumentAsks) {
    CTextDoc* doc = m_frame->NewDocument();
    doc->InsertText(TEXTPOS{0, 0}, "keep me");
    m_frame->NewWindow(*doc);
    ScriptedPrompter prompter;
    // Cancel is the scripted answer; only the last window's close reaches the question.
    prompter.Script(PromptAnswer::Cancel);
    m_frame->ActiveChild()->close(); // another window still shows it: no question
    EXPECT_TRUE(prompter.Texts().empty());
    // Cancel makes close return false, and the document stays open.
    EXPECT_FALSE(m_frame->ActiveChild()->close());
    ASSERT_EQ(prompter.Texts().size(), 1u);
    EXPECT_EQ(m_frame->Documents().size(), 1u);
}

// Qt's warnings while a test runs, so that a misuse of the window area shows as a failure.
std::vector<std::string>* g_qtMessages = nullptr;

// Keeps warnings and worse but drops debug and info messages; with no list installed it records
// nothing.
void CaptureQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (g_qtMessages && type != QtDebugMsg && type != QtInfoMsg)
        g_qtMessages->push_back(text.toStdString());
}

TEST_F(FrameTest, ClosingEitherWindowOfADocumentLeavesTheWindowAreaQuiet) {
    // Both close orders are tried, since either window may be the one that goes first.
    for (bool secondFirst : {true, false}) {
        CTextDoc* doc = m_frame->NewDocument();
        CChildFrame* first = m_frame->ActiveChild();
        CChildFrame* second = m_frame->NewWindow(*doc);
        ASSERT_NE(first, second);
        std::vector<std::string> messages;
        g_qtMessages = &messages;
        // The handler is installed only around the closes, and the previous one comes back before
        // the checks.
        QtMessageHandler previous = qInstallMessageHandler(CaptureQtMessage);
        (secondFirst ? second : first)->close();
        // Deferred deletions run here, so any warning raised while a window is destroyed is caught
        // while the handler is still installed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(m_frame->Children().size(), 1u);
        m_frame->ActiveChild()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qInstallMessageHandler(previous);
        g_qtMessages = nullptr;
        EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
        EXPECT_TRUE(m_frame->Children().empty());
        EXPECT_TRUE(m_frame->Documents().empty());
    }
}

} // namespace
} // namespace korv
