// The FTP dialogs and the transfer list against the local vsftpd: a profile from the store,
// browsing, the file-not-found message, a new directory, delete with its question, opening a
// file into the editor, editing it and saving it under a new remote name, and the statuses the
// transfer list shows to the end.
#include "app/MainFrame.h"
#include "app/QtDispatcher.h"
#include "document/CTextDoc.h"
#include "ftp/FtpDialogTexts.h"
#include "ftp/FtpProfileStore.h"
#include "ftp/VsftpdServer.h"
#include "platform/Prompter.h"
#include "settings/Preferences.h"
#include "support/QtEnvironment.h"
#include "ui/FtpFileDialog.h"
#include "ui/FtpProfilesDialog.h"
#include "ui/FtpTransferList.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <sys/stat.h>

namespace korv {
namespace {

bool Listed(const FtpFileDialog& dialog, const char* name) {
    // Matches the exact name in the first column only, so "sub" does not match "sub/inner.txt".
    return !dialog.List()->findItems(name, Qt::MatchExactly, 0).isEmpty();
}

bool Exists(const std::string& path) {
    // True when stat succeeds, for a file or a directory alike.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

class FtpDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A non-empty reason from the server skips each test instead of failing it.
        if (!m_server.Unusable().empty())
            GTEST_SKIP() << "No FTP server: " << m_server.Unusable();
        // Preferences go back to their defaults so that no value left by another test affects the
        // FTP settings.
        Prefs() = CPreferences();
        Prefs().EditValues().ftpTimeout = 5;
        // The Qt dispatcher is made the main dispatcher for each test, and TearDown clears it
        // again.
        SetMainDispatcher(&m_dispatcher);
        m_profile.name = "local";
        m_profile.host = "127.0.0.1";
        m_profile.port = m_server.Port();
        m_profile.user = test::kFtpUser;
        m_profile.password = test::kFtpPassword;
        FtpProfileNode node;
        node.name = "local";
        node.profile = m_profile;
        // The store holds one profile, "local", pointed at the test server, which the dialogs look
        // up by name.
        ASSERT_TRUE(FtpProfileStore(ProfilesKey()).Save({node}));
    }
    void TearDown() override { SetMainDispatcher(nullptr); }

    // Each call makes a new key over the same in-memory store, so what one dialog writes another
    // can read.
    RegistryKey ProfilesKey() { return RegistryKey(*m_store, "Software\\Test\\FTP\\Profiles"); }
    RegistryKey DialogKey() { return RegistryKey(*m_store, "Software\\Test\\FTP\\Dialog"); }

