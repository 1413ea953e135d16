/*
 * Checks CPreferences against an in-memory registry store, with a fixture that installs
 * recognisable system colours and opens a fresh store for each test. Each test writes or reads raw
 * values under the preferences key through RegistryKey or Registry, then builds CPreferences on
 * the same store and calls Load or Save. They cover the name, kind, default and write order of
 * each plain value, numbers brought back into range, fonts taken only when complete, and how the
 * special colour markers resolve. They also cover colour schemes and the current scheme,
 * all-or-nothing saving, the Tags sub-key and sections added by other subsystems.
 */
#include "settings/Preferences.h"
#include "platform/Registry.h"
#include "platform/RegistryKey.h"

#include <gtest/gtest.h>

#include <variant>

namespace korv {
namespace {

// Key under the current-user hive that holds every top-level value; the Syntax, Schemes, Tags and
// font sub-keys used below hang beneath it.
const std::string kPrefs = "Software\\Marrowby Software\\Korvanel\\Preferences";

// The stored preferences as users and older versions know them: name, kind, default.
struct Expected {
    const char* name;
    char kind; // 'f' flag, 'n' number, 't' text
    // Holds a uint32_t for the 'f' and 'n' kinds and a std::string for 't'; the tests choose the
    // alternative by kind with std::get, which throws std::bad_variant_access if an entry's kind
    // and value disagree.
    std::variant<uint32_t, std::string> value;
};

// The entries are in the exact order Save must write them. TestNumber's values depend on each
// entry's 1-based position, so inserting or moving an entry shifts the expected numbers of every
// later one. The table is built once, on first call, as a function-local static.
const std::vector<Expected>& ExpectedValues() {
    static const std::vector<Expected> table = {
        {"SingleInstance", 'f', 0u},
        {"AutoReloadFiles", 'f', 0u},
        {"ReloadLastProject", 'f', 1u},
        {"ReloadFtpFiles", 'f', 0u},
        {"ProjectAutosort", 'f', 1u},
        {"FileListSize", 'n', 100u},
        {"MRUs", 'n', 4u},
        {"Backup", 'f', 1u},
        {"BackupPrefix", 't', std::string()},
        {"BackupSuffix", 't', std::string(".bak")},
        {"BackupDir", 't', std::string()},
        {"AutoSave", 'f', 1u},
        {"AutoSaveInt", 'n', 60u},
        {"AutoSaveIdlePer", 'n', 5u},
        {"SelMargin", 'f', 1u},
        {"LineNrs", 'f', 0u},
        {"LHS Margin", 'n', 0u},
        {"RHS Margin", 'n', 71u},
        {"Tabbed MDI", 'f', 1u},
        {"Multiline tabs", 'f', 1u},
        {"MTI location", 'n', 0u},
        {"Printer Use View Font", 'f', 1u},
        {"Control bar caption", 'f', 1u},
        {"Control bar gradient", 'f', 1u},
        {"Control bar flat tabs", 'f', 1u},
        {"TabChar", 'n', 187u},
        {"SpaceChar", 'n', 183u},
        {"ReturnChar", 'n', 182u},
        {"LFChar", 'n', 182u},
        {"CRLFChar", 'n', 182u},
        {"EOFChar", 'n', 164u},
        {"UnprintableChar", 'n', 191u},
        {"AlwaysDisplayTab", 'f', 0u},
        {"AlwaysDisplaySpace", 'f', 0u},
        {"AlwaysDisplayEOL", 'f', 0u},
        {"AlwaysDisplayEOF", 'f', 0u},
        {"TabSize", 'n', 5u},
        {"AutoIndent", 'f', 1u},
        {"InsertSpaces", 'f', 0u},
        {"ShowInvisibles", 'f', 0u},
        {"Highlight Find Text", 'f', 1u},
        {"DragnDrop", 'f', 1u},
        {"UndoMax", 'n', 300u},
        {"WordWrap", 'f', 0u},
        {"LineWrap", 'f', 0u},
        {"File open action", 'n', 0u},
        {"DisplayFullPath", 'f', 0u},
        {"Ftp retries", 'n', 3u},
        {"Ftp interval", 'n', 5u},
        {"Ftp Tx buffer size", 'n', 4096u},
        {"Ftp Rx buffer size", 'n', 4096u},
        {"Ftp port no.", 'n', 21u},
        {"Ftp anonymous password", 't', std::string("guest@example.com")},
        {"FtpPopTransList", 'f', 1u},
        {"Ftp timeout", 'n', 30u},
        {"Pretty Print", 'f', 1u},
        {"Print Colour", 'f', 0u},
        {"Print Line Nr", 'n', 1u},
    };
    return table;
}

// One default colour item as the tests expect it; underline is left out because every default is
// checked to have it 0.
struct ExpectedColour {
    const char* name;
    uint32_t foreground, background;
    uint8_t bold, italic;
};

// Indexed like DefaultColourItems and ColourItemName; with fewer initialisers than
// kColourItemCount the trailing entries would be zeroed with a null name, and the name comparison
// would fail.
const uint32_t SYS = kSystemColour;
const ExpectedColour kExpectedColours[kColourItemCount] = {
    {"Normal text", SYS, SYS, 0, 0},
    {"Selected text", kHighlightColour, kHighlightColour, 0, 0},
    {"Keyword", Rgb(0, 0, 255), SYS, 1, 0},
    {"Comment", Rgb(128, 128, 128), SYS, 1, 1},
    {"Numbers", Rgb(128, 0, 0), SYS, 0, 0},
    {"Strings", Rgb(128, 0, 0), SYS, 0, 0},
    {"Operator", Rgb(0, 0, 0), SYS, 0, 0},
    {"User1", Rgb(0, 128, 0), SYS, 1, 0},
    {"User2", Rgb(0, 0, 0), SYS, 0, 0},
    {"User3", Rgb(0, 128, 128), SYS, 0, 0},
    {"Preprocessor", Rgb(128, 0, 128), SYS, 0, 0},
    {"Margin", Rgb(128, 128, 128), SYS, 0, 0},
    {"Regexp delimiter", Rgb(128, 0, 128), SYS, 1, 0},
    {"Regular expression", Rgb(128, 0, 0), SYS, 0, 0},
    {"Regexp special", Rgb(0, 0, 255), SYS, 0, 0},
    {"Function", SYS, SYS, 0, 0},
    {"Variable", SYS, SYS, 0, 0},
    {"Tag delimiter", Rgb(0, 128, 128), SYS, 0, 0},
    {"Tag keyword", Rgb(0, 0, 255), SYS, 1, 0},
    {"Tag attribute", Rgb(0, 0, 128), SYS, 1, 0},
    {"Error", Rgb(255, 0, 0), SYS, 0, 0},
    {"Highlight", Rgb(255, 0, 0), SYS, 1, 0},
    {"Found text", Rgb(0, 0, 128), Rgb(255, 255, 0), 0, 0},
    {"Print header", Rgb(0, 0, 0), SYS, 1, 0},
    {"Print footer", Rgb(0, 0, 0), SYS, 1, 0},
    {"ctags Class", Rgb(0, 0, 255), SYS, 1, 0},
};

// Distinct, recognisable system colours, so that a resolved value shows where it came from.
class SystemColourFixture : public ::testing::Test {
protected:
    // Saves the real system colours before installing the test ones, and gives each test an empty
    // in-memory store so no stored value leaks from one test into the next.
    void SetUp() override {
        saved = CurrentSystemColours();
        SystemColours test;
        test.windowText = Rgb(1, 2, 3);
        test.window = Rgb(250, 251, 252);
        test.highlightText = Rgb(4, 5, 6);
        test.highlight = Rgb(7, 8, 9);
        SetSystemColours(test);
        store = Registry::OpenInMemory();
    }
    // Restores the colours saved in SetUp, so later tests see the real ones.
    void TearDown() override { SetSystemColours(saved); }

