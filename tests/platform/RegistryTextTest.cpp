/*
 * Tests for exporting the settings store as REGEDIT4 text and importing it back. They check the
 * exact export layout and a round trip that must keep every byte of every value. They check that
 * import merges and deletes only on explicit markers, that common variants parse, and that errors
 * are reported by line number with the store unchanged. Whole files must be written with private
 * permissions and read back. AwkwardStore builds the store the round-trip and file tests share.
 */
#include "platform/RegistryText.h"
#include "platform/Registry.h"
#include "platform/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace korv {
namespace {

const RegistryHive HKCU = RegistryHive::CurrentUser;
const RegistryHive HKCR = RegistryHive::ClassesRoot;
const std::string kApp = "Software\\Marrowby Software\\Korvanel";

// A store holding every kind of value and every awkward name the text form has to carry.
std::unique_ptr<Registry> AwkwardStore() {
    auto store = Registry::OpenInMemory();
    std::string bytes;
    // Seventy bytes stepping by 37 modulo 256 make a binary value long enough to wrap across lines
    // on export.
    for (int i = 0; i < 70; ++i)
        bytes += static_cast<char>(i * 37);
    store->WriteNumber(HKCU, kApp + "\\Preferences", "TabSize", 5);
    store->WriteNumber(HKCU, kApp + "\\Preferences", "Big", 0xffffffffu);
    store->WriteText(HKCU, kApp + "\\Preferences", "BackupSuffix", ".bak");
    store->WriteText(HKCU, kApp + "\\Preferences", "Empty", "");
    // An empty value name is the key's unnamed value, exported as @.
    store->WriteText(HKCU, kApp + "\\Preferences", "", "the unnamed value");
    store->WriteText(HKCU, kApp + "\\Preferences", "Say \"hi\" \\ there", "C:\\dir \"quoted\"");
    store->WriteText(HKCU, kApp + "\\Preferences", "Tab\tName", "line\nbreak");
    store->WriteText(HKCU, kApp + "\\Preferences", "Accents", "caf\xc3\xa9");
    // Text holding a NUL and high bytes, which export writes as hex(1) rather than quoted text.
    store->WriteText(HKCU, kApp + "\\Files\\File0", "Password", std::string("\x01\x00\xff\x80salt", 8));
    store->WriteBinary(HKCU, kApp + "\\Prefs Dialog", "Placement", bytes);
    store->WriteBinary(HKCU, kApp + "\\Prefs Dialog", "Nothing", "");
    // A key with no values must still appear as its own key line.
    store->CreateKey(HKCU, kApp + "\\Empty key [with] brackets");
    // Values in the second hive check that both hives are carried.
    store->WriteText(HKCR, ".c", "", "Korvanel.c");
    store->WriteText(HKCR, "Korvanel.c\\shell\\open\\command", "", "korvanel \"%1\"");
    return store;
}

TEST(RegistryText, ExportWritesTheRegStyle) {
    auto store = Registry::OpenInMemory();
    store->WriteText(HKCU, kApp, "", "default");
    store->WriteNumber(HKCU, kApp, "Count", 10);
    store->WriteText(HKCU, kApp, "Path \"x\"", "C:\\dir");
    store->WriteBinary(HKCU, kApp, "Raw", std::string("\x00\x1f\xff", 3));
    store->WriteText(HKCU, kApp + "\\Files", "Password", std::string("\x9a\x00", 2));
    store->WriteText(HKCR, ".txt", "", "Korvanel.txt");
    // Every ancestor key gets its own key line even without values, each after a blank line. The
    // unnamed value is @, and numbers are eight hex digits after dword:. Quotes and backslashes in
    // names and text are escaped with a backslash, binary becomes hex:, and text with a NUL
    // becomes hex(1). The current-user hive comes before the classes hive.
    EXPECT_EQ(ExportRegistryText(*store),
              "REGEDIT4\n"
              "\n[HKEY_CURRENT_USER\\Software]\n"
              "\n[HKEY_CURRENT_USER\\Software\\Marrowby Software]\n"
              "\n[HKEY_CURRENT_USER\\Software\\Marrowby Software\\Korvanel]\n"
              "@=\"default\"\n"
              "\"Count\"=dword:0000000a\n"
              "\"Path \\\"x\\\"\"=\"C:\\\\dir\"\n"
              "\"Raw\"=hex:00,1f,ff\n"
              "\n[HKEY_CURRENT_USER\\Software\\Marrowby Software\\Korvanel\\Files]\n"
              "\"Password\"=hex(1):9a,00\n"
              "\n[HKEY_CLASSES_ROOT\\.txt]\n"
              "@=\"Korvanel.txt\"\n");
}

TEST(RegistryText, EveryKindOfValueRoundTrips) {
    auto source = AwkwardStore();
    std::string text = ExportRegistryText(*source);
    // Long byte lists are wrapped as regedit does.
    EXPECT_NE(text.find(",\\\n  "), std::string::npos);

    auto copy = Registry::OpenInMemory();
    std::string error;
    ASSERT_TRUE(ImportRegistryText(*copy, text, &error)) << error;
    // Exporting the imported copy gives exactly the original text.
    EXPECT_EQ(ExportRegistryText(*copy), text);

    // The copy holds the very bytes, not just the same text.
    for (RegistryHive hive : {HKCU, HKCR}) {
        // Walks both hives depth-first from the root, comparing each key's values field by field
        // and then its sub-key names.
        std::vector<std::string> pending{""};
        while (!pending.empty()) {
            std::string path = pending.back();
            pending.pop_back();
            std::vector<RegistryValue> a = source->Values(hive, path), b = copy->Values(hive, path);
            ASSERT_EQ(a.size(), b.size()) << path;
            for (size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].name, b[i].name);
                EXPECT_EQ(a[i].kind, b[i].kind) << a[i].name;
                EXPECT_EQ(a[i].number, b[i].number) << a[i].name;
                EXPECT_EQ(a[i].data, b[i].data) << a[i].name;
            }
            EXPECT_EQ(source->SubKeyNames(hive, path), copy->SubKeyNames(hive, path)) << path;
            for (const std::string& name : source->SubKeyNames(hive, path))
                pending.push_back(path.empty() ? name : path + "\\" + name);
        }
    }
}

