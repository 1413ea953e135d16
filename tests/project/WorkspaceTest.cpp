// The workspace: Alt numbers and menu labels, shortened paths, the views that are reopened with
// the missing-files report, and the registry form.
#include "platform/Registry.h"
#include "platform/RegistryTestSupport.h"
#include "platform/XmlNode.h"
#include "project/WorkspaceMgr.h"
#include "tools/ToolTestSupport.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

// AddWindow returns the lowest Alt number not in use. Once window 20 frees 2, window 40 gets 2
// rather than 4.
TEST(WorkspaceTest, WindowsTakeTheLowestFreeAltNumber) {
    WorkspaceMgr mgr;
    EXPECT_EQ(mgr.AddWindow(10), 1);
    EXPECT_EQ(mgr.AddWindow(20), 2);
    EXPECT_EQ(mgr.AddWindow(30), 3);
    mgr.RemoveWindow(20);
    EXPECT_EQ(mgr.AddWindow(40), 2);
    // SetAlt refuses 1 because window 10 holds it, and accepts the free number 7.
    EXPECT_FALSE(mgr.SetAlt(40, 1));
    EXPECT_TRUE(mgr.SetAlt(40, 7));
    EXPECT_EQ(mgr.WindowOfAlt(7), 40u);
}

TEST(WorkspaceTest, MenuLabelsAndShortenedPaths) {
    // Numbers 1 to 10 map to Alt+1 through Alt+0, and 11 to 20 map to Alt+Shift+1 through
    // Alt+Shift+0. Above 20, or when negative, the label gets no shortcut.
    EXPECT_EQ(WindowMenuLabel("a.c", 1), "a.c\tAlt+1");
    EXPECT_EQ(WindowMenuLabel("a.c", 10), "a.c\tAlt+0");
    EXPECT_EQ(WindowMenuLabel("a.c", 11), "a.c\tAlt+Shift+1");
    EXPECT_EQ(WindowMenuLabel("a.c", 20), "a.c\tAlt+Shift+0");
    EXPECT_EQ(WindowMenuLabel("a.c", 21), "a.c");
    EXPECT_EQ(WindowMenuLabel("a.c", -1), "a.c");

    EXPECT_EQ(ShortenPath("/short/path.c", 40), "/short/path.c");
    // The root and as many trailing parts as fit are kept around "...": here 5+4+8+16 = 33
    // characters. Keeping one more folder would pass 40.
    EXPECT_EQ(ShortenPath("/home/user/projects/korvanel/src/project/WorkspaceMgr.cpp", 40),
              "/.../src/project/WorkspaceMgr.cpp");
    // A path starting with two slashes keeps "//server/" as its root. The result is 9+4+5+8 = 26
    // characters, and adding "folder/" would make 33, over 30.
    EXPECT_EQ(ShortenPath("//server/share/a/very/long/folder/name/file.txt", 30),
              "//server/.../name/file.txt");
    // When even the file name passes the limit, the bare 52-character name is returned.
    EXPECT_EQ(ShortenPath("/a/" + std::string(50, 'n') + ".c", 40), std::string(50, 'n') + ".c");
}

TEST(WorkspaceTest, MissingFilesAreListedNineDeepAndFtpViewsFollowThePreference) {
    ScratchFolder scratch;
    test::WriteFile(scratch.File("here.c"), "x");
    std::vector<CViewContext> views;
    // Twelve missing files are more than the nine the report lists.
    for (int i = 0; i < 12; ++i) {
        CViewContext view;
        view.path = scratch.File("gone" + std::to_string(i) + ".c");
        views.push_back(view);
    }
    CViewContext here, ftp, unnamed;
    here.path = scratch.File("here.c");
    ftp.path = "host/x";
    ftp.host = "host";
    views.push_back(here);
    views.push_back(ftp);
    views.push_back(unnamed);
    std::string report;
    // With the flag false the FTP view is dropped silently, while missing local files are dropped
    // and reported. The view without a path is kept.
    EXPECT_EQ(ViewsToReopen(views, false, report), (std::vector<CViewContext>{here, unnamed}));
    std::string expected = "Couldn't re-open...\n\n";
    for (int i = 0; i < 9; ++i)
        expected += scratch.File("gone" + std::to_string(i) + ".c") + "\n";
    // "(more...)" stands for gone9 to gone11.
    expected += "\n(more...)";
    EXPECT_EQ(report, expected);
    // With the flag true, the FTP view is kept along with here and unnamed.
    EXPECT_EQ(ViewsToReopen(views, true, report).size(), 3u);

    // An FTP view whose path names no file on its server is reported, never read past its end;
    // with reloading off it goes without a word.
    CViewContext bare, site;
    bare.host = site.host = "h";
    bare.path = "//h";
    site.path = "//h:2121/dir/f.c";
    // The remote path is what follows the host and port. "//h" has nothing after its host, so it
    // gives an empty path.
    EXPECT_EQ(FtpViewRemotePath(site), "/dir/f.c");
    EXPECT_EQ(FtpViewRemotePath(bare), "");
    EXPECT_EQ(ViewsToReopen({bare, site}, true, report), std::vector<CViewContext>{site});
    EXPECT_EQ(report, "Couldn't re-open...\n\n//h\n");
    EXPECT_TRUE(ViewsToReopen({bare}, false, report).empty());
    EXPECT_EQ(report, "");
}

