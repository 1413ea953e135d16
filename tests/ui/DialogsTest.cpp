// The dialogs of the document files: passphrases, Save As, autosave recovery, the remembered
// settings question, the properties, the file history and the crash report.
#include "document/CTextDoc.h"
#include "document/DocumentQuestions.h"
#include "document/FileList.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "settings/SettingsKeys.h"
#include "support/QtEnvironment.h"
#include "syntax/CLanguages.h"
#include "ui/CrashDialog.h"
#include "ui/FileHistoryDialog.h"
#include "ui/OpenFileDialog.h"
#include "ui/PassphraseDialogs.h"
#include "ui/PropertiesDialog.h"
#include "ui/RecoveryDialog.h"
#include "ui/RememberedSettingsDialog.h"
#include "ui/SaveAsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace korv {
namespace {

// findChildren searches all descendants, so a text counts as shown whatever layout holds its
// label.
QStringList LabelTexts(const QWidget& widget) {
    QStringList texts;
    for (QLabel* label : widget.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// The Open dialog shows every file unless a file type was chosen: "All Files" matches names
// without a dot, the active document's language comes next, and the last choice is remembered.
TEST(OpenFileDialog, OpensOnAllFilesTheActiveLanguageOrTheLastChoice) {
    Languages().ReadAll(SyntaxFolder());
    // Removing the key keeps a file type remembered by an earlier run from choosing the first
    // dialog's filter.
    AppRegistry().DeleteKey(RegistryHive::CurrentUser, kFileOpenKey);
    const std::string filter = Languages().FileFilter();
    const CLanguage* c = Languages().FindByExtension(".c");
    ASSERT_NE(c, nullptr);
    {
        OpenFileDialog dialog(filter, nullptr);
        // With no active language the dialog opens on "All Files (*)". The "*.*" form is absent
        // because it would miss names without a dot.
        EXPECT_EQ(dialog.selectedNameFilter(), "All Files (*)");
        EXPECT_FALSE(dialog.nameFilters().contains("All Files (*.*)"));
    }
    {
        OpenFileDialog dialog(filter, c);
        EXPECT_TRUE(dialog.selectedNameFilter().startsWith("C files (*.c"))
            << dialog.selectedNameFilter().toStdString();
        // The user picks another type: the next dialog opens on it, whatever is active.
        const QString text = dialog.nameFilters().filter("Text files").value(0);
        ASSERT_FALSE(text.isEmpty());
        dialog.selectNameFilter(text);
        // The stored value is the filter's name without its pattern: "Text files (*.txt)" is saved
        // as "Text files".
        dialog.RememberFileType();
    }
    std::string stored;
    EXPECT_TRUE(AppRegistry().ReadText(RegistryHive::CurrentUser, kFileOpenKey, "Extention", stored));
    EXPECT_EQ(stored, "Text files");
    OpenFileDialog again(filter, c);
    // The remembered type wins over the active language c.
    EXPECT_EQ(again.selectedNameFilter(), "Text files (*.txt)");
    // A remembered type that no longer exists gives way.
    AppRegistry().WriteText(RegistryHive::CurrentUser, kFileOpenKey, "Extention", "Gone files");
    OpenFileDialog gone(filter, nullptr);
    // A stored name that matches no filter falls back to "All Files (*)".
    EXPECT_EQ(gone.selectedNameFilter(), "All Files (*)");
}

TEST(PassphraseDialogs, EncryptionRefusesDifferentFieldsAndAcceptsBothEmpty) {
    // While the ScriptedPrompter lives, warnings are recorded as texts instead of being shown.
    ScriptedPrompter prompter;
    EncryptionPassphraseDialog dialog("");
    EXPECT_EQ(dialog.windowTitle(), "Encryption passphrase");
    EXPECT_TRUE(LabelTexts(dialog).contains(kEncryptionNote));
    dialog.PassphraseField()->setText("one");
    dialog.ConfirmationField()->setText("two");
    dialog.accept();
    // With mismatched fields, accept leaves the result Rejected and adds exactly one warning.
    EXPECT_EQ(dialog.result(), QDialog::Rejected); // still open
    ASSERT_EQ(prompter.Texts(), std::vector<std::string>{"The passphrases must match (or both be empty)"});
    dialog.ConfirmationField()->setText("one");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Passphrase(), "one");

    EncryptionPassphraseDialog empty("");
    empty.accept();
    EXPECT_EQ(empty.result(), QDialog::Accepted);
    EXPECT_EQ(empty.Passphrase(), "");
    // The count is still one: two empty fields are accepted without another warning.
    EXPECT_EQ(prompter.Texts().size(), 1u);
}

TEST(PassphraseDialogs, DecryptionShowsItsText) {
    DecryptionPassphraseDialog dialog("/tmp/secret.txt");
    EXPECT_EQ(dialog.windowTitle(), "Decryption passphrase");
    EXPECT_TRUE(LabelTexts(dialog).contains(kDecryptionText));
    EXPECT_EQ(dialog.PassphraseField()->echoMode(), QLineEdit::Password);
}

TEST(SaveAsDialog, TitleFollowsThePassphraseChosenWithItsButton) {
    // ScriptedDocumentQuestions answers the passphrase question the encryption button asks, and
    // counts each time it is asked.
    ScriptedDocumentQuestions questions;
    CSaveAsDlg dialog("/tmp/x.txt", "", {"All files (*)"});
    EXPECT_EQ(dialog.windowTitle(), "Save As");
    questions.ScriptPassphrase("secret");
    dialog.EncryptionButton()->click();
    EXPECT_EQ(questions.encryptionAsked, 1);
    EXPECT_EQ(dialog.Passphrase(), "secret");
    EXPECT_EQ(dialog.windowTitle(), "Save As (encrypted)");
    // A cancelled question keeps the previous passphrase, so the title stays "(encrypted)".
    questions.ScriptCancelPassphrase(); // cancelling keeps the passphrase
    dialog.EncryptionButton()->click();
    EXPECT_EQ(dialog.windowTitle(), "Save As (encrypted)");
    questions.ScriptPassphrase(""); // both fields empty: a plain file
    dialog.EncryptionButton()->click();
    EXPECT_EQ(dialog.windowTitle(), "Save As");
}

TEST(SaveAsDialog, FiltersOfTheLanguages) {
    // Pairs are separated by "|" and the list ends at "||". Semicolons in a label's pattern become
    // spaces, and an "All files (*)" entry closes the list. A label of "*.*" is shown as "(*)" and
    // does not appear twice.
    EXPECT_EQ(QtNameFilters("C files (*.c;*.h)|*.c;*.h|Text (*.txt)|*.txt||"),
              (QStringList{"C files (*.c *.h)", "Text (*.txt)", "All files (*)"}));
    EXPECT_EQ(QtNameFilters("All Files (*.*)|*.*||"), (QStringList{"All Files (*)"}));
}

TEST(RecoveryDialog, TextsAndAnswers) {
    RecoveryQuestion question;
    question.found = "Found an autosave file '/a/#b#' dated 1:00:00PM 1-Jan-24";
    question.opening = "while opening\n'/a/b'\ndated 2:00:00PM 1-Jan-24.";
    RecoveryDialog dialog(question);
    EXPECT_EQ(dialog.windowTitle(), "Autosave Recover");
    QStringList texts = LabelTexts(dialog);
    for (const char* text : {question.found.c_str(), question.opening.c_str(), kRecoveryCause1,
                             kRecoveryCause1Note, kRecoveryCause2, kRecoveryCause2Note})
        EXPECT_TRUE(texts.contains(text)) << text;
    // Each answer gets a fresh dialog because a click settles the dialog's answer. The button's
    // text is looked up in kRecoveryButtons by the enum's value.
    const RecoveryAnswer answers[] = {RecoveryAnswer::EditAnyway, RecoveryAnswer::Recover,
                                      RecoveryAnswer::DeleteIt, RecoveryAnswer::Help, RecoveryAnswer::Cancel};
    for (RecoveryAnswer answer : answers) {
        RecoveryDialog asked(question);
        EXPECT_EQ(asked.Button(answer)->text(), kRecoveryButtons[static_cast<int>(answer)]);
        asked.Button(answer)->click();
        EXPECT_EQ(asked.Answer(), answer);
    }
}

TEST(RememberedSettingsDialog, YesNoAndTheCheckBox) {
    QString text = "The last time you edited 'a.c',\nyou had the tab size set to 8 (default is 5)\n"
                   "Shall I use these settings again?";
    RememberedSettingsDialog dialog(text);
    EXPECT_TRUE(LabelTexts(dialog).contains(text));
    // The box is checked before Yes. The No dialog never touches its box, so DontAskAgain is false
    // there.
    dialog.DontAskBox()->setChecked(true);
    dialog.YesButton()->click();
    EXPECT_TRUE(dialog.Yes());
    EXPECT_TRUE(dialog.DontAskAgain());
    RememberedSettingsDialog no(text);
    no.NoButton()->click();
    EXPECT_FALSE(no.Yes());
    EXPECT_FALSE(no.DontAskAgain());
}

TEST(PropertiesDialog, CountsListsAndApplyingAChoice) {
    Languages().ReadAll(SyntaxFolder());
    CTextDoc doc;
    doc.OnNewDocument();
    doc.InsertText(TEXTPOS{0, 0}, "int main(void)\n{ return 0; }\n");
    // The document is marked unmodified so that IsModified after Apply shows Apply changed it.
    doc.SetModified(false);
    PropertiesDialog dialog(doc, Languages());
    // "int main(void)" has 14 characters and "{ return 0; }" has 13, giving 27, so line ends are
    // not counted. The two line ends make three lines, the last one empty.
    EXPECT_EQ(dialog.CountsText(), "27 Chars, 6 Words, 3 Lines");
    // The extra entry is "(none)", which a new document starts on.
    EXPECT_EQ(dialog.LanguageList()->count(), static_cast<int>(Languages().Count()) + 1);
    EXPECT_EQ(dialog.LanguageList()->currentText(), "(none)");
    EXPECT_EQ(dialog.FileTypeList()->currentText(), "UNIX");
    dialog.LanguageList()->setCurrentText("C");
    dialog.FileTypeList()->setCurrentText("DOS");
    dialog.Apply();
    ASSERT_NE(doc.Language(), nullptr);
    EXPECT_EQ(doc.LanguageDisplayName(), "C");
    // After Apply, the "DOS" choice reads back as file type 1.
    EXPECT_EQ(doc.FileType(), 1);
    EXPECT_TRUE(doc.IsModified()); // the file on disk has other line ends now
}

TEST(FileHistoryDialog, RowsOpenAndTouch) {
    ScratchFolder folder;
    std::string here = folder.File("here.txt");
    std::ofstream(here) << "x";
    // Both access and modification times are set to 1,000,000,000 seconds after the epoch, so
    // Touch moving them to now is plain to see.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, here.c_str(), old, 0), 0);
    // The in-memory store keeps this history away from the user's real settings.
    std::unique_ptr<Registry> store = Registry::OpenInMemory();
    CFileList history(store.get());
    auto source = [](const std::string& path, const std::string& host = std::string()) {
        FileListSource entry;
        entry.path = path;
        entry.host = host;
        return entry;
    };
    // The entries are added as gone, remote, here. The dialog lists the newest first, so here.txt
    // is row 0 and gone.txt is row 2.
    history.Add(source(folder.File("gone.txt")));
    // An entry with a host is not looked up on disk; its third column reads "? (FTP file)".
    history.Add(source("/pub/readme", "ftp.example.org"));
    history.Add(source(here));

    FileHistoryDialog dialog(history);
    EXPECT_EQ(dialog.windowTitle(), "File History");
    QTreeWidget* list = dialog.List();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "here.txt");
    EXPECT_EQ(list->topLevelItem(0)->text(1), QString::fromStdString(folder.Path()));
    EXPECT_EQ(list->topLevelItem(1)->text(2), "? (FTP file)");
    EXPECT_EQ(list->topLevelItem(2)->text(2), "Does not exist");
    EXPECT_FALSE(list->topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(dialog.OpenButton()->text(), "&Open");
    EXPECT_EQ(dialog.TouchButton()->text(), "&Touch");
    EXPECT_EQ(dialog.DoneButton()->text(), "Done");

    // Touch sets the modification time of the selected files to now; a missing file stays missing.
    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    QString before = list->topLevelItem(0)->text(2);
    // Touch acts on both selected rows. here.txt gets a time within the last minute and a new text
    // in column 2, while the missing file is not created.
    dialog.TouchButton()->click();
    struct stat info;
    ASSERT_EQ(stat(here.c_str(), &info), 0);
    EXPECT_GT(info.st_mtime, time(nullptr) - 60);
    EXPECT_NE(list->topLevelItem(0)->text(2), before);
    EXPECT_FALSE(FileExists(folder.File("gone.txt")));

    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    // Open accepts the dialog and returns the selected row's full path.
    dialog.OpenButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.FilesToOpen(), std::vector<std::string>{here});
}

TEST(CrashDialog, ShowsTheProgramTheAddressAndTheReport) {
    // The report is given with CRLF line ends.
    CrashDialog dialog("Korvanel", "Program        : /usr/bin/korvanel\r\nVersion        : 0.1.0\r\n");
    QStringList texts = LabelTexts(dialog);
    EXPECT_TRUE(texts.contains("There was a critical error in Korvanel"));
    EXPECT_TRUE(
        texts.contains(QString("A copy of the following information should be sent to ") + kSupportAddress));
    // The shown report has bare "\n" line ends: every CR before a line feed is dropped.
    EXPECT_EQ(dialog.ReportField()->toPlainText(),
              "Program        : /usr/bin/korvanel\nVersion        : 0.1.0\n");
    EXPECT_TRUE(dialog.ReportField()->isReadOnly());
}

} // namespace
} // namespace korv
