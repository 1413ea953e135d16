/*
 * Tests the recent-file list that CFileList keeps in memory and in the registry store. Add puts a
 * path first, merging it with any entry already there. Save writes the entries as numbered
 * subkeys, each holding only the values that differ from the preferences, and Load reads those
 * subkeys back in number order. Passwords pass through PasswordCipher with the profile key, and
 * bookmarks travel as a comma-separated list of line numbers. Further tests cover failed and
 * interrupted saves and hand-edited keys.
 */
#include "document/FileList.h"
#include "platform/PasswordCipher.h"
#include "platform/Registry.h"
#include "platform/RegistryKey.h"
#include "platform/RegistryTestSupport.h"
#include "settings/Preferences.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace korv {
namespace {

// The registry key under which the list keeps one subkey per entry.
const std::string kFiles = "Software\\Marrowby Software\\Korvanel\\Files";

// The defaults match the preferences' default tab size of 5, so an entry made with them records no
// tab size.
FileListSource Local(const std::string& path, const std::string& language = "C/C++", int tabSize = 5) {
    FileListSource source;
    source.path = path;
    source.language = language;
    source.tabSize = tabSize;
    return source;
}

std::vector<std::string> Paths(const CFileList& list) {
    std::vector<std::string> paths;
    for (const auto& entry : list.Entries())
        paths.push_back(entry->path);
    return paths;
}

std::vector<std::string> ValueNames(const RegistryKey& key) {
    std::vector<std::string> names;
    for (const RegistryValue& value : key.Values())
        names.push_back(value.name);
    return names;
}

class FileListTest : public ::testing::Test {
protected:
    void SetUp() override { store = Registry::OpenInMemory(); }
    std::unique_ptr<Registry> store;
    CPreferences prefs{nullptr}; // defaults: TabSize 5, FileListSize 100
};

TEST_F(FileListTest, AddKeepsOneEntryPerPathMostRecentFirst) {
    CFileList list(store.get(), &prefs);
    EXPECT_EQ(list.Add(Local("")), nullptr); // untitled: not recorded
    FileListEntry* first = list.Add(Local("/src/a.c"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->format, 4); // not recorded yet
    list.SetBookmarks(first, "3,10");
    first->format = 0;
    list.Add(Local("/src/b.c"));
    list.Add(Local("/src/A.c")); // another file: paths are matched with their case
    // Re-adding a path moves its entry to the front, which is why the order below is a.c, A.c,
    // b.c.
    FileListEntry* again = list.Add(Local("/src/a.c", "Perl", 8));
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"/src/a.c", "/src/A.c", "/src/b.c"}));
    EXPECT_EQ(again, list.Find("/src/a.c"));
    // The entry keeps what the document does not say, and takes what it does.
    EXPECT_EQ(again->bookmarks, "3,10");
    EXPECT_EQ(again->format, 0);
    EXPECT_EQ(again->language, "Perl");
    EXPECT_EQ(again->tabSize, 8);
    EXPECT_EQ(list.Find("/src/c.c"), nullptr);
}

