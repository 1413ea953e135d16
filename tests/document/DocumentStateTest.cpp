// Autosave and recovery, external changes and reload, the read-only state, the remembered per-file
// settings and close.
#include "document/AutosaveName.h"
#include "document/DocumentFixture.h"
#include "document/FileTimes.h"
#include "platform/Paths.h"
#include "platform/Sound.h"
#include "syntax/CLanguage.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace korv {
namespace {

using test::DocumentFixture;
using test::Exists;
using test::HintRecorder;
using test::ReadBytes;
using test::WriteBytes;

// Nanoseconds per second. File times here are nanosecond counts, and this splits them into the
// seconds and nanoseconds fields that utimensat takes.
constexpr int64_t kSecond = 1'000'000'000;

// Moves the file's modification time, as another program's write would.
void Touch(const std::string& path, int64_t ns) {
    // utimensat takes two entries, the access time and then the modification time, and both get
    // the same instant. For example, ns = 2 * kSecond + 5 gives tv_sec 2 and tv_nsec 5.
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(ns / kSecond);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(ns % kSecond);
    // AT_FDCWD resolves a relative path against the current folder. A failed ASSERT inside this
    // void helper returns only from the helper, not from the calling test.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// An autosave name is the file name wrapped in '#' and kept beside the file. An untitled document
// uses its title without the trailing " *" and goes to the temporary folder. Recognition accepts
// "#ab#" but rejects "###", which has nothing between the marks, a name without the closing '#',
// and marks that enclose a folder rather than the file name.
TEST(AutosaveNameTest, NamesAndTheAutosaveFileTest) {
    EXPECT_EQ(AutosavePathFor("/src/notes.txt", ""), "/src/#notes.txt#");
    EXPECT_EQ(AutosavePathFor("", "Untitled1 *"), JoinPath(TempFolder(), "#Untitled1#"));
    EXPECT_TRUE(IsAutosaveFileName("/src/#notes.txt#"));
    EXPECT_TRUE(IsAutosaveFileName("#ab#"));
    EXPECT_FALSE(IsAutosaveFileName("/src/###"));
    EXPECT_FALSE(IsAutosaveFileName("/src/#notes.txt"));
    EXPECT_FALSE(IsAutosaveFileName("/#src#/notes.txt"));
}

// The clock starts at the first change, not the latest one. With the settings as first read here,
// a document is due at since + 60 s but not at since + 59 s. Setting autoSaveInt to 10 makes it
// due at 10 s, and turning autoSave off makes it never due.
TEST_F(DocumentFixture, AutosaveIsDueAfterTheIntervalSinceTheFirstChange) {
    const std::string path = folder.File("notes.txt");
    WriteBytes(path, "text\n");
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    // An unmodified document is never due, however much time has passed.
    EXPECT_FALSE(doc->IsAutosaveDue(NowNs() + 3600 * kSecond)); // nothing changed
    doc->InsertText({0, 0}, "more ");
    const int64_t since = doc->ModifiedSince();
    ASSERT_NE(since, 0);
    // The title gains " *" once the text is modified.
    EXPECT_EQ(doc->Title(), "notes.txt *");
    doc->InsertText({0, 0}, "and ");
    EXPECT_EQ(doc->ModifiedSince(), since); // the first change counts
    EXPECT_FALSE(doc->IsAutosaveDue(since + 59 * kSecond));
    EXPECT_TRUE(doc->IsAutosaveDue(since + 60 * kSecond));
    // The preference is read at each check, so changing it affects a document that is already
    // open.
    prefs.EditValues().autoSaveInt = 10;
    EXPECT_TRUE(doc->IsAutosaveDue(since + 10 * kSecond));
    prefs.EditValues().autoSave = false;
    EXPECT_FALSE(doc->IsAutosaveDue(since + 3600 * kSecond));
    prefs.EditValues().autoSave = true;

    // Autosaving writes the buffer to "#notes.txt#" and leaves the real file untouched. It resets
    // ModifiedSince to 0, so nothing is due until the next edit, yet the document stays modified
    // because its own file still holds the old text.
    ASSERT_TRUE(doc->AutosaveNow());
    const std::string autosave = folder.File("#notes.txt#");
    EXPECT_EQ(ReadBytes(autosave), "and more text\n");
    EXPECT_EQ(ReadBytes(path), "text\n");
    EXPECT_EQ(doc->AutosavePathName(), autosave);
    EXPECT_EQ(doc->ModifiedSince(), 0);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(doc->IsAutosaveDue(NowNs() + 3600 * kSecond));
    // rfind(prefix, 0) == 0 checks that the status text starts with the prefix, since its tail
    // varies. A text with one newline is reported as 2 lines.
    EXPECT_EQ(
        questions.statusTexts.back().rfind("\"" + path + "\" auto-saved as a UNIX file (2 lines) in ", 0),
        0u);
    struct stat info;
    ASSERT_EQ(stat(autosave.c_str(), &info), 0);
    // Only the owner may read or write the autosave file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The next change starts the clock again.
    doc->InsertText({0, 0}, "x");
    EXPECT_NE(doc->ModifiedSince(), 0);

    // Saving removes the autosave file; so does closing.
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_FALSE(Exists(autosave));
    EXPECT_EQ(doc->AutosavePathName(), "");
    doc->InsertText({0, 0}, "y");
    ASSERT_TRUE(doc->AutosaveNow());
    EXPECT_TRUE(Exists(autosave));
    // Closing marks the document as closing and removes the autosave file it wrote.
    doc->OnCloseDocument();
    EXPECT_TRUE(doc->IsClosing());
    EXPECT_FALSE(Exists(autosave));
}

// A file whose own name is already an autosave name is never autosaved, so no "##notes.txt##" is
// created.
TEST_F(DocumentFixture, AnAutosaveFileIsNeverAutosavedAndUntitledOnesGoToTheTemporaryFolder) {
    const std::string path = folder.File("#notes.txt#");
    WriteBytes(path, "text\n");
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    doc->InsertText({0, 0}, "x");
    EXPECT_FALSE(doc->IsAutosaveDue(NowNs() + 3600 * kSecond));
    EXPECT_FALSE(doc->AutosaveNow());
    EXPECT_FALSE(Exists(folder.File("##notes.txt##")));

    // TMPDIR points at the test folder, and TEMP is saved and unset so that it cannot choose the
    // temporary folder instead.
    setenv("TMPDIR", folder.Path().c_str(), 1);
    const char* temp = getenv("TEMP");
    const std::string savedTemp = temp ? temp : "";
    unsetenv("TEMP");
    auto untitled = NewDoc();
    untitled->SetTitle("Untitled3");
    untitled->InsertText({0, 0}, "draft");
    // An untitled document is due 60 s after its first change, like a named one, and its autosave
    // file is "#Untitled3#" in that folder.
    EXPECT_TRUE(untitled->IsAutosaveDue(untitled->ModifiedSince() + 60 * kSecond));
    EXPECT_TRUE(untitled->AutosaveNow());
    EXPECT_EQ(ReadBytes(folder.File("#Untitled3#")), "draft");
    untitled->OnCloseDocument();
    EXPECT_FALSE(Exists(folder.File("#Untitled3#")));
    // The environment is restored for later tests. TEMP is set back only if it had a non-empty
    // value before.
    unsetenv("TMPDIR");
    if (!savedTemp.empty())
        setenv("TEMP", savedTemp.c_str(), 1);
}

// This fixture holds a saved file with a leftover autosave file beside it, as a crashed session
// leaves them. Each Open of path therefore finds the autosave file and asks the scripted recovery
// question.
class RecoveryTest : public DocumentFixture {
protected:
    void SetUp() override {
        path = folder.File("notes.txt");
        autosave = folder.File("#notes.txt#");
        WriteBytes(path, "saved\n");
        WriteBytes(autosave, "unsaved work\n");
    }
    std::string path, autosave;
};

TEST_F(RecoveryTest, RecoverReadsTheAutosaveTextIntoTheFilesDocument) {
    // Scripted answers are used in order. Help shows the help and asks the same question again,
    // and then Recover is used.
    questions.ScriptRecovery(RecoveryAnswer::Help);
    questions.ScriptRecovery(RecoveryAnswer::Recover);
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    ASSERT_EQ(questions.recoveryQuestions.size(), 2u); // asked again after the help
    EXPECT_EQ(questions.helpShown.size(), 1u);
    const RecoveryQuestion& question = questions.recoveryQuestions[0];
    int64_t autosaveTime = 0, fileTime = 0;
    // These times are read only to build the expected question text. The return values are not
    // checked here.
    FileModTimeNs(autosave, autosaveTime);
    FileModTimeNs(path, fileTime);
    EXPECT_EQ(question.found,
              "Found an autosave file '" + autosave + "' dated " + FormatFileTime(autosaveTime));
    EXPECT_EQ(question.opening, "while opening\n'" + path + "'\ndated " + FormatFileTime(fileTime) + ".");

    // Recover loads the autosave file's text under the real file's path and adopts the autosave
    // file as the document's own.
    EXPECT_EQ(Text(*doc), "unsaved work\n");
    EXPECT_EQ(doc->PathName(), path);
    EXPECT_EQ(doc->AutosavePathName(), autosave);
    // The recovered text is not on disk yet: closing without saving must not pass for clean.
    EXPECT_TRUE(doc->IsModified());
    // The file on disk has not changed since it was read, so no external change is reported.
    EXPECT_FALSE(doc->CheckForExternalChange(false));
    // The recovered notice is queued through the dispatcher. It arrives only after Drain runs the
    // queued work, and it names this document.
    EXPECT_TRUE(questions.recovered.empty());
    dispatcher.Drain();
    ASSERT_EQ(questions.recovered.size(), 1u);
    EXPECT_EQ(questions.recovered[0], doc.get());

    // Saving writes the recovered text to the real file and deletes the adopted autosave file.
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_EQ(ReadBytes(path), "unsaved work\n");
    EXPECT_FALSE(Exists(autosave));
}

// Every answer other than Recover opens the file's own text, unmodified, and adopts no autosave
// file. Only DeleteIt removes the old autosave file.
TEST_F(RecoveryTest, TheOtherAnswersReadTheFile) {
    for (RecoveryAnswer answer :
         {RecoveryAnswer::EditAnyway, RecoveryAnswer::Cancel, RecoveryAnswer::DeleteIt}) {
        questions.ScriptRecovery(answer);
        auto doc = Open(path);
        ASSERT_TRUE(doc);
        EXPECT_EQ(Text(*doc), "saved\n");
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(doc->AutosavePathName(), "");
        EXPECT_EQ(Exists(autosave), answer != RecoveryAnswer::DeleteIt);
    }
    // Each Open asks exactly one question.
    EXPECT_EQ(questions.recoveryQuestions.size(), 3u);
    dispatcher.Drain();
    EXPECT_TRUE(questions.recovered.empty());
}

// After recovery is declined, this document autosaves to the numbered name "#notes.txt#2#". The
// other session's file keeps its content and its modification time, down to the nanosecond.
TEST_F(RecoveryTest, TheOtherSessionsAutosaveFileIsNeverWrittenOverNorDeleted) {
    int64_t before = 0;
    ASSERT_TRUE(FileModTimeNs(autosave, before));
    const std::string second = folder.File("#notes.txt#2#");
    for (RecoveryAnswer answer : {RecoveryAnswer::Cancel, RecoveryAnswer::EditAnyway}) {
        questions.ScriptRecovery(answer);
        auto doc = Open(path);
        ASSERT_TRUE(doc);
        doc->InsertText(TEXTPOS{0, 0}, "mine ");
        ASSERT_TRUE(doc->AutosaveNow());
        EXPECT_EQ(doc->AutosavePathName(), second);
        EXPECT_EQ(ReadBytes(second), "mine saved\n");
        doc->InsertText(TEXTPOS{0, 0}, "more ");
        ASSERT_TRUE(doc->AutosaveNow()); // its own file from now on
        EXPECT_EQ(ReadBytes(second), "more mine saved\n");
        // Closing deletes only the numbered file this document wrote.
        doc->OnCloseDocument();
        EXPECT_FALSE(Exists(second));
        int64_t after = 0;
        ASSERT_TRUE(FileModTimeNs(autosave, after));
        EXPECT_EQ(after, before);
        EXPECT_EQ(ReadBytes(autosave), "unsaved work\n");
    }
}

// Numbered names count as autosave names and are found when the file is opened. After Recover, the
// document adopts the numbered file as its own.
TEST_F(RecoveryTest, AnAutosaveFileUnderANumberedNameIsOfferedAndRecovered) {
    // A session that wrote "#notes.txt#2#" crashed after the first one was dealt with.
    const std::string second = folder.File("#notes.txt#2#");
    ASSERT_EQ(std::rename(autosave.c_str(), second.c_str()), 0);
    EXPECT_TRUE(IsAutosaveFileName(second));
    questions.ScriptRecovery(RecoveryAnswer::Recover);
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    ASSERT_EQ(questions.recoveryQuestions.size(), 1u);
    EXPECT_EQ(questions.recoveryQuestions[0].autosavePath, second);
    EXPECT_EQ(Text(*doc), "unsaved work\n");
    EXPECT_EQ(doc->AutosavePathName(), second);
    // Because the file was adopted, closing deletes it just as it would delete "#notes.txt#".
    doc->OnCloseDocument(); // recovered: it is this document's file now
    EXPECT_FALSE(Exists(second));
}

// A change is detected when the file's modification time differs from the time the document
// recorded. Once a change is reported and answered No, a mark stops further questions until a save
// clears it.
TEST_F(DocumentFixture, AnExternalChangeIsAskedAboutOnce) {
    const std::string path = folder.File("notes.txt");
    WriteBytes(path, "one\n");
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->CheckForExternalChange());
    EXPECT_TRUE(prompter.Requests().empty());

    WriteBytes(path, "two\n");
    Touch(path, doc->FileTime() + 1); // one nanosecond later is a change
    prompter.Script(PromptAnswer::No);
    EXPECT_TRUE(doc->CheckForExternalChange());
    ASSERT_EQ(prompter.Requests().size(), 1u);
    const PromptRequest& question = prompter.Requests()[0];
    // The question shows the file's new time and the time the document last read or saved it.
    EXPECT_EQ(question.text,
              path + " has changed!\n\nCurrent file timestamp: " + FormatFileTime(doc->FileTime() + 1) +
                  "\nLast saved/read by Korvanel at: " + FormatFileTime(doc->FileTime()) +
                  ".\n\nDo you want to reload it?");
    EXPECT_EQ(question.buttons, PromptButtons::YesNo);
    // With no unsaved changes the default is the first button. A modified document gets 1, the No
    // answer.
    EXPECT_EQ(question.defaultButton, 0);
    EXPECT_EQ(Text(*doc), "one\n");
    // The change is marked as reported, so checking again returns false and no second prompt is
    // shown.
    EXPECT_TRUE(doc->ChangeReported());
    EXPECT_FALSE(doc->CheckForExternalChange());
    EXPECT_EQ(prompter.Requests().size(), 1u);

    // Saving clears the mark; the next change is asked about again, and Yes reloads.
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_FALSE(doc->ChangeReported());
    WriteBytes(path, "three\n");
    Touch(path, doc->FileTime() + kSecond);
    HintRecorder views;
    // HintRecorder records the hints sent to observers. A reload after Yes sends kHintReloaded.
    doc->AddObserver(&views);
    prompter.Script(PromptAnswer::Yes);
    EXPECT_TRUE(doc->CheckForExternalChange());
    EXPECT_EQ(Text(*doc), "three\n");
    EXPECT_EQ(views.hints.back(), kHintReloaded);
    EXPECT_FALSE(doc->CheckForExternalChange());
    // views is a local, so it is removed before it goes out of scope.
    doc->RemoveObserver(&views);
}

// With autoReloadFiles on, an unmodified document reloads without asking. A modified one is still
// asked, with a warning that its changes will be lost.
TEST_F(DocumentFixture, AutoReloadReloadsOnlyUnmodifiedDocuments) {
    prefs.EditValues().autoReloadFiles = true;
    const std::string path = folder.File("notes.txt");
    WriteBytes(path, "one\n");
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    WriteBytes(path, "two\n");
    Touch(path, doc->FileTime() + kSecond);
    EXPECT_TRUE(doc->CheckForExternalChange());
    EXPECT_EQ(Text(*doc), "two\n");
    EXPECT_TRUE(prompter.Requests().empty());

    doc->InsertText({0, 0}, "my ");
    WriteBytes(path, "three\n");
    Touch(path, doc->FileTime() + kSecond);
    EXPECT_TRUE(doc->CheckForExternalChange());
    ASSERT_EQ(prompter.Requests().size(), 1u);
    const PromptRequest& question = prompter.Requests()[0];
    EXPECT_TRUE(
        question.text.ends_with("Do you want to reload it?\n(If you do, you will lose the unsaved changes)"));
    EXPECT_EQ(question.defaultButton, 1);
    EXPECT_EQ(Text(*doc), "my two\n"); // the default answer, No, keeps the changes
}

// Replacing the file with a folder makes the read fail. After Yes, a second message reports the
// failure, and the edited text and the modified state are kept.
TEST_F(DocumentFixture, AFailedReloadKeepsTheText) {
    const std::string path = folder.File("notes.txt");
    WriteBytes(path, "one\n");
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    doc->InsertText({0, 0}, "my ");
    unlink(path.c_str());
    mkdir(path.c_str(), 0755); // now a folder
    prompter.Script(PromptAnswer::Yes);
    EXPECT_FALSE(doc->ReloadCommand());
    // Texts() gathers the prompter's messages in order: the confirmation first, then the error.
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[0],
              "Reload \"" + path + "\" from the disk?\n(You have unsaved changes.  Discard changes?)");
    EXPECT_EQ(prompter.Requests()[0].defaultButton, 1);
    EXPECT_EQ(Texts()[1], "Could not reload \"" + path + "\"!");
    EXPECT_EQ(Text(*doc), "my one\n");
    EXPECT_TRUE(doc->IsModified());

