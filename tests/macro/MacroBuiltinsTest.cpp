// The macro built-ins on a real document and view: macro source compiled and run on the machine
// with the editor's host, compared with what the same commands do when a key runs them.
#include "MacroCompilerSupport.h"
#include "edit/CommandFixture.h"

#include "edit/Clipboard.h"
#include "edit/CommandIds.h"
#include "edit/CommandRegistry.h"
#include "macro/MacroBuiltins.h"
#include "macro/MacroEditorHost.h"
#include "platform/Prompter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korv {
namespace {

using test::CommandFixture;
using test::CompiledMacro;

// The application's side as a test sees it: the fixture's view (or none) and a log of what was
// asked of the frame and the manager.
class TestSide : public MacroAppSide {
public:
    // The view every view built-in acts on; null is the case the no-view test checks.
    CTextView* view = nullptr;
    std::vector<std::string> macrosRun;
    // Counts of AppExit's close requests and of the state changes the host reports, checked
    // against the built-ins that cause them.
    int closeRequests = 0;
    int stateChanges = 0;

    CTextView* ActiveView() override { return view; }
    void RequestClose() override { ++closeRequests; }
    // Records the name only; the call is left unanswered, so no other macro runs.
    void RunMacro(const std::string& name, MacroBuiltinCall& call) override {
        (void)call;
        macrosRun.push_back(name);
    }
    void ViewStateChanged(CTextView& changed) override {
        (void)changed;
        ++stateChanges;
    }
};

struct RunOutcome {
    MacroRunResult run;
    std::string r; // the global r: its kind and text
};

// Compiles the source and runs it with the host over the fixture's view.
RunOutcome RunMacroOn(CommandFixture& fixture, TestSide& side, const std::string& source) {
    // A compile failure comes back as a Failed run carrying the compiler's messages, so through R
    // it reads "run ended: compile failed: ...".
    CompiledMacro m(source);
    if (!m.program)
        return {{MacroRunEnd::Failed, "compile failed: " + m.Messages(), 0}, {}};
    MacroEditorHost host(side);
    MacroMachine machine(*m.program, &host);
    RunOutcome out;
    out.run = machine.Run();
    // A negative index means the source declares no global r. out.r then stays empty, which is
    // what R answers for macros that only act.
    const int r = m.compiler->GlobalIndex("r");
    if (r >= 0) {
        const MacroValue& v = machine.Global(static_cast<size_t>(r));
        // Kind name and text are joined by one space, as in INT 3, or STRING followed by the
        // quoted text, as in STRING "bc".
        out.r = std::string(MacroKindName(v.Kind())) + " " + v.Text();
    }
    (void)fixture;
    return out;
}

class MacroBuiltins : public ::testing::Test {
protected:
    void SetUp() override { side.view = &fixture.View(); }
    // A new text in a new view, which the macros then act on.
    void Load(const char* marked) {
        fixture.Load(marked);
        // Load makes a new view, so side must point at it again, or the built-ins would act on the
        // view it replaced.
        side.view = &fixture.View();
    }
    RunOutcome Run(const std::string& source) { return RunMacroOn(fixture, side, source); }
    // Any end but Finished becomes "run ended:" plus the message, so a failed run shows its reason
    // in the EXPECT_EQ diff instead of an empty r.
    std::string R(const std::string& source) {
        const RunOutcome out = Run(source);
        if (out.run.end != MacroRunEnd::Finished)
            return "run ended: " + out.run.message;
        return out.r;
    }