TEST_F(FileListTest, StoresOnlyWhatDiffersFromTheSettings) {
    CFileList list(store.get(), &prefs);
    FileListSource ftp = Local("/pub/readme.txt", "", 5);
    ftp.host = "ftp.example.org";
    ftp.user = "anna";
    ftp.password = "p\xe4ss\x01word";
    ftp.transferType = 2;
    list.Add(ftp);
    // A tab size of 8 differs from the setting of 5, so it is stored.
    list.Add(Local("/src/tabs.c", "C/C++", 8))->format = 0;
    list.Add(Local("/src/plain.c"))->format = 1; // tab size as the setting, "DOS"
    ASSERT_TRUE(list.Save());

    RegistryKey files(*store, kFiles);
    // Subkeys are numbered from the most recent entry, so File0 is plain.c and File2 is the FTP
    // entry.
    EXPECT_EQ(files.SubKeyNames(), (std::vector<std::string>{"File0", "File1", "File2"}));
    // Neither the tab size nor format 1 is written for plain.c; it reads back below as "not
    // recorded".
    EXPECT_EQ(ValueNames(files.SubKey("File0")), (std::vector<std::string>{"Bookmarks", "Language", "Path"}));
    EXPECT_EQ(ValueNames(files.SubKey("File1")),
              (std::vector<std::string>{"Bookmarks", "Format", "Language", "Path", "TabSize"}));
    EXPECT_EQ(ValueNames(files.SubKey("File2")),
              (std::vector<std::string>{"Bookmarks", "Format", "Host", "Language", "Password", "Path",
                                        "Transfer Type", "User"}));
    int number = -1;
    EXPECT_TRUE(files.SubKey("File1").ReadInt("TabSize", number));
    EXPECT_EQ(number, 8);
    EXPECT_TRUE(files.SubKey("File2").ReadInt("Format", number));
    // The FTP entry's format was never set, yet its 4 is stored.
    EXPECT_EQ(number, 4);

    // The password is stored as raw salt and cipher bytes under the fixed key, never in plain.
    std::string stored;
    ASSERT_TRUE(files.SubKey("File2").ReadText("Password", stored));
    // The stored form is 10 bytes longer than the password. The password holds a non-ASCII byte
    // and a control byte, so the round trip covers raw bytes.
    EXPECT_EQ(stored.size(), 10 + ftp.password.size());
    EXPECT_EQ(stored.find("word"), std::string::npos);
    EXPECT_EQ(PasswordCipher(PasswordCipher::kProfileKey).Decipher(stored), ftp.password);

    CFileList loaded(store.get(), &prefs);
    ASSERT_TRUE(loaded.Load());
    ASSERT_EQ(loaded.Entries().size(), 3u);
    const FileListEntry& back = *loaded.Entries()[2];
    EXPECT_EQ(back.path, "/pub/readme.txt");
    EXPECT_EQ(back.host, "ftp.example.org");
    EXPECT_EQ(back.user, "anna");
    EXPECT_EQ(back.password, ftp.password);
    EXPECT_EQ(back.transferType, 2);
    EXPECT_EQ(loaded.Entries()[1]->tabSize, 8);
    EXPECT_EQ(loaded.Entries()[1]->format, 0);
    // What was left out reads back as "not recorded".
    EXPECT_EQ(loaded.Entries()[0]->tabSize, 0);
    EXPECT_EQ(loaded.Entries()[0]->format, 4);
}

// Two subkeys are written, the stale File7 is gone, and the oldest entry is dropped only from the
// store.
TEST_F(FileListTest, SaveStoresAtMostFileListSizeEntries) {
    prefs.EditValues().fileListSize = 2;
    CFileList list(store.get(), &prefs);
    RegistryKey(*store, kFiles + "\\File7").WriteText("Path", "/stale");
    for (const char* path : {"/c", "/b", "/a"})
        list.Add(Local(path));
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(RegistryKey(*store, kFiles).SubKeyNames(), (std::vector<std::string>{"File0", "File1"}));
    EXPECT_EQ(list.Entries().size(), 3u); // the third stays in memory
    CFileList loaded(store.get(), &prefs);
    loaded.Load();
    // Only the two most recent entries come back, newest first.
    EXPECT_EQ(Paths(loaded), (std::vector<std::string>{"/a", "/b"}));
}

TEST_F(FileListTest, LoadFollowsTheNumbersNotTheNameOrder) {
    RegistryKey files(*store, kFiles);
    // Written from 11 down to 0: loading must sort by the number, since by name File10 would come
    // before File2.
    for (int i = 11; i >= 0; --i)
        files.SubKey("File" + std::to_string(i)).WriteText("Path", "/f" + std::to_string(i));
    // Names that are not "File" followed by digits are skipped.
    files.SubKey("Filetto").WriteText("Path", "/not an entry");
    files.SubKey("Other").WriteText("Path", "/not an entry either");
    CFileList list(store.get(), &prefs);
    ASSERT_TRUE(list.Load());
    std::vector<std::string> expected;
    for (int i = 0; i <= 11; ++i)
        expected.push_back("/f" + std::to_string(i));
    EXPECT_EQ(Paths(list), expected);
    EXPECT_EQ(list.KeyPath(), kFiles);

    CFileList none(store.get(), &prefs);
    // A missing key makes Load return false and leaves the list empty.
    EXPECT_FALSE(none.Load(kFiles + "Missing"));
    EXPECT_TRUE(none.Entries().empty());
}