    // The reload command of a modified document answered No does nothing.
    prompter.Clear();
    prompter.Script(PromptAnswer::No);
    EXPECT_FALSE(doc->ReloadCommand());
    EXPECT_EQ(Texts().size(), 1u);
}

// A reload empties the undo history, so Undo has nothing left to undo.
TEST_F(DocumentFixture, AReloadEmptiesTheUndoLists) {
    const std::string path = folder.File("notes.txt");
    WriteBytes(path, "one\n");
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    doc->InsertText({0, 0}, "x");
    ASSERT_TRUE(doc->Reload());
    EXPECT_FALSE(doc->Undo());
    EXPECT_EQ(Text(*doc), "one\n");
    EXPECT_FALSE(doc->IsModified());
}

// The read-only state comes from the file's permissions. A refused insert returns its position
// unchanged and leaves the text as it was.
TEST_F(DocumentFixture, TheReadOnlyStateFollowsTheFilesWritePermission) {
    CountingSoundPlayer sounds;
    const std::string path = folder.File("notes.txt");
    WriteBytes(path, "one\n");
    chmod(path.c_str(), 0444);
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->IsReadOnly());
    EXPECT_EQ(doc->InsertText({0, 0}, "x"), (TEXTPOS{0, 0}));
    EXPECT_EQ(Text(*doc), "one\n");

    ASSERT_TRUE(doc->ToggleReadOnly());
    EXPECT_FALSE(doc->IsReadOnly());
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Leaving read-only sets the owner's write bit. Turning it back on clears every write bit.
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);
    doc->InsertText({0, 0}, "x");
    EXPECT_EQ(Text(*doc), "xone\n");

    ASSERT_TRUE(doc->ToggleReadOnly());
    EXPECT_TRUE(doc->IsReadOnly());
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0222, 0u);

    // An untitled document has no file, so toggling read-only fails. The test expects exactly one
    // sound in all.
    auto untitled = NewDoc();
    EXPECT_FALSE(untitled->IsReadOnly());
    EXPECT_FALSE(untitled->ToggleReadOnly());
    EXPECT_EQ(sounds.Count(), 1);
}

