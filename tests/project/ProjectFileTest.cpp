// The project file: the lines as written, reading back, files of older versions and hostile
// files, the ".bak" copy of an old binary project, and saving that never loses the old file.
#include "document/SafeFileWriter.h"
#include "platform/PasswordCipher.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/RegistryTestSupport.h"
#include "platform/XmlNode.h"
#include "project/CProjectDoc.h"
#include "project/ProjectPaths.h"
#include "tools/ToolTestSupport.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace korv {
namespace {

using test::ReadWholeFile;
using test::WriteFile;

// The warning every failed load shows, with "%s" where the file's name goes; the failure tests
// compare the prompter's text with it once LoadFailureText has filled that in.
constexpr const char* kLoadFailure =
    "Couldn't load project file '%s'\nEither it is not a Korvanel project file, "
    "or\nsomething is wrong with the XML in it.";

// Builds the expected warning by putting name in place of the first "%s"; for "Empty.prj" the
// first line becomes "Couldn't load project file 'Empty.prj'".
std::string LoadFailureText(const std::string& name) {
    std::string text = kLoadFailure;
    text.replace(text.find("%s"), 2, name);
    return text;
}

// A project file around the given inner lines.
std::string ProjectText(const std::string& inner, const std::string& magic = "0xaf41b307") {
    // Wraps inner in the declaration and the Project element as ToXml writes them; inner must
    // bring its own newlines. Passing another magic lets a test show that "0XAF41B307" still loads
    // while "0xaf41b308" is refused as a foreign format.
    return "<?xml version=\"1.0\"?>\n<Project version=\"2\" magic-number=\"" + magic + "\">\n" + inner +
           "</Project>\n";
}

// The smallest tree a file can hold, the title branch alone, so a case built on it fails for its
// magic or its cut and not for a missing tree.
const std::string kTree = "\t<ProjectTree>\n\t\t<Branch name=\"Demo\" type=\"Title\" expanded=\"yes\">\n"
                          "\t\t</Branch>\n\t</ProjectTree>\n";

// The whole file is compared byte for byte, so any change to attribute order, tabs, escaping or
// tree order shows up here. Besides the items inserted below, the file carries the four default
// commands, the second configuration and the default tags.
TEST(ProjectFileTest, ANewProjectIsWrittenLineForLine) {
    CProjectDoc doc;
    doc.InitNew("/home/u/Demo/Demo.prj");
    doc.environment["INCLUDE"] = "%INCLUDE%;/opt/x & y";
    doc.activeConfiguration = "Win32 Debug";
    // Lies below "/home/u/Demo", so it is written as "Relative Filename" with the path
    // "src/main.c".
    doc.tree->InsertSorted(CProjectItem::FromPath(kItemFile, "/home/u/Demo/src/main.c"));
    // Differs from the project's folder only in the case of one letter; it is not taken as below
    // it and keeps its absolute path under the type "Filename".
    doc.tree->InsertSorted(CProjectItem::FromPath(kItemFile, "/home/u/demo/other.c"));
    // The name's "<" and ">" come out as "&lt;" and "&gt;"; the heading is written as a Branch
    // holding its own children.
    ProjectNode* heading = doc.tree->InsertSorted(CProjectItem{kItemHeading, "Docs <all>", "", "", "", ""});
    heading->InsertSorted(CProjectItem::FromPath(kItemFile, "/etc/motd"));
    // A title with a path becomes a sub-project branch named by its file title, "Lib", with a
    // relative path; it sorts ahead of the heading and the files, and matching
    // options.activeProjectPath gives it active="yes".
    doc.tree->InsertSorted(CProjectItem::FromPath(kItemTitle, "/home/u/Demo/lib/Lib.prj"));
    doc.workspace.cwd = "/home/u/Demo";
    CViewContext view;
    view.path = "/home/u/Demo/src/main.c";
    view.alt = 1;
    view.lineWrap = true;
    // Read off the expected Pos element: flags 0, show command 3, the minimised point (-1,-1), the
    // maximised point (-4,-4), then left 10, top 20, right 500 and bottom 400; NormPos writes them
    // as top, left, bottom, right.
    view.placement = {0, 3, -1, -1, -4, -4, 10, 20, 500, 400};
    // scrollCol keeps its default and is written as col="0".
    view.scrollLine = 7;
    view.line = 12;
    view.col = 4;
    doc.workspace.views.push_back(view);

    CProjectDoc::SaveOptions options;
    options.activeProjectPath = "/home/u/Demo/lib/Lib.prj";
    const std::string expected =
        "<?xml version=\"1.0\"?>\n"
        "<Project version=\"2\" magic-number=\"0xaf41b307\">\n"
        "\t<ToolsCmds>\n"
        "\t\t<ToolCmd menu=\"&amp;Compile\" cmd=\"cl\" args=\"%f %n CFG=&quot;%N - %C&quot;\" dir=\"\" "
        "file-regex=\"(.*)\\(\" line-regex=\"\\((\\d*)\" use-output-window=\"Yes\" prompt-for-args=\"No\" "
        "close-on-exit=\"Yes\" />\n"
        "\t\t<ToolCmd menu=\"&amp;Build\" cmd=\"nmake\" args=\"/nologo /f &quot;%N.mak&quot; CFG=&quot;%N - "
        "%C&quot;\" dir=\"\" file-regex=\"\\s*(.*?)\\(\" line-regex=\"\\((\\d*)\" use-output-window=\"Yes\" "
        "prompt-for-args=\"No\" close-on-exit=\"Yes\" />\n"
        "\t\t<ToolCmd menu=\"&amp;Rebuild\" cmd=\"nmake\" args=\"/nologo /a /f &quot;%N.mak&quot; "
        "CFG=&quot;%N - "
        "%C&quot; clean all\" dir=\"\" file-regex=\"(.*)\\(\" line-regex=\"\\((\\d*)\" "
        "use-output-window=\"Yes\" "
        "prompt-for-args=\"No\" close-on-exit=\"Yes\" />\n"
        "\t\t<ToolCmd menu=\"C&amp;lean\" cmd=\"nmake\" args=\"/nologo /f &quot;%N.mak&quot; CFG=&quot;%N - "
        "%C&quot; clean\" dir=\"\" file-regex=\"\" line-regex=\"\" use-output-window=\"Yes\" "
        "prompt-for-args=\"No\" close-on-exit=\"Yes\" />\n"
        "\t</ToolsCmds>\n"
        "\t<Env-vars>\n"
        "\t\t<var name=\"INCLUDE\" value=\"%INCLUDE%;/opt/x &amp; y\"/>\n"
        "\t</Env-vars>\n"
        "\t<Configurations>\n"
        "\t\t<Config name=\"Win32 Debug\" active=\"yes\"/>\n"
        "\t\t<Config name=\"Win32 Release\"/>\n"
        "\t</Configurations>\n"
        "\t<Tags enabled=\"no\" program=\"ctags\" args=\"-R --fields=+a .\" auto=\"no\" period=\"60\" "
        "kbd-delay=\"5\"/>\n"
        "\t<ProjectTree>\n"
        "\t\t<Branch name=\"Demo\" type=\"Title\" expanded=\"yes\">\n"
        "\t\t\t<Branch name=\"Lib\" type=\"Title\" expanded=\"no\" path=\"lib/Lib.prj\" active=\"yes\"/>\n"
        "\t\t\t<Branch name=\"Docs &lt;all&gt;\" type=\"Heading\" expanded=\"no\">\n"
        "\t\t\t\t<ProjectItem type=\"Filename\" name=\"motd\" path=\"/etc/motd\"/>\n"
        "\t\t\t</Branch>\n"
        "\t\t\t<ProjectItem type=\"Relative Filename\" name=\"main.c\" path=\"src/main.c\"/>\n"
        "\t\t\t<ProjectItem type=\"Filename\" name=\"other.c\" path=\"/home/u/demo/other.c\"/>\n"
        "\t\t</Branch>\n"
        "\t</ProjectTree>\n"
        "\t<Workspace>\n"
        "\t\t<CWD path=\"/home/u/Demo\"/>\n"
        "\t\t<View alt=\"1\" path=\"/home/u/Demo/src/main.c\" LineWrap=\"1\">\n"
        "\t\t\t<Pos flags=\"0\" showCmd=\"3\" showCmdDesc=\"SW_SHOWMAXIMIZED\">\n"
        "\t\t\t\t<MinPos x=\"-1\" y=\"-1\"/>\n"
        "\t\t\t\t<MaxPos x=\"-4\" y=\"-4\"/>\n"
        "\t\t\t\t<NormPos top=\"20\" left=\"10\" bottom=\"400\" right=\"500\"/>\n"
        "\t\t\t</Pos>\n"
        "\t\t\t<ScrollPos line=\"7\" col=\"0\"/>\n"
        "\t\t\t<Cursor line=\"12\" col=\"4\"/>\n"
        "\t\t</View>\n"
        "\t</Workspace>\n"
        "</Project>\n";
    // ToXml alone is checked here, so no file is needed.
    EXPECT_EQ(doc.ToXml(options), expected);
}

// Everything a project holds, hostile names included, saved and read back.
TEST(ProjectFileTest, AProjectSavedAndReopenedIsIdentical) {
    ScratchFolder scratch;
    const std::string path = scratch.File("Round.prj");
    CProjectDoc doc;
    doc.InitNew(path);
    // Quotes, "&" and angle brackets in an argument must be escaped on writing and restored on
    // reading.
    doc.commands[1].args += " \"quoted\" & <more>";
    // A tab in the menu text and a newline in the arguments: an XML reader turns both into blanks
    // inside an attribute unless they are written as character references, so their survival is
    // checked here.
    doc.commands.push_back(
        {"&Make\tit", "make", "-k\n-j2", "sub", "^([^:]+):", "^[^:]+:(\\d+)", false, true, false});
    // Values XML cannot carry: a control byte and a byte that is not UTF-8.
    doc.commands.push_back({"Ctl\x01", "m\xe9ke", "", "", "", "", true, false, true});
    doc.environment["A"] = "%PATH%:/x";
    // The length 10 keeps the trailing NUL; built from the literal alone the string would stop
    // before it.
    doc.environment["CTRL"] = std::string("bell\x07 nul\0", 10);
    // Includes a byte that is not UTF-8 and an empty name, both of which must come back in place.
    doc.configurations = {"Debug",
                          "Rel\xe9"
                          "ase",
                          ""};
    doc.activeConfiguration = "Rel\xe9"
                              "ase";
    doc.tags = {true, "uctags", "-R '%p'", true, 30, 2};
    // XML's special characters, the whitespace controls, a byte that is not UTF-8, other control
    // bytes, two names differing only in case that must stay two items, and a name of 1 << 20 =
    // 1,048,576 bytes.
    const std::string hostile[] = {"a&b<c>d'e\"f",           "tab\tcr\rlf\n", "caf\xe9.c",
                                   "ctl\x01\x1f.c",          "A.c",           "a.c",
                                   std::string(1 << 20, 'x')};
    ProjectNode* heading =
        doc.tree->InsertSorted(CProjectItem{kItemHeading, "Sources & \"more\"", "", "", "", ""});
    // Set so the round trip covers a heading's expanded flag as well as the default.
    heading->expanded = true;
    for (const std::string& name : hostile)
        heading->InsertSorted(CProjectItem::FromPath(kItemFile, scratch.File("src/" + name)));
    // Outside the folder, so this one keeps its absolute path.
    doc.tree->InsertSorted(CProjectItem::FromPath(kItemFile, "/elsewhere/x.c"));
    // The last field is the password; it holds characters XML must escape and a control byte, and
    // is saved enciphered, as FtpPasswordsGetAFreshSaltEachSave checks.
    doc.tree->InsertSorted(CProjectItem{kItemFtpFile, "index.html", "/www/index.html", "ftp.example.org",
                                        "me", "pa\"ss<&>\x01"});
    // A heading with an empty name must still be inserted and come back.
    ProjectNode* empty = heading->InsertSorted(CProjectItem{kItemHeading, "", "", "", "", ""});
    ASSERT_NE(empty, nullptr);
    CViewContext local;
    local.path = scratch.File("src/a.c");
    local.alt = 2;
    // Every placement field has its own value, so two fields swapped on writing or reading would
    // fail the comparison.
    local.placement = {2, 1, 1, 2, 3, 4, 5, 6, 7, 8};
    local.scrollLine = 100;
    local.scrollCol = 3;
    local.line = 120;
    local.col = 9;
    CViewContext ftp;
    // A remote window: besides the path it carries host, user and password, which the workspace
    // must bring back.
    ftp.path = "ftp.example.org/www/index.html";
    ftp.host = "ftp.example.org";
    ftp.user = "me";
    ftp.password = "secret";
    ftp.placement.showCmd = 3;
    // The working folder holds a blank.
    doc.workspace = {"/tmp/some folder", {local, ftp}};
    ASSERT_TRUE(doc.Save(path));
    // A successful save clears the modified flag.
    EXPECT_FALSE(doc.IsModified());

    CProjectDoc back;
    ASSERT_EQ(back.Load(path), CProjectDoc::LoadStatus::Loaded);
    EXPECT_EQ(back.commands, doc.commands);
    EXPECT_EQ(back.environment, doc.environment);
    EXPECT_EQ(back.configurations, doc.configurations);
    EXPECT_EQ(back.activeConfiguration, doc.activeConfiguration);
    EXPECT_EQ(back.tags, doc.tags);
    ASSERT_TRUE(back.tree);
    // Compares the nodes themselves, not the owning pointers.
    EXPECT_TRUE(*back.tree == *doc.tree);
    // Set by Load once it has read the Workspace element.
    EXPECT_TRUE(back.workspaceRead);
    EXPECT_EQ(back.workspace, doc.workspace);
    // The second save is the same file, but for the salts of the passwords.
    const std::string first = ReadWholeFile(path);
    ASSERT_TRUE(back.Save(path));
    // Only the size can match: each save enciphers the password with a fresh salt, which changes
    // its hex digits but not how many there are.
    EXPECT_EQ(ReadWholeFile(path).size(), first.size());
}

TEST(ProjectFileTest, FilesInsideTheFolderAreStoredRelativeAndComeBackAbsolute) {
    ScratchFolder scratch;
    const std::string path = scratch.File("P.prj");
    CProjectDoc doc;
    doc.InitNew(path);
    doc.tree->InsertSorted(CProjectItem::FromPath(kItemFile, scratch.File("src/main.cpp")));
    // A plain prefix test would take this path as inside the folder; being below it needs a
    // separator right after the folder's name.
    const std::string upper = scratch.Path() + "X/y.c"; // a sibling folder whose name starts the same
    doc.tree->InsertSorted(CProjectItem::FromPath(kItemFile, upper));
    // Default options: no active sub-project to mark.
    const std::string xml = doc.ToXml();
    EXPECT_NE(xml.find("<ProjectItem type=\"Relative Filename\" name=\"main.cpp\" path=\"src/main.cpp\"/>"),
              std::string::npos);
    EXPECT_NE(xml.find("<ProjectItem type=\"Filename\" name=\"y.c\" path=\"" + upper + "\"/>"),
              std::string::npos);
    ASSERT_TRUE(doc.Save(path));
    CProjectDoc back;
    ASSERT_EQ(back.Load(path), CProjectDoc::LoadStatus::Loaded);
    // The two files sort as "main.cpp" then "y.c".
    ASSERT_EQ(back.tree->Children().size(), 2u);
    // On reading, a relative entry becomes a plain file again, its path joined to the project's
    // folder.
    EXPECT_EQ(back.tree->Children()[0]->item.type, kItemFile);
    EXPECT_EQ(back.tree->Children()[0]->item.path, scratch.File("src/main.cpp"));
}

TEST(ProjectFileTest, ReadingFollowsTheFilesOwnRules) {
    ScratchFolder scratch;
    const std::string path = scratch.File("Rules.prj");
    // Unknown elements, a duplicate name, missing attributes and odd spellings of flags, all under
    // a magic written in capitals.
    WriteFile(path,
              ProjectText("\t<Unknown><Deeper/></Unknown>\n"
                          "\t<Env-vars><var name=\"X\" value=\"1\"/><var name=\"X\" value=\"2\"/>"
                          "<var name=\"E\" value=\"\"/><var value=\"v\"/></Env-vars>\n"
                          "\t<Configurations><Config name=\"One\"/><Config name=\"Two\" active=\"no\"/>"
                          "<Config/></Configurations>\n"
                          "\t<Tags enabled=\"Yes\" program=\"p\" args=\"a\" auto=\"yes\" period=\"010\" "
                          "kbd-delay=\"x\"/>\n"
                          "\t<ProjectTree><Branch type=\"Title\" expanded=\"Yes\">"
                          "<Branch name=\"H\" type=\"Heading\" expanded=\"TRUE\">"
                          "<ProjectItem type=\"Relative Filename\" name=\"r\" path=\"./a/../b//c.c\"/>"
                          "</Branch><ProjectItem type=\"filename\" name=\"odd\"/>"
                          "<Branch name=\"Self\" type=\"Title\"/>"
                          "<ProjectItem type=\"FTP Filename\" name=\"f\" path=\"/p\" host=\"h\" user=\"u\" "
                          "password=\"0011223344556677889\"/></Branch></ProjectTree>\n",
                          "0XAF41B307"));
    CProjectDoc doc;
    ScriptedPrompter prompter;
    ASSERT_EQ(doc.Load(path), CProjectDoc::LoadStatus::Loaded);
    // None of these oddities brings up a message.
    EXPECT_TRUE(prompter.Texts().empty());
    // The second X replaces the first; the empty value and the var without a name leave nothing
    // behind.
    EXPECT_EQ(doc.environment, (std::map<std::string, std::string>{{"X", "2"}}));
    // A Config without a name is kept as an empty name.
    EXPECT_EQ(doc.configurations, (std::vector<std::string>{"One", "Two", ""}));
    // "Two" is taken as active though its attribute reads "no": the test expects the attribute's
    // presence alone to count.
    EXPECT_EQ(doc.activeConfiguration, "Two");
    // enabled="Yes" reads as false while auto="yes" reads as true, so this comparison is
    // case-sensitive.
    EXPECT_FALSE(doc.tags.enabled);
    EXPECT_TRUE(doc.tags.autoUpdate);
    EXPECT_EQ(doc.tags.period, 10); // atoi, not base 0
    // "x" has no digits and reads as 0.
    EXPECT_EQ(doc.tags.kbdDelay, 0);
    // The default commands stay when the file has none.
    EXPECT_EQ(doc.commands, DefaultProjectCommands());
    ASSERT_TRUE(doc.tree);
    // The title branch has no name in the file; its name comes from the file's title, "Rules".
    EXPECT_EQ(doc.tree->item.name, "Rules");
    // Branches read "Yes" and "TRUE" as expanded, unlike the tag flags.
    EXPECT_TRUE(doc.tree->expanded);
    // A title without a path names the project itself: it is not listed as a sub-project.
    EXPECT_TRUE(doc.subProjects.empty());
    const auto& children = doc.tree->Children();
    // Three children: the item of type "filename", the heading H and the FTP item; the title
    // "Self" has no path and is not among them.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0]->item.type, kItemUnknown); // an unknown type sorts first, kept as a heading
    EXPECT_EQ(children[1]->item.name, "H");
    EXPECT_TRUE(children[1]->expanded);
    ASSERT_EQ(children[1]->Children().size(), 1u);
    // "./a/../b//c.c" is normalised to "b/c.c" and joined to the project's folder.
    EXPECT_EQ(children[1]->Children()[0]->item.path, scratch.File("b/c.c"));
    EXPECT_EQ(children[2]->item.type, kItemFtpFile);
    EXPECT_EQ(children[2]->item.password, ""); // fewer than ten bytes of salt

    // Reading again replaces the lists; it never adds to them.
    ASSERT_EQ(doc.Load(path), CProjectDoc::LoadStatus::Loaded);
    // Still three configurations and one variable after the second Load, not six and two.
    EXPECT_EQ(doc.configurations.size(), 3u);
    EXPECT_EQ(doc.environment.size(), 1u);
}

TEST(ProjectFileTest, BrokenAndForeignFilesFailWithTheLoadMessage) {
    ScratchFolder scratch;
    struct Case {
        const char* name;
        std::string text;
        CProjectDoc::LoadStatus status;
        std::string message;
    };
    // 5000 opening Branch tags and no closing one: the file is both cut and nested far deeper than
    // the reader takes, and Load must simply fail.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<Branch type=\"Heading\">";
    // The XML cases end in Failed with the load warning; a wrong magic, or text that is not XML at
    // all, ends in BadFormat with a shorter message.
    const Case cases[] = {
        {"NoTree.prj", ProjectText(""), CProjectDoc::LoadStatus::Failed, LoadFailureText("NoTree.prj")},
        {"Empty.prj", "", CProjectDoc::LoadStatus::Failed, LoadFailureText("Empty.prj")},
        {"Cut.prj", ProjectText(kTree).substr(0, 120), CProjectDoc::LoadStatus::Failed,
         LoadFailureText("Cut.prj")},
        {"Deep.prj", ProjectText("\t<ProjectTree><Branch type=\"Title\">" + deep),
         CProjectDoc::LoadStatus::Failed, LoadFailureText("Deep.prj")},
        {"Magic.prj", ProjectText(kTree, "0xaf41b308"), CProjectDoc::LoadStatus::BadFormat,
         "Unexpected file format."},
        {"Text.prj", "\x01 just some text\n", CProjectDoc::LoadStatus::BadFormat, "Unexpected file format."},
    };
    // Each case gets its own prompter, so each must show exactly one warning.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(scratch.File(c.name), c.text);
        ScriptedPrompter prompter;
        CProjectDoc doc;
        EXPECT_EQ(doc.Load(scratch.File(c.name)), c.status);
        // A failed load leaves no tree behind.
        EXPECT_FALSE(doc.tree);
        ASSERT_EQ(prompter.Texts().size(), 1u);
        EXPECT_EQ(prompter.Texts()[0], c.message);
        EXPECT_EQ(prompter.Requests()[0].icon, PromptIcon::Warning);
    }
    // Nothing was copied for a file that is neither form.
    EXPECT_FALSE(FileExists(scratch.File("Text.bak")));
}

