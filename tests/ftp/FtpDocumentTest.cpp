// Documents on an FTP server: opened from the local vsftpd, edited, saved back and opened again,
// with the site in the title and the file history; a failed upload leaves the document modified
// and the server's copy as the server left it; a short download never opens.
#include "FtpTestSupport.h"
#include "HostileServer.h"
#include "VsftpdServer.h"

#include "document/DocumentFixture.h"
#include "document/DocumentStreamReader.h"
#include "document/FtpConnection.h"
#include "ftp/FtpDocumentConnection.h"
#include "ftp/FtpUrl.h"

#include <gtest/gtest.h>

namespace korv::test {
namespace {

class FtpDocumentTest : public DocumentFixture {
protected:
    FtpProfile Profile(int port) const {
        FtpProfile profile = LoopbackProfile("127.0.0.1", port, kFtpUser, kFtpPassword, true);
        return profile;
    }
    FtpSessionPool pool;
};

TEST_F(FtpDocumentTest, OpenEditSaveBackAndReopen) {
    VsftpdServer server;
    if (!server.Unusable().empty())
        GTEST_SKIP() << "No FTP server: " << server.Unusable();
    server.MakeDir("src");
    server.Put("src/main.c", "int main()\r\n{\r\n}\r\n");

    auto doc = NewDoc();
    std::string error;
    ASSERT_TRUE(
        OpenFtpDocument(*doc, Profile(server.Port()), "/src/main.c", ShortFtpSettings(), &error, &pool))
        << error;
    // The site keeps its port, in the path, the title and the history.
    const std::string site = "127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(doc->PathName(), "//" + site + "/src/main.c");
    EXPECT_EQ(doc->Title(), "main.c (" + site + ")");
    EXPECT_EQ(doc->FileType(), kLineEndDos);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->IsReadOnly());
    ASSERT_TRUE(doc->Language());
    EXPECT_EQ(doc->Language()->Name(), "C");
    // The history remembers the site with the file.
    const FileListEntry* entry = history.Find("//" + site + "/src/main.c");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->host, site);
    EXPECT_EQ(entry->user, kFtpUser);
    EXPECT_EQ(entry->password, kFtpPassword);

    doc->InsertText(TEXTPOS{1, 1}, "\r\n    return 0;");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(doc->IsAutosaveDue(INT64_MAX));
    ASSERT_TRUE(doc->OnSaveDocument(doc->PathName())) << (Texts().empty() ? "" : Texts().back());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->Title(), "main.c (" + site + ")");
    const std::string saved = "int main()\r\n{\r\n    return 0;\r\n}\r\n";
    EXPECT_EQ(ReadFileBytes(server.Path("src/main.c")), saved);

    auto again = NewDoc();
    ASSERT_TRUE(
        OpenFtpDocument(*again, Profile(server.Port()), "/src/main.c", ShortFtpSettings(), &error, &pool))
        << error;
    EXPECT_EQ(Text(*again), saved);

    // Save As on the same site writes the new name there.
    ASSERT_TRUE(again->OnSaveDocument("//" + site + "/src/copy.c"));
    EXPECT_EQ(ReadFileBytes(server.Path("src/copy.c")), saved);
    EXPECT_EQ(again->FtpConnection()->RemotePath(), "/src/copy.c");

    // A file that is not there opens nothing.
    auto missing = NewDoc();
    EXPECT_FALSE(
        OpenFtpDocument(*missing, Profile(server.Port()), "/src/none.c", ShortFtpSettings(), &error, &pool));
    EXPECT_NE(error.find("FTP download error on file '//" + site + "/src/none.c'\n'550"), std::string::npos)
        << error;
    EXPECT_FALSE(missing->FtpConnection());
}