TEST(WorkspaceTest, AViewWithoutPosOpensWithAZeroPlacement) {
    XmlDocument document;
    ASSERT_TRUE(document.Parse("<Workspace><CWD path=\"/w\"/><View alt=\"3\" path=\"/a.c\" LineWrap=\"1\">"
                               "<Cursor line=\"010\" col=\"2\"/></View></Workspace>"));
    const ProjectWorkspace workspace = ReadWorkspace(*document.Root());
    EXPECT_EQ(workspace.cwd, "/w");
    ASSERT_EQ(workspace.views.size(), 1u);
    // The view has no Pos element, so its placement equals a default-constructed one.
    EXPECT_EQ(workspace.views[0].placement, WindowPlacement());
    // The line comes out as 8, the same value IntegerAttribute gives for "010".
    EXPECT_EQ(workspace.views[0].line, 8);
    EXPECT_EQ(workspace.views[0].alt, 3);
    EXPECT_TRUE(workspace.views[0].lineWrap);
}

TEST(WorkspaceTest, TheRegistryFormReadsBackAndSkipsIncompleteWindows) {
    auto store = Registry::OpenInMemory();
    RegistryWorkspace saved;
    saved.active = 1;
    saved.maximised = true;
    CViewContext one;
    one.path = "/a.c";
    one.placement = {0, 3, -1, -1, -8, -8, 10, 10, 300, 200};
    one.scrollLine = 4;
    one.line = 9;
    one.col = 2;
    CViewContext unnamed;
    CViewContext two = one;
    two.path = "/b.c";
    // An FTP window comes back with its site and login, not as a local path "//site/...".
    CViewContext ftp = one;
    ftp.path = "//ftp.example.org:2121/pub/c.c";
    ftp.host = "ftp.example.org:2121";
    ftp.user = "ann";
    ftp.password = "s3cret";
    saved.views = {one, unnamed, two, ftp};
    // Saving and loading use the same named workspace key in the in-memory store.
    ASSERT_TRUE(SaveWorkspaceToRegistry(*store, "Workspace", saved));
    RegistryWorkspace loaded;
    ASSERT_TRUE(LoadWorkspaceFromRegistry(*store, "Workspace", loaded));
    EXPECT_EQ(loaded.active, 1);
    EXPECT_TRUE(loaded.maximised);
    // "Count" says four; the window without a path took no index, so the fourth is not there.
    EXPECT_EQ(loaded.views, (std::vector<CViewContext>{one, two, ftp}));
    std::string storedPassword;
    // Window2 holds the FTP window because the unnamed window took no index.
    ASSERT_TRUE(store->ReadText(RegistryHive::CurrentUser,
                                "Software\\Marrowby Software\\Korvanel\\Workspaces\\Workspace\\Window2",
                                "FTP Password", storedPassword));
    // The stored password value does not contain the plain text that was given.
    EXPECT_EQ(storedPassword.find("s3cret"), std::string::npos);

    const std::string key = "Software\\Marrowby Software\\Korvanel\\Workspaces\\Workspace\\Window0";
    // Deleting Col makes Window0 incomplete, so the next load skips it and keeps two windows.
    store->DeleteValue(RegistryHive::CurrentUser, key, "Col");
    ASSERT_TRUE(LoadWorkspaceFromRegistry(*store, "Workspace", loaded));
    ASSERT_EQ(loaded.views.size(), 2u);
    EXPECT_EQ(loaded.views[0].path, "/b.c");
    EXPECT_EQ(loaded.views[1], ftp);
}

} // namespace
} // namespace korv