    CommandFixture fixture;
    TestSide side;
};

TEST_F(MacroBuiltins, NativeBuiltinsConvertPositionsAndAnswerAsDocumented) {
    // Prints the selection's start and end as line,column; the cases show these are one-based,
    // with the start before the end whichever way the selection was made.
    const std::string range =
        "string r; macro m() { TEXTRANGE t = GetSelection(); r = sprintf(\"%d,%d-%d,%d\", "
        "t.start.line, t.start.col, t.end.line, t.end.col); }";
    // This is itself a printf format: %s takes CursorGoto's arguments, and each %% becomes the
    // single % the macro's sprintf needs. goTo("2, 3") thus yields CursorGoto(2, 3) followed by
    // sprintf("%d %d,%d", ...).
    const std::string gotoThen =
        "string r; macro m() { bool ok = CursorGoto(%s); TEXTRANGE t = GetSelection(); "
        "r = sprintf(\"%%d %%d,%%d\", ok, t.start.line, t.start.col); }";
    const auto goTo = [&](const char* args) {
        char text[512];
        std::snprintf(text, sizeof text, gotoThen.c_str(), args);
        return std::string(text);
    };
    // GetLineCount("\r\r\n\n") sees a lone CR, a CR LF and an LF: three breaks, so four lines.
    // substr("abc", -1, 2) keeps the part of the window from -1 to 1 that exists, "a". "héllo" is
    // 6 bytes because é takes two, so the caret after é sits at column 4, and substr from 3 gives
    // "llo".
    const struct {
        const char* text; // marked fixture text
        std::string source;
        const char* expected;
    } cases[] = {
        // Positions: one-based in the macro, the selection normalised.
        {"|abc", range, "STRING \"1,1-1,1\""},
        {"ab^c\nd|e", range, "STRING \"1,3-2,2\""},
        {"ab|c\nd^e", range, "STRING \"1,3-2,2\""},
        {"abc\nde|f", goTo("1, 1"), "STRING \"1 1,1\""},
        {"abc\ndef|", goTo("2, 3"), "STRING \"1 2,3\""},
        // Out of the text: the nearest place, and false.
        {"abc\ndef|", goTo("5, 9"), "STRING \"0 2,4\""},
        {"abc\ndef|", goTo("0, 0"), "STRING \"0 1,1\""},
        {"abc\nd|ef", goTo("1, 9"), "STRING \"0 1,4\""},
        // GetLine counts from 0.
        {"first\nsecond|", "string r; macro m() { r = GetLine(0); }", "STRING \"first\""},
        {"first\nsecond|", "string r; macro m() { r = GetLine(1) + GetLine(2) + GetLine(-1); }",
         "STRING \"second\""},
        {"|", "string r; macro m() { r = GetLine(0); }", "STRING \"\""},
        {"a^b\nc|d", "string r; macro m() { r = GetSelText(); }", "STRING \"b\nc\""},
        {"|ab", "string r; macro m() { r = GetSelText(); }", "STRING \"\""},
        // Line counts: CR LF once, a lone CR or LF each.
        {"|", "int r; macro m() { r = GetLineCount(\"a\\r\\nb\\nc\"); }", "INT 3"},
        {"|", "int r; macro m() { r = GetLineCount(\"\"); }", "INT 1"},
        {"|", "int r; macro m() { r = GetLineCount(\"\\r\\r\\n\\n\"); }", "INT 4"},
        // substr: what of the window exists.
        {"|", "string r; macro m() { r = substr(\"abc\", 1, 10); }", "STRING \"bc\""},
        {"|", "string r; macro m() { r = substr(\"abc\", 3, 1); }", "STRING \"\""},
        {"|", "string r; macro m() { r = substr(\"abc\", -1, 2); }", "STRING \"a\""},
        {"|", "string r; macro m() { r = substr(\"abc\", 1, -1); }", "STRING \"\""},
        {"|", "string r; macro m() { r = substr(\"abc\", 2147483647, 2147483647); }", "STRING \"\""},
        {"|", "string r; macro m() { r = substr(\"abc\", -2147483647, 2147483647); }", "STRING \"\""},
        // Searching and comparing.
        {"|",
         "string r; macro m() { r = sprintf(\"%d %d %d %d\", strpos(\"banana\", \"an\"), "
         "strrpos(\"banana\", \"an\"), strpos(\"abc\", \"x\"), strrpos(\"abc\", \"x\")); }",
         "STRING \"1 3 -1 -1\""},
        {"|",
         "string r; macro m() { r = sprintf(\"%d %d %d %d\", strcmp(\"a\", \"b\"), strcmp(\"abc\", \"ABC\"), "
         "stricmp(\"ÀBC\", \"àbc\"), stricmp(\"a\", \"B\")); }",
         "STRING \"-1 1 0 -1\""},
        // Lengths and offsets count bytes, as the columns do: a column from GetSelection takes
        // substr to the caret's place in GetLine.
        {"|",
         "string r; macro m() { string s = \"héllo\"; r = sprintf(\"%d %d %d\", strlen(s), strlen(\"\"), "
         "strpos(s, \"l\")); }",
         "STRING \"6 0 3\""},
        {"hé|llo",
         "string r; macro m() { TEXTRANGE t = GetSelection(); r = substr(GetLine(0), t.start.col - 1, 99); }",
         "STRING \"llo\""},
        {"|", "string r; macro m() { r = strupr(\"héllo ß\") + strlwr(\"ÀBC\"); }", "STRING \"HÉLLO ßàbc\""},
        // Numbers from text.
        {"|",
         "string r; macro m() { r = sprintf(\"%d %d %d %d\", atoi(\"  -42abc\"), atoi(\"x1\"), "
         "atoi(\"99999999999\"), atoi(\"+7\")); }",
         "STRING \"-42 0 2147483647 7\""},
        {"|",
         "string r; macro m() { r = sprintf(\"%g %g %g %g\", atof(\"3.5e2x\"), atof(\"abc\"), "
         "atof(\" -0.25\"), atof(\"1e999\")); }",
         "STRING \"350 0 -0.25 inf\""},
        // The two sprintf cases of the language's description.
        {"|", "string r; macro m() { r = sprintf(\"%5.2f|%-3d|%s|%c\", 3.14159, 7, \"x\", 'y'); }",
         "STRING \" 3.14|7  |x|y\""},
        {"|", "string r; macro m() { r = sprintf(\"%d %d\", 1); }", "STRING \"1 0\""},
    };
    // Each case loads its own text, so no case sees a caret or selection that another case left.
    for (const auto& c : cases) {
        Load(c.text);
        EXPECT_EQ(R(c.source), c.expected) << c.text << "\n" << c.source;
    }
}

// GetTitle is the last part of the path, with the folder's space kept in GetPath.
TEST_F(MacroBuiltins, TitleAndPathAreTheDocuments) {
    fixture.Doc().SetPathName("/tmp/some folder/notes.txt");
    EXPECT_EQ(R("string r; macro m() { r = GetTitle() + \"|\" + GetPath(); }"),
              "STRING \"notes.txt|/tmp/some folder/notes.txt\"");
}

// There are four calls but three state changes: each of the three mode setters reports one, and
// SelectAll reports none.
TEST_F(MacroBuiltins, StateBuiltinsSetTheViewAndTheDocument) {
    Load("\tab|c");
    EXPECT_EQ(R("macro m() { SetOverwriteMode(1); SetWordWrap(true); SetReadOnly(1); SelectAll(); }"), "");
    EXPECT_TRUE(fixture.View().IsOverwrite());
    EXPECT_TRUE(WordWrapOn(fixture.View()));
    EXPECT_TRUE(fixture.Doc().IsReadOnly());
    EXPECT_EQ(fixture.State(), "^\tabc|");
    EXPECT_EQ(side.stateChanges, 3);
    // Read-only refuses the typing that follows; switching back lets it in.
    EXPECT_EQ(R("macro m() { CursorGoto(1, 1); TypeText(\"x\"); }"), "");
    EXPECT_EQ(fixture.Bytes(), "\tabc");
    EXPECT_EQ(R("macro m() { SetReadOnly(0); SetOverwriteMode(0); SetWordWrap(0); TypeText(\"x\"); }"), "");
    EXPECT_EQ(fixture.Bytes(), "x\tabc");
    EXPECT_FALSE(fixture.View().IsOverwrite());
    EXPECT_FALSE(WordWrapOn(fixture.View()));
}

// SetLeftMargin(5) answers 4, and SetRightMargin(0) answers 6, the caret's display column. The
// negative calls change nothing and answer the margins in force, which the view then keeps as its
// own.
TEST_F(MacroBuiltins, MarginsAreTheViewsOwnAndAnswerTheColumnInForce) {
    fixture.Prefs().EditValues().lhsMargin = 2;
    fixture.Prefs().EditValues().rhsMargin = 60;
    Load("\tab|c");
    CTextView other(fixture.Doc(), &fixture.Prefs());
    // 0 takes the caret's display column (a tab of 4, then two characters).
    EXPECT_EQ(R("string r; macro m() { r = sprintf(\"%d %d %d %d\", SetLeftMargin(5), SetRightMargin(0), "
                "SetLeftMargin(-3), SetRightMargin(-1)); }"),
              "STRING \"4 6 4 6\"");
    EXPECT_EQ(LeftMargin(fixture.View()), 4);
    EXPECT_EQ(RightMargin(fixture.View()), 6);
    // Another view keeps the settings'.
    EXPECT_EQ(LeftMargin(other), 2);
    EXPECT_EQ(RightMargin(other), 60);
    // A new setting applies to every view again.
    fixture.Prefs().EditValues().rhsMargin = 50;
    // Only the setting that changed overrides the view's own value: the right margin follows the
    // new 50, while the left stays at the view's 4.
    EXPECT_EQ(RightMargin(fixture.View()), 50);
    EXPECT_EQ(LeftMargin(fixture.View()), 4);
}

// AppExit ends the run as Stopped, not Failed, so the assignment after it never runs and r stays
// 1.
TEST_F(MacroBuiltins, AppExitStopsTheRunAndAsksTheFrameToClose) {
    const RunOutcome out = Run("int r = 0; macro m() { r = 1; AppExit(); r = 2; }");
    EXPECT_EQ(out.run.end, MacroRunEnd::Stopped);
    EXPECT_EQ(out.r, "INT 1");
    EXPECT_EQ(side.closeRequests, 1);
}

TEST_F(MacroBuiltins, RunMacroGoesToTheManagerByName) {
    // The C++ literal holds four backslashes and the macro string two, so the name passed on has
    // one. An empty name is passed on as well.
    EXPECT_EQ(R("macro m() { RunMacro(\"tools\\\\tidy\"); RunMacro(\"\"); }"), "");
    EXPECT_EQ(side.macrosRun, (std::vector<std::string>{"tools\\tidy", ""}));
}

// Export writes the HTML file, while the PDF kind writes nothing and the run still finishes.
TEST_F(MacroBuiltins, FileSaveAsAndExportWriteRealFiles) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "korv-builtins-files";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Load("int x;\nreturn|");
    ScriptedPrompter prompter;
    const std::string saved = (dir / "saved.c").string();
    const std::string page = (dir / "page.html").string();
    EXPECT_EQ(R("macro m() { FileSaveAs(\"" + saved + "\"); Export(\"" + page + "\", \"HTML\"); Export(\"" +
                (dir / "other.pdf").string() + "\", \"PDF\"); }"),
              "");
    std::ifstream in(saved, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "int x;\nreturn");
    EXPECT_EQ(fixture.Doc().PathName(), saved);
    EXPECT_FALSE(fixture.Doc().IsModified());
    EXPECT_TRUE(std::filesystem::exists(page));
    EXPECT_GT(std::filesystem::file_size(page), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "other.pdf"));

    // A save that fails ends the run (what follows must not go on as if it had been saved); the
    // text and the document's file are kept.
    Load("changed|");
    fixture.Doc().SetPathName(saved);
    fixture.Doc().SetModified(true);
    // The failing save stops the run at once, so r keeps 0, and the text, the path and the
    // modified flag stay as they were.
    const RunOutcome out =
        Run("int r = 0; macro m() { FileSaveAs(\"" + (dir / "missing" / "x.c").string() + "\"); r = 1; }");
    EXPECT_EQ(out.run.end, MacroRunEnd::Failed);
    EXPECT_NE(out.run.message.find("missing/x.c"), std::string::npos) << out.run.message;
    EXPECT_EQ(out.r, "INT 0");
    EXPECT_EQ(fixture.Bytes(), "changed");
    EXPECT_EQ(fixture.Doc().PathName(), saved);
    EXPECT_TRUE(fixture.Doc().IsModified());
    std::filesystem::remove_all(dir);
}

