// What each kind of action writes into a recorded macro, and that the positional forms, read
// back as ReplaceText calls, redo the same edit.
#include "CommandFixture.h"

#include "document/ActionRecorder.h"
#include "edit/CommandIds.h"
#include "edit/CommandReplaceAll.h"
#include "edit/MacroText.h"
#include "edit/PositionActions.h"
#include "search/FindOptions.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace korv {
namespace {

using test::CommandFixture;

// Claims to be recording always and keeps, side by side and in order, the macro text and command
// id of each action it is given.
class TextRecorder : public ActionRecorder {
public:
    bool IsRecording() const override { return true; }
    void RecordAction(const EditAction& action) override {
        texts.push_back(action.MacroText());
        ids.push_back(action.CommandId());
    }
    std::vector<std::string> texts;
    std::vector<int> ids;
};

class MacroTextTest : public ::testing::Test {
protected:
    // TearDown unhooks the recorder because m_recorder, declared after m_f, is destroyed first and
    // the undo manager would otherwise keep a pointer to it.
    void SetUp() override { m_f.Doc().GetUndoManager().SetRecorder(&m_recorder); }
    void TearDown() override { m_f.Doc().GetUndoManager().SetRecorder(nullptr); }
    // Runs an action without going through a command; it is aimed at the fixture's view before the
    // document executes and records it.
    bool Execute(std::unique_ptr<EditAction> action) {
        action->SetTargetView(&m_f.View());
        return m_f.Doc().Execute(std::move(action));
    }
    CommandFixture m_f{"abc\ndef|"};
    TextRecorder m_recorder;
};

TEST_F(MacroTextTest, TypedCharactersAndCommandsWithoutArguments) {
    // Printable characters are written as TypeText with quote and backslash escaped, while the
    // control character 1 is written as TypeChar with its number; both keep the TypeChar id, as
    // the ids check shows.
    for (const char c : std::string("a\"\\\x01"))
        m_f.Run(kCmdTypeChar, {CommandArg::Number(static_cast<unsigned char>(c))});
    m_f.Run(kCmdTypeReturn);
    m_f.Run(kCmdTypeTab);
    m_f.Run(kCmdCursorLeftExtend);
    m_f.Run(kCmdDeleteWordLeft);
    m_f.Run(kCmdAlignCenter);
    // Quote, newline and tab are escaped inside the recorded string.
    m_f.Run(kCmdTypeText, {CommandArg::Text("say \"hi\"\n\tnow")});
    EXPECT_EQ(m_recorder.texts,
              (std::vector<std::string>{"TypeText (\"a\")", "TypeText (\"\\\"\")", "TypeText (\"\\\\\")",
                                        "TypeChar (1)", "TypeReturn()", "TypeTab()", "CursorLeftExtend()",
                                        "DeleteWordLeft()", "AlignCenter()",
                                        "TypeText (\"say \\\"hi\\\"\\n\\tnow\")"}));
    EXPECT_EQ(m_recorder.ids[0], kCmdTypeChar);
    EXPECT_EQ(m_recorder.ids[6], kCmdCursorLeftExtend);
}

TEST_F(MacroTextTest, PositionalFormsAreReplaceTextCallsWithOneBasedPositions) {
    m_f.Run(kCmdReplaceText, {CommandArg::Number(1), CommandArg::Number(2), CommandArg::Number(-1),
                              CommandArg::Number(-1), CommandArg::Text("x")});
    // The insertion at 0-based (0,1) is written one-based as the empty range (1,2) to (1,2)
    // holding the new text.
    Execute(std::make_unique<InsertTextAction>(TEXTPOS{0, 1}, "in"));
    // A deletion is a ReplaceText of its one-based range with empty text.
    Execute(std::make_unique<DeleteRangeAction>(TEXTRANGE{{0, 0}, {0, 1}}));
    EXPECT_EQ(m_recorder.texts, (std::vector<std::string>{"ReplaceText (1, 2, -1, -1, \"x\")",
                                                          "ReplaceText (1, 2, 1, 2, \"in\")",
                                                          "ReplaceText (1, 1, 1, 2, \"\")"}));
}

TEST_F(MacroTextTest, SearchesAndReplaceAll) {
    // The replace-all makes its replacement through the undo manager: the replacement is part
    // of the recorded ReplaceAll, not a line of its own.
    m_f.Run(kCmdFindText, {CommandArg::Text("a\"b"), CommandArg::Number(kFindDown | kFindIgnoreCase)});
    m_f.Run(kCmdFindNext);
    m_f.Run(kCmdReplaceAll,
            {CommandArg::Text("a"), CommandArg::Text("b"), CommandArg::Number(1), CommandArg::Number(1),
             CommandArg::Number(-1), CommandArg::Number(-1), CommandArg::Number(kFindDown)});
    ASSERT_EQ(m_recorder.texts.size(), 3u);
    EXPECT_EQ(m_recorder.texts[0], "FindText (\"a\\\"b\", 0x5)");
    EXPECT_EQ(m_recorder.texts[1], "FindNext()");
    EXPECT_EQ(m_recorder.texts[2], "ReplaceAll (\"a\", \"b\", 1, 1, -1, -1, 0x4)");
    // Restricted to the selection: each recorded line declares a range of its own.
    const CommandArgs inSelection = {CommandArg::Text("x"),
                                     CommandArg::Text("y"),
                                     CommandArg::Number(1),
                                     CommandArg::Number(1),
                                     CommandArg::Number(2),
                                     CommandArg::Number(1),
                                     CommandArg::Number(kFindInSelection | kFindDown)};
    // Run twice so the two lines can be compared: each declares a TEXTRANGE variable from
    // GetSelection and passes its four fields in place of positions.
    m_f.Run(kCmdReplaceAll, inSelection);
    m_f.Run(kCmdReplaceAll, inSelection);
    ASSERT_EQ(m_recorder.texts.size(), 5u);
    const std::regex form(
        R"(TEXTRANGE tr(\d+) = GetSelection\(\)\nReplaceAll \("x", "y", tr(\d+)\.start\.line, )"
        R"(tr(\d+)\.start\.col, tr(\d+)\.end\.line, tr(\d+)\.end\.col, 0x84\))");
    std::smatch first, second;
    ASSERT_TRUE(std::regex_match(m_recorder.texts[3], first, form)) << m_recorder.texts[3];
    ASSERT_TRUE(std::regex_match(m_recorder.texts[4], second, form)) << m_recorder.texts[4];
    // Groups 2 to 5 must repeat group 1, so each line uses only the variable it declared, and the
    // second number is one more than the first, so no name is declared twice.
    for (int i = 2; i <= 5; ++i) {
        EXPECT_EQ(first[i], first[1]);
        EXPECT_EQ(second[i], second[1]);
    }
    EXPECT_EQ(std::stoi(second[1]), std::stoi(first[1]) + 1);
    // Only the first replace-all changed the text: its "a" became "b".
    EXPECT_EQ(m_f.Bytes(), "bbc\ndef");
    m_f.Doc().Undo();
    EXPECT_EQ(m_f.Bytes(), "abc\ndef"); // the replacement was the replace-all's own
}

// Reads back the recorded ReplaceText statements and runs them: the forms a macro compiles.
std::vector<CommandArgs> ParseReplaceTexts(const std::string& text) {
    std::vector<CommandArgs> calls;
    // Groups 1 to 4 are signed numbers and group 5 is the quoted text, in which a backslash may
    // escape any character, quotes included.
    const std::regex call(R"re(ReplaceText \((-?\d+), (-?\d+), (-?\d+), (-?\d+), "((?:[^"\\]|\\.)*)"\))re");
    for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
        CommandArgs args;
        for (int i = 1; i <= 4; ++i)
            args.push_back(CommandArg::Number(std::stoi((*it)[i])));
        std::string literal = (*it)[5], value;
        for (size_t i = 0; i < literal.size(); ++i) {
            char c = literal[i];
            if (c == '\\' && i + 1 < literal.size()) {
                c = literal[++i];
                c = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
            }
            value += c;
        }
        args.push_back(CommandArg::Text(value));
        calls.push_back(args);
    }
    return calls;
}

TEST_F(MacroTextTest, RecordedPositionalEditsReplayToTheSameText) {
    const std::string original = "one two\nthree four\nfive";
    m_f.Load(original);
    const LineBuffer& buffer = m_f.Doc().Buffer();
    // The dragged text is taken from the buffer with kLineEndNone and given to the action together
    // with the source range and the copy flag.
    const auto drag = [&](TEXTPOS dest, TEXTRANGE source, bool copy) {
        Execute(std::make_unique<DragDropAction>(
            dest, source, buffer.CopyRange(source.start, source.end, kLineEndNone), copy));
    };
    drag({2, 2}, {{0, 4}, {1, 3}}, false); // a move forward over lines
    drag({0, 0}, {{1, 1}, {1, 4}}, false); // a move back
    drag({1, 0}, {{0, 0}, {0, 2}}, true);  // a copy
    // Carriage return, line feed, quote and tab in the inserted text exercise the escaping on the
    // way back in.
    Execute(std::make_unique<InsertTextAction>(TEXTPOS{0, 1}, "new\r\n\"line\"\t"));
    Execute(std::make_unique<DeleteRangeAction>(TEXTRANGE{{1, 2}, {2, 1}}));
    const std::string edited = m_f.Bytes();
    std::string recorded;
    // The recorded texts are joined into one string and scanned for every ReplaceText, as a macro
    // would read them.
    for (const std::string& text : m_recorder.texts)
        recorded += text + "\n";

    CommandFixture replay(original);
    // The calls run on a fresh document holding the original text; equal bytes at the end show
    // that the one-based positions and the escapes come back the same.
    for (const CommandArgs& args : ParseReplaceTexts(recorded))
        EXPECT_TRUE(replay.Run(kCmdReplaceText, args));
    EXPECT_EQ(replay.Bytes(), edited) << recorded;
}

} // namespace
} // namespace korv
