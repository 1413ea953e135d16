// The main frame and a file on an FTP server (the local vsftpd): an ftp:// address opens it in a
// window titled with its site, Save writes it back, and the file history's "//host/path" opens it
// again.
#include "app/MainFrame.h"
#include "app/QtDispatcher.h"
#include "document/CTextDoc.h"
#include "ftp/VsftpdServer.h"
#include "platform/Prompter.h"
#include "settings/Preferences.h"
#include "support/QtEnvironment.h"

namespace korv {
namespace {

TEST(FtpFrame, AnFtpAddressOpensEditsAndSavesBack) {
    test::VsftpdServer server;
    if (!server.Unusable().empty())
        GTEST_SKIP() << "No FTP server: " << server.Unusable();
    server.Put("notes.txt", "first\nsecond\n");
    Prefs() = CPreferences();
    Prefs().EditValues().ftpTimeout = 5;
    QtDispatcher dispatcher;
    SetMainDispatcher(&dispatcher);
    ScriptedPrompter prompter;
    {
        CMainFrame frame;
        frame.show();
        const std::string url = std::string("ftp://") + test::kFtpUser + ":" + test::kFtpPassword +
                                "@127.0.0.1:" + std::to_string(server.Port()) + "/notes.txt";
        const std::string site = "127.0.0.1:" + std::to_string(server.Port());
        CTextDoc* doc = frame.OpenDocument(url);
        ASSERT_TRUE(doc) << (prompter.Texts().empty() ? "" : prompter.Texts().back());
        EXPECT_EQ(doc->PathName(), "//" + site + "/notes.txt");
        EXPECT_EQ(doc->Title(), "notes.txt (" + site + ")");
        // The same address finds the open window.
        EXPECT_EQ(frame.OpenDocument(url), doc);

        doc->InsertText(TEXTPOS{0, 0}, "zeroth\n");
        ASSERT_TRUE(frame.SaveDocument(*doc));
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(test::ReadFileBytes(server.Path("notes.txt")), "zeroth\nfirst\nsecond\n");
        ASSERT_TRUE(frame.CloseDocument(*doc));

        // The history knows the site: its path opens the file again.
        CTextDoc* again = frame.OpenDocument("//" + site + "/notes.txt");
        ASSERT_TRUE(again) << (prompter.Texts().empty() ? "" : prompter.Texts().back());
        EXPECT_EQ(again->Buffer().LineText(0), "zeroth");
        frame.CloseDocument(*again);

        // A file that is not there is reported, and opens nothing.
        EXPECT_FALSE(frame.OpenDocument(url + ".missing"));
        ASSERT_FALSE(prompter.Texts().empty());
        EXPECT_NE(
            prompter.Texts().back().find("FTP download error on file '//" + site + "/notes.txt.missing'"),
            std::string::npos);
    }
    SetMainDispatcher(nullptr);
}

} // namespace
} // namespace korv