TEST(RegistryText, ImportMergesAndDeletesOnlyWhatItSaysToDelete) {
    const std::string prefs = "[HKEY_CURRENT_USER\\Software\\Marrowby Software\\Korvanel\\Preferences]\n";
    // What each import leaves of a store holding TabSize=8, Stale=1, the sub-key Syntax\Keyword
    // and Search's Find: the tab size (0 when gone) and whether the other three are still there.
    struct Case {
        const char* name;
        std::string text;
        uint32_t tabSize;
        // In the fifth case, Preferences is deleted whole, taking Stale and Syntax, and then
        // recreated with only TabSize=3; Search lies outside it and survives.
        bool stale, syntax, find;
    } cases[] = {
        {"one value replaces only that value", prefs + "\"TabSize\"=dword:00000004\n", 4, true, true, true},
        {"a key line alone changes nothing", prefs, 8, true, true, true},
        {"a value is deleted only by =-", prefs + "\"Stale\"=-\n", 8, false, true, true},
        {"a key is deleted only by [-KEY]",
         "[-HKEY_CURRENT_USER\\Software\\Marrowby Software\\Korvanel\\Preferences\\Syntax]\n", 8, true, false,
         true},
        {"a deleted key can be written anew below the deletion",
         "[-HKEY_CURRENT_USER\\Software\\Marrowby Software\\Korvanel\\Preferences]\n" + prefs +
             "\"TabSize\"=dword:00000003\n",
         3, false, false, true},
        {"the hive's own key line merges too", "[HKEY_CURRENT_USER]\n@=\"x\"\n", 8, true, true, true},
    };
    // Each case starts from a fresh store with the same four entries, so no case affects another.
    for (const Case& c : cases) {
        auto store = Registry::OpenInMemory();
        store->WriteNumber(HKCU, kApp + "\\Preferences", "TabSize", 8);
        store->WriteNumber(HKCU, kApp + "\\Preferences", "Stale", 1);
        store->WriteNumber(HKCU, kApp + "\\Preferences\\Syntax\\Keyword", "Foreground", 1);
        store->WriteText(HKCU, kApp + "\\Search", "Find", "keep me");
        std::string error;
        // The header and blank line are prepended here, so each case text holds only key and value
        // lines.
        ASSERT_TRUE(ImportRegistryText(*store, "REGEDIT4\n\n" + c.text, &error)) << c.name << ": " << error;
        uint32_t tab = 0, stale = 0;
        std::string find;
        // The result is not checked here: tab stays 0 when TabSize is gone.
        store->ReadNumber(HKCU, kApp + "\\Preferences", "TabSize", tab);
        EXPECT_EQ(tab, c.tabSize) << c.name;
        EXPECT_EQ(store->ReadNumber(HKCU, kApp + "\\Preferences", "Stale", stale), c.stale) << c.name;
        EXPECT_EQ(store->KeyExists(HKCU, kApp + "\\Preferences\\Syntax\\Keyword"), c.syntax) << c.name;
        EXPECT_EQ(store->ReadText(HKCU, kApp + "\\Search", "Find", find), c.find) << c.name;
    }
}

