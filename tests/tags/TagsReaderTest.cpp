// The tags file reader: line splitting, the kind table by our languages' names, classes and
// their nesting, enumerations, duplicates, and the search patterns turned into literal searches.
#include "syntax/CLanguages.h"
#include "tags/TagPattern.h"
#include "tags/TagsFileReader.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

namespace korv {
namespace {

// The syntax set and the map built from it are made on the first call only and kept for the rest
// of the run; the map is never freed, and the languages object is static so that it lives as long
// as the map.
const TagLanguageMap& ShippedLanguages() {
    static const TagLanguageMap* map = [] {
        static CLanguages languages;
        // Reading the syntax files shipped under data/Syntax makes the kind table use the same
        // language names as the editor.
        languages.ReadAll(std::string(KORV_SOURCE_DIR) + "/data/Syntax");
        return new TagLanguageMap(languages);
    }();
    return *map;
}

// Each call parses into a fresh database, so tests never see each other's tags.
std::unique_ptr<TagsDatabase> Read(const std::string& text) {
    auto db = std::make_unique<TagsDatabase>();
    ReadTagsText(text, ShippedLanguages(), *db);
    return db;
}

// The same kind letter means different things by language: 'f' is a Function in C but a Variable
// in Java, and 'm' is a Function in C# but None for a Makefile. An upper-case 'F' in C and a file
// of no known language both give None.
TEST(TagsReader, LanguagesOfTheKindTableAreOurSyntaxNames) {
    struct Case {
        const char* file;
        char kind;
        TagType type;
    } cases[] = {
        {"a.c", 'f', TagType::Function},      {"a.h", 'c', TagType::Class},
        {"a.cpp", 'g', TagType::Enumeration}, {"a.cs", 'm', TagType::Function},
        {"A.java", 'f', TagType::Variable},   {"a.py", 'c', TagType::Class},
        {"a.sh", 'f', TagType::Function},     {"a.pl", 's', TagType::Function},
        {"a.asm", 'd', TagType::Define},      {"a.tcl", 'p', TagType::Function},
        {"Makefile", 'm', TagType::None},     {"a.c", 'F', TagType::None},
        {"a.unknownext", 'f', TagType::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A file of no known language still yields a name, which is streamed on failure next to
        // the file from SCOPED_TRACE.
        const std::string& language = ShippedLanguages().LanguageOfFile(c.file);
        EXPECT_EQ(TagTypeFor(language, c.kind), c.type) << language;
    }
}

TEST(TagsReader, SplitsLocatorsAndFieldsAndSkipsBadLines) {
    TagLine tag;
    // A line is name, file and locator, then the kind letter and key:value fields. The stored
    // pattern keeps its slashes but not the trailing `;"`, and a field with nothing after the
    // colon is kept with an empty value.
    ASSERT_TRUE(SplitTagLine("main\tmain.c\t/^int main(int argc)$/;\"\tf\ttyperef:typename:int\tfile:", tag));
    EXPECT_EQ(tag.name, "main");
    EXPECT_EQ(tag.file, "main.c");
    EXPECT_EQ(tag.locator.pattern, "/^int main(int argc)$/");
    EXPECT_EQ(tag.kind, 'f');
    EXPECT_EQ(tag.fields.at("typeref"), "typename:int");
    EXPECT_EQ(tag.fields.at("file"), "");

    // A numeric locator sets the line and leaves the pattern empty.
    ASSERT_TRUE(SplitTagLine("MAX\tm.h\t12;\"\td", tag));
    EXPECT_EQ(tag.locator.line, 12);
    EXPECT_TRUE(tag.locator.pattern.empty());

    // An escaped slash and an escaped backslash before the closing slash.
    ASSERT_TRUE(SplitTagLine("p\tp.c\t/^  a = b \\/ c; s = \"\\\\\"\\/\\\\/;\"\tv", tag));
    // The closing slash is the first one not escaped: `\/` is an escaped slash, and in `\\/` the
    // backslash escapes the backslash, so that slash closes. The escapes are kept as written.
    EXPECT_EQ(tag.locator.pattern, "/^  a = b \\/ c; s = \"\\\\\"\\/\\\\/");

    const char* bad[] = {
        "",
        "!_TAG_FILE_FORMAT\t2\t/extended format/",
        "noTabs",
        "name\tfile",
        "name\tfile\t/^open pattern",
        "name\tfile\t?^backward$?;\"\tf",
        "name\tfile\t/^x$/\tf",
        "name\tfile\t/^x$/;\"",
        "name\tfile\t/^x$/;\"\t",
        "name\tfile\t12\tf",
        "name\tfile\t0;\"\tf",
        "\tfile\t1;\"\tf",
        "name\t\t1;\"\tf",
    };
    for (const char* line : bad)
        EXPECT_FALSE(SplitTagLine(line, tag)) << line;
}

TEST(TagsReader, ClassesNestedClassesMembersAndGlobals) {
    auto db = Read("Outer\tn.cpp\t/^class Outer {$/;\"\tc\n"
                   "Inner\tn.cpp\t/^    class Inner {$/;\"\tc\tclass:Outer\taccess:public\n"
                   "run\tn.cpp\t/^        void run();$/;\"\tf\tclass:Outer::Inner\taccess:private\n"
                   "count\tn.cpp\t/^    int count;$/;\"\tm\tclass:Outer\taccess:protected\n"
                   "helper\tn.cpp\t/^static int helper(void)$/;\"\tf\tfile:\n"
                   "global\tn.cpp\t/^int global;$/;\"\tv\n"
                   "LIMIT\tn.cpp\t3;\"\td\n"
                   "Color\tn.cpp\t/^enum Color { Red, Green };$/;\"\tg\n"
                   "Red\tn.cpp\t/^enum Color { Red, Green };$/;\"\te\tenum:Color\n"
                   "Mode\tn.cpp\t/^    enum Mode { On };$/;\"\tg\tclass:Outer\n"
                   "On\tn.cpp\t/^    enum Mode { On };$/;\"\te\tenum:Outer::Mode\n"
                   "proto\tn.cpp\t/^int proto(void);$/;\"\tp\n");
    // Only Outer is top level; Inner and the enumeration Mode both name Outer as their class.
    const auto top = db->TopClasses();
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->name, "Outer");
    // Containers are found by their scoped name, while ShortName gives the last part only.
    const Tag* inner = db->FindContainer("Outer::Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->parent, top[0]);
    EXPECT_EQ(inner->ShortName(), "Inner");
    ASSERT_EQ(inner->members.size(), 1u);
    EXPECT_EQ(inner->members[0]->name, "run");
    EXPECT_EQ(inner->members[0]->access, TagAccess::Private);
    // An enumeration nested in a class is itself a container under that class, and it collects its
    // enumerators through `enum:Outer::Mode`.
    const Tag* mode = db->FindContainer("Outer::Mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->parent, top[0]);
    ASSERT_EQ(mode->members.size(), 1u);
    EXPECT_EQ(mode->members[0]->name, "On");

    // Globals holds the file-scope function, the variable, the define and the enumeration in the
    // order read. Classes, members, enumerators and the prototype are left out.
    std::vector<std::string> globals;
    for (const Tag* tag : db->Globals())
        globals.push_back(std::string(TagTypeName(tag->type)) + " " + tag->name);
    EXPECT_EQ(globals, (std::vector<std::string>{"Function helper", "Variable global", "Define LIMIT",
                                                 "Enumeration Color"}));
    EXPECT_EQ(db->FindContainer("Color")->members.size(), 1u);
    EXPECT_TRUE(db->Lookup("proto").empty()); // prototypes are not kept
    // The line comes from the numeric locator `3;"`.
    EXPECT_EQ(db->Lookup("LIMIT")[0]->line, 3);
    EXPECT_EQ(db->KindOfWord("Inner"), TagWordKind::Class);
    EXPECT_EQ(db->KindOfWord("run"), TagWordKind::Other);
    EXPECT_EQ(db->KindOfWord("nothing"), TagWordKind::Unknown);
}

TEST(TagsReader, MembersNameMissingOuterClassesAndOnlyExactDuplicatesDrop) {
    // A member naming `Outer::Inner` creates both Outer and Inner before either is defined. Of the
    // four `go` lines only the identical one is dropped, leaving 3: one in Inner, one in Other and
    // one global.
    auto db = Read("go\ta.cpp\t/^void Outer::Inner::go() {$/;\"\tf\tclass:Outer::Inner\n"
                   "go\ta.cpp\t/^void Outer::Inner::go() {$/;\"\tf\tclass:Outer::Inner\n" // exact duplicate
                   "go\ta.cpp\t/^void Other::go() {$/;\"\tf\tclass:Other\n" // same name, other class
                   "go\tb.cpp\t/^void go() {$/;\"\tf\n"                     // a global of that name
                   "Inner\ta.cpp\t/^class Inner {$/;\"\tc\tclass:Outer\n");
    const Tag* outer = db->FindContainer("Outer");
    const Tag* inner = db->FindContainer("Outer::Inner");
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->parent, outer);
    EXPECT_EQ(inner->file, "a.cpp"); // filled in by its own line, read after its member
    EXPECT_EQ(db->Lookup("go").size(), 3u);
    EXPECT_EQ(db->Globals().size(), 1u);
    EXPECT_TRUE(db->Lookup("Outer").empty()); // only named, never defined
}

// A tags file read from disk comes in the tree's order, sorted on the reading thread: by short
// name, two definitions of a name in the order read.
TEST(TagsReader, AFileReadComesSortedForTheTree) {
    // mkdtemp replaces the trailing XXXXXX in place, so `folder` then holds the real name.
    char folder[] = "/tmp/korv-tags-sort-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/tags";
    // The stream is a temporary, so it is closed at the end of this statement, before the file is
    // read. Binary mode keeps the `\n` ends unchanged.
    std::ofstream(path, std::ios::binary) << "zeta\tb.c\t1;\"\tf\n"
                                             "beta\tb.c\t2;\"\tf\n"
                                             "Widget\tw.h\t3;\"\tc\n"
                                             "beta\ta.c\t4;\"\tv\n"
                                             "Alpha\tw.h\t5;\"\tc\n";
    auto db = ReadTagsFile(path, ShippedLanguages());
    std::remove(path.c_str());
    ::rmdir(folder);
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(db->SortedForTree());
    std::vector<std::string> globals, classes;
    for (const Tag* tag : db->TreeGlobals())
        globals.push_back(tag->name + "@" + tag->file);
    for (const Tag* tag : db->TreeTopClasses())
        classes.push_back(tag->name);
    EXPECT_EQ(globals, (std::vector<std::string>{"beta@b.c", "beta@a.c", "zeta@b.c"}));
    EXPECT_EQ(classes, (std::vector<std::string>{"Alpha", "Widget"}));
}

TEST(TagsReader, DumpNamesEveryTag) {
    // The member's `struct:P` is shown as its class, and its access as Public.
    auto db = Read("main\tmain.c\t/^int main(int argc)$/;\"\tf\n"
                   "x\tmain.c\t/^  int x;$/;\"\tm\tstruct:P\taccess:public\n");
    const std::string dump = db->Dump();
    // The dump begins with a header and the list of names, then gives one entry per tag.
    EXPECT_NE(dump.find("CTags dump...\n   'main'\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("   Tag 'main' (Function) in file 'main.c' '/^int main(int argc)$/'\n"),
              std::string::npos);
    EXPECT_NE(
        dump.find("   Tag 'x' (MemberVar) in file 'main.c' '/^  int x;$/'\n      belonging to class 'P' "
                  "access 'Public'\n"),
        std::string::npos)
        << dump;
}

// A pattern becomes an anchored regex: the slashes go, the leading `^` and the final `$` stay as
// anchors, `\/` becomes `/`, an escaped backslash stays escaped, and every other special
// character, inner `$` and `^` included, is escaped. A pattern without a final `$` ends with no
// anchor.
TEST(TagPattern, SearchesMatchTheLineLiterally) {
    struct Case {
        const char* pattern;
        const char* regex;
    } cases[] = {
        {"/^if (a || b) {$/", "^if \\(a \\|\\| b\\) \\{$"},
        {"/^int main(int argc)$/", "^int main\\(int argc\\)$"},
        {"/^  p = a \\/ b; s = \"\\\\\";$/", "^  p = a / b; s = \"\\\\\";$"},
        {"/^x[i]*.y+?$z^$/", "^x\\[i\\]\\*\\.y\\+\\?\\$z\\^$"},
        {"/^truncated line without end/", "^truncated line without end"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TagPatternToRegex(c.pattern), c.regex) << c.pattern;

    const std::vector<std::string> lines = {"  if (a || b) {", "if (a || b) {  ", "if (a || b) {",
                                            "  p = a / b; s = \"\\\";"};
    const auto at = [&](int i) { return std::string_view(lines[i]); };
    EXPECT_EQ(FindTagPatternLine("/^if (a || b) {$/", 4, at), 2);
    EXPECT_EQ(FindTagPatternLine("/^  p = a \\/ b; s = \"\\\\\";$/", 4, at), 3);
    EXPECT_EQ(FindTagPatternLine("/^if (a || b) {/", 4, at), 1);
    EXPECT_EQ(FindTagPatternLine("/^while (1)$/", 4, at), -1);
}

} // namespace
} // namespace korv
