// Language menu files read with the syntax files: the tree of entries, the errors reported
// through the syntax reading, one menu file per path however many languages name it, and the
// bounds on what a file may hold.
#include "syntax/MenuFile.h"
#include "syntax/CLanguages.h"
#include "syntax/CSyntaxReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A syntax file and menu files in memory, read into a fresh collection.
struct Read {
    // The collection the syntax file is read into.
    CLanguages languages;
    // The error lines collected during the reading, one string each.
    std::vector<std::string> errors;
};

std::unique_ptr<Read> ReadMemory(const std::string& syntax,
                                 const std::vector<std::pair<std::string, std::string>>& menus) {
    // Heap-allocated, so the collection keeps its address after the reader that was given it goes
    // away.
    auto read = std::make_unique<Read>();
    CSyntaxReader reader(read->languages);
    // With disk reading off, only the memory files added below can be found. A menu name such as
    // "bad.xml" is looked for next to the syntax file, as "/s/bad.xml".
    reader.SetDiskReading(false);
    reader.AddMemoryFile("/s/test.syntax", syntax);
    for (const auto& [path, text] : menus)
        reader.AddMemoryFile(path, text);
    // The reading succeeds even when menu files fail, because their problems only add errors.
    EXPECT_TRUE(reader.ReadFile("/s/test.syntax"));
    read->errors = reader.Errors();
    // Settling runs after the errors are copied, and the tests then inspect the settled languages.
    read->languages.SettleAll();
    return read;
}

TEST(MenuFile, EntriesNestAndKeepTheirAttributes) {
    // The text exercises entity decoding, an unknown attribute, nested menus, a "menu" with no
    // entries, and an element of another name that contains a menu.
    const std::string text =
        "<?xml version='1.0'?>\n"
        "<menu name='&amp;C'>\n"
        "  <item name='&amp;Upper' cmd='SelectionUpper' key-binding='ctrl+alt+u' other='x'/>\n"
        "  <menu name='&amp;Insert'>\n"
        "    <item name='Block' macro='c/comment/block' cmd='Indent'/>\n"
        "    <menu name='Empty'/>\n"
        "  </menu>\n"
        "  <separator-like name='Tagged'><menu name='ignored'/></separator-like>\n"
        "</menu>\n";
    bool loaded = false;
    std::vector<MenuFileError> errors;
    // loaded and errors are output parameters, and the returned file is checked for null.
    auto file = MenuFile::Parse("/m.xml", text, loaded, errors);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(errors.empty());
    const MenuNode& root = file->Root();
    EXPECT_EQ(root.name, "&C");
    ASSERT_EQ(root.children.size(), 3u);
    const MenuNode& upper = *root.children[0];
    EXPECT_EQ(upper.command, "SelectionUpper");
    EXPECT_EQ(upper.keyBinding, "ctrl+alt+u");
    const MenuNode& insert = *root.children[1];
    ASSERT_EQ(insert.children.size(), 2u);
    // The macro's forward slashes come back as backslashes.
    EXPECT_EQ(insert.children[0]->macro, "c\\comment\\block");
    EXPECT_EQ(insert.children[0]->command, "Indent");
    // A "menu" without entries is an item; only "menu" elements have entries.
    EXPECT_TRUE(insert.children[1]->children.empty());
    // An element of another name keeps its name, but the menu nested in it is dropped.
    EXPECT_EQ(root.children[2]->name, "Tagged");
    EXPECT_TRUE(root.children[2]->children.empty());
}

TEST(MenuFile, NestingDeeperThanTheLimitIsCutWithOneError) {
    // Each menu opens on its own line, so menu number i+1 sits on line i+1.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "<menu name='m" + std::to_string(i) + "'>\n";
    text += "<item name='deep' cmd='Indent'/>";
    for (int i = 0; i < 40; ++i)
        text += "</menu>";
    bool loaded = false;
    std::vector<MenuFileError> errors;
    auto file = MenuFile::Parse("/m.xml", text, loaded, errors);
    ASSERT_NE(file, nullptr);
    // Follows first children down from the root, which counts as depth 1, so depth becomes the
    // number of levels that were kept.
    int depth = 1;
    for (const MenuNode* node = &file->Root(); !node->children.empty(); node = node->children[0].get())
        ++depth;
    EXPECT_EQ(depth, MenuFile::kMaxDepth);
    ASSERT_EQ(errors.size(), 1u);
    // The only error is on line kMaxDepth + 1, where the first menu past the limit opens.
    EXPECT_EQ(errors[0].line, MenuFile::kMaxDepth + 1);
}

TEST(MenuFile, ErrorsAreReportedThroughTheSyntaxReading) {
    // L and O both name bad.xml, O inside angle brackets. M names a quoted file with no entries,
    // and N names a file that does not exist.
    const std::string syntax = "[L]\nmenu bad.xml\n[M]\nmenu \"empty.xml\"\n[N]\nmenu missing.xml\n"
                               "[O]\nmenu <bad.xml>\n";
    auto read = ReadMemory(syntax, {{"/s/bad.xml", "<menu>\n<item name='a'>\n</menu>"},
                                    {"/s/empty.xml", "\n\n<menu name='Nothing'/>"}});
    for (const auto& language : read->languages.All())
        EXPECT_FALSE(language->HasMenu()) << language->Name();
    // The XML error once (at its line), the "menu" line each time it names the file; a file
    // without entries gives one line and no menu.
    EXPECT_THAT(read->errors,
                ElementsAre("\"/s/bad.xml\" line 3.  mismatched tag",
                            "\"/s/test.syntax\" line 2.  Couldn't read menu file 'bad.xml'",
                            "\"/s/empty.xml\" line 3.  The menu has no entries - no menu is shown",
                            "\"/s/test.syntax\" line 6.  Couldn't read menu file 'missing.xml'",
                            "\"/s/test.syntax\" line 8.  Couldn't read menu file 'bad.xml'"));
    EXPECT_THAT(read->languages.Menus(), IsEmpty());
}

TEST(MenuFile, OneMenuFilePerPathSharedByItsLanguagesUntilReleased) {
    // A and B name the same file, B through "./". C names other.xml first and then shared.xml.
    const std::string menu = "<menu name='Shared'><item name='a' cmd='Indent'/></menu>";
    auto read =
        ReadMemory("[A]\nmenu shared.xml\n[B]\nmenu ./shared.xml\n[C]\nmenu other.xml\nmenu shared.xml\n",
                   {{"/s/shared.xml", menu}, {"/s/other.xml", menu}});
    const auto& all = read->languages.All();
    ASSERT_EQ(all.size(), 3u);
    // Both spellings resolve to "/s/shared.xml", so one definition is shared.
    EXPECT_EQ(all[0]->MenuDefinition(), all[1]->MenuDefinition());
    EXPECT_NE(all[2]->MenuDefinition(), all[0]->MenuDefinition());
    // C keeps its first menu line, and the second one is reported as an error.
    EXPECT_EQ(all[2]->MenuDefinition()->Path(), "/s/other.xml");
    EXPECT_EQ(read->languages.Menus().size(), 2u);
    EXPECT_THAT(read->errors, ElementsAre("\"/s/test.syntax\" line 7.  More than one menu specified"));

    // Releasing the menus must raise the generation, empty the shared list, and take the menu away
    // from every language.
    const uint64_t generation = read->languages.Generation();
    read->languages.ReleaseMenus();
    EXPECT_GT(read->languages.Generation(), generation);
    EXPECT_THAT(read->languages.Menus(), IsEmpty());
    EXPECT_FALSE(all[0]->HasMenu());
}

} // namespace
} // namespace korv
