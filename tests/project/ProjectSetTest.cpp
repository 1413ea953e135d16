// The open projects: sub-projects and the active one, loops between projects, and the tree
// operations with their messages.
#include "project/ProjectSet.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/RegistryTestSupport.h"
#include "tools/ToolTestSupport.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

// Builds the text of a minimal project file. Its tree holds one expanded Title branch named title,
// and items is spliced in without escaping, so callers pass ready-made XML for the entries inside
// it.
std::string Tree(const std::string& title, const std::string& items) {
    return "<?xml version=\"1.0\"?>\n<Project version=\"2\" magic-number=\"0xaf41b307\">\n<ProjectTree>"
           "<Branch name=\"" +
           title + "\" type=\"Title\" expanded=\"yes\">" + items + "</Branch></ProjectTree></Project>\n";
}

// Collects the names of node's direct children in their stored order, so tests can compare the
// tree order with a plain vector. Grandchildren are not visited.
std::vector<std::string> Names(const ProjectNode& node) {
    std::vector<std::string> names;
    for (const auto& child : node.Children())
        names.push_back(child->item.name);
    return names;
}

// Create asks the newProjectTags callback for the new project's tags. Both the returned document
// and a fresh load of the written file must hold them.
TEST(ProjectSetTest, ACreatedProjectStartsWithTheTagsPreferences) {
    ScratchFolder scratch;
    ProjectSet set;
    TagsSettings tags;
    tags.enabled = true;
    tags.program = "uctags";
    tags.period = 90;
    // The lambda captures tags by reference, so it returns whatever tags holds at the moment
    // Create calls it.
    set.newProjectTags = [&] { return tags; };
    CProjectDoc* created = set.Create(scratch.File("New.prj"), false);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->tags, tags);
    // Loading into a separate document shows the tags were written to the file, not only kept in
    // the returned object.
    CProjectDoc stored;
    ASSERT_EQ(stored.Load(scratch.File("New.prj")), CProjectDoc::LoadStatus::Loaded);
    EXPECT_EQ(stored.tags, tags);
}

TEST(ProjectSetTest, ASubProjectMarkedActiveBecomesTheActiveProject) {
    ScratchFolder scratch;
    test::WriteFile(scratch.File("Main.prj"),
                    Tree("Main", "<Branch name=\"Lib\" type=\"Title\" path=\"Lib.prj\" active=\"yes\"/>"));
    test::WriteFile(scratch.File("Lib.prj"),
                    Tree("Lib", "<ProjectItem type=\"Filename\" name=\"l.c\" path=\"/l.c\"/>"));
    ScriptedPrompter prompter;
    ProjectSet set;
    CProjectDoc* main = set.Open(scratch.File("Main.prj"), true);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(set.Main(), main);
    // Opening Main also opens the Lib.prj its branch points to, giving two open projects.
    ASSERT_EQ(set.Projects().size(), 2u);
    CProjectDoc* lib = set.Find(scratch.File("Lib.prj"));
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(set.Active(), lib);
    // ReferenceTo and Referenced map both ways between the sub-project's document and the Title
    // branch in Main's tree that names it.
    EXPECT_EQ(set.ReferenceTo(lib), main->tree->Children()[0].get());
    EXPECT_EQ(set.Referenced(main->tree->Children()[0].get()), lib);
    // An empty text list means opening raised no message.
    EXPECT_TRUE(prompter.Texts().empty());

    // Closing the main project takes its sub-projects with it.
    set.Close(main);
    EXPECT_TRUE(set.Projects().empty());
    EXPECT_EQ(set.Active(), nullptr);
}

TEST(ProjectSetTest, ProjectsThatListEachOtherAreOpenedOnceAndTheLoopReportedOnce) {
    ScratchFolder scratch;
    test::WriteFile(scratch.File("A.prj"),
                    Tree("A", "<Branch name=\"B\" type=\"Title\" path=\"B.prj\"/>"
                              "<Branch name=\"Again\" type=\"Title\" path=\"A.prj\"/>"));
    test::WriteFile(scratch.File("B.prj"), Tree("B", "<Branch name=\"A\" type=\"Title\" path=\"A.prj\"/>"
                                                     "<Branch type=\"Title\"/>"));
    ScriptedPrompter prompter;
    ProjectSet set;
    ASSERT_NE(set.Open(scratch.File("A.prj"), true), nullptr);
    EXPECT_EQ(set.Projects().size(), 2u);
    // A's reference to itself and B's reference back to A both lead to A.prj, yet exactly one
    // message is expected.
    ASSERT_EQ(prompter.Texts().size(), 1u);
    // The loop message must contain A.prj's full path.
    EXPECT_NE(prompter.Texts()[0].find(scratch.File("A.prj")), std::string::npos);
}