// With no view, view built-ins answer empty text, 0, or the range 1,1-1,1, and edits do nothing,
// while strlen and strupr still work. The document behind the detached view is left unchanged,
// with no undo step.
TEST_F(MacroBuiltins, WithNoActiveViewViewBuiltinsDoNothingAndTextFunctionsWork) {
    Load("some |text");
    side.view = nullptr;
    EXPECT_EQ(
        R("string r; macro m() { TEXTRANGE t = GetSelection(); "
          "r = sprintf(\"%s|%s|%s|%s|%d|%d|%d|%d,%d-%d,%d|%d|%d|%s\", GetSelText(), GetLine(0), GetTitle(), "
          "GetPath(), CursorGoto(1, 1), FindText(\"text\", 0), "
          "ReplaceAll(\"t\", \"T\", 1, 1, -1, -1, 0), t.start.line, t.start.col, t.end.line, t.end.col, "
          "SetLeftMargin(3), strlen(\"abc\"), strupr(\"ok\")); "
          "TypeText(\"x\"); TypeReturn(); SelectAll(); ClipboardCut(); SetReadOnly(1); SetWordWrap(1); "
          "FileSaveAs(\"/nowhere/x\"); Export(\"/nowhere/y\", \"HTML\"); }"),
        "STRING \"||||0|0|0|1,1-1,1|0|3|OK\"");
    EXPECT_EQ(fixture.State(), "some |text");
    EXPECT_FALSE(fixture.Doc().IsReadOnly());
    EXPECT_EQ(fixture.Doc().GetUndoManager().UndoCount(), 0u);
}

