/*
 * Tests for the settings store, which keeps keys and values in the manner of the Windows registry,
 * either in memory or in an SQLite database file. They cover typed values and wrong-kind reads,
 * case-insensitive names and ordering, branch delete and copy, refused names, and transactions
 * undone on a failed write or a false result. They also cover a full disk, a killed process, two
 * processes writing at once, file permissions, refusal of foreign files, and how the default path
 * is chosen. RewriteList and ReadList model a list kept as numbered File sub-keys.
 */
#include "platform/Registry.h"
#include "platform/RegistryKey.h"
#include "platform/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korv {
namespace {

// Short aliases for the two hives these tests use.
const RegistryHive HKCU = RegistryHive::CurrentUser;
const RegistryHive HKCR = RegistryHive::ClassesRoot;
// Backslashes separate key names in every path given to the store.
const char* kApp = "Software\\Marrowby Software\\Korvanel";

// Keeps the order Values returns, which the case-ordering test checks.
std::vector<std::string> ValueNames(Registry& store, RegistryHive hive, const std::string& path) {
    std::vector<std::string> names;
    for (const RegistryValue& value : store.Values(hive, path))
        names.push_back(value.name);
    return names;
}

// A list kept as "File%d" sub-keys, rewritten the way the settings objects rewrite theirs.
bool RewriteList(Registry& store, const std::string& key, const std::vector<std::string>& items) {
    // The delete and every write run in one transaction, so a failing step or a false return
    // leaves the previous list. Deleting first removes File entries beyond the new list's length,
    // such as File2 when three items become two.
    return store.RunInTransaction([&] {
        if (!store.DeleteKey(HKCU, key))
            return false;
        for (size_t i = 0; i < items.size(); ++i)
            if (!store.WriteText(HKCU, key + "\\File" + std::to_string(i), "Path", items[i]))
                return false;
        return true;
    });
}

std::vector<std::string> ReadList(Registry& store, const std::string& key) {
    std::vector<std::string> items;
    // Reads File0, File1 and so on until the first missing one. A gap ends the list, so later
    // entries are never seen.
    for (size_t i = 0;; ++i) {
        std::string path;
        if (!store.ReadText(HKCU, key + "\\File" + std::to_string(i), "Path", path))
            return items;
        items.push_back(path);
    }
}

TEST(Registry, ValuesOfEveryKindReadBackAndWrongKindsReadAsMissing) {
    auto store = Registry::OpenInMemory();
    ASSERT_TRUE(store);
    // An embedded NUL and a high byte check that text is stored by length, not as a C string.
    std::string withNul("a\0b\xff", 4);
    // 0xfffffffe sits near the top of the 32-bit range, showing numbers come back unsigned and
    // unchanged.
    ASSERT_TRUE(store->WriteNumber(HKCU, kApp, "Count", 0xfffffffeu));
    ASSERT_TRUE(store->WriteText(HKCU, kApp, "Text", withNul));
    ASSERT_TRUE(store->WriteText(HKCU, kApp, "Empty", ""));
    ASSERT_TRUE(store->WriteBinary(HKCU, kApp, "Blob", std::string("\0\1\2", 3)));
    ASSERT_TRUE(store->WriteBinary(HKCU, kApp, "NoBytes", ""));

    uint32_t number = 7;
    std::string text = "default", bytes = "default";
    EXPECT_TRUE(store->ReadNumber(HKCU, kApp, "Count", number));
    EXPECT_EQ(number, 0xfffffffeu);
    EXPECT_TRUE(store->ReadText(HKCU, kApp, "Text", text));
    EXPECT_EQ(text, withNul);
    EXPECT_TRUE(store->ReadText(HKCU, kApp, "Empty", text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(store->ReadBinary(HKCU, kApp, "Blob", bytes));
    EXPECT_EQ(bytes, std::string("\0\1\2", 3));
    // Preset to "x" so the read must overwrite it with the empty stored bytes.
    bytes = "x";
    EXPECT_TRUE(store->ReadBinary(HKCU, kApp, "NoBytes", bytes));
    EXPECT_EQ(bytes, "");

    // Wrong kind, missing value, missing key: false, and the caller's default stays.
    number = 5;
    text = "keep";
    EXPECT_FALSE(store->ReadNumber(HKCU, kApp, "Text", number));
    EXPECT_FALSE(store->ReadText(HKCU, kApp, "Count", text));
    // Text and binary are distinct kinds: ReadText refuses Blob even though its bytes could be
    // returned as a string.
    EXPECT_FALSE(store->ReadText(HKCU, kApp, "Blob", text));
    EXPECT_FALSE(store->ReadNumber(HKCU, kApp, "Absent", number));
    EXPECT_FALSE(store->ReadNumber(HKCU, "Software\\Nobody", "Count", number));
    EXPECT_EQ(number, 5u);
    EXPECT_EQ(text, "keep");

    // A write replaces the value whatever its kind was.
    ASSERT_TRUE(store->WriteText(HKCU, kApp, "Count", "now text"));
    // After the text write, Count no longer reads as a number.
    EXPECT_FALSE(store->ReadNumber(HKCU, kApp, "Count", number));
    EXPECT_TRUE(store->ReadText(HKCU, kApp, "Count", text));
}

TEST(Registry, NamesIgnoreCaseAndEnumerateInCaseInsensitiveOrder) {
    auto store = Registry::OpenInMemory();
    for (const char* name : {"beta", "Alpha", "_under", "Gamma", "alpha2"})
        ASSERT_TRUE(store->CreateKey(HKCU, std::string(kApp) + "\\" + name));
    // "_" sorts after the letters, as Windows orders names by their upper-case form.
    EXPECT_EQ(store->SubKeyNames(HKCU, kApp),
              (std::vector<std::string>{"Alpha", "alpha2", "beta", "Gamma", "_under"}));
    // Lookup ignores case in every segment of the path.
    EXPECT_TRUE(store->KeyExists(HKCU, "SOFTWARE\\marrowby software\\KORVANEL\\ALPHA"));

    ASSERT_TRUE(store->WriteNumber(HKCU, kApp, "TabSize", 4));
    // TABSIZE names the same value as TabSize, so this overwrites 4 with 8. The listing keeps a
    // single entry, spelled as first written.
    ASSERT_TRUE(store->WriteNumber(HKCU, kApp, "TABSIZE", 8)); // the same value
    ASSERT_TRUE(store->WriteNumber(HKCU, kApp, "AutoIndent", 1));
    uint32_t tab = 0;
    EXPECT_TRUE(store->ReadNumber(HKCU, kApp, "tabsize", tab));
    EXPECT_EQ(tab, 8u);
    // Values are listed case-insensitively, so AutoIndent comes before TabSize.
    EXPECT_EQ(ValueNames(*store, HKCU, kApp), (std::vector<std::string>{"AutoIndent", "TabSize"}));

    // Separate hives; stray separators in a path do not matter.
    EXPECT_FALSE(store->KeyExists(HKCR, kApp));
    // Leading, trailing and doubled backslashes are ignored when the path is split into key names.
    EXPECT_TRUE(store->KeyExists(HKCU, "\\Software\\\\Marrowby Software\\Korvanel\\"));
}

TEST(Registry, DeleteKeyRemovesTheWholeBranchOnly) {
    auto store = Registry::OpenInMemory();
    // SubKey appends a name after a backslash, as the last test of the file checks.
    RegistryKey prefs(*store, std::string(kApp) + "\\Preferences");
    // Writing under nested sub-keys creates each missing key on the way.
    ASSERT_TRUE(prefs.SubKey("Syntax").SubKey("Keyword").WriteNumber("Foreground", 255));
    ASSERT_TRUE(prefs.SubKey("Schemes").WriteText("Current Scheme", "Mine"));
    ASSERT_TRUE(prefs.WriteNumber("TabSize", 5));

    // Deleting Syntax takes Keyword with it but leaves the sibling Schemes and the TabSize value
    // on Preferences.
    EXPECT_TRUE(prefs.SubKey("Syntax").Delete());
    EXPECT_FALSE(prefs.SubKey("Syntax").Exists());
    EXPECT_FALSE(prefs.SubKey("Syntax").SubKey("Keyword").Exists());
    EXPECT_TRUE(prefs.SubKey("Schemes").Exists());
    int tab = 0;
    EXPECT_TRUE(prefs.ReadInt("TabSize", tab));

    // Deleting a key that does not exist returns true.
    EXPECT_TRUE(prefs.SubKey("Never there").Delete()); // already gone counts as deleted
    // An empty path names the hive itself, which cannot be deleted; deleting Software below it
    // empties the hive.
    EXPECT_FALSE(store->DeleteKey(HKCU, ""));          // a hive stays
    EXPECT_TRUE(store->DeleteKey(HKCU, "Software"));
    EXPECT_TRUE(store->SubKeyNames(HKCU, "").empty());
}

TEST(Registry, CopyKeyCopiesTheBranchButNotIntoItself) {
    auto store = Registry::OpenInMemory();
    const std::string old = "Software\\Hartwell Associates\\Korvanel";
    ASSERT_TRUE(store->WriteNumber(HKCU, old + "\\Preferences", "TabSize", 3));
    ASSERT_TRUE(store->WriteBinary(HKCU, old + "\\Preferences\\Font", "Raw", "xy"));
    // CopyKey copies values and nested sub-keys, including the binary value two levels down.
    ASSERT_TRUE(store->CopyKey(HKCU, old, kApp));
    uint32_t tab = 0;
    std::string raw;
    EXPECT_TRUE(store->ReadNumber(HKCU, std::string(kApp) + "\\Preferences", "TabSize", tab));
    EXPECT_EQ(tab, 3u);
    // The copy is found through a lower-case path, since lookups ignore case.
    EXPECT_TRUE(store->ReadBinary(HKCU, std::string(kApp) + "\\preferences\\font", "Raw", raw));
    EXPECT_EQ(raw, "xy");
    // A destination inside the source branch is refused, and nothing is created there.
    EXPECT_FALSE(store->CopyKey(HKCU, old, old + "\\Preferences\\Copy"));
    EXPECT_FALSE(store->KeyExists(HKCU, old + "\\Preferences\\Copy"));
}

TEST(Registry, KeyNamesWithControlCharactersAreRefused) {
    auto store = Registry::OpenInMemory();
    // A newline in a name is refused, and so is a 256-character key name.
    EXPECT_FALSE(store->CreateKey(HKCU, "Software\\bad\nname"));
    EXPECT_FALSE(store->WriteNumber(HKCU, std::string("Software\\") + std::string(256, 'k'), "x", 1));
    // Neither refused call left the parent Software key behind.
    EXPECT_FALSE(store->KeyExists(HKCU, "Software")); // nothing half made
}

TEST(Registry, AFailedWriteUndoesTheWholeTransaction) {
    auto store = Registry::OpenInMemory();
    const std::string key = std::string(kApp) + "\\Files";
    ASSERT_TRUE(RewriteList(*store, key, {"/old/a", "/old/b"}));

    // The hook gets each write's key and value name and fails the write when it returns true.
    // Calls with an empty value name are not counted, so the third value write, File2, is the one
    // that fails.
    int writes = 0;
    store->SetWriteFault(
        [&](const std::string&, const std::string& name) { return !name.empty() && ++writes == 3; });
    // File0 and File1 are already written when File2 fails, yet the transaction restores the old
    // two items.
    EXPECT_FALSE(RewriteList(*store, key, {"/new/1", "/new/2", "/new/3", "/new/4"}));
    EXPECT_EQ(ReadList(*store, key), (std::vector<std::string>{"/old/a", "/old/b"}));

    // Work that ignores a failed write cannot keep a half-written list either.
    writes = 0;
    // The lambda ignores each write's result and returns true, yet the failed write still makes
    // RunInTransaction return false and undo the work.
    EXPECT_FALSE(store->RunInTransaction([&] {
        store->DeleteKey(HKCU, key);
        for (int i = 0; i < 4; ++i)
            store->WriteText(HKCU, key + "\\File" + std::to_string(i), "Path", "/new");
        return true;
    }));
    EXPECT_EQ(ReadList(*store, key), (std::vector<std::string>{"/old/a", "/old/b"}));

    // Work that answers false is undone; nested work joins the outer transaction.
    store->SetWriteFault(nullptr);
    // The nested RewriteList reports success on its own, but its changes go with the outer
    // transaction, which returns false.
    EXPECT_FALSE(store->RunInTransaction([&] {
        EXPECT_TRUE(RewriteList(*store, key, {"/nested"}));
        return false;
    }));
    EXPECT_EQ(ReadList(*store, key), (std::vector<std::string>{"/old/a", "/old/b"}));
    EXPECT_TRUE(RewriteList(*store, key, {"/new/1"}));
    EXPECT_EQ(ReadList(*store, key), (std::vector<std::string>{"/new/1"}));
}

TEST(Registry, AFullDiskLeavesThePreviousListAndTheStoreUsable) {
    ScratchFolder folder;
    auto store = Registry::Open(folder.File("registry.db"));
    ASSERT_TRUE(store);
    const std::string key = std::string(kApp) + "\\Files";
    ASSERT_TRUE(RewriteList(*store, key, {"/old/a", "/old/b"}));
    // Capping the database at 8 pages leaves no room for 200 paths of over 200 bytes each, so the
    // rewrite fails with a disk-full error.
    ASSERT_TRUE(store->LimitPages(8));
    std::vector<std::string> big;
    for (int i = 0; i < 200; ++i)
        big.push_back("/a/rather/long/path/to/a/file/number/" + std::to_string(i) + std::string(200, 'x'));
    EXPECT_FALSE(RewriteList(*store, key, big));
    EXPECT_NE(store->LastError().find("full"), std::string::npos) << store->LastError();
    EXPECT_EQ(ReadList(*store, key), (std::vector<std::string>{"/old/a", "/old/b"}));
    // Raising the cap shows the store still works after the failure. The reopened file then passes
    // the integrity check.
    ASSERT_TRUE(store->LimitPages(100000));
    EXPECT_TRUE(RewriteList(*store, key, {"/after"}));
    store.reset();
    auto reopened = Registry::Open(folder.File("registry.db"));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(ReadList(*reopened, key), (std::vector<std::string>{"/after"}));
    EXPECT_TRUE(reopened->CheckIntegrity());
}

TEST(Registry, AProcessKilledMidRewriteLeavesThePreviousList) {
    ScratchFolder folder;
    const std::string file = folder.File("registry.db");
    const std::string key = std::string(kApp) + "\\Files";
    {
        auto store = Registry::Open(file);
        ASSERT_TRUE(RewriteList(*store, key, {"/old/a", "/old/b", "/old/c"}));
    }
    // The child opens its own connection and exits inside the transaction, at the third value
    // write, without committing. The parent then checks that the committed three-item list
    // survived.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = Registry::Open(file);
        int writes = 0;
        store->SetWriteFault([&](const std::string&, const std::string& name) {
            if (!name.empty() && ++writes == 3)
                _exit(0); // dies between two writes of the rewrite, without committing
            return false;
        });
        RewriteList(*store, key, {"/new/1", "/new/2", "/new/3", "/new/4"});
        // Reaching this line means the fault never fired, and status 1 fails the parent's check.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    auto store = Registry::Open(file);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->CheckIntegrity());
    EXPECT_EQ(ReadList(*store, key), (std::vector<std::string>{"/old/a", "/old/b", "/old/c"}));
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
    ScratchFolder folder;
    const std::string file = folder.File("registry.db");
    // Each child writes 300 numbers under its own key, updates the shared Last value each round
    // and rewrites its list every tenth round, so the two processes contend for the same file.
    const int kWrites = 300;
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            auto store = Registry::Open(file);
            if (!store)
                _exit(2);
            const std::string mine = std::string(kApp) + "\\Process" + std::to_string(p);
            bool ok = true;
            for (int i = 0; i < kWrites && ok; ++i) {
                ok = store->WriteNumber(HKCU, mine, "Value" + std::to_string(i), i) &&
                     store->WriteText(HKCU, std::string(kApp) + "\\Shared", "Last", std::to_string(p));
                // Every tenth round also rewrites a list, as saving the history does.
                if (ok && i % 10 == 0)
                    ok = RewriteList(*store, mine + "\\Files",
                                     {"/p" + std::to_string(p) + "/" + std::to_string(i), "/second"});
            }
            // Status 2 means the open failed and 3 that a write or rewrite failed; the parent
            // expects 0 from both children.
            _exit(ok ? 0 : 3);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    auto store = Registry::Open(file);
    ASSERT_TRUE(store);
    std::string report;
    EXPECT_TRUE(store->CheckIntegrity(&report)) << report;
    for (int p = 0; p < 2; ++p) {
        const std::string mine = std::string(kApp) + "\\Process" + std::to_string(p);
        EXPECT_EQ(store->Values(HKCU, mine).size(), static_cast<size_t>(kWrites));
        for (int i = 0; i < kWrites; ++i) {
            uint32_t value = 0;
            ASSERT_TRUE(store->ReadNumber(HKCU, mine, "Value" + std::to_string(i), value));
            EXPECT_EQ(value, static_cast<uint32_t>(i));
        }
        // The last rewrite happens at i = 290, the largest multiple of 10 below 300, so each list
        // holds /pN/290 and /second.
        EXPECT_EQ(ReadList(*store, mine + "\\Files"),
                  (std::vector<std::string>{"/p" + std::to_string(p) + "/" + std::to_string(kWrites - 10),
                                            "/second"}));
    }
}

TEST(Registry, TheStoreFileIsPrivateAndPersists) {
    ScratchFolder folder;
    const std::string file = folder.Path() + "/config/korvanel/registry.db";
    // With the umask cleared, the 0600 and 0700 modes checked below come from the store itself and
    // not from the process default.
    mode_t old = umask(0);
    auto store = Registry::Open(file);
    umask(old);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->WriteText(HKCU, kApp, "Secret", "x"));
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The -wal companion file must be private too, since it holds recent writes.
    ASSERT_EQ(stat((file + "-wal").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Open created the missing config/korvanel folders, the last with mode 0700.
    ASSERT_EQ(stat((folder.Path() + "/config/korvanel").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    store.reset();

    auto again = Registry::Open(file);
    std::string secret;
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->ReadText(HKCU, kApp, "Secret", secret));
    EXPECT_EQ(secret, "x");
}

TEST(Registry, AFileThatIsNotAStoreIsRefusedAndLeftAlone) {
    ScratchFolder folder;
    const std::string file = folder.File("registry.db");
    const std::string junk(5000, 'j');
    // 5000 bytes of junk make a file that exists but is not a database.
    std::ofstream(file) << junk;
    std::string error;
    EXPECT_EQ(Registry::Open(file, &error), nullptr);
    // The error message includes the file's name.
    EXPECT_NE(error.find("registry.db"), std::string::npos) << error;

    // The program still runs, on a store of its own for the session.
    auto fallback = OpenRegistryOrFallback(file, &error);
    ASSERT_TRUE(fallback);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fallback->WriteNumber(HKCU, kApp, "TabSize", 3));

    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, junk);

    // Another program's database whose tables happen to share our names.
    const std::string foreign = folder.File("foreign.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE keys(x); CREATE TABLE vals(y)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(Registry::Open(foreign, &error), nullptr);
}

TEST(Registry, DefaultPathFollowsTheEnvironment) {
    struct Case {
        const char* registry;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // KORVANEL_REGISTRY wins when set and non-empty, then XDG_CONFIG_HOME/korvanel, then
    // HOME/.config/korvanel. The last case shows that an empty registry variable and a relative
    // XDG value are both ignored.
    const Case cases[] = {
        {"/tmp/named.db", "/xdg", "/home/u", "/tmp/named.db"},
        {nullptr, "/xdg", "/home/u", "/xdg/korvanel/registry.db"},
        {nullptr, nullptr, "/home/u", "/home/u/.config/korvanel/registry.db"},
        {"", "relative/ignored", "/home/u", "/home/u/.config/korvanel/registry.db"},
    };
    auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    auto set = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    // The three variables are saved before the loop and restored after it, so later tests see the
    // environment unchanged.
    auto savedRegistry = keep("KORVANEL_REGISTRY"), savedXdg = keep("XDG_CONFIG_HOME"),
         savedHome = keep("HOME");
    for (const Case& c : cases) {
        set("KORVANEL_REGISTRY", c.registry);
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(Registry::DefaultPath(), c.expected);
    }
    set("KORVANEL_REGISTRY", savedRegistry ? savedRegistry->c_str() : nullptr);
    set("XDG_CONFIG_HOME", savedXdg ? savedXdg->c_str() : nullptr);
    set("HOME", savedHome ? savedHome->c_str() : nullptr);
}

TEST(RegistryKey, ReadsFlagsAndNumbersAsStored) {
    auto store = Registry::OpenInMemory();
    RegistryKey key(*store, kApp);
    ASSERT_TRUE(key.WriteNumber("Odd", 7));
    // WriteInt stores -3 in the 32-bit number, and ReadInt gives -3 back.
    ASSERT_TRUE(key.WriteInt("Negative", -3));
    ASSERT_TRUE(key.WriteFlag("On", true));
    bool flag = false;
    int number = 0;
    // ReadFlag treats any non-zero number as true, and WriteFlag stores true as the number 1.
    EXPECT_TRUE(key.ReadFlag("Odd", flag)); // any non-zero number is true
    EXPECT_TRUE(flag);
    EXPECT_TRUE(key.ReadInt("Negative", number));
    EXPECT_EQ(number, -3);
    uint32_t raw = 0;
    EXPECT_TRUE(key.ReadNumber("On", raw));
    EXPECT_EQ(raw, 1u);
    EXPECT_EQ(key.SubKey("A").SubKey("B").Path(), std::string(kApp) + "\\A\\B");
}

} // namespace
} // namespace korv
