// FTP profiles in the settings store, and the texts the FTP dialogs build from a selection.
#include "ftp/FtpProfileStore.h"
#include "ftp/FtpDialogTexts.h"
#include "platform/PasswordCipher.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

FtpProfileNode Profile(const std::string& name, const std::string& password, bool anonymous = false) {
    FtpProfileNode node;
    node.name = name;
    node.profile.host = "ftp.example.org";
    node.profile.user = "joan";
    node.profile.password = password;
    node.profile.anonymous = anonymous;
    node.profile.remoteDirectory = "/pub";
    node.profile.hostType = 3;
    node.profile.passive = true;
    node.profile.hideDots = false;
    node.profile.transferType = 1;
    return node;
}

TEST(FtpProfileStore, TreeRoundTripsWithHeadingsOrderAndEveryField) {
    auto store = Registry::OpenInMemory();
    const RegistryKey key(*store, "Software\\Test\\FTP\\Profiles");
    FtpProfileNode work;
    work.name = "Work";
    work.heading = true;
    work.expanded = true;
    for (int i = 0; i < 12; ++i) // more than ten: the stored order must not sort "10" before "2"
        work.children.push_back(Profile("site" + std::to_string(i), "pw" + std::to_string(i)));
    FtpProfileNode tls = Profile("secure", "s3cret");
    tls.profile.tls = 1;
    tls.profile.port = 2121;
    tls.profile.trustedCertificate = "ab12";
    std::vector<FtpProfileNode> tree{work, tls, Profile("anon", "ignored", true)};
    ASSERT_TRUE(FtpProfileStore(key).Save(tree));

    const std::vector<FtpProfileNode> back = FtpProfileStore(key).Load();
    ASSERT_EQ(back.size(), 3u);
    EXPECT_TRUE(back[0].heading);
    EXPECT_TRUE(back[0].expanded);
    ASSERT_EQ(back[0].children.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(back[0].children[i].name, "site" + std::to_string(i));
        EXPECT_EQ(back[0].children[i].profile.password, "pw" + std::to_string(i));
    }
    const FtpProfile& p = back[1].profile;
    EXPECT_EQ(p.name, "secure");
    EXPECT_EQ(p.host, "ftp.example.org");
    EXPECT_EQ(p.user, "joan");
    EXPECT_EQ(p.password, "s3cret");
    EXPECT_EQ(p.remoteDirectory, "/pub");
    EXPECT_EQ(p.hostType, 3);
    EXPECT_TRUE(p.passive);
    EXPECT_FALSE(p.hideDots);
    EXPECT_EQ(p.transferType, 1);
    EXPECT_EQ(p.tls, 1);
    EXPECT_EQ(p.port, 2121);
    EXPECT_EQ(p.trustedCertificate, "ab12");
    // The password is stored enciphered, never as typed; an anonymous profile stores none.
    std::string stored;
    ASSERT_TRUE(key.SubKey("0001").ReadBinary("Password", stored));
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_EQ(stored.size(), PasswordCipher::kSaltLength + 6);
    ASSERT_TRUE(key.SubKey("0002").ReadBinary("Password", stored));
    EXPECT_TRUE(stored.empty());
    EXPECT_TRUE(back[2].profile.password.empty());
    // A plain profile has no TLS value: older readers see only what they know.
    uint32_t number = 0;
    EXPECT_FALSE(key.SubKey("0000").SubKey("0000").ReadNumber("TLS", number));
    EXPECT_EQ(FtpProfileStore::ProfileNames(back).size(), 14u);
    ASSERT_TRUE(FtpProfileStore::Find(back, "site11"));
    EXPECT_FALSE(FtpProfileStore::Find(back, "Work")); // a heading is no profile
}

TEST(FtpProfileStore, PasswordWhoseCipherHoldsZeroBytesComesBackWhole) {
    // Find a salt under which the enciphered password holds a zero byte past the salt.
    const PasswordCipher cipher(PasswordCipher::kProfileKey);
    const std::string password = "zero-byte-password";
    std::string stored;
    for (int s = 0; s < 100000 && stored.empty(); ++s) {
        std::string salt(PasswordCipher::kSaltLength, 'a');
        for (size_t i = 0; i < salt.size(); ++i)
            salt[i] = static_cast<char>((s >> (i % 4 * 4)) & 0xff) ^ static_cast<char>(i);
        std::string form = cipher.EncipherWithSalt(password, salt);
        if (form.find('\0') != std::string::npos)
            stored = form;
    }
    ASSERT_FALSE(stored.empty());
    auto store = Registry::OpenInMemory();
    const RegistryKey key(*store, "Software\\Test\\FTP\\Profiles\\0000");
    ASSERT_TRUE(key.Create());
    key.WriteText("Name", "zeros");
    key.WriteFlag("Heading", false);
    key.WriteBinary("Password", stored);
    FtpProfileNode node;
    ASSERT_TRUE(FtpProfileStore::ReadNode(key, node));
    EXPECT_EQ(node.profile.password, password);
    // Saved by us and read again: still whole.
    ASSERT_TRUE(FtpProfileStore::WriteNode(key, node));
    FtpProfileNode again;
    ASSERT_TRUE(FtpProfileStore::ReadNode(key, again));
    EXPECT_EQ(again.profile.password, password);
}

