// File associations on the freedesktop mechanisms, in scratch user and system folders: the
// desktop entry's command line, the MIME patterns, making the editor the default application
// and undoing it, checked with xdg-mime as the desktop would answer; the page's question.
#include "platform/FileAssociations.h"
#include "platform/AssociationChanges.h"
#include "platform/DesktopEntry.h"
#include "platform/MimeApps.h"
#include "platform/MimeGlobs.h"
#include "platform/Registry.h"
#include "platform/RegistryTestSupport.h"
#include "platform/XdgFolders.h"
#include "support/ShellOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace korv {
namespace {

// The registry key under which FileAssociations keeps what it added; the store is in memory and
// made fresh in each test's SetUp.
const std::string kKey = "Software\\Marrowby Software\\Korvanel\\Associations";

using test::ShellOutput;

void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const std::string& path) {
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

TEST(DesktopEntryExec, ArgumentsAreEscapedAndReadBack) {
    // Inside double quotes the characters $, ", ` and backslash each get a backslash, and that
    // backslash is doubled again by the entry file's own string escaping, so one backslash in a
    // path becomes four. A percent sign is doubled even without quotes, and a plain path is
    // written as it stands.
    struct Case {
        const char* path;
        const char* written;
    } cases[] = {
        {"/usr/bin/korvanel", "/usr/bin/korvanel"},
        {"/opt/my editor/korvanel", "\"/opt/my editor/korvanel\""},
        {"/opt/100%/korvanel", "/opt/100%%/korvanel"},
        {"/o/$HOME/k", "\"/o/\\\\$HOME/k\""},
        {"/o/a\"b/k", "\"/o/a\\\\\"b/k\""},
        {"/o/back\\slash/k", "\"/o/back\\\\\\\\slash/k\""},
        {"/o/tick`/k", "\"/o/tick\\\\`/k\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopExecArgument(c.path), c.written) << c.path;
        // With the %F field code appended, splitting must drop the code and undo every escape,
        // giving back the path as one word.
        const std::vector<std::string> words = SplitDesktopExec(DesktopExecArgument(c.path) + " %F");
        EXPECT_EQ(words, std::vector<std::string>{c.path}) << c.path;
    }
    struct Program {
        const char* exec;
        const char* name;
    } programs[] = {
        {"/usr/bin/korvanel %F", "korvanel"},
        {"\"/opt/x y/gedit\" %U", "gedit"},
        {"env LANG=C GTK_THEME=x kate -b %U", "kate"},
        {"vim", "vim"},
        {"%f", ""},
        {"", ""},
    };
    // The name is the last path part of the first word after env and its NAME=value settings; a
    // field code alone, or an empty line, names no program.
    for (const Program& p : programs)
        EXPECT_EQ(DesktopExecProgramName(p.exec), p.name) << p.exec;
}

TEST(MimeGlobsTest, LiteralPatternsByWeightAndCase) {
    MimeGlobs globs;
    // Lines read weight:type:pattern with optional flags; the line with no colons and the one
    // whose weight is not a number are ignored, which is why .y finds no type.
    globs.AddText("# comment\n"
                  "60:text/x-python:*.py\n"
                  "50:text/x-python3:*.py\n"
                  "50:text/x-csrc:*.c\n"
                  "50:text/x-c++src:*.C:cs\n"
                  "50:text/x-c++src:*.cc\n"
                  "50:text/x-makefile:makefile\n"
                  "10:text/x-makefile:makefile.*\n"
                  "50:text/x-bad:*.[ch]\n"
                  "garbage\n"
                  "x:text/x-y:*.y\n");
    // Only literal patterns count: *.py goes to its weight-60 type, *.C with the cs flag matches
    // only that case while *.cc matches .CC, and makefile names a whole file, so Makefile matches
    // but GNUmakefile does not; *.[ch] gives .h nothing.
    struct Case {
        const char* name;
        const char* type;
    } cases[] = {{".py", "text/x-python"},
                 {".c", "text/x-csrc"},
                 {".C", "text/x-c++src"},
                 {".CC", "text/x-c++src"},
                 {"Makefile", "text/x-makefile"},
                 {"GNUmakefile", ""},
                 {".mk", ""},
                 {".h", ""},
                 {".y", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(globs.TypeOf(c.name), c.type) << c.name;
    EXPECT_EQ(globs.NamesOf("text/x-c++src"), (std::vector<std::string>{".C", ".cc"}));
    // A made type drops the leading dots, lowercases the rest, turns blanks into hyphens and wraps
    // it as text/x-...file: "..My Ext" gives text/x-my-extfile.
    EXPECT_EQ(MadeFileType(".pmac"), "text/x-pmacfile");
    EXPECT_EQ(MadeFileType("..My Ext"), "text/x-my-extfile");
}

// Scratch user and system folders, with another editor installed and chosen for C sources.
class AssociationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without either tool on the path, every test of this fixture is skipped.
        if (ShellOutput("command -v update-mime-database").empty() ||
            ShellOutput("command -v xdg-mime").empty())
            GTEST_SKIP() << "update-mime-database (shared-mime-info) or xdg-mime (xdg-utils) is missing";
        // Each variable that could lead xdg-mime to the real user's files or to a desktop's own
        // tools is saved for TearDown and cleared; the XDG folders are then pointed into the
        // scratch folder.
        for (const char* name :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP",
              "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "XDG_MENU_PREFIX"}) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        setenv("XDG_DATA_HOME", Data().c_str(), 1);
        setenv("XDG_CONFIG_HOME", Config().c_str(), 1);
        setenv("XDG_DATA_DIRS", System().c_str(), 1);
        setenv("XDG_CONFIG_DIRS", m_scratch.File("etc").c_str(), 1);
        // The scratch system's types: .c and .h each have a type, and .cpp, .cc and .C share
        // text/x-c++src, which the question test relies on.
        Write(System() + "/mime/globs2", "50:text/x-csrc:*.c\n"
                                         "50:text/x-chdr:*.h\n"
                                         "50:text/x-c++src:*.cpp\n"
                                         "50:text/x-c++src:*.cc\n"
                                         "50:text/x-c++src:*.C:cs\n"
                                         "50:text/x-makefile:makefile\n");
        // Another editor, installed system-wide with an executable script as its program; the
        // user's list makes it the default for C sources, giving Remove a previous choice to bring
        // back.
        Write(System() + "/applications/otheredit.desktop",
              "[Desktop Entry]\nType=Application\nName=Other\nExec=" + m_scratch.File("bin/otheredit") +
                  " %U\n");
        Write(m_scratch.File("bin/otheredit"), "#!/bin/sh\n");
        std::filesystem::permissions(m_scratch.File("bin/otheredit"), std::filesystem::perms::owner_all);
        m_userList = "[Added Associations]\ntext/plain=otheredit.desktop;\n\n"
                     "[Default Applications]\ntext/x-csrc=otheredit.desktop;\n";
        Write(Config() + "/mimeapps.list", m_userList);
        Write(Program(), "#!/bin/sh\n");
        std::filesystem::permissions(Program(), std::filesystem::perms::owner_all);
        m_store = Registry::OpenInMemory();
        // A program path that needs the quoting rules, as the entry must name the real program.
        m_associations = std::make_unique<FileAssociations>(Program(), "korvanel", *m_store, kKey);
    }
    void TearDown() override {
        // Restores each saved variable, or unsets it again, XDG_CONFIG_HOME included, which one
        // test redirects itself.
        for (const auto& [name, value] : m_saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    std::string Data() const { return m_scratch.File("data"); }
    std::string Config() const { return m_scratch.File("config"); }
    std::string System() const { return m_scratch.File("system"); }
    // The editor's program. xdg-mime takes the first word of the command as it stands, so the
    // scratch folder's path must hold no blanks (it does not).
    std::string Program() const { return m_scratch.File("bin/korvanel"); }
    static std::string Default(const std::string& type) {
        return ShellOutput("xdg-mime query default " + type);
    }

    ScratchFolder m_scratch;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
    std::string m_userList;
    std::unique_ptr<Registry> m_store;
    std::unique_ptr<FileAssociations> m_associations;
};

TEST_F(AssociationsTest, AddingMakesTheEditorTheDefaultAndRemovingRestoresThePrevious) {
    FileAssociations& a = *m_associations;
    EXPECT_EQ(a.Read(".c").program, "otheredit");
    EXPECT_EQ(a.Read(".c").fileType, "text/x-csrc");
    ASSERT_EQ(Default("text/x-csrc"), "otheredit.desktop");

    std::string error;
    ASSERT_TRUE(a.Add(".c", "C file", error)) << error;
    EXPECT_EQ(Default("text/x-csrc"), "korvanel.desktop");
    EXPECT_EQ(a.Read(".c").program, "korvanel");
    EXPECT_TRUE(a.Added(".c"));
    // The entry runs the real program; the system's own type got no description of ours.
    const std::string entry = Read(a.DesktopEntryPath());
    // Program() holds no blanks, so Exec names it unquoted, followed by the %F field code.
    EXPECT_NE(entry.find("Exec=" + Program() + " %F\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("MimeType=text/x-csrc;\n"), std::string::npos) << entry;
    // The system already has a type for .c, so no type package is written to the user's data
    // folder.
    EXPECT_FALSE(std::filesystem::exists(Data() + "/mime/packages"));
    if (!ShellOutput("command -v desktop-file-validate").empty())
        EXPECT_EQ(ShellOutput("desktop-file-validate '" + a.DesktopEntryPath() + "' 2>&1"), "");
    // The other groups and entries of the user's list stay.
    EXPECT_NE(Read(UserMimeAppsPath()).find("[Added Associations]\ntext/plain=otheredit.desktop;\n"),
              std::string::npos);

    ASSERT_TRUE(a.Remove(".c", error)) << error;
    EXPECT_EQ(Default("text/x-csrc"), "otheredit.desktop");
    // Remove brings the user's list back byte for byte, and with no association left the desktop
    // entry is deleted.
    EXPECT_EQ(Read(UserMimeAppsPath()), m_userList);
    EXPECT_FALSE(std::filesystem::exists(a.DesktopEntryPath()));
    EXPECT_FALSE(a.Added(".c"));
    // Removing what the editor did not add is refused.
    EXPECT_FALSE(a.Remove(".c", error));
    EXPECT_EQ(error, "it was not associated by korvanel");
}

TEST_F(AssociationsTest, ATypeOfItsOwnForAnExtensionTheSystemDoesNotKnow) {
    FileAssociations& a = *m_associations;
    EXPECT_EQ(a.Read(".pmac").fileType, "");
    std::string error;
    // The system has no type for .pmac, so Add makes one, described by a package file in the
    // user's data folder whose comment is the description passed to Add.
    ASSERT_TRUE(a.Add(".pmac", "Korvanel macro file", error)) << error;
    EXPECT_EQ(a.Read(".pmac").fileType, "text/x-pmacfile");
    EXPECT_EQ(Default("text/x-pmacfile"), "korvanel.desktop");
    EXPECT_NE(Read(Data() + "/mime/packages/korvanel-x-pmacfile.xml")
                  .find("<comment>Korvanel macro file</comment>"),
              std::string::npos);
    // Whole names are matched by name: "Makefile" is the system's makefile type, not ".Makefile".
    ASSERT_TRUE(a.Add("Makefile", "Makefile file", error)) << error;
    EXPECT_EQ(Default("text/x-makefile"), "korvanel.desktop");
    // The entry's MimeType line lists the types in the order they were added.
    EXPECT_EQ(Read(a.DesktopEntryPath()).find("MimeType=text/x-pmacfile;text/x-makefile;\n") ==
                  std::string::npos,
              false);

    ASSERT_TRUE(a.Remove(".pmac", error)) << error;
    EXPECT_EQ(a.Read(".pmac").fileType, "");
    EXPECT_FALSE(std::filesystem::exists(Data() + "/mime/packages/korvanel-x-pmacfile.xml"));
    EXPECT_EQ(UserDefaultEntry("text/x-pmacfile"), std::nullopt);
    // The other association is untouched.
    EXPECT_EQ(Default("text/x-makefile"), "korvanel.desktop");
}

TEST_F(AssociationsTest, AChoiceMadeSinceIsKeptAndAFailedStepIsUndone) {
    FileAssociations& a = *m_associations;
    std::string error;
    ASSERT_TRUE(a.Add(".c", "C file", error));
    // A default set after Add, as another choice of the user would be; Remove then leaves it and
    // takes back only korvanel's own entry.
    ASSERT_TRUE(SetUserDefaultEntry("text/x-csrc", "gedit.desktop;"));
    ASSERT_TRUE(a.Remove(".c", error));
    EXPECT_EQ(UserDefaultEntry("text/x-csrc"), "gedit.desktop;");

    // The user's list cannot be written (a file stands where its folder should be): nothing of
    // the association stays behind, not even the type made for it.
    Write(m_scratch.File("blocked"), "");
    // The config home now lies beneath a regular file, so mimeapps.list cannot be created;
    // TearDown restores the variable.
    setenv("XDG_CONFIG_HOME", m_scratch.File("blocked/config").c_str(), 1);
    EXPECT_FALSE(a.Add(".pmac", "Korvanel macro file", error));
    EXPECT_NE(error.find("mimeapps.list could not be written"), std::string::npos) << error;
    EXPECT_FALSE(a.Added(".pmac"));
    // Add undoes its earlier steps: no record, no made type, no desktop entry and no package file
    // remain.
    EXPECT_EQ(a.Read(".pmac").fileType, "");
    EXPECT_FALSE(std::filesystem::exists(a.DesktopEntryPath()));
    EXPECT_FALSE(std::filesystem::exists(Data() + "/mime/packages/korvanel-x-pmacfile.xml"));
}

TEST_F(AssociationsTest, ThePageListsEachExtensionOnceAndAsksWithTheExactTexts) {
    FileAssociations& a = *m_associations;
    // Seven pairs give six rows, because .h comes for both C and C++ and its row keeps the first
    // description, "C file"; rows follow the order of first appearance.
    const std::vector<std::pair<std::string, std::string>> known = {{".c", "C"},
                                                                    {".h", "C"},
                                                                    {".cpp", "C++"},
                                                                    {".cc", "C++"},
                                                                    {".h", "C++"},
                                                                    {"Makefile", "Makefile"},
                                                                    {".pmac", "Korvanel macro"}};
    std::vector<AssociationRow> rows = AssociationRows(a, known);
    ASSERT_EQ(rows.size(), 6u);
    // A row's line is the extension, a tab and the name of the current default program, which is
    // empty for .h because it has no default.
    EXPECT_EQ(AssociationLine(rows[0]), ".c\totheredit");
    EXPECT_EQ(AssociationLine(rows[1]), ".h\t");
    EXPECT_EQ(rows[1].description, "C file");

    // Nothing changed: nothing asked.
    std::vector<bool> ticks(rows.size(), false);
    // All ticks off matches the rows as read, since korvanel holds no association yet, so there is
    // nothing to ask.
    EXPECT_EQ(PlanAssociations(a, rows, ticks).question, "");

    // Ticks follow the row order .c, .h, .cpp, .cc, Makefile, .pmac; .c is noted with the program
    // it takes over from, and .cpp with the other extensions of its type in the system globs.
    ticks = {true, false, true, false, true, true};
    AssociationPlan plan = PlanAssociations(a, rows, ticks);
    EXPECT_EQ(plan.question,
              "Add the following associations to 'korvanel'?\n\n"
              "  .c (already associated with 'otheredit')\n"
              "  .cpp (its file type text/x-c++src is also that of .cc, .C, which change with it)\n"
              "  Makefile\n"
              "  .pmac");
    EXPECT_TRUE(ApplyAssociations(a, plan, rows).empty());
    rows = AssociationRows(a, known);
    EXPECT_EQ(AssociationLine(rows[0]), ".c\tkorvanel");
    // .cc was not ticked but shares the type of .cpp, so it is associated too, leaving .h as the
    // only unticked row.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const AssociationRow& r) { return r.ticked; }), 5);

    // Unticking one of two extensions of a type keeps the type associated.
    ticks = {false, true, true, true, false, true};
    plan = PlanAssociations(a, rows, ticks);
    EXPECT_EQ(plan.question, "Add the following associations to 'korvanel'?\n\n"
                             "  .h\n\n"
                             "and remove these associations?\n\n"
                             "  .c\n"
                             "  Makefile");
    // An unticked .cc beside a ticked .cpp changes nothing, and .h stays unticked, so only the
    // removals of .c and Makefile are asked.
    ticks = {false, false, true, false, false, true};
    plan = PlanAssociations(a, rows, ticks);
    EXPECT_EQ(plan.question, "Remove the following associations from 'korvanel'?\n\n  .c\n  Makefile");
    EXPECT_TRUE(ApplyAssociations(a, plan, rows).empty());
    // C sources go back to the other editor, while .cpp keeps C++ sources with korvanel.
    EXPECT_EQ(Default("text/x-csrc"), "otheredit.desktop");
    EXPECT_EQ(Default("text/x-c++src"), "korvanel.desktop");
}

} // namespace
} // namespace korv