    test::VsftpdServer m_server;
    QtDispatcher m_dispatcher;
    // Declared after the server, and each test gets a fresh empty store.
    std::unique_ptr<Registry> m_store = Registry::OpenInMemory();
    FtpProfile m_profile;
};

TEST_F(FtpDialogsTest, OpenDialogBrowsesMakesAndDeletesAndChoosesOnlyListedFiles) {
    m_server.Put("notes.txt", "one\n");
    m_server.Put("old.txt", "gone\n");
    m_server.MakeDir("sub");
    m_server.Put("sub/inner.txt", "x\n");
    ScriptedPrompter prompter;
    FtpFileDialog dialog(FtpFileDialog::Mode::Open, FtpSettings::From(Prefs()), DialogKey(), ProfilesKey());
    EXPECT_EQ(dialog.windowTitle(), "FTP Open");
    EXPECT_EQ(dialog.OkButton()->text(), "&Open");
    EXPECT_EQ(dialog.List()->headerItem()->text(1), "Size");
    // The size column is right-aligned in its header.
    EXPECT_EQ(dialog.List()->headerItem()->textAlignment(1) & Qt::AlignRight, Qt::AlignRight);
    dialog.show();
    dialog.ConnectTo("local");
    // The listing arrives asynchronously; on timeout the message carries the dialog's status and
    // the last prompt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Listed(dialog, "notes.txt"); }, 10000))
        << dialog.StatusText() << (prompter.Texts().empty() ? "" : prompter.Texts().back());
    EXPECT_EQ(dialog.StatusText(), "Connected");
    EXPECT_EQ(dialog.CurrentDirectory(), "/");
    EXPECT_TRUE(Listed(dialog, "sub"));

    // Entering a directory from the directory field.
    dialog.DirectoryField()->setFocus();
    dialog.DirectoryField()->setText("/sub");
    dialog.OnOk();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Listed(dialog, "inner.txt"); }, 10000));
    EXPECT_EQ(dialog.CurrentDirectory(), "/sub");
    dialog.DirectoryField()->setText("/nowhere");
    dialog.OnOk();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.Texts().empty(); }, 10000));
    // The message starts with the path and then quotes the server's reply, so only the start is
    // compared.
    EXPECT_EQ(prompter.Texts().back().rfind("Cannot change to directory '/nowhere'\nReply was '", 0), 0u)
        << prompter.Texts().back();
    dialog.DirectoryField()->setText("/");
    dialog.OnOk();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Listed(dialog, "notes.txt"); }, 10000));

    // A new directory takes the first free name.
    dialog.NewDirectory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Listed(dialog, "NewDirectory"); }, 10000));
    EXPECT_TRUE(Exists(m_server.Path("NewDirectory")));

    // Delete asks first (No keeps everything), then removes the directory and the file.
    dialog.List()->clearSelection();
    dialog.List()->findItems("NewDirectory", Qt::MatchExactly, 0).front()->setSelected(true);
    dialog.List()->findItems("old.txt", Qt::MatchExactly, 0).front()->setSelected(true);
    prompter.Clear();
    prompter.Script(PromptAnswer::No);
    dialog.DeleteSelected();
    // The question comes at once, before anything is deleted, and its text lists directories and
    // files apart.
    ASSERT_EQ(prompter.Texts().size(), 1u);
    EXPECT_EQ(prompter.Texts()[0], FtpDeleteConfirmation({"NewDirectory"}, {"old.txt"}));
    // Button 1, No, is the default, so the question leans towards keeping the files.
    EXPECT_EQ(prompter.Requests()[0].defaultButton, 1); // No
    EXPECT_TRUE(Exists(m_server.Path("old.txt")));
    prompter.Script(PromptAnswer::Yes);
    dialog.DeleteSelected();
    // The deletes run asynchronously, so the test waits until both names have left the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Listed(dialog, "old.txt") && !Listed(dialog, "NewDirectory"); },
                                10000));
    EXPECT_FALSE(Exists(m_server.Path("old.txt")));
    EXPECT_FALSE(Exists(m_server.Path("NewDirectory")));

    // A name the list does not hold opens nothing; a listed one is chosen with its path.
    prompter.Clear();
    dialog.FileNameField()->setFocus();
    dialog.FileNameField()->setText("missing.txt");
    // A name missing from the listing only raises a message and leaves the dialog open.
    dialog.OnOk();
    ASSERT_EQ(prompter.Texts().size(), 1u);
    EXPECT_EQ(prompter.Texts()[0], "File not found...\n\nmissing.txt\nPlease check the filename");
    EXPECT_TRUE(dialog.isVisible());
    dialog.FileNameField()->setText("notes.txt");
    dialog.OnOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.ChosenPaths().size(), 1u);
    // The chosen name is joined to the current directory, "/", giving "/notes.txt".
    EXPECT_EQ(dialog.ChosenPaths()[0], "/notes.txt");
    // The profile used is remembered for the next dialog.
    std::string recent;
    // Accepting the dialog stores the profile name under the "Recent" subkey as entry 0, along
    // with the binary placement value.
    EXPECT_TRUE(DialogKey().SubKey("Recent").ReadText("Profile0", recent));
    EXPECT_EQ(recent, "local");
    std::string placement;
    EXPECT_TRUE(DialogKey().SubKey("Recent").ReadBinary("Placement", placement));
    EXPECT_EQ(placement.size(), 16u);
}