TEST(FtpProfileStore, OlderStringPasswordsAreRead) {
    auto store = Registry::OpenInMemory();
    const RegistryKey key(*store, "Software\\Test\\FTP\\Profiles\\0000");
    ASSERT_TRUE(key.Create());
    key.WriteText("Name", "old");
    key.WriteNumber("Heading", 0);
    std::string form;
    do
        form = EncipherProfilePassword("abc");
    while (form.find('\0') != std::string::npos);
    key.WriteText("Password", form);
    FtpProfileNode node;
    ASSERT_TRUE(FtpProfileStore::ReadNode(key, node));
    EXPECT_EQ(node.profile.password, "abc");
    EXPECT_EQ(node.profile.hideDots, true); // absent values keep their defaults
    EXPECT_EQ(node.profile.tls, 0);
    // An entry without a name is skipped.
    FtpProfileNode nameless;
    EXPECT_FALSE(FtpProfileStore::ReadNode(RegistryKey(*store, "Software\\Test\\none"), nameless));
}

TEST(FtpProfileStore, ChangesAreBroadcastAndATrustedCertificateIsKept) {
    auto store = Registry::OpenInMemory();
    const FtpProfileStore profiles(RegistryKey(*store, "Software\\Test\\FTP\\Profiles"));
    FtpProfileNode heading;
    heading.name = "Sites";
    heading.heading = true;
    heading.children.push_back(Profile("nested", "pw"));
    int heard = 0;
    const int listener = FtpProfileStore::AddChangeListener([&] { ++heard; });
    ASSERT_TRUE(profiles.Save({Profile("top", "pw"), heading}));
    EXPECT_EQ(heard, 1);

    // Trusting a certificate changes only that profile (found under its heading), and is heard.
    ASSERT_TRUE(profiles.TrustCertificate("nested", "00ff"));
    EXPECT_EQ(heard, 2);
    const std::vector<FtpProfileNode> tree = profiles.Load();
    EXPECT_EQ(FtpProfileStore::Find(tree, "nested")->profile.trustedCertificate, "00ff");
    EXPECT_EQ(FtpProfileStore::Find(tree, "nested")->profile.password, "pw");
    EXPECT_EQ(FtpProfileStore::Find(tree, "top")->profile.trustedCertificate, "");
    EXPECT_FALSE(profiles.TrustCertificate("absent", "00ff"));
    EXPECT_EQ(heard, 2);

    // A listener that is gone (its dialog closed) hears nothing more.
    FtpProfileStore::RemoveChangeListener(listener);
    ASSERT_TRUE(profiles.Save(tree));
    EXPECT_EQ(heard, 2);
}

TEST(FtpProfileStore, ASiteAndUserFindTheirProfile) {
    FtpProfileNode plain = Profile("plain", "pw");
    FtpProfileNode secure = Profile("secure", "pw");
    secure.profile.port = 990;
    secure.profile.tls = 1;
    FtpProfileNode anonymous = Profile("anon", "", true);
    anonymous.profile.host = "mirror.example.org";
    FtpProfileNode heading;
    heading.name = "Sites";
    heading.heading = true;
    heading.children = {secure, anonymous};
    const std::vector<FtpProfileNode> tree{plain, heading};
    struct Case {
        const char* site;
        const char* user;
        const char* found; // nullptr: none
    };
    const Case cases[] = {
        {"ftp.example.org", "joan", "plain"},
        {"ftp.example.org:990", "joan", "secure"}, // the port tells them apart
        {"ftp.example.org:990", "other", nullptr},
        {"mirror.example.org", "anonymous", "anon"},
        {"mirror.example.org", "joan", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.site) + " " + c.user);
        const FtpProfileNode* node = FtpProfileStore::FindSite(tree, c.site, c.user);
        EXPECT_EQ(node ? node->name : std::string("(none)"), c.found ? c.found : "(none)");
    }
}

TEST(FtpDialogTexts, DeleteConfirmation) {
    EXPECT_EQ(FtpDeleteConfirmation({"old"}, {"a.txt", "b.txt"}),
              "This will permanently delete the directory...\n   old\n\nand all its files and "
              "sub-directories,\nplus the files...\n   a.txt\n   b.txt\n\nDelete?");
    EXPECT_EQ(FtpDeleteConfirmation({"x", "y"}, {}),
              "This will permanently delete the directories...\n   x\n   y\n\nand all their files and "
              "sub-directories.\n\nDelete?");
    EXPECT_EQ(FtpDeleteConfirmation({}, {"one"}),
              "This will permanently delete the files...\n   one\n\nDelete?");
    std::vector<std::string> many;
    for (int i = 1; i <= 12; ++i)
        many.push_back("f" + std::to_string(i));
    const std::string text = FtpDeleteConfirmation({}, many);
    EXPECT_NE(text.find("   f10..."), std::string::npos);
    EXPECT_EQ(text.find("f11"), std::string::npos);
}

TEST(FtpDialogTexts, NewDirectoryNamesNotFoundAndModes) {
    auto entry = [](const char* name) {
        FtpDirEntry e;
        e.name = name;
        return e;
    };
    EXPECT_EQ(FtpNewDirectoryName({}), "NewDirectory");
    EXPECT_EQ(FtpNewDirectoryName({entry("NewDirectory"), entry("NewDirectory1")}), "NewDirectory2");
    EXPECT_EQ(FtpFilesNotFoundText({"a"}), "File not found...\n\na\nPlease check the filename");
    EXPECT_EQ(FtpFilesNotFoundText({"a", "b"}), "Files not found...\n\na, b\nPlease check the filenames");
    EXPECT_EQ(FtpModeOfAttributes("-rwxr-x---"), 0750);
    EXPECT_EQ(FtpModeOfAttributes("drwsr-sr-T"), 06754 & 0777);
    EXPECT_EQ(FtpModeOfAttributes("rw"), -1);
}

} // namespace
} // namespace korv