TEST(ProjectSetTest, AddingFilesSortsThemAndRefusesOnlyExactDuplicates) {
    ScratchFolder scratch;
    ScriptedPrompter prompter;
    ProjectSet set;
    CProjectDoc* project = set.Create(scratch.File("P.prj"), false);
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(FileExists(scratch.File("P.prj")));
    ProjectNode* heading = set.NewHeading(project->tree.get());
    ASSERT_NE(heading, nullptr);
    // AddFiles returns how many items it added, and each item is named by the last part of its
    // path.
    EXPECT_EQ(set.AddFiles(heading, {"/s/b", "/s/A", "/s/a"}), 3);
    // The order A, a, b shows that names differing only in case stay separate entries after
    // sorting.
    EXPECT_EQ(Names(*heading), (std::vector<std::string>{"A", "a", "b"}));
    EXPECT_EQ(set.AddFiles(project->tree.get(), {"/s/zz"}), 1);
    // With autosort on, the heading is placed ahead of the file "zz" at the title level.
    EXPECT_EQ(Names(*project->tree), (std::vector<std::string>{"New heading", "zz"}));
    EXPECT_TRUE(prompter.Texts().empty());

    // "/S/b" is another file here; twelve known paths are listed ten deep, then "more...".
    std::vector<std::string> again = {"/S/b"};
    // Each of the twelve paths is added on its own first, so the batch below finds all of them
    // already present.
    for (int i = 0; i < 12; ++i) {
        again.push_back("/d/f" + std::to_string(i));
        set.AddFiles(heading, {again.back()});
    }
    // Of the thirteen paths only "/S/b" is new, since it differs from "/s/b" in case. One item is
    // added and the twelve duplicates make a single message.
    EXPECT_EQ(set.AddFiles(heading, again), 1);
    ASSERT_EQ(prompter.Texts().size(), 1u);
    std::string expected = "The following file(s) are already in the 'P' project\n";
    // Only f0 to f9 are listed, and "more..." stands for f10 and f11.
    for (int i = 0; i < 10; ++i)
        expected += "\n/d/f" + std::to_string(i);
    expected += "\nmore...";
    EXPECT_EQ(prompter.Texts()[0], expected);
    // Adding files leaves the project marked modified.
    EXPECT_TRUE(project->IsModified());
}

TEST(ProjectSetTest, RemovingAsksAsTheItemsRequire) {
    ScratchFolder scratch;
    ScriptedPrompter prompter;
    ProjectSet set;
    CProjectDoc* main = set.Create(scratch.File("Main.prj"), false);
    CProjectDoc* one = set.Create(scratch.File("One.prj"), true);
    set.SetActive(main);
    // Making Main active again before creating Two puts Two's reference in Main as well. The
    // four-child check below relies on both references being in Main's tree.
    CProjectDoc* two = set.Create(scratch.File("Two.prj"), true);
    ASSERT_TRUE(main && one && two);
    set.AddFiles(main->tree.get(), {"/x/file.c"});
    ProjectNode* heading = set.NewHeading(main->tree.get());
    set.AddFiles(heading, {"/x/inner.c"});
    // Main's tree holds the One and Two references, the heading and file.c, while inner.c sits
    // under the heading.
    ASSERT_EQ(main->tree->Children().size(), 4u);
    std::vector<ProjectNode*> titles = {set.ReferenceTo(one), set.ReferenceTo(two)};
    ASSERT_TRUE(titles[0] && titles[1]);
    std::vector<ProjectNode*> selection = titles;
    // file.c is last because sorting puts the branches ahead of the file.
    selection.push_back(main->tree->Children()[3].get()); // file.c
    // Clearing drops the setup's texts, so the checks below see only the removal's prompts.
    prompter.Clear();

    // The single question names only the two projects, not file.c. A No returns false and leaves
    // the tree and the open projects as they were.
    prompter.Script(PromptAnswer::No);
    EXPECT_FALSE(set.Remove(selection));
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"Remove the following 2 projects?\n\nOne\nTwo"});
    EXPECT_EQ(main->tree->Children().size(), 4u);
    EXPECT_EQ(set.Projects().size(), 3u);

    // With Yes, all three selected items go and both sub-projects close, leaving Main with only
    // its heading.
    prompter.Script(PromptAnswer::Yes);
    EXPECT_TRUE(set.Remove(selection));
    EXPECT_EQ(Names(*main->tree), std::vector<std::string>{"New heading"});
    EXPECT_EQ(set.Projects().size(), 1u);

    // A heading with children asks, No being the default.
    prompter.Clear();
    EXPECT_TRUE(set.Remove({heading}));
    // Requests counts the questions asked: one here, for the heading that still holds inner.c.
    ASSERT_EQ(prompter.Requests().size(), 1u);
    EXPECT_EQ(prompter.Texts()[0], "Remove heading 'New heading' and\neverything in it?");
    EXPECT_EQ(main->tree->Children().size(), 1u);
}