// An old project: magic, version, then the tree (type, name, path, child count) as the old
// framework's archive wrote it.
struct Archive {
    // The bytes written so far; each call appends and returns the archive so calls chain.
    std::string bytes;
    // Four bytes, lowest first: 0x0102 becomes 02 01 00 00.
    Archive& U32(uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(value >> (8 * i));
        return *this;
    }
    Archive& Str(const std::string& text) {
        // Lengths below 0xff take one byte; longer ones take the marker 0xff and then two bytes
        // lowest first, so 300 gives ff 2c 01 before the text. The tests keep every length under
        // 0x10000.
        if (text.size() < 0xff) {
            bytes += static_cast<char>(text.size());
        } else {
            bytes += '\xff';
            bytes += static_cast<char>(text.size());
            bytes += static_cast<char>(text.size() >> 8);
        }
        bytes += text;
        return *this;
    }
    // One tree entry: type, name, path and the count of children that follow.
    Archive& Item(uint32_t type, const std::string& name, const std::string& path, uint32_t children) {
        return U32(type).Str(name).Str(path).U32(children);
    }
};

TEST(ProjectFileTest, AnOldBinaryProjectIsReadKeptAsBakAndSavedAsXml) {
    ScratchFolder scratch;
    const std::string path = scratch.File("Old.prj");
    Archive old;
    // The magic, then version 1.
    old.U32(CProjectDoc::kMagic).U32(1);
    // The title's child count is 0xffffffff and three more values follow; the middle one, 3,
    // matches the entries that follow at this level: Headers, b.c and Sub.
    old.Item(0, "Old", "", 0xffffffff).U32(0).U32(3).U32(1);
    old.Item(1, "Headers", "", 0xffffffff).U32(0).U32(1).U32(1);
    // Type 3 with a relative path comes back as a plain file below the project's folder, as the
    // checks on headers show.
    old.Item(3, "x.h", "inc/x.h", 0);
    old.Item(2, "b.c", "/abs/b.c", 0);
    // A sub-project entry with one child of its own; once read it has no children and is listed in
    // subProjects.
    old.Item(0, "Sub", "sub/Sub.prj", 1);
    old.Item(2, "inner.c", "/abs/inner.c", 0);
    old.U32(0); // no windows
    WriteFile(path, old.bytes);
    // An unrelated file already holds the usual backup name.
    WriteFile(scratch.File("Old.bak"), "somebody's file");

    ScriptedPrompter prompter;
    CProjectDoc doc;
    ASSERT_EQ(doc.Load(path), CProjectDoc::LoadStatus::Loaded);
    EXPECT_EQ(doc.Version(), 1);
    // A project read from the old form is marked modified, so saving writes it as XML.
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.commands, DefaultProjectCommands());
    ASSERT_TRUE(doc.tree);
    EXPECT_TRUE(doc.tree->expanded);
    // Sub, a title, sorts ahead of Headers.
    ASSERT_EQ(doc.tree->Children().size(), 3u);
    EXPECT_EQ(doc.tree->Children()[0]->item.path, scratch.File("sub/Sub.prj"));
    EXPECT_TRUE(doc.tree->Children()[0]->Children().empty());
    EXPECT_EQ(doc.subProjects, (std::vector<SubProjectRef>{{scratch.File("sub/Sub.prj"), false}}));
    const ProjectNode& headers = *doc.tree->Children()[1];
    EXPECT_TRUE(headers.expanded);
    ASSERT_EQ(headers.Children().size(), 1u);
    EXPECT_EQ(headers.Children()[0]->item.type, kItemFile);
    EXPECT_EQ(headers.Children()[0]->item.path, scratch.File("inc/x.h"));

    // The existing "Old.bak" is left alone; the copy takes a free name and the user is told.
    EXPECT_EQ(ReadWholeFile(scratch.File("Old.bak")), "somebody's file");
    // "Old.bak" is taken, so the copy goes to "Old.1.bak".
    EXPECT_EQ(doc.BackupPath(), scratch.File("Old.1.bak"));
    EXPECT_EQ(ReadWholeFile(scratch.File("Old.1.bak")), old.bytes);
    ASSERT_EQ(prompter.Texts().size(), 1u);
    // The single message names the backup's path.
    EXPECT_NE(prompter.Texts()[0].find(scratch.File("Old.1.bak")), std::string::npos);

    ASSERT_TRUE(doc.Save(path));
    // rfind from position 0 only matches at the start: the saved file begins with the XML
    // declaration.
    EXPECT_EQ(ReadWholeFile(path).rfind("<?xml version=\"1.0\"?>\n", 0), 0u);
    CProjectDoc again;
    ASSERT_EQ(again.Load(path), CProjectDoc::LoadStatus::Loaded);
    // Reading the XML back gives the same tree as the binary load.
    EXPECT_TRUE(*again.tree == *doc.tree);
}