// The history entry remembers Perl and tab size 8, with bookmarks given as comma-separated line
// numbers.
TEST_F(DocumentFixture, RememberedSettingsAreOfferedAndApplied) {
    const std::string path = folder.File("tool.c");
    WriteBytes(path, "a\nb\nc\n");
    FileListSource remembered;
    remembered.path = path;
    remembered.language = "Perl";
    remembered.tabSize = 8;
    FileListEntry* entry = history.Add(remembered);
    history.SetBookmarks(entry, "0,2,9");
    FileListSource other;
    other.path = folder.File("other.c");
    history.Add(other);

    // The question lists each difference against the defaults, which are C for a .c file and tab
    // size 5. Accepting applies the language, the tab size and the bookmarks.
    questions.ScriptSettings(true, false);
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    ASSERT_EQ(questions.settingsQuestions.size(), 1u);
    EXPECT_EQ(questions.settingsQuestions[0], "The last time you edited '" + path +
                                                  "',\nyou had the language set to 'Perl' (default is "
                                                  "C)\nand the tab size set to 8 (default is 5)\n\n"
                                                  "Shall I use these settings again?");
    ASSERT_TRUE(doc->Language());
    EXPECT_EQ(doc->Language()->Name(), "Perl");
    EXPECT_EQ(doc->TabSize(), 8);
    EXPECT_TRUE(doc->Buffer().IsBookmarked(0));
    EXPECT_FALSE(doc->Buffer().IsBookmarked(1));
    EXPECT_TRUE(doc->Buffer().IsBookmarked(2));
    // The opened file moves to the front of the history without adding a duplicate entry.
    EXPECT_EQ(history.Entries().front()->path, path);
    EXPECT_EQ(history.Entries().size(), 2u);

    // No, and don't ask again: remembered as 1, and the next open keeps its own choice silently.
    questions.ScriptSettings(false, true);
    auto second = Open(path);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Language()->Name(), "C");
    // The choice is stored as 1 and persisted. A fresh CPreferences loaded from the same key shows
    // the stored value.
    EXPECT_EQ(prefs.FileOpenAction(), 1);
    CPreferences stored(store.get());
    stored.Load(prefs.KeyPath());
    EXPECT_EQ(stored.FileOpenAction(), 1);
    // The third open asks nothing and keeps the defaults, so the question count stays at 2.
    auto third = Open(path);
    EXPECT_EQ(third->Language()->Name(), "C");
    EXPECT_EQ(questions.settingsQuestions.size(), 2u);

    // 2 applies them without a question.
    prefs.EditValues().fileOpenAction = 2;
    history.Add(remembered);
    auto fourth = Open(path);
    EXPECT_EQ(fourth->Language()->Name(), "Perl");
    EXPECT_EQ(fourth->TabSize(), 8);
    EXPECT_EQ(questions.settingsQuestions.size(), 2u);
}