    // Mirrors how the preferences should turn the two markers into plain colours: kSystemColour
    // becomes window text Rgb(1, 2, 3) as a foreground and window Rgb(250, 251, 252) as a
    // background, kHighlightColour becomes highlight text Rgb(4, 5, 6) or highlight Rgb(7, 8, 9),
    // and any other value is already plain and returns unchanged.
    uint32_t Resolve(uint32_t colour, bool foreground) {
        if (colour == kSystemColour)
            return foreground ? Rgb(1, 2, 3) : Rgb(250, 251, 252);
        if (colour == kHighlightColour)
            return foreground ? Rgb(4, 5, 6) : Rgb(7, 8, 9);
        return colour;
    }

    SystemColours saved;
    // CPreferences and RegistryKey get only the raw pointer or a reference, so the store must
    // outlive them, which holds because they are locals of the test bodies.
    std::unique_ptr<Registry> store;
};

using PreferencesTest = SystemColourFixture;

// An empty store has nothing to load, so Load reports false and every getter returns its default;
// the two built-in schemes exist without being stored, and no scheme is current.
TEST_F(PreferencesTest, AFreshStoreReadsEveryDefault) {
    CPreferences prefs(store.get());
    EXPECT_FALSE(prefs.Load());
    EXPECT_EQ(prefs.TabSize(), 5);
    EXPECT_EQ(prefs.UndoMax(), 300);
    EXPECT_EQ(prefs.RhsMargin(), 71);
    EXPECT_TRUE(prefs.Backup());
    EXPECT_EQ(prefs.BackupSuffix(), ".bak");
    EXPECT_TRUE(prefs.AutoSave());
    EXPECT_EQ(prefs.AutoSaveInt(), 60);
    EXPECT_EQ(prefs.AutoSaveIdlePer(), 5);
    EXPECT_TRUE(prefs.UseSyntax());
    EXPECT_EQ(prefs.SyncLines(), 300);
    EXPECT_EQ(prefs.FileListSize(), 100);
    EXPECT_EQ(prefs.TabChar(), 187);
    for (FontRole role : {FontRole::View, FontRole::Printer, FontRole::OutputWindow})
        EXPECT_EQ(prefs.Font(role), (FontInfo{"Courier New", 0, 0, 0, 0, 0}));
    ASSERT_EQ(prefs.Schemes().size(), 2u);
    EXPECT_EQ(prefs.Schemes()[0].name, "(none)");
    EXPECT_EQ(prefs.Schemes()[1].name, "Korvanel Standard");
    EXPECT_TRUE(prefs.Schemes()[0].builtIn && prefs.Schemes()[1].builtIn);
    EXPECT_EQ(prefs.CurrentScheme(), "");
}

TEST_F(PreferencesTest, SaveWritesEveryValueWithItsNameKindAndDefaultInOrder) {
    std::vector<std::string> order;
    // The write-fault hook doubles as a recorder: it is called for each write with the key path
    // and value name, and returning false lets the write go ahead. Only named values directly
    // under kPrefs are recorded, so writes in the sub-keys leave the order list alone.
    store->SetWriteFault([&](const std::string& path, const std::string& name) {
        if (path == kPrefs && !name.empty())
            order.push_back(name);
        return false;
    });
    CPreferences prefs(store.get());
    ASSERT_TRUE(prefs.Save());
    std::vector<std::string> expectedOrder;
    for (const Expected& e : ExpectedValues())
        expectedOrder.push_back(e.name);
    EXPECT_EQ(order, expectedOrder);

    // Each value is read back raw to check that flags and numbers are stored as numbers and texts
    // as text, each holding the default of a fresh CPreferences.
    for (const Expected& e : ExpectedValues()) {
        RegistryValue value;
        ASSERT_TRUE(store->ReadValue(RegistryHive::CurrentUser, kPrefs, e.name, value)) << e.name;
        if (e.kind == 't') {
            EXPECT_EQ(value.kind, RegValueKind::Text) << e.name;
            EXPECT_EQ(value.data, std::get<std::string>(e.value)) << e.name;
        } else {
            EXPECT_EQ(value.kind, RegValueKind::Number) << e.name;
            EXPECT_EQ(value.number, std::get<uint32_t>(e.value)) << e.name;
        }
    }
    RegistryKey syntax(*store, kPrefs + "\\Syntax");
    uint32_t number = 0;
    EXPECT_TRUE(syntax.ReadNumber("UseSyntax", number));
    EXPECT_EQ(number, 1u);
    EXPECT_TRUE(syntax.ReadNumber("SyncLines", number));
    EXPECT_EQ(number, 300u);
    // The default colours are stored as plain colours.
    EXPECT_TRUE(syntax.SubKey("Normal text").ReadNumber("Foreground", number));
    // Normal text's default foreground is the system marker; it was resolved to the fixture's
    // window text when CPreferences was built, so that plain colour is what reaches the store.
    EXPECT_EQ(number, Rgb(1, 2, 3));
    EXPECT_TRUE(syntax.SubKey("Selected text").ReadNumber("Background", number));
    // Selected text's background marker resolved to the fixture's highlight, Rgb(7, 8, 9).
    EXPECT_EQ(number, Rgb(7, 8, 9));
    std::string face;
    EXPECT_TRUE(RegistryKey(*store, kPrefs + "\\OutputWnd Font").ReadText("Name", face));
    EXPECT_EQ(face, "Courier New");
}

// A stored number different for each value and within the range the editor accepts.
uint32_t TestNumber(const std::string& name, int n) {
    if (name == "MRUs")
        return 9;
    if (name.find("buffer size") != std::string::npos)
        return 5000 + n;
    return n + 1;
}

TEST_F(PreferencesTest, EveryValueRoundTripsThroughLoadAndSave) {
    RegistryKey key(*store, kPrefs);
    int n = 0;
    for (const Expected& e : ExpectedValues()) {
        ++n;
        // Each flag is stored as the opposite of its default, so a loaded value still equal to its
        // default shows it was not read; SingleInstance defaults to 0 and comes back true.
        if (e.kind == 'f')
            key.WriteNumber(e.name, std::get<uint32_t>(e.value) ? 0 : 1);
        else if (e.kind == 'n')
            key.WriteNumber(e.name, TestNumber(e.name, n));
        else
            key.WriteText(e.name, "text " + std::to_string(n));
    }
    key.SubKey("Syntax").WriteNumber("UseSyntax", 0);
    key.SubKey("Syntax").WriteNumber("SyncLines", 0xffffffffu); // -1: from the start of the file

    CPreferences prefs(store.get());
    ASSERT_TRUE(prefs.Load());
    EXPECT_FALSE(prefs.UseSyntax());
    EXPECT_EQ(prefs.SyncLines(), -1);
    EXPECT_TRUE(prefs.SingleInstance());
    EXPECT_EQ(prefs.TabSize(), 38);
    EXPECT_EQ(prefs.BackupDir(), "text 11");

    // Deleting the whole key first means the read-back below sees only what Save writes from
    // memory, not the values written above.
    ASSERT_TRUE(key.Delete());
    ASSERT_TRUE(prefs.Save());
    n = 0;
    for (const Expected& e : ExpectedValues()) {
        ++n;
        RegistryValue value;
        ASSERT_TRUE(store->ReadValue(RegistryHive::CurrentUser, kPrefs, e.name, value)) << e.name;
        if (e.kind == 'f')
            EXPECT_EQ(value.number, std::get<uint32_t>(e.value) ? 0u : 1u) << e.name;
        else if (e.kind == 'n')
            EXPECT_EQ(value.number, TestNumber(e.name, n)) << e.name;
        else
            EXPECT_EQ(value.data, "text " + std::to_string(n)) << e.name;
    }
    // A second object loading the rewritten store must hold the same values, showing that Save
    // writes what Load reads.
    CPreferences again(store.get());
    again.Load();
    EXPECT_EQ(again.Values(), prefs.Values());
}

// A nonzero flag other than 1 still reads true, while a value stored with the wrong kind is
// ignored and leaves the default in place.
TEST_F(PreferencesTest, NonZeroFlagsReadTrueAndWrongKindsKeepDefaults) {
    RegistryKey key(*store, kPrefs);
    key.WriteNumber("LineNrs", 42);
    key.WriteText("TabSize", "8");          // wrong kind
    key.WriteNumber("BackupSuffix", 3);     // wrong kind
    key.WriteBinary("UndoMax", "\x10\x00"); // wrong kind
    CPreferences prefs(store.get());
    prefs.Load();
    EXPECT_TRUE(prefs.LineNrs());
    EXPECT_EQ(prefs.TabSize(), 5);
    EXPECT_EQ(prefs.BackupSuffix(), ".bak");
    EXPECT_EQ(prefs.UndoMax(), 300);
}

TEST_F(PreferencesTest, NumbersThatWouldBreakTheEditorAreBroughtBackInRange) {
    struct Case {
        const char* name;
        uint32_t stored;
        // Getter that exposes the value, called through prefs.*read.
        int (CPreferences::*read)() const;
        int expected;
    };
    // Stored numbers are unsigned, so the large ones read as negative ints: 0xffffffff is -1 and
    // is raised to TabSize's minimum 1, and 0xfffffff6 is -10 and becomes 0. Some values are
    // clamped to a bound (MRUs 99 to 16, the Rx buffer 0 to 512), while others fall back to their
    // default (TabChar 300 to 187, port 70000 to 21).
    const Case cases[] = {
        {"TabSize", 0, &CPreferences::TabSize, 1},
        {"TabSize", 0xffffffffu, &CPreferences::TabSize, 1},
        {"UndoMax", 0xfffffff6u, &CPreferences::UndoMax, 0},
        {"FileListSize", 0x80000000u, &CPreferences::FileListSize, 0},
        {"MRUs", 99, &CPreferences::MRUs, 16},
        {"AutoSaveInt", 0, &CPreferences::AutoSaveInt, 1},
        {"TabChar", 300, &CPreferences::TabChar, 187},
        {"Ftp port no.", 70000, &CPreferences::FtpPortNo, 21},
        {"Ftp Rx buffer size", 0, &CPreferences::FtpRxBufferSize, 512},
    };
    for (const Case& c : cases) {
        // A fresh store per case, so the only stored value is the one under test.
        auto fresh = Registry::OpenInMemory();
        RegistryKey(*fresh, kPrefs).WriteNumber(c.name, c.stored);
        CPreferences prefs(fresh.get());
        prefs.Load();
        EXPECT_EQ((prefs.*c.read)(), c.expected) << c.name << " stored as " << c.stored;
    }
}

// A font sub-key is read only when all its values are present: the view font has all six, while
// the printer font lacks Pitch and keeps its default.
TEST_F(PreferencesTest, AFontIsTakenOnlyWhole) {
    RegistryKey key(*store, kPrefs);
    RegistryKey view = key.SubKey("Font"), printer = key.SubKey("Printer Font");
    for (const RegistryKey& font : {view, printer}) {
        font.WriteText("Name", "Monospace");
        font.WriteInt("Height", -13);
        font.WriteInt("Width", 0);
        font.WriteInt("Weight", 700);
        font.WriteInt("Italic", 1);
    }
    view.WriteInt("Pitch", 49);
    CPreferences prefs(store.get());
    prefs.Load();
    EXPECT_EQ(prefs.Font(FontRole::View), (FontInfo{"Monospace", -13, 0, 700, 1, 49}));
    EXPECT_EQ(prefs.Font(FontRole::Printer), FontInfo()); // no "Pitch": the default stays
    EXPECT_EQ(prefs.Font(FontRole::OutputWindow), FontInfo());

    // Setting, saving and reloading the output window font checks that the third font sub-key
    // round-trips too.
    prefs.SetFont(FontRole::OutputWindow, FontInfo{"Fixed", 12, 6, 400, 0, 1});
    ASSERT_TRUE(prefs.Save());
    CPreferences again(store.get());
    again.Load();
    EXPECT_EQ(again.Font(FontRole::View), prefs.Font(FontRole::View));
    EXPECT_EQ(again.Font(FontRole::OutputWindow), (FontInfo{"Fixed", 12, 6, 400, 0, 1}));
    // The message for a font that cannot be created takes the face name through %s.
    EXPECT_STREQ(FontErrorFormat(FontRole::OutputWindow), "Couldn't create the output window font \"%s\"");
}

TEST_F(PreferencesTest, TheColourTableAndTheSpecialColours) {
    for (int i = 0; i < kColourItemCount; ++i) {
        const ExpectedColour& e = kExpectedColours[i];
        const ColourItem& item = DefaultColourItems()[i];
        EXPECT_STREQ(ColourItemName(i), e.name);
        EXPECT_EQ(item.foreground, e.foreground) << e.name;
        EXPECT_EQ(item.background, e.background) << e.name;
        EXPECT_EQ(item.bold, e.bold) << e.name;
        EXPECT_EQ(item.italic, e.italic) << e.name;
        EXPECT_EQ(item.underline, 0) << e.name;
    }
    // Indexes outside the table on either side get the same placeholder name.
    EXPECT_STREQ(ColourItemName(-1), "UNKNOWN!");
    EXPECT_STREQ(ColourItemName(26), "UNKNOWN!");

    // Made once at creation with the system's colours put in: stored colours are plain.
    CPreferences prefs(store.get());
    // Every colour in the live table is plain: each default marker was replaced once, at
    // construction, following Resolve's mapping.
    for (int i = 0; i < kColourItemCount; ++i) {
        EXPECT_EQ(prefs.Colours()[i].foreground, Resolve(kExpectedColours[i].foreground, true)) << i;
        EXPECT_EQ(prefs.Colours()[i].background, Resolve(kExpectedColours[i].background, false)) << i;
    }
    // A special value still stored resolves when used; for "Selected text" to the highlight.
    prefs.SetColour(2, ColourItem{kSystemColour, kSystemColour, 1, 0, 1});
    // Item 1 is Selected text and item 2 Keyword. Markers set after construction resolve on each
    // ColourOf call: for Keyword the system marker becomes window text on window, while Selected
    // text maps the same marker to highlight text on highlight.
    prefs.SetColour(1, ColourItem{kSystemColour, kSystemColour, 0, 0, 0});
    EXPECT_EQ(prefs.ColourOf(ColourId::Keyword), (ColourItem{Rgb(1, 2, 3), Rgb(250, 251, 252), 1, 0, 1}));
    EXPECT_EQ(prefs.ColourOf(ColourId::SelectedText), (ColourItem{Rgb(4, 5, 6), Rgb(7, 8, 9), 0, 0, 0}));
    // An id past the table resolves like item 0, Normal text.
    EXPECT_EQ(prefs.ColourOf(99), prefs.ColourOf(0));

    // ResetColours restores the defaults already resolved: Keyword goes back to bold blue on the
    // fixture's window colour.
    prefs.ResetColours();
    EXPECT_EQ(prefs.Colours()[2], (ColourItem{Rgb(0, 0, 255), Rgb(250, 251, 252), 1, 0, 0}));
}

// An item is taken from the store only when both Foreground and Background exist, so Keyword, with
// only a foreground, keeps its default. Comment has both, so its colours and the stored Underline
// are taken, while Bold and Italic keep the default 1.
TEST_F(PreferencesTest, AColourItemNeedsBothColoursThenTakesEachFlagPresent) {
    RegistryKey syntax(*store, kPrefs + "\\Syntax");
    syntax.SubKey("Keyword").WriteNumber("Foreground", Rgb(9, 9, 9)); // no "Background"
    RegistryKey comment = syntax.SubKey("Comment");
    comment.WriteNumber("Foreground", Rgb(1, 1, 1));
    comment.WriteNumber("Background", Rgb(2, 2, 2));
    comment.WriteNumber("Underline", 1); // "Bold" and "Italics" missing: they keep theirs
    CPreferences prefs(store.get());
    prefs.Load();
    EXPECT_EQ(prefs.Colours()[2], (ColourItem{Rgb(0, 0, 255), Rgb(250, 251, 252), 1, 0, 0}));
    EXPECT_EQ(prefs.Colours()[3], (ColourItem{Rgb(1, 1, 1), Rgb(2, 2, 2), 1, 1, 1}));
}

// Save rewrites the Syntax sub-key, so the unknown Retired item disappears, and stores only user
// schemes under Schemes: the built-in (none) never reaches the store, while a user scheme may
// share a built-in's name.
TEST_F(PreferencesTest, SyntaxAndSchemesAreRewrittenAndBuiltInsNeverStored) {
    CPreferences prefs(store.get());
    ColourTable mine = prefs.Colours();
    mine[0].foreground = Rgb(10, 20, 30);
    prefs.SetColours(mine);
    ASSERT_TRUE(prefs.SaveScheme("Korvanel Standard")); // a user scheme named like a built-in
    ASSERT_TRUE(prefs.SaveScheme("Dusk"));
    ASSERT_TRUE(prefs.SaveScheme("Zebra"));
    prefs.SetCurrentScheme("Dusk");
    RegistryKey(*store, kPrefs + "\\Syntax\\Retired item").WriteNumber("Foreground", 1);
    ASSERT_TRUE(prefs.Save());

    RegistryKey schemes(*store, kPrefs + "\\Schemes");
    // In this store the sub-key names list sorted, not in the order the schemes were saved.
    EXPECT_EQ(schemes.SubKeyNames(), (std::vector<std::string>{"Dusk", "Korvanel Standard", "Zebra"}));
    EXPECT_FALSE(schemes.SubKey("(none)").Exists());
    EXPECT_FALSE(RegistryKey(*store, kPrefs + "\\Syntax\\Retired item").Exists());
    std::string current;
    EXPECT_TRUE(schemes.ReadText("Current Scheme", current));
    EXPECT_EQ(current, "Dusk");

    CPreferences loaded(store.get());
    loaded.Load();
    std::vector<std::string> names;
    for (const ColourScheme& scheme : loaded.Schemes())
        names.push_back(scheme.name + (scheme.builtIn ? "*" : ""));
    // After Load the built-ins come first and the stored user schemes follow, so index 3 is the
    // user scheme named Korvanel Standard, carrying the changed Normal text colour.
    EXPECT_EQ(names, (std::vector<std::string>{"(none)*", "Korvanel Standard*", "Dusk", "Korvanel Standard",
                                               "Zebra"}));
    EXPECT_EQ(loaded.Schemes()[3].items[0].foreground, Rgb(10, 20, 30));
    EXPECT_EQ(loaded.Colours(), prefs.Colours());
    EXPECT_EQ(loaded.CurrentScheme(), "Dusk");

    // A deleted scheme leaves the store at the next save; an empty current scheme is not written.
    EXPECT_FALSE(loaded.DeleteScheme("(none)"));
    EXPECT_TRUE(loaded.DeleteScheme("Zebra"));
    loaded.SetCurrentScheme("");
    ASSERT_TRUE(loaded.Save());
    EXPECT_EQ(schemes.SubKeyNames(), (std::vector<std::string>{"Dusk", "Korvanel Standard"}));
    EXPECT_FALSE(schemes.ReadText("Current Scheme", current));
}

TEST_F(PreferencesTest, ApplyingASchemeCopiesItsColours) {
    CPreferences prefs(store.get());
    // Applying a scheme replaces the live colours and makes that scheme current; (none) gives
    // keywords the normal-text look but keeps the selection distinct, and an unknown name returns
    // false.
    ASSERT_TRUE(prefs.ApplyScheme("(none)"));
    EXPECT_EQ(prefs.CurrentScheme(), "(none)");
    EXPECT_EQ(prefs.Colours()[2], prefs.Colours()[0]); // keywords look like normal text
    EXPECT_NE(prefs.Colours()[1], prefs.Colours()[0]); // the selection still shows
    ASSERT_TRUE(prefs.ApplyScheme("Korvanel Standard"));
    EXPECT_EQ(prefs.Colours()[2].foreground, Rgb(0, 0, 255));
    EXPECT_FALSE(prefs.ApplyScheme("No such scheme"));
}

// Save is all or nothing: the fault fails any write under the new scheme's sub-key, Save returns
// false, and a fresh load still shows the tab size and scheme list of the last successful save,
// including the deleted Old.
TEST_F(PreferencesTest, AFailedSaveChangesNothing) {
    CPreferences prefs(store.get());
    ASSERT_TRUE(prefs.SaveScheme("Old"));
    ASSERT_TRUE(prefs.Save());
    std::string before;
    {
        CPreferences copy(store.get());
        copy.Load();
        before = copy.Schemes().back().name;
    }
    prefs.DeleteScheme("Old");
    prefs.SaveScheme("New");
    // EditValues gives mutable access to the plain values; this change exists only in memory until
    // a Save succeeds.
    prefs.EditValues().tabSize = 9;
    store->SetWriteFault([](const std::string& path, const std::string&) {
        return path.find("\\Schemes\\New") != std::string::npos;
    });
    EXPECT_FALSE(prefs.Save());
    store->SetWriteFault(nullptr);
    CPreferences after(store.get());
    after.Load();
    EXPECT_EQ(after.TabSize(), 5);
    EXPECT_EQ(after.Schemes().back().name, "Old");
}

// A default Save writes the Tags values into their own sub-key; values edited there load back,
// with Period raised from 0 to 1.
TEST_F(PreferencesTest, TheTagsSettingsLiveInTheirSubKey) {
    CPreferences prefs(store.get());
    ASSERT_TRUE(prefs.Save());
    RegistryKey tags(*store, kPrefs + "\\Tags");
    // Preset to 7 so the first read has to overwrite it with the stored 0.
    uint32_t number = 7;
    std::string text;
    EXPECT_TRUE(tags.ReadNumber("Enabled", number));
    EXPECT_EQ(number, 0u);
    EXPECT_TRUE(tags.ReadText("Program", text));
    EXPECT_EQ(text, "ctags");
    EXPECT_TRUE(tags.ReadText("Args", text));
    EXPECT_EQ(text, "-R --fields=+a .");
    EXPECT_TRUE(tags.ReadNumber("Period", number));
    EXPECT_EQ(number, 60u);
    EXPECT_TRUE(tags.ReadNumber("KbdDelay", number));
    EXPECT_EQ(number, 5u);

    tags.WriteNumber("Enabled", 1);
    tags.WriteText("Program", "uctags");
    tags.WriteText("Args", "-R %P");
    tags.WriteNumber("Auto", 1);
    tags.WriteNumber("Period", 0); // an update every 0 seconds would never rest
    tags.WriteNumber("KbdDelay", 12);
    CPreferences loaded(store.get());
    ASSERT_TRUE(loaded.Load());
    EXPECT_TRUE(loaded.TagsEnabled());
    EXPECT_EQ(loaded.TagsProgram(), "uctags");
    EXPECT_EQ(loaded.TagsArgs(), "-R %P");
    EXPECT_TRUE(loaded.TagsAuto());
    EXPECT_EQ(loaded.TagsPeriod(), 1);
    EXPECT_EQ(loaded.TagsKbdDelay(), 12);
    // Nothing of it lands among the values of the key itself.
    RegistryValue value;
    EXPECT_FALSE(store->ReadValue(RegistryHive::CurrentUser, kPrefs, "Program", value));
}

// A section added with AddSection is called with the preferences key on each Save and Load, so a
// subsystem keeps its own sub-key in step with the preferences.
TEST_F(PreferencesTest, SectionsOfOtherSubsystemsLoadAndSaveWithThePreferences) {
    struct TagsLike : PreferencesSection {
        std::string program = "ctags";
        void Load(const RegistryKey& preferences) override {
            preferences.SubKey("Tags").ReadText("Program", program);
        }
        bool Save(const RegistryKey& preferences) override {
            return preferences.SubKey("Tags").WriteText("Program", program);
        }
    } tags;
    CPreferences prefs(store.get());
    prefs.AddSection(&tags);
    tags.program = "uctags";
    ASSERT_TRUE(prefs.Save());
    // Overwritten before Load, so the check below shows the value came back from the store.
    tags.program = "reset";
    prefs.Load();
    EXPECT_EQ(tags.program, "uctags");
    // Detached before the local section goes out of scope.
    prefs.RemoveSection(&tags);
}

} // namespace
} // namespace korv