// Version 2: the command list and the windows follow the tree.
TEST(ProjectFileTest, AVersionTwoBinaryProjectBringsItsCommandsAndWindows) {
    ScratchFolder scratch;
    const std::string path = scratch.File("Two.prj");
    Archive file;
    file.U32(CProjectDoc::kMagic).U32(2);
    // The command count is two bytes, not four: 01 00 is one command.
    file.bytes += std::string("\x01\x00", 2); // one command
    // Six strings, menu to line pattern, then three flags; 1, 0, 1 come back as true, false, true.
    file.Str("&Make").Str("make").Str("-k all").Str("src").Str("^(.*):").Str(":(\\d+):").U32(1).U32(0).U32(1);
    file.Item(0, "Two", "", 1).Item(2, "m.c", "/abs/m.c", 0);
    // Eleven four-byte values, 44 bytes, and the first of them, 44, equals that size: flags 0, the
    // show command, four -1 for the minimised and maximised points, then left, top 20, right left
    // + 300 and bottom 220. placement(3, 10) yields the {0, 3, -1, -1, -1, -1, 10, 20, 310, 220}
    // the view must have.
    const auto placement = [&](uint32_t show, uint32_t left) {
        file.U32(44)
            .U32(0)
            .U32(show)
            .U32(-1u)
            .U32(-1u)
            .U32(-1u)
            .U32(-1u)
            .U32(left)
            .U32(20)
            .U32(left + 300)
            .U32(220);
    };
    file.U32(-3u);   // windows of version 3
    placement(1, 0); // the main window's
    // Two windows follow.
    file.U32(2);
    // Unlike the window of kind 0 below, which is read and dropped, this one becomes a view.
    file.U32(1).Str("/abs/m.c");
    placement(3, 10);
    file.U32(5).U32(2).U32(7).U32(4).U32(1).U32(4);
    file.U32(0).Str("not a text window"); // read and dropped
    // The dropped window's placement and values still have to be read past.
    placement(1, 0);
    file.U32(0).U32(0).U32(0).U32(0).U32(0).U32(5);
    // Kept whole so the damaged copy below can be cut from it.
    const std::string whole = file.bytes;
    WriteFile(path, whole);

    ScriptedPrompter prompter;
    CProjectDoc doc;
    ASSERT_EQ(doc.Load(path), CProjectDoc::LoadStatus::Loaded)
        << (prompter.Texts().empty() ? "" : prompter.Texts()[0]);
    EXPECT_EQ(doc.Version(), 2);
    EXPECT_EQ(doc.commands, (std::vector<CToolsCmd>{{"&Make", "make", "-k all", "src",
                                                     "^(.*):", ":(\\d+):", true, false, true}}));
    ASSERT_EQ(doc.tree->Children().size(), 1u);
    EXPECT_EQ(doc.tree->Children()[0]->item.path, "/abs/m.c");
    ASSERT_TRUE(doc.workspaceRead);
    ASSERT_EQ(doc.workspace.views.size(), 1u);
    const CViewContext& view = doc.workspace.views[0];
    EXPECT_EQ(view.path, "/abs/m.c");
    EXPECT_EQ(view.placement, (WindowPlacement{0, 3, -1, -1, -1, -1, 10, 20, 310, 220}));
    EXPECT_EQ(view.scrollLine, 5);
    EXPECT_EQ(view.scrollCol, 2);
    EXPECT_EQ(view.line, 7);
    EXPECT_EQ(view.col, 4);
    EXPECT_TRUE(view.lineWrap);
    EXPECT_EQ(view.alt, 4);
    ASSERT_EQ(prompter.Texts().size(), 1u); // the ".bak" note alone

    // The windows cut short: what was read is kept, the project opens, and the user is told once.
    WriteFile(path, whole.substr(0, whole.size() - 30));
    prompter.Clear();
    CProjectDoc damaged;
    ASSERT_EQ(damaged.Load(path), CProjectDoc::LoadStatus::Loaded);
    EXPECT_EQ(damaged.commands, doc.commands);
    EXPECT_EQ(damaged.workspace.views, doc.workspace.views);
    // The damage is reported in one message that names the path.
    EXPECT_EQ(prompter.Texts().front(), "Something is wrong with the project file\n\"" + path +
                                            "\"\nContinuing with what could be salvaged...");
    // Nothing of the damaged windows is read when another project is active.
    CProjectDoc other;
    CProjectDoc::LoadOptions options;
    options.readWorkspace = false;
    options.report = false;
    ASSERT_EQ(other.Load(path, options), CProjectDoc::LoadStatus::Loaded);
    // workspaceRead stays false and no view is kept.
    EXPECT_FALSE(other.workspaceRead);
    EXPECT_TRUE(other.workspace.views.empty());
}