TEST(ProjectSetTest, CopyingRefusesFilesTheTargetProjectHolds) {
    ScratchFolder scratch;
    ScriptedPrompter prompter;
    ProjectSet set;
    CProjectDoc* project = set.Create(scratch.File("P.prj"), false);
    ProjectNode* from = set.NewHeading(project->tree.get());
    set.AddFiles(from, {"/x/a.c", "/x/b.c"});
    ProjectNode* to = set.NewHeading(project->tree.get());
    // With the last argument false this is a copy into another heading of the same project. a.c is
    // already in P, so nothing is copied and 0 comes back.
    EXPECT_EQ(set.CopyItems({from->Children()[0].get()}, to, false), 0);
    ASSERT_EQ(prompter.Texts().size(), 1u);
    EXPECT_EQ(prompter.Texts()[0],
              "The following files were not copied since they are already the target project...\n\na.c");
    // Moving the same file inside the project is allowed: it leaves from and lands in to.
    EXPECT_EQ(set.CopyItems({from->Children()[0].get()}, to, true), 1);
    EXPECT_EQ(Names(*to), std::vector<std::string>{"a.c"});
    EXPECT_EQ(Names(*from), std::vector<std::string>{"b.c"});
}

TEST(ProjectSetTest, MovingCarriesWholeBranchesAndRefusesWhatCannotGo) {
    ScratchFolder scratch;
    ScriptedPrompter prompter;
    ProjectSet set;
    CProjectDoc* main = set.Create(scratch.File("Main.prj"), false);
    ProjectNode* src = set.NewHeading(main->tree.get());
    src->item.name = "src";
    ProjectNode* inner = set.NewHeading(src);
    set.AddFiles(inner, {"/x/deep.c"});
    // Collapsing inner lets the move below check that the expanded state travels with the branch.
    inner->expanded = false;
    CProjectDoc* lib = set.Create(scratch.File("Lib.prj"), true);
    ASSERT_TRUE(main && lib);
    ProjectNode* reference = set.ReferenceTo(lib);
    ASSERT_NE(reference, nullptr);
    // Clearing both modified flags lets the refused calls below show that they changed nothing.
    main->SetModified(false);
    lib->SetModified(false);

    // Into itself, below itself, onto its own parent, a project's own title, and a sub-project's
    // title into that sub-project: nothing moves.
    EXPECT_EQ(set.CopyItems({src}, inner, true), 0);
    EXPECT_EQ(set.CopyItems({src}, src, true), 0);
    EXPECT_EQ(set.CopyItems({inner}, src, true), 0);
    EXPECT_EQ(set.CopyItems({main->tree.get()}, lib->tree.get(), true), 0);
    EXPECT_EQ(set.CopyItems({reference}, lib->tree.get(), true), 0);
    // Neither project being marked modified shows that each refused call left both trees
    // untouched.
    EXPECT_FALSE(main->IsModified() || lib->IsModified());

    // The heading and a file below it, both selected, move once: into the other project, with
    // the heading's expanded state; both projects are changed.
    ProjectNode* deep = inner->Children()[0].get();
    // deep is selected along with its ancestor inner but travels inside inner's branch. The count
    // is 1, and deep is not moved a second time.
    EXPECT_EQ(set.CopyItems({inner, deep}, lib->tree.get(), true), 1);
    ASSERT_EQ(Names(*lib->tree), std::vector<std::string>{"New heading"});
    const ProjectNode& moved = *lib->tree->Children()[0];
    EXPECT_FALSE(moved.expanded);
    EXPECT_EQ(Names(moved), std::vector<std::string>{"deep.c"});
    // src is left empty because inner was its only child.
    EXPECT_TRUE(src->Children().empty());
    EXPECT_TRUE(main->IsModified() && lib->IsModified());

    // A copy leaves the original, and a copied branch is a copy all the way down.
    EXPECT_EQ(set.CopyItems({lib->tree->Children()[0].get()}, src, false), 1);
    ASSERT_EQ(src->Children().size(), 1u);
    // Different node pointers with equal items show that the copy cloned the child rather than
    // sharing nodes with the source.
    EXPECT_NE(src->Children()[0]->Children()[0].get(), moved.Children()[0].get());
    EXPECT_EQ(src->Children()[0]->Children()[0]->item, moved.Children()[0]->item);
    // Neither the refusals nor the moves raised any message.
    EXPECT_TRUE(prompter.Texts().empty()) << prompter.Texts().front();
}

