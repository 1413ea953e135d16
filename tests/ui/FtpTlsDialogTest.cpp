// The dialogs and FTP over TLS against the local vsftpd with a certificate no trusted authority
// signed: the user is shown it and decides (cancel, this time, always), an answer kept for good
// is kept with the profile and used by the transfer list, and an open dialog hears when another
// window changes the profiles.
#include "app/QtDispatcher.h"
#include "ftp/FtpCertificateTrust.h"
#include "ftp/FtpProfileStore.h"
#include "ftp/TlsVsftpdSuite.h"
#include "platform/Prompter.h"
#include "settings/Preferences.h"
#include "ui/FtpFileDialog.h"
#include "ui/FtpProfilesDialog.h"
#include "ui/FtpTransferList.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QTreeWidget>

namespace korv {
namespace {

class FtpTlsDialogTest : public test::TlsVsftpdSuite {
protected:
    void SetUp() override {
        TlsVsftpdSuite::SetUp();
        if (IsSkipped())
            return;
        Prefs() = CPreferences();
        Prefs().EditValues().ftpTimeout = 5;
        SetMainDispatcher(&m_dispatcher);
        m_profile.name = "secure";
        m_profile.host = "127.0.0.1";
        m_profile.port = s_server->Port();
        m_profile.user = test::kFtpUser;
        m_profile.password = test::kFtpPassword;
        m_profile.passive = true;
        m_profile.tls = 1;
        FtpProfileNode node;
        node.name = "secure";
        node.profile = m_profile;
        ASSERT_TRUE(FtpProfileStore(ProfilesKey()).Save({node}));
    }
    void TearDown() override { SetMainDispatcher(nullptr); }

    RegistryKey ProfilesKey() { return RegistryKey(*m_store, "Software\\Test\\FTP\\Profiles"); }
    RegistryKey DialogKey() { return RegistryKey(*m_store, "Software\\Test\\FTP\\Dialog"); }
    std::string StoredFingerprint() {
        const std::vector<FtpProfileNode> tree = FtpProfileStore(ProfilesKey()).Load();
        const FtpProfileNode* node = FtpProfileStore::Find(tree, "secure");
        return node ? node->profile.trustedCertificate : std::string("(gone)");
    }

    QtDispatcher m_dispatcher;
    std::unique_ptr<Registry> m_store = Registry::OpenInMemory();
    FtpProfile m_profile;
};

bool Listed(const FtpFileDialog& dialog, const char* name) {
    return !dialog.List()->findItems(name, Qt::MatchExactly, 0).isEmpty();
}

TEST_F(FtpTlsDialogTest, OpenDialogShowsAnUntrustedCertificateAndKeepsTheUsersAnswer) {
    s_server->Put("tls.txt", "over TLS\n");
    ScriptedPrompter prompter;
    FtpFileDialog dialog(FtpFileDialog::Mode::Open, FtpSettings::From(Prefs()), DialogKey(), ProfilesKey());
    dialog.show();

    // Cancel (the default answer): nothing is trusted, nothing connects.
    prompter.Script(PromptAnswer::Cancel);
    dialog.ConnectTo("secure");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.Texts().empty(); }, 10000)) << dialog.StatusText();
    const PromptRequest question = prompter.Requests()[0];
    EXPECT_EQ(question.buttons, PromptButtons::YesNoCancel);
    EXPECT_EQ(question.defaultButton, 2);
    EXPECT_NE(question.text.find("The certificate of '127.0.0.1:"), std::string::npos) << question.text;
    EXPECT_NE(question.text.find("local issuer certificate"), std::string::npos) << question.text;
    EXPECT_NE(question.text.find("Issuer: CN=Korvanel Test CA"), std::string::npos) << question.text;
    EXPECT_NE(question.text.find(s_certificates->OpenSslFingerprint()), std::string::npos) << question.text;
    QTest::qWait(200);
    EXPECT_FALSE(dialog.IsConnected());
    EXPECT_EQ(prompter.Texts().size(), 1u);
    EXPECT_EQ(StoredFingerprint(), "");

    // This time only: connected and browsing, the stored profile unchanged.
    prompter.Clear();
    prompter.Script(PromptAnswer::No);
    dialog.ConnectTo("secure");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Listed(dialog, "tls.txt"); }, 10000))
        << dialog.StatusText() << (prompter.Texts().empty() ? "" : prompter.Texts().back());
    EXPECT_EQ(prompter.Texts().size(), 1u);
    EXPECT_EQ(StoredFingerprint(), "");

    // Always: the profile keeps the fingerprint, and the next connection asks nothing.
    dialog.Disconnect();
    prompter.Clear();
    prompter.Script(PromptAnswer::Yes);
    dialog.ConnectTo("secure");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Listed(dialog, "tls.txt"); }, 10000)) << dialog.StatusText();
    EXPECT_EQ(TlsFingerprintForDisplay(StoredFingerprint()), s_certificates->OpenSslFingerprint());
    dialog.Disconnect();
    prompter.Clear();
    dialog.ConnectTo("secure");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Listed(dialog, "tls.txt"); }, 10000)) << dialog.StatusText();
    EXPECT_TRUE(prompter.Texts().empty());
}