TEST_F(FtpDialogsTest, LoginFailureAndMissingProfileAreReported) {
    ScriptedPrompter prompter;
    FtpProfileNode bad;
    bad.name = "bad";
    bad.profile = m_profile;
    bad.profile.password = "wrong";
    ASSERT_TRUE(FtpProfileStore(ProfilesKey()).Save({bad}));
    FtpFileDialog dialog(FtpFileDialog::Mode::Save, FtpSettings::From(Prefs()), DialogKey(), ProfilesKey());
    EXPECT_EQ(dialog.windowTitle(), "FTP Save as");
    dialog.ConnectTo("bad");
    // The login attempt runs in the background, so the test waits for the failure message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.Texts().empty(); }, 15000));
    EXPECT_EQ(prompter.Texts()[0].rfind("Login to '127.0.0.1' failed (user 'korvftp').  Reply was...\n", 0),
              0u)
        << prompter.Texts()[0];
    // A short wait lets the dialog take in the failure before its connection state is checked.
    QTest::qWait(50);
    EXPECT_FALSE(dialog.IsConnected());
    EXPECT_EQ(dialog.StatusText(), "Not connected");
    prompter.Clear();
    // An unknown profile is reported at once, with no wait, since no connection is tried.
    dialog.ConnectTo("gone");
    ASSERT_EQ(prompter.Texts().size(), 1u);
    EXPECT_EQ(prompter.Texts()[0], "Cannot find the profile 'gone'\n(I'll remove it from the list)");
}

TEST_F(FtpDialogsTest, TransferListOpensEditsAndSavesUnderANewNameShowingEachStatus) {
    m_server.Put("notes.txt", "first\n");
    m_server.Put("other.txt", "second\n");
    ScriptedPrompter prompter;
    CMainFrame frame;
    frame.show();
    FtpTransferList* list = frame.FtpTransfers();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->List()->headerItem()->text(3), "Direction");
    std::map<int, std::vector<std::string>> statuses;
    // Every status change is recorded per row id, so the steps a row passed through can be checked
    // after it ends.
    QObject::connect(list, &FtpTransferList::StatusChanged,
                     [&](int id, const QString& status) { statuses[id].push_back(status.toStdString()); });

    // Two downloads queued at once run one after the other.
    frame.DownloadFtpFiles(m_profile, {"/notes.txt", "/other.txt"});
    EXPECT_EQ(list->StatusOf(1), "Waiting");
    EXPECT_EQ(list->StatusOf(2), "Waiting");
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->StatusOf(1) != "Waiting"; }, 10000));
    EXPECT_EQ(list->StatusOf(2), "Waiting");
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.Documents().size() == 2; }, 15000))
        << (prompter.Texts().empty() ? "" : prompter.Texts().back());
    for (int id : {1, 2}) {
        const auto& seen = statuses[id];
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), "Completed");
        for (const char* status : {"Connecting...", "Connected"})
            EXPECT_NE(std::find(seen.begin(), seen.end(), status), seen.end()) << status;
    }
    CTextDoc* doc = frame.Documents()[0];
    const std::string site = "127.0.0.1:" + std::to_string(m_server.Port());
    // A downloaded document's path is "//", the host and port, and the remote path.
    EXPECT_EQ(doc->PathName(), "//" + site + "/notes.txt");

    // Edited and saved under a new remote name: an upload row that completes, the file whole.
    doc->InsertText(TEXTPOS{0, 0}, "zeroth\n");
    // The save returns only after the upload, so the remote file and the new path can be checked
    // at once.
    ASSERT_TRUE(frame.SaveDocumentToFtp(*doc, m_profile, "/renamed.txt"));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->PathName(), "//" + site + "/renamed.txt");
    EXPECT_EQ(test::ReadFileBytes(m_server.Path("renamed.txt")), "zeroth\nfirst\n");
    // The file under the old name keeps its text; only the new name gets the edit.
    EXPECT_EQ(test::ReadFileBytes(m_server.Path("notes.txt")), "first\n");
    EXPECT_EQ(list->StatusOf(3), "Completed");
    // The upload is the third row, index 2, with its direction in column 3.
    EXPECT_EQ(list->List()->topLevelItem(2)->text(3), "Upload");

    // A failed download reads "Error!!!" and says why; nothing opens.
    prompter.Clear();
    frame.DownloadFtpFiles(m_profile, {"/absent.txt"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.Texts().empty(); }, 15000));
    // Row 4 ends in error and no document is added.
    EXPECT_EQ(list->StatusOf(4), "Error!!!");
    EXPECT_EQ(prompter.Texts()[0].rfind("FTP download error on file '//" + site + "/absent.txt'\n'", 0), 0u)
        << prompter.Texts()[0];
    EXPECT_EQ(frame.Documents().size(), 2u);

    // A profile that asks for TLS, with a server that offers none, stops before logging in.
    prompter.Clear();
    FtpProfile secure = m_profile;
    // The profile asks for TLS, which the test server does not offer.
    secure.tls = 1;
    frame.DownloadFtpFiles(secure, {"/notes.txt"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.Texts().empty(); }, 15000));
    EXPECT_EQ(list->StatusOf(5), "Error!!!");
    EXPECT_NE(prompter.Texts()[0].find("does not offer FTP over TLS"), std::string::npos)
        << prompter.Texts()[0];
    EXPECT_NE(prompter.Texts()[0].find("password was not sent"), std::string::npos) << prompter.Texts()[0];
    // No "Connected" status is ever recorded, so the failure comes before the login.
    EXPECT_EQ(std::count(statuses[5].begin(), statuses[5].end(), "Connected"), 0);

    // "&Clear" takes the finished rows away.
    list->Clear();
    // Every row has finished by now, so Clear leaves the list empty.
    EXPECT_EQ(list->List()->topLevelItemCount(), 0);
}