TEST(ProjectSetTest, WithoutAutosortItemsKeepTheOrderTheyCameIn) {
    ScratchFolder scratch;
    ScriptedPrompter prompter;
    ProjectSet set;
    // With autosort off, AddFiles and NewHeading append in arrival order, so the heading stays
    // last.
    set.autosort = false;
    CProjectDoc* project = set.Create(scratch.File("P.prj"), false);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(set.AddFiles(project->tree.get(), {"/s/b", "/s/A", "/s/a"}), 3);
    set.NewHeading(project->tree.get());
    EXPECT_EQ(Names(*project->tree), (std::vector<std::string>{"b", "A", "a", "New heading"}));
    // Saving writes the tree so that a second set can read it back.
    ASSERT_TRUE(set.Save(project));

    // Read back in the file's order; with autosort the same file comes sorted.
    ProjectSet again;
    again.autosort = false;
    ASSERT_NE(again.Open(scratch.File("P.prj"), true), nullptr);
    EXPECT_EQ(Names(*again.Main()->tree), (std::vector<std::string>{"b", "A", "a", "New heading"}));
    ProjectSet sorted;
    ASSERT_NE(sorted.Open(scratch.File("P.prj"), true), nullptr);
    // With autosort on, the same file is re-sorted on opening: the heading first, then the files
    // as A, a, b.
    EXPECT_EQ(Names(*sorted.Main()->tree), (std::vector<std::string>{"New heading", "A", "a", "b"}));
}

TEST(ProjectSetTest, FtpFilesAreRefusedOnlyForTheSameSiteAndUser) {
    ScratchFolder scratch;
    ScriptedPrompter prompter;
    ProjectSet set;
    CProjectDoc* project = set.Create(scratch.File("P.prj"), false);
    ASSERT_NE(project, nullptr);
    ProjectNode* title = project->tree.get();
    // Both paths share one site and user. Items are named by the last path part and sorted, so a.c
    // comes before b.c.
    EXPECT_EQ(set.AddFtpFiles(title, "h:2121", "u", "pw", {"/dir/b.c", "/a.c"}), 2);
    EXPECT_EQ(Names(*title), (std::vector<std::string>{"a.c", "b.c"}));
    // The stored item keeps the remote path, site, user and password given to AddFtpFiles.
    EXPECT_EQ(title->Children()[1]->item,
              (CProjectItem{kItemFtpFile, "b.c", "/dir/b.c", "h:2121", "u", "pw"}));
    // The same path for another user, or as a local file, is another file.
    EXPECT_EQ(set.AddFtpFiles(title, "h:2121", "v", "", {"/a.c"}), 1);
    EXPECT_EQ(set.AddFiles(title, {"/a.c"}), 1);
    EXPECT_TRUE(prompter.Texts().empty());
    // Same site, user and path with a different password still counts as a duplicate, so the
    // password takes no part in the match.
    EXPECT_EQ(set.AddFtpFiles(title, "h:2121", "u", "other", {"/a.c"}), 0);
    // The report writes an FTP entry as //user@site//path.
    EXPECT_EQ(
        prompter.Texts(),
        std::vector<std::string>{"The following file(s) are already in the 'P' project\n\n//u@h:2121//a.c"});

    // Saved and opened again: the site, user and password come back.
    ASSERT_TRUE(set.Save(project));
    ProjectSet again;
    ASSERT_NE(again.Open(scratch.File("P.prj"), true), nullptr);
    // Comparing the whole trees covers the FTP fields read back from the file.
    EXPECT_TRUE(*again.Main()->tree == *project->tree);
}

} // namespace
} // namespace korv