TEST(RegistryText, AcceptsTheUsualVariations) {
    auto store = Registry::OpenInMemory();
    store->WriteText(HKCU, "Software\\Gone", "x", "y");
    store->WriteText(HKCU, "Software\\Keep", "Drop", "y");
    std::string error;
    // The text has a UTF-8 byte order mark, the version 5.00 header and CRLF line ends. It also
    // has comments, a lower-case hive, upper-case DWORD with two digits, hex(4), spaces around =
    // and between bytes, a backslash-continued byte list, hex(1) text and a \x escape.
    const std::string text = "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                             "\r\n"
                             "; a comment\r\n"
                             "[-HKEY_CURRENT_USER\\Software\\Gone]\r\n"
                             "[hkey_current_user\\Software\\Keep]\r\n"
                             "\"Drop\"=-\r\n"
                             "\"Upper\"=DWORD:FF\r\n"
                             "\"Little\"=hex(4):0a,00,00,00\r\n"
                             "\"Raw\" = hex:01, 02,\\\r\n"
                             "    03,04\r\n"
                             "\"Text\"=hex(1):68,69\r\n"
                             "\"Escaped\"=\"tab\\x09here\"  ; trailing comment\r\n";
    ASSERT_TRUE(ImportRegistryText(*store, text, &error)) << error;
    EXPECT_FALSE(store->KeyExists(HKCU, "Software\\Gone"));
    std::string value;
    uint32_t number = 0;
    EXPECT_FALSE(store->ReadText(HKCU, "Software\\Keep", "Drop", value));
    EXPECT_TRUE(store->ReadNumber(HKCU, "Software\\Keep", "Upper", number));
    EXPECT_EQ(number, 255u);
    EXPECT_TRUE(store->ReadNumber(HKCU, "Software\\Keep", "Little", number));
    // hex(4) bytes 0a,00,00,00 read little-endian give 10.
    EXPECT_EQ(number, 10u);
    EXPECT_TRUE(store->ReadBinary(HKCU, "Software\\Keep", "Raw", value));
    EXPECT_EQ(value, "\x01\x02\x03\x04");
    EXPECT_TRUE(store->ReadText(HKCU, "Software\\Keep", "Text", value));
    EXPECT_EQ(value, "hi");
    EXPECT_TRUE(store->ReadText(HKCU, "Software\\Keep", "Escaped", value));
    EXPECT_EQ(value, "tab\there");
}

