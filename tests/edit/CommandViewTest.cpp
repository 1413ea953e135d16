// Commands that change no text: the mate, opening the file at the cursor, quoting the next
// key, cancel, and the commands handed to the application and to find and replace.
#include "CommandFixture.h"

#include "edit/CommandHost.h"
#include "edit/CommandIds.h"
#include "edit/ViewActions.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "search/FindSettings.h"
#include "support/LanguageFromText.h"
#include "syntax/MatchRule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace korv {
namespace {

using test::CommandFixture;

class RecordingHost : public CommandHost {
public:
    RecordingHost() { SetCommandHost(this); }
    ~RecordingHost() override { SetCommandHost(nullptr); }
    void ShowFindDialog(CTextView&) override { calls.push_back("find"); }
    void ShowReplaceDialog(CTextView&) override { calls.push_back("replace"); }
    bool OpenFile(const std::string& path) override {
        calls.push_back("open " + path);
        return true;
    }
    void CancelOperation() override { calls.push_back("cancel"); }
    std::vector<std::string> calls;
};

TEST(CommandViewTest, GotoMatePassesTheRulesAndDirectionAndMovesOrSelects) {
    const test::LanguageFromText language("[L]\nmatch ( )\n");
    ASSERT_TRUE(language.Ok());

    // Forward from the open to its close; from the close back to its open, selecting.
    CommandFixture f("x = |(a + (b));");
    f.Doc().SetLanguage(language.Get());
    EXPECT_TRUE(f.Run(kCmdGotoMate));
    EXPECT_EQ(f.State(), "x = (a + (b)|);");
    EXPECT_TRUE(f.Run(kCmdGotoMateExtend));
    EXPECT_EQ(f.State(), "x = |(a + (b)^);");
    f.Load("x| = 1;");
    f.Doc().SetLanguage(language.Get());
    EXPECT_FALSE(f.Run(kCmdGotoMate)); // no rule applies here
    f.Doc().SetLanguage(nullptr);
}

TEST(CommandViewTest, OpenFileAtCursorLooksBesideTheDocumentThenInTheCurrentFolder) {
    RecordingHost host;
    ScriptedPrompter prompter;
    char pattern[] = "/tmp/korv-open-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string beside = JoinPath(folder, "util.h");
    std::ofstream(beside) << "x";
    std::ofstream(JoinPath(folder, "here.txt")) << "x";

    CommandFixture f("#include \"ut|il.h\"\nsee here.txt, line 3");
    f.Doc().SetPathName(JoinPath(folder, "main.c"));
    EXPECT_TRUE(f.Run(kCmdOpenFileAtCursor));
    f.View().SetCursor({1, 6});
    const std::string previous = CurrentFolder();
    ASSERT_EQ(chdir(folder.c_str()), 0);
    f.Doc().SetPathName("");
    EXPECT_TRUE(f.Run(kCmdOpenFileAtCursor)); // "here.txt," without the comma, from the current folder
    ASSERT_EQ(chdir(previous.c_str()), 0);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0], "open " + beside);
    EXPECT_EQ(host.calls[1], "open " + JoinPath(folder, "here.txt"));
    // A name that is nowhere: the user is told, nothing opens.
    f.View().SetCursor({1, 1});
    EXPECT_FALSE(f.Run(kCmdOpenFileAtCursor));
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"Cannot find the file 'see'."}));
    std::remove(beside.c_str());
    std::remove(JoinPath(folder, "here.txt").c_str());
    rmdir(folder.c_str());
}

TEST(CommandViewTest, QuoteNextKeyCancelInsertModeAndTheApplicationsCommands) {
    RecordingHost host;
    CommandFixture f("a^bc|");
    EXPECT_TRUE(f.Run(kCmdQuoteNextKey));
    EXPECT_TRUE(f.View().EditState().quoteNextKey);
    EXPECT_TRUE(f.Run(kCmdCancel));
    EXPECT_FALSE(f.View().EditState().quoteNextKey);
    EXPECT_EQ(f.State(), "abc|");
    EXPECT_TRUE(f.Run(kCmdToggleInsertMode));
    EXPECT_TRUE(f.View().IsOverwrite());
    f.Run(kCmdFindDlg);
    f.Run(kCmdReplaceDlg);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"cancel", "find", "replace"}));
    // Find next and previous search for the current find text; with none yet they open the
    // find dialog.
    const FindSettings saved = AppFindSettings();
    AppFindSettings() = FindSettings();
    host.calls.clear();
    EXPECT_FALSE(f.Run(kCmdFindNext));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"find"}));
    f.Load("|a b a b");
    FindSettings::AddToHistory(AppFindSettings().findTexts, "b");
    EXPECT_TRUE(f.Run(kCmdFindNext));
    EXPECT_TRUE(f.Run(kCmdFindNext));
    EXPECT_EQ(f.State(), "a b a ^b|");
    EXPECT_TRUE(f.Run(kCmdFindPrev));
    EXPECT_EQ(f.State(), "a ^b| a b");
    AppFindSettings() = saved;
    EXPECT_FALSE(f.Doc().GetUndoManager().CanUndo());
}

} // namespace
} // namespace korv