// When only the tab size differs, only that difference is listed. Without a scripted answer the
// settings are not applied, and the tab size stays at 5.
TEST_F(DocumentFixture, OnlyTheTabSizeDifferenceIsListedWhenTheLanguageAgrees) {
    const std::string path = folder.File("tool.c");
    WriteBytes(path, "a\n");
    FileListSource remembered;
    remembered.path = path;
    remembered.language = "C";
    remembered.tabSize = 3;
    history.Add(remembered);
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    ASSERT_EQ(questions.settingsQuestions.size(), 1u);
    EXPECT_EQ(questions.settingsQuestions[0],
              "The last time you edited '" + path +
                  "',\nyou had the tab size set to 3 (default is 5)\n\nShall I use "
                  "these settings again?");
    EXPECT_EQ(doc->TabSize(), 5);
}

// Closing writes the bookmarked lines into the history entry in ascending order, whatever order
// they were set in. Setting 3 and then 1 records "1,3".
TEST_F(DocumentFixture, ClosingRecordsTheBookmarks) {
    const std::string path = folder.File("notes.txt");
    WriteBytes(path, "a\nb\nc\nd\n");
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    doc->Buffer().SetBookmarked(3, true);
    doc->Buffer().SetBookmarked(1, true);
    doc->OnCloseDocument();
    ASSERT_TRUE(history.Find(path));
    EXPECT_EQ(history.Find(path)->bookmarks, "1,3");
}

} // namespace
} // namespace korv