TEST(RegistryText, ABadLineIsReportedByNumberAndChangesNothing) {
    const std::string head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowby Software\\Korvanel]\n"
                             "\"Fine\"=dword:00000001\n";
    struct Case {
        std::string text;
        const char* expected; // the start of the message
    };
    const Case cases[] = {
        {"[HKEY_CURRENT_USER\\Software]\n", "line 1: not a settings file"},
        {"", "line 1: not a settings file"},
        {head + "\"Bad\"=dword:xyz\n", "line 5: bad dword"},
        {head + "\"Bad\"=dword:123456789\n", "line 5: bad dword"},
        {head + "\"Bad\"=hex:01,zz\n", "line 5: bad hex byte \"zz\""},
        {head + "\"Bad\"=hex:01,\\\n", "line 5: the byte list goes on past the end"},
        {head + "\"Bad\"=hex(2):41,00\n", "line 5: unsupported value kind \"hex(2)\""},
        {head + "\"Bad\"=hex(4):01\n", "line 5: a hex(4) value needs exactly 4 bytes"},
        {head + "\"Bad=\"x\"\n", "line 5: expected \"=\""},
        {head + "\"Bad\"=\"open\n", "line 5: quoted text without its closing quote"},
        {head + "\"Bad\"=\"C:\\dir\"\n", "line 5: unknown escape \"\\d\""},
        {head + "\"Bad\"=\"x\" extra\n", "line 5: unexpected text after the value"},
        {head + "\"Bad\"=something\n", "line 5: bad value"},
        {head + "[HKEY_LOCAL_MACHINE\\Software]\n", "line 5: unknown hive \"HKEY_LOCAL_MACHINE\""},
        {head + "[HKEY_CURRENT_USER\\Software\n", "line 5: a key line must end with \"]\""},
        {head + "[HKEY_CURRENT_USER\\A\\\\B]\n", "line 5: empty key name"},
        {head + "[-HKEY_CURRENT_USER]\n", "line 5: a hive cannot be deleted"},
        {head + "[-HKEY_CURRENT_USER\\Software\\X]\n\"V\"=\"1\"\n",
         "line 6: a value under a key that is being"},
        {head + "junk\n", "line 5: expected a [key] line or a value"},
        {"REGEDIT4\n\"Orphan\"=\"1\"\n", "line 2: a value before any key line"},
    };
    for (const Case& c : cases) {
        auto store = Registry::OpenInMemory();
        store->WriteNumber(HKCU, kApp, "Fine", 7);
        // The export taken before the import must match the one after, showing that a failed
        // import keeps nothing, not even the values parsed before the bad line.
        std::string before = ExportRegistryText(*store);
        std::string error;
        EXPECT_FALSE(ImportRegistryText(*store, c.text, &error)) << c.text;
        // rfind at position 0 checks that the message starts with the expected text.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error << "\nfor: " << c.text;
        EXPECT_EQ(ExportRegistryText(*store), before) << c.text;
    }
}

TEST(RegistryText, FilesAreWrittenPrivatelyAndReadBack) {
    ScratchFolder folder;
    auto source = AwkwardStore();
    std::string error;
    const std::string file = folder.File("settings.reg");
    // The exported file must be created with mode 0600.
    ASSERT_TRUE(ExportSettingsFile(*source, file, &error)) << error;
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto copy = Registry::OpenInMemory();
    ASSERT_TRUE(ImportSettingsFile(*copy, file, &error)) << error;
    EXPECT_EQ(ExportRegistryText(*copy), ExportRegistryText(*source));

    // A missing file fails with its name in the error, and exporting into a folder that does not
    // exist fails.
    EXPECT_FALSE(ImportSettingsFile(*copy, folder.File("absent.reg"), &error));
    EXPECT_NE(error.find("absent.reg"), std::string::npos) << error;
    EXPECT_FALSE(ExportSettingsFile(*copy, folder.File("no/such/folder.reg"), &error));
}

} // namespace
} // namespace korv