TEST_F(FileListTest, HandEditedEntriesLoadSafely) {
    RegistryKey files(*store, kFiles);
    files.SubKey("File0").WriteText("Path", "/same");
    files.SubKey("File1").WriteText("Path", "/same");    // a second entry for a path
    files.SubKey("File2").WriteText("Language", "Perl"); // no path
    files.SubKey("File3").WriteNumber("Path", 3);        // path of the wrong kind
    RegistryKey odd = files.SubKey("File4");
    odd.WriteText("Path", "/odd");
    odd.WriteText("TabSize", "eight");  // wrong kind: not recorded
    odd.WriteText("Password", "short"); // fewer bytes than a salt: empty
    odd.WriteText("Host", "h");
    files.SubKey("File99999999999999999999").WriteText("Path", "/last");
    CFileList list(store.get(), &prefs);
    ASSERT_TRUE(list.Load());
    // Only the first of the two "/same" entries is kept. Entries with no text path are skipped,
    // and the subkey whose number is far too large for an int still loads, last.
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"/same", "/odd", "/last"}));
    EXPECT_EQ(list.Entries()[1]->tabSize, 0);
    // "short" is 5 bytes, fewer than the 10-byte salt, so the password reads back empty.
    EXPECT_EQ(list.Entries()[1]->password, "");
}

TEST_F(FileListTest, AFailedRewriteKeepsThePreviousHistory) {
    CFileList list(store.get(), &prefs);
    for (const char* path : {"/old2", "/old1", "/old0"})
        list.Add(Local(path));
    ASSERT_TRUE(list.Save());
    for (const char* path : {"/new3", "/new2", "/new1", "/new0"})
        list.Add(Local(path));
    int writes = 0;
    store->SetWriteFault(
        [&](const std::string&, const std::string& name) { return !name.empty() && ++writes == 3; });
    // The failed save must leave the three saved entries intact rather than a mix of old and new
    // ones.
    EXPECT_FALSE(list.Save());
    store->SetWriteFault(nullptr);
    CFileList loaded(store.get(), &prefs);
    loaded.Load();
    EXPECT_EQ(Paths(loaded), (std::vector<std::string>{"/old0", "/old1", "/old2"}));
}

TEST(FileListProcess, AnEditorKilledWhileSavingLeavesThePreviousHistory) {
    ScratchFolder folder;
    const std::string file = folder.File("registry.db");
    CPreferences prefs(nullptr);
    {
        auto store = Registry::Open(file);
        CFileList list(store.get(), &prefs);
        for (const char* path : {"/old2", "/old1", "/old0"})
            list.Add(Local(path));
        ASSERT_TRUE(list.Save());
    }
    // The child process stops in the middle of a save, while the parent waits and then checks the
    // store file.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = Registry::Open(file);
        CFileList list(store.get(), &prefs);
        list.Load();
        for (const char* path : {"/new2", "/new1", "/new0"})
            list.Add(Local(path));
        int writes = 0;
        store->SetWriteFault([&](const std::string&, const std::string& name) {
            if (!name.empty() && ++writes == 7)
                _exit(0); // killed in the middle of the rewrite
            return false;
        });
        list.Save();
        // Exit code 1 means the save finished without reaching the seventh write, which fails the
        // exit-code check in the parent.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    auto store = Registry::Open(file);
    ASSERT_TRUE(store);
    CFileList loaded(store.get(), &prefs);
    loaded.Load();
    // The interrupted rewrite must leave the file readable, with the previous history.
    EXPECT_EQ(Paths(loaded), (std::vector<std::string>{"/old0", "/old1", "/old2"}));
}

TEST(Bookmarks, TextAndLines) {
    // The text is sorted and free of duplicates; the negative line is dropped, while 0 stays.
    EXPECT_EQ(BookmarkText({12, 3, 3, 0, -1}), "0,3,12");
    EXPECT_EQ(BookmarkText({}), "");
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"", {}},
        {"0,3,12", {0, 3, 12}},
        {"12, 3 ,3", {3, 12}},
        {"x,5,,-2,7y,99999999999,2147483647", {5, 2147483647}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(BookmarkLines(text), lines) << text;
}

} // namespace
} // namespace korv