TEST_F(FtpTlsDialogTest, TransferListAsksOnceAndUsesACertificateTrustedSince) {
    s_server->Put("doc.txt", "remote text\n");
    ScriptedPrompter prompter;
    FtpTransferList list;
    list.SetSettings(FtpSettings::From(Prefs()));
    list.SetProfilesKey(ProfilesKey());
    FtpTransferItem item;
    item.profile = m_profile;
    item.remotePath = "/doc.txt";

    // Refused: the row fails with the reason, no bytes.
    prompter.Script(PromptAnswer::Cancel);
    FtpTransferItem refused = item;
    std::string error;
    EXPECT_FALSE(list.RunAndWait(refused, &error));
    EXPECT_NE(error.find("not trusted"), std::string::npos) << error;
    EXPECT_TRUE(refused.data.empty());
    ASSERT_EQ(prompter.Texts().size(), 1u);

    // Trusted for good: the same row runs again and brings the file; a later transfer of a
    // document that still holds the old profile finds the answer in the store.
    prompter.Clear();
    prompter.Script(PromptAnswer::Yes);
    FtpTransferItem trusted = item;
    ASSERT_TRUE(list.RunAndWait(trusted, &error)) << error;
    EXPECT_EQ(trusted.data, "remote text\n");
    EXPECT_EQ(prompter.Texts().size(), 1u);
    prompter.Clear();
    FtpTransferItem upload = item;
    upload.direction = FtpTransferItem::kUpload;
    upload.remotePath = "/back.txt";
    upload.data = "saved over TLS\n";
    ASSERT_TRUE(list.RunAndWait(upload, &error)) << error;
    EXPECT_TRUE(prompter.Texts().empty());
    EXPECT_EQ(test::ReadFileBytes(s_server->Path("back.txt")), "saved over TLS\n");
}

TEST_F(FtpTlsDialogTest, AnOpenDialogHearsWhenAnotherWindowChangesTheProfiles) {
    ScriptedPrompter prompter;
    FtpFileDialog dialog(FtpFileDialog::Mode::Open, FtpSettings::From(Prefs()), DialogKey(), ProfilesKey());
    ASSERT_NE(dialog.ProfileBox()->findText("secure"), -1);
    {
        // The profile editor, another window, takes "secure" away and adds a profile.
        FtpProfilesDialog editor(ProfilesKey());
        editor.Tree()->setCurrentItem(editor.Tree()->findItems("secure", Qt::MatchExactly).front());
        prompter.Script(PromptAnswer::Yes);
        ASSERT_TRUE(editor.DeleteSelected());
        ASSERT_TRUE(editor.Rename(editor.AddProfile(), "added elsewhere"));
        ASSERT_TRUE(editor.Save());
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialog.ProfileBox()->findText("added elsewhere") != -1; }, 5000));
    EXPECT_EQ(dialog.ProfileBox()->findText("secure"), -1);
}

} // namespace
} // namespace korv