TEST(FtpProfilesDialog, NewEntriesRenamesAndDeletesAreSaved) {
    auto store = Registry::OpenInMemory();
    const RegistryKey key(*store, "Software\\Test\\FTP\\Profiles");
    ScriptedPrompter prompter;
    FtpProfilesDialog dialog(key);
    EXPECT_EQ(dialog.windowTitle(), "FTP Profiles");
    QTreeWidgetItem* heading = dialog.AddHeading();
    ASSERT_TRUE(heading);
    // A new heading gets a placeholder label; new profiles go under it.
    EXPECT_EQ(heading->text(0), "(new header)");
    QTreeWidgetItem* first = dialog.AddProfile();
    QTreeWidgetItem* second = dialog.AddProfile();
    EXPECT_EQ(first->text(0), "(new profile)");
    // A repeated placeholder gets a number after it, so the names stay distinct.
    EXPECT_EQ(second->text(0), "(new profile)1");
    EXPECT_EQ(first->parent(), heading);
    // The fields edit the profile just added, the second one, which is saved as children[1].
    dialog.HostField()->setText("ftp.example.org");
    dialog.UserField()->setText("joan");
    dialog.PasswordField()->setText("pw");
    dialog.TlsBox()->setChecked(true);
    // Renaming to a name already in use is refused with a message, and the label stays as it was.
    EXPECT_FALSE(dialog.Rename(second, "(new profile)"));
    EXPECT_EQ(prompter.Texts().back(),
              "A profile called '(new profile)' already exists.  Please use a different name.");
    EXPECT_EQ(second->text(0), "(new profile)1");
    EXPECT_TRUE(dialog.Rename(second, "work"));
    ASSERT_TRUE(dialog.Save());
    // The saved tree is one heading with both profiles as its children, in the order they were
    // added.
    std::vector<FtpProfileNode> tree = FtpProfileStore(key).Load();
    ASSERT_EQ(tree.size(), 1u);
    ASSERT_EQ(tree[0].children.size(), 2u);
    EXPECT_EQ(tree[0].children[1].name, "work");
    EXPECT_EQ(tree[0].children[1].profile.host, "ftp.example.org");
    EXPECT_EQ(tree[0].children[1].profile.password, "pw");
    EXPECT_EQ(tree[0].children[1].profile.tls, 1);

    dialog.Tree()->setCurrentItem(heading);
    prompter.Script(PromptAnswer::Yes);
    // Deleting the heading after Yes also removes its profiles, so the store is empty after
    // saving.
    EXPECT_TRUE(dialog.DeleteSelected());
    EXPECT_EQ(prompter.Texts().back(), "Do you want to delete '(new header)' and all its children?");
    ASSERT_TRUE(dialog.Save());
    EXPECT_TRUE(FtpProfileStore(key).Load().empty());
}

} // namespace
} // namespace korv