TEST(ProjectFileTest, OldBinaryProjectsThatCannotBeReadFailWithoutACopy) {
    ScratchFolder scratch;
    // Each file must fail: a version above 2, a child count far past the end of the data, one
    // child where two were promised, and a command count of 0x7fff taken from the first two bytes
    // with nothing behind it.
    const std::vector<std::string> files = {
        Archive().U32(CProjectDoc::kMagic).U32(3).bytes,                              // too new
        Archive().U32(CProjectDoc::kMagic).U32(1).Item(0, "T", "", 0xfffffff0).bytes, // count past the end
        Archive().U32(CProjectDoc::kMagic).U32(0).Item(0, "T", "", 2).Item(2, "a", "b", 0).bytes, // cut short
        Archive().U32(CProjectDoc::kMagic).U32(2).U32(0x7fff).bytes, // commands past the end
    };
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = scratch.File("B" + std::to_string(i) + ".prj");
        WriteFile(path, files[i]);
        ScriptedPrompter prompter;
        CProjectDoc doc;
        EXPECT_EQ(doc.Load(path), CProjectDoc::LoadStatus::Failed) << i;
        // The warning names the file alone, such as "B0.prj", without its folder.
        EXPECT_EQ(prompter.Texts(), std::vector<std::string>{LoadFailureText(FileNamePart(path))});
        // No .bak copy is made for a file that could not be read.
        EXPECT_FALSE(FileExists(scratch.File("B" + std::to_string(i) + ".bak")));
    }
}