TEST_F(FtpDocumentTest, EncryptedDocumentsOpenWithTheirPassphrase) {
    VsftpdServer server;
    if (!server.Unusable().empty())
        GTEST_SKIP() << "No FTP server: " << server.Unusable();
    server.Put("plain.txt", "seed\n");
    const std::string site = "127.0.0.1:" + std::to_string(server.Port());
    std::string error;
    auto doc = NewDoc();
    ASSERT_TRUE(
        OpenFtpDocument(*doc, Profile(server.Port()), "/plain.txt", ShortFtpSettings(), &error, &pool))
        << error;
    doc->InsertText(TEXTPOS{0, 0}, "top secret\n");
    doc->SetPassphrase("sesame");
    ASSERT_TRUE(doc->OnSaveDocument(doc->PathName()));
    const std::string stored = ReadFileBytes(server.Path("plain.txt"));
    EXPECT_EQ(stored.find("top secret"), std::string::npos);

    // Opened again: the passphrase is asked for the site's path, the text decrypted, and the
    // document keeps the passphrase, so its next save is encrypted again.
    questions.ScriptPassphrase("sesame");
    auto again = NewDoc();
    ASSERT_TRUE(
        OpenFtpDocument(*again, Profile(server.Port()), "/plain.txt", ShortFtpSettings(), &error, &pool))
        << error;
    ASSERT_EQ(questions.decryptionPaths.size(), 1u);
    EXPECT_EQ(questions.decryptionPaths[0], "//" + site + "/plain.txt");
    EXPECT_EQ(Text(*again), "top secret\nseed\n");
    EXPECT_EQ(again->Passphrase(), "sesame");
    again->InsertText(TEXTPOS{0, 0}, "more ");
    ASSERT_TRUE(again->OnSaveDocument(again->PathName()));
    EXPECT_EQ(ReadFileBytes(server.Path("plain.txt")).find("more top secret"), std::string::npos);

    // Cancelled: the bytes show as they are, and the document is not saved over them unasked.
    questions.ScriptCancelPassphrase();
    auto locked = NewDoc();
    ASSERT_TRUE(
        OpenFtpDocument(*locked, Profile(server.Port()), "/plain.txt", ShortFtpSettings(), &error, &pool))
        << error;
    EXPECT_EQ(locked->Passphrase(), "");
    EXPECT_NE(Text(*locked).find("Korvanel-encrypted-01"), std::string::npos);
    EXPECT_TRUE(locked->ShowsUndecryptedFile());
    EXPECT_TRUE(locked->IsReadOnly());
}

TEST_F(FtpDocumentTest, AFailedUploadLeavesTheDocumentModified) {
    std::string stored = "original\n";
    HostileServer server([&stored](HostileConnection& c) {
        c.Send("220 Hi\r\n");
        const std::string command = c.ServeUntil("RETR|STOR");
        if (command.rfind("RETR", 0) == 0) {
            c.Send("150 Opening BINARY mode data connection for f (" + std::to_string(stored.size()) +
                   " bytes).\r\n");
            if (c.AcceptData())
                c.SendData(stored);
            c.CloseData();
            c.Send("226 Done\r\n");
        } else if (command.rfind("STOR", 0) == 0) {
            // The upload arrives whole, and the server refuses to keep it.
            c.Send("150 Go\r\n");
            if (c.AcceptData())
                c.ReceiveData();
            c.CloseData();
            c.Send("452 Insufficient storage space\r\n");
        }
        c.ServeUntil("QUIT");
        c.Send("221 Bye\r\n");
    });
    auto doc = NewDoc();
    std::string error;
    ASSERT_TRUE(OpenFtpDocument(*doc, Profile(server.Port()), "/f.txt", ShortFtpSettings(), &error, &pool))
        << error;
    doc->InsertText(TEXTPOS{0, 0}, "changed ");
    EXPECT_FALSE(doc->OnSaveDocument(doc->PathName()));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Text(*doc), "changed original\n");
    ASSERT_FALSE(Texts().empty());
    EXPECT_NE(Texts().back().find("/f.txt'\n'452 Insufficient storage"), std::string::npos) << Texts().back();
}

TEST_F(FtpDocumentTest, AShortDownloadNeverOpens) {
    HostileServer server([](HostileConnection& c) {
        c.Send("220 Hi\r\n");
        if (c.ServeUntil("RETR").empty())
            return;
        c.Send("150 Opening BINARY mode data connection for f (100 bytes).\r\n");
        if (c.AcceptData())
            c.SendData("only part of it");
        c.CloseData();
        c.Send("226 Done\r\n");
        c.Silence();
    });
    auto doc = NewDoc();
    doc->InsertText(TEXTPOS{0, 0}, "kept");
    std::string error;
    EXPECT_FALSE(OpenFtpDocument(*doc, Profile(server.Port()), "/f.txt", ShortFtpSettings(), &error, &pool));
    EXPECT_NE(error.find("announced 100 bytes but sent 15"), std::string::npos) << error;
    EXPECT_EQ(Text(*doc), "kept");
    EXPECT_FALSE(doc->FtpConnection());
}