// ---- Command built-ins against the key path ----------------------------------------------------

struct Snapshot {
    // The text with its selection marks, the raw bytes and two edit modes: what a command may
    // change apart from the clipboard and the undo.
    std::string state;
    std::string bytes;
    bool overwrite;
    bool quoteNext;
    // Defaulted equality lets EXPECT_EQ compare whole snapshots; the << below prints them on
    // failure.
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(CommandFixture& f) {
    return {f.State(), f.Bytes(), f.View().IsOverwrite(), f.View().EditState().quoteNextKey};
}

std::ostream& operator<<(std::ostream& out, const Snapshot& s) {
    return out << "[" << s.state << "] overwrite " << s.overwrite << " quote " << s.quoteNext;
}

// Runs one call both ways on the same start: through a macro, and through RunCommand as a key
// does; then undoes once both ways. The text, caret, modes and the undo must agree.
void ExpectSameAsKeys(const char* start, const std::string& call, int id, const CommandArgs& args,
                      const char* expectedResult = nullptr) {
    // Static so that it outlives every call; each call installs it and removes it again at the
    // end.
    static MemoryClipboard clipboard;
    SetClipboard(&clipboard);
    CommandFixture byMacro(start);
    CommandFixture byKey(start);
    TestSide side;
    side.view = &byMacro.View();

    // Both runs start from the same clipboard text, so paste commands insert the same thing and
    // cut or copy results can be compared.
    clipboard.SetText("clip");
    const RunOutcome out =
        RunMacroOn(byMacro, side, "string r; macro m() { r = sprintf(\"%d\", " + call + "); }");
    // If the call cannot stand as a sprintf argument, the run does not finish, and the call runs
    // again as a plain statement.
    const bool valueCall = out.run.end == MacroRunEnd::Finished;
    const RunOutcome plain = valueCall ? out : RunMacroOn(byMacro, side, "macro m() { " + call + "; }");
    ASSERT_EQ(plain.run.end, MacroRunEnd::Finished) << call << ": " << plain.run.message;
    std::string macroClip;
    clipboard.GetText(macroClip);

    clipboard.SetText("clip");
    int result = 0;
    // The key path sends the same id and arguments through RunCommand, which writes the command's
    // result into result.
    RunCommand(byKey.View(), id, args, &result);
    std::string keyClip;
    clipboard.GetText(keyClip);

    EXPECT_EQ(Take(byMacro), Take(byKey)) << call << " on " << start;
    EXPECT_EQ(macroClip, keyClip) << call;
    EXPECT_EQ(byMacro.Doc().GetUndoManager().UndoCount(), byKey.Doc().GetUndoManager().UndoCount()) << call;
    // Only calls given an expected value check it, against both the macro's r and the key path's
    // result.
    if (expectedResult) {
        EXPECT_EQ(out.r, std::string("STRING \"") + expectedResult + "\"") << call;
        EXPECT_EQ(std::to_string(result), expectedResult) << call;
    }
    // One undo each way must bring both documents to the same state again.
    byMacro.Doc().Undo();
    byKey.Doc().Undo();
    EXPECT_EQ(Take(byMacro), Take(byKey)) << call << " undone, on " << start;
    SetClipboard(nullptr);
}

TEST(MacroCommandBuiltins, EveryCommandWithoutArgumentsDoesWhatItsKeyDoes) {
    const char* starts[] = {
        "  one two\n\tthr|ee four five\nsix",
        "  one t^wo\n\tthree fo|ur five\n\nsix (seven)",
        "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma ta|u",
        "(a [b] |c)",
    };
    ScriptedPrompter prompter; // OpenFileAtCursor's message for a name that is no file
    int checked = 0;
    for (const MacroBuiltinSignature& s : MacroBuiltinSignatures()) {
        // Only calls taking no arguments are checked here, with ids 39000 to 39999 left out. The
        // count of 69 fails if the table gains or loses such a built-in.
        if ((s.id >= 39000 && s.id <= 39999) || std::string(s.parameters) != "()")
            continue;
        ++checked;
        for (const char* start : starts)
            ExpectSameAsKeys(start, std::string(s.name) + "()", s.id, {});
    }
    EXPECT_EQ(checked, 69);
}

TEST(MacroCommandBuiltins, CommandsWithArgumentsConvertThemAsKeysAndDialogsPassThem) {
    using A = CommandArg;
    const char* start = "one two\nthr|ee one\nfour";
    ExpectSameAsKeys(start, "TypeText(\"héllo\")", kCmdTypeText, {A::Text("héllo")});
    // TypeChar takes its character as a number, 65 here.
    ExpectSameAsKeys(start, "TypeChar(65)", kCmdTypeChar, {A::Number(65)});
    ExpectSameAsKeys(start, "ReplaceText(1, 2, 2, 3, \"Z\\nY\")", kCmdReplaceText,
                     {A::Number(1), A::Number(2), A::Number(2), A::Number(3), A::Text("Z\nY")});
    ExpectSameAsKeys(start, "FindText(\"one\", 0)", kCmdFindText, {A::Text("one"), A::Number(0)}, "1");
    ExpectSameAsKeys(start, "FindText(\"none\", 0)", kCmdFindText, {A::Text("none"), A::Number(0)}, "0");
    // The whole-text range finds four o's, in one, two, one and four.
    ExpectSameAsKeys(
        start, "ReplaceAll(\"o\", \"0\", 1, 1, -1, -1, 0)", kCmdReplaceAll,
        {A::Text("o"), A::Text("0"), A::Number(1), A::Number(1), A::Number(-1), A::Number(-1), A::Number(0)},
        "4");
    ExpectSameAsKeys(
        start, "ReplaceAll(\"o\", \"0\", 2, 1, 2, 5, 0)", kCmdReplaceAll,
        {A::Text("o"), A::Text("0"), A::Number(2), A::Number(1), A::Number(2), A::Number(5), A::Number(0)},
        "0");
}

TEST(MacroCommandBuiltins, ReplaceAllWithTheSelectionBitReplacesInTheSelectionWhateverTheRange) {
    CommandFixture fixture("aaa\na^aa\naa|a\naaa");
    TestSide side;
    side.view = &fixture.View();
    EXPECT_EQ(
        RunMacroOn(fixture, side, "int r; macro m() { r = ReplaceAll(\"a\", \"b\", 1, 1, -1, -1, 0x80); }").r,
        "INT 4");
    EXPECT_EQ(fixture.Bytes(), "aaa\nabb\nbba\naaa");
    fixture.Doc().Undo();
    EXPECT_EQ(fixture.Bytes(), "aaa\naaa\naaa\naaa");
    // An empty selection holds nothing to replace.
    fixture.Load("aa|a\naaa");
    side.view = &fixture.View();
    // An empty selection gives 0 replacements and leaves the bytes unchanged.
    EXPECT_EQ(
        RunMacroOn(fixture, side, "int r; macro m() { r = ReplaceAll(\"a\", \"b\", 1, 1, -1, -1, 0x80); }").r,
        "INT 0");
    EXPECT_EQ(fixture.Bytes(), "aaa\naaa");
}

} // namespace
} // namespace korv