TEST(ProjectFileTest, AFailedSaveLeavesTheOldFileWhole) {
    ScratchFolder scratch;
    const std::string path = scratch.File("Keep.prj");
    CProjectDoc doc;
    doc.InitNew(path);
    ASSERT_TRUE(doc.Save(path));
    const std::string before = ReadWholeFile(path);
    doc.tree->InsertSorted(CProjectItem::FromPath(kItemFile, "/x/y.c"));
    doc.SetModified();
    ScriptedPrompter prompter;
    // Makes the writer's write step fail with ENOSPC, as a full disk would.
    SafeFileWriter::InjectFault(SafeFileWriter::Fault::Write, ENOSPC);
    EXPECT_FALSE(doc.Save(path));
    // The failed save keeps the modified flag, so the changes are not taken as saved.
    EXPECT_TRUE(doc.IsModified());
    // The old file is untouched byte for byte.
    EXPECT_EQ(ReadWholeFile(path), before);
    ASSERT_EQ(prompter.Texts().size(), 1u);

    // A tree nested deeper than any reader accepts is refused before anything is written.
    ProjectNode* node = doc.tree.get();
    // Nests kMaxDepth headings below the title; inside Project and ProjectTree the file would be
    // deeper than XmlDocument accepts on reading.
    for (int i = 0; i < XmlDocument::kMaxDepth; ++i)
        node = node->InsertSorted(CProjectItem{kItemHeading, "h", "", "", "", ""});
    EXPECT_FALSE(doc.Save(path));
    EXPECT_EQ(ReadWholeFile(path), before);
    // This refusal brings its own message, the second.
    EXPECT_EQ(prompter.Texts().size(), 2u);
}