// The document reads the bytes as they arrive: one it cannot hold stops the transfer with the
// reason, and a file it can opens whole, whatever its line ends.
TEST_F(FtpDocumentTest, TheDownloadIsReadAsItArrives) {
    VsftpdServer server;
    if (!server.Unusable().empty())
        GTEST_SKIP() << "No FTP server: " << server.Unusable();
    // Over 4 MB: past the first 2 MB the lines are split on a thread of their own, and the bytes
    // are received straight into its buffers.
    std::string text;
    for (int i = 0; i < 400000; ++i)
        text += "line " + std::to_string(i) + (i % 1000 == 999 ? "\r\n" : "\n");
    ASSERT_GT(text.size(), size_t(4) << 20);
    server.Put("big.txt", text);

    FtpDocumentConnection connection(Profile(server.Port()), "/big.txt", ShortFtpSettings(), &pool);
    auto small = std::make_shared<DocumentStreamReader>("//site/big.txt", 64 << 10);
    std::string error;
    EXPECT_FALSE(connection.Download(small, &error));
    EXPECT_NE(error.find("\"//site/big.txt\" is too large to open"), std::string::npos) << error;
    EXPECT_LT(small->BytesFed(), text.size());

    auto doc = NewDoc();
    ASSERT_TRUE(OpenFtpDocument(*doc, Profile(server.Port()), "/big.txt", ShortFtpSettings(), &error, &pool))
        << error;
    EXPECT_EQ(Text(*doc), text);
    EXPECT_EQ(doc->FileType(), kLineEndBinary);
}

TEST(FtpDocumentPaths, SitePathsSplitBack) {
    EXPECT_EQ(FtpDocumentPath("host", "/a/b.c"), "//host/a/b.c");
    EXPECT_EQ(FtpRemotePathOf("//host/a/b.c", "host"), "/a/b.c");
    EXPECT_EQ(FtpRemotePathOf("//other/a/b.c", "host"), "");
    EXPECT_EQ(FtpRemotePathOf("/home/a/b.c", "host"), "");
    EXPECT_EQ(SplitFtpPath("/x").directory, "/");
    EXPECT_EQ(SplitFtpPath("x").directory, "");
    EXPECT_EQ(SplitFtpPath("a/b/x").directory, "a/b");
    EXPECT_EQ(SplitFtpPath("/a/b/x").name, "x");
}

TEST(FtpDocumentPaths, FtpUrlsNameASiteAndAFile) {
    FtpProfile profile;
    std::string path;
    ASSERT_TRUE(ParseFtpUrl("ftp://me:p%40ss@example.org:2121/dir/a%20b.c", profile, path));
    EXPECT_EQ(profile.host, "example.org");
    EXPECT_EQ(profile.user, "me");
    EXPECT_EQ(profile.password, "p@ss");
    EXPECT_EQ(profile.port, 2121);
    EXPECT_FALSE(profile.anonymous);
    EXPECT_EQ(path, "/dir/a b.c");
    ASSERT_TRUE(ParseFtpUrl("ftp://[::1]/x", profile, path));
    EXPECT_EQ(profile.host, "::1");
    EXPECT_TRUE(profile.anonymous);
    EXPECT_EQ(profile.port, 0);
    EXPECT_EQ(FtpSiteName(profile), "::1");
    profile.port = 2121;
    EXPECT_EQ(FtpSiteName(profile), "[::1]:2121");
    std::string host;
    int port = 0;
    for (const char* site : {"[::1]:2121", "example.org:2121"}) {
        ParseFtpSiteName(site, host, port);
        EXPECT_EQ(port, 2121) << site;
    }
    EXPECT_EQ(host, "example.org");
    ParseFtpSiteName("example.org", host, port);
    EXPECT_EQ(port, 0);
    for (const char* bad : {"ftp://host", "ftp://host/", "http://host/x", "ftp://:21/x", "ftp://h:99999/x",
                            "ftp://h/x%0d%0aDELE%20y", "ftp://[::1/x"})
        EXPECT_FALSE(ParseFtpUrl(bad, profile, path)) << bad;
}

} // namespace
} // namespace korv::test