TEST(ProjectFileTest, FtpPasswordsGetAFreshSaltEachSave) {
    CProjectDoc doc;
    doc.InitNew("/p/F.prj");
    doc.tree->InsertSorted(CProjectItem{kItemFtpFile, "f", "/f", "h", "u", "secret"});
    const auto password = [](const std::string& xml) {
        // 10 is the length of password=" so at points at the first hex digit.
        const size_t at = xml.find("password=\"") + 10;
        return xml.substr(at, xml.find('"', at) - at);
    };
    const std::string one = password(doc.ToXml());
    const std::string two = password(doc.ToXml());
    // Two calls give different text, since each ToXml draws a fresh salt.
    EXPECT_NE(one, two);
    const PasswordCipher cipher(PasswordCipher::kProjectKey);
    EXPECT_EQ(cipher.DecipherHex(one), "secret");
    EXPECT_EQ(cipher.DecipherHex(two), "secret");
    // Ten bytes of salt and the six bytes of "secret", two hex digits each: 32.
    EXPECT_EQ(one.size(), 2 * (10 + 6));
}

TEST(ProjectPathsTest, NormalisationOnThisSystem) {
    // Repeated slashes collapse except a leading "//", "." parts vanish and ".." removes the part
    // before it; a relative path stays relative and an empty one stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"/a//b///c", "/a/b/c"},
        {"//server/share//x", "//server/share/x"},
        {"/a/./b/./c", "/a/b/c"},
        {"./a/b", "a/b"},
        {"/a/b/../c", "/a/c"},
        {"/a/b/c/../../d", "/a/d"},
        {"a/../b", "b"},
        {"/home/u/Proj/x.c", "/home/u/Proj/x.c"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NormaliseProjectPath(in), out) << in;
    // The file's path relative to the project file's folder.
    EXPECT_EQ(PathBelowProject("/home/u/Proj/P.prj", "/home/u/Proj/src/x.c"), "src/x.c");
    // Case matters: "proj" is not "Proj", so this file is not below the project and the result is
    // empty.
    EXPECT_EQ(PathBelowProject("/home/u/Proj/P.prj", "/home/u/proj/src/x.c"), "");
    // The name without folder or extension.
    EXPECT_EQ(FileTitle("/a/Demo.prj"), "Demo");
}

} // namespace
} // namespace korv
