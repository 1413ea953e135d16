// Undo of every command in the registry puts the text back byte for byte (line ends of each
// kind included) and the selection as it was; redo brings the changed text back.
#include "CommandFixture.h"

#include "edit/Clipboard.h"
#include "edit/CommandIds.h"
#include "edit/CommandRegistry.h"
#include "platform/Prompter.h"

#include <gtest/gtest.h>

#include <random>

namespace korv {
namespace {

using test::CommandFixture;

// Lines with every kind of line end, tabs, indentation, words and punctuation.
void Fill(CommandFixture& f) {
    // The buffer is cleared and filled line by line so that each line carries its own line-end
    // kind (DOS, Unix, Mac, none) in one document.
    f.Load("");
    LineBuffer& buffer = f.Doc().Buffer();
    buffer.Clear();
    buffer.AppendLine("  first line\tof text, with words", kLineEndDos);
    buffer.AppendLine("", kLineEndUnix);
    buffer.AppendLine("\tsecond: MixedCase words_here (x)", kLineEndMac);
    buffer.AppendLine("        eight spaces", kLineEndDos);
    buffer.AppendLine("last line", kLineEndNone);
    f.Load(f.State()); // a fresh view on the filled text
}

// A starting selection; when anchor and cursor are equal, nothing is selected.
struct Start {
    TEXTPOS anchor;
    TEXTPOS cursor;
};

// Each registered command runs from seven starting selections, in insert and in overwrite mode, so
// fourteen fresh fixtures per command.
TEST(EditUndoTest, UndoOfEveryCommandRestoresTheTextByteForByte) {
    ScriptedPrompter quiet; // "Cannot find the file" from OpenFileAtCursor
    MemoryClipboard clipboard;
    SetClipboard(&clipboard);
    const Start starts[] = {
        {{0, 5}, {0, 5}},  // inside a word
        {{0, 0}, {0, 0}},  // start of the document
        {{4, 9}, {4, 9}},  // end of the document
        {{0, 14}, {2, 4}}, // a selection over lines
        {{3, 12}, {0, 3}}, // the other way round
        {{2, 1}, {2, 1}},  // after a tab
        {{1, 0}, {1, 0}},  // an empty line
    };
    // Counts only the runs that added an undo record; the final check expects more than 300.
    int changed = 0;
    for (const CommandInfo& info : Commands().All()) {
        for (const Start& start : starts) {
            for (const bool overwrite : {false, true}) {
                CommandFixture f;
                f.Prefs().EditValues().rhsMargin = 20;
                // Set before Fill, so the document is of the mixed kind while its lines keep their
                // own ends.
                f.Doc().SetFileType(kLineEndBinary);
                Fill(f);
                const LineBuffer& buffer = f.Doc().Buffer();
                // One digit per line for its line-end kind, taken before the command and compared
                // again after the undo.
                std::string kinds;
                for (int i = 0; i < buffer.LineCount(); ++i)
                    kinds += static_cast<char>('0' + buffer.LineEndKind(i));
                // Reset on every run because an earlier Cut or Copy may have replaced it; paste
                // commands then always insert the same two-line text.
                clipboard.SetText("pasted\nover two lines");
                f.View().SetOverwrite(overwrite);
                f.View().SetSelection(start.anchor, start.cursor);
                // With word wrap on and a right margin of 20, typing commands may also break
                // lines, and the undo must take the break back too.
                SetWordWrap(f.View(), true);
                const std::string before = f.Bytes();
                CommandArgs args;
                // Only these three commands get arguments; every other command runs with none.
                if (info.id == kCmdTypeChar)
                    args = {CommandArg::Number('q')};
                if (info.id == kCmdTypeText)
                    args = {CommandArg::Text("typed\r\ntext")};
                if (info.id == kCmdReplaceText)
                    args = {CommandArg::Number(1), CommandArg::Number(3), CommandArg::Number(3),
                            CommandArg::Number(2), CommandArg::Text("new\rtext")};
                // If the undo count does not change, the command recorded nothing, so the text
                // must be exactly as before.
                const size_t records = f.Doc().GetUndoManager().UndoCount();
                f.Run(info.id, args);
                if (f.Doc().GetUndoManager().UndoCount() == records) {
                    EXPECT_EQ(f.Bytes(), before) << info.name << " changed the text without an undo record";
                    continue;
                }
                ++changed;
                const std::string after = f.Bytes();
                // A recorded action that leaves the text as it was fails here.
                EXPECT_NE(after, before) << info.name;
                // ASSERT stops the test, so no later comparison runs on a document whose undo
                // failed.
                ASSERT_TRUE(f.Doc().Undo()) << info.name;
                EXPECT_EQ(f.Bytes(), before) << info.name;
                std::string kindsNow;
                for (int i = 0; i < buffer.LineCount(); ++i)
                    kindsNow += static_cast<char>('0' + buffer.LineEndKind(i));
                EXPECT_EQ(kindsNow, kinds) << info.name;
                // Undo restores the selection as well as the text, anchor and cursor separately.
                EXPECT_EQ(f.View().Anchor(), start.anchor) << info.name;
                EXPECT_EQ(f.View().Cursor(), start.cursor) << info.name;
                ASSERT_TRUE(f.Doc().Redo()) << info.name;
                EXPECT_EQ(f.Bytes(), after) << info.name;
            }
        }
    }
    // Cleared before the local clipboard is destroyed, so no registered pointer to it remains.
    SetClipboard(nullptr);
    // Most commands changed the text from most starting points.
    EXPECT_GT(changed, 300);
}

// A fixed seed of 1234 makes the 3000-step random walk the same on every run.
TEST(EditUndoTest, RandomCommandsUndoToTheOriginalAndRedoToTheEnd) {
    ScriptedPrompter quiet;
    MemoryClipboard clipboard;
    SetClipboard(&clipboard);
    std::mt19937 random(1234);
    std::vector<int> ids;
    for (const CommandInfo& info : Commands().All())
        ids.push_back(info.id);
    const std::vector<std::string> texts = {
        "x", "\r\n", "\t", "word", "\n\n", "\"q\"", std::string("\0\x7f\xff", 3)};
    CommandFixture f;
    f.Prefs().EditValues().rhsMargin = 12;
    f.Doc().SetFileType(kLineEndBinary);
    Fill(f);
    // The large capacity keeps every record, so undoing everything can reach the original text.
    f.Doc().GetUndoManager().SetCapacity(100000);
    SetWordWrap(f.View(), true);
    const std::string original = f.Bytes();
    for (int step = 0; step < 3000; ++step) {
        const LineBuffer& buffer = f.Doc().Buffer();
        // Positions may lie outside the text: lines from -1 to LineCount, columns from -2 to 37.
        const auto anywhere = [&] {
            const int line = static_cast<int>(random() % (buffer.LineCount() + 2)) - 1;
            return TEXTPOS{line, static_cast<int>(random() % 40) - 2};
        };
        if (random() % 4 == 0)
            f.View().SetSelection(anywhere(), anywhere());
        if (random() % 10 == 0)
            f.View().ToggleInsertMode();
        clipboard.SetText(texts[random() % texts.size()]);
        const int id = ids[random() % ids.size()];
        CommandArgs args;
        // Seven arguments per command, about two in three of them numbers from -2 to 9, the rest
        // texts that include line ends, a quote and control or high bytes.
        for (int i = 0; i < 7; ++i)
            args.push_back(random() % 3 ? CommandArg::Number(static_cast<int>(random() % 12) - 2)
                                        : CommandArg::Text(texts[random() % texts.size()]));
        f.Run(id, args);
        // Both sets of invariants are checked at steps 0, 100, 200 and so on.
        if (step % 100 == 0) {
            buffer.CheckInvariants();
            f.Doc().GetUndoManager().CheckInvariants();
        }
    }
    const std::string edited = f.Bytes();
    EXPECT_NE(edited, original);
    // More than 500 records shows the walk made many real changes.
    EXPECT_GT(f.Doc().GetUndoManager().UndoCount(), 500u);
    // Undoing every record returns to the original bytes, and redoing every record then returns to
    // the edited bytes.
    while (f.Doc().GetUndoManager().CanUndo())
        ASSERT_TRUE(f.Doc().Undo());
    EXPECT_EQ(f.Bytes(), original);
    while (f.Doc().GetUndoManager().CanRedo())
        ASSERT_TRUE(f.Doc().Redo());
    EXPECT_EQ(f.Bytes(), edited);
    f.Doc().Buffer().CheckInvariants();
    f.Doc().GetUndoManager().CheckInvariants();
    SetClipboard(nullptr);
}

// The cursor move between "xyz" and "!" does not split the typing: one undo removes all four
// characters.
TEST(EditUndoTest, TypedCharactersUndoAsOneStep) {
    CommandFixture f("ab|");
    for (const char c : std::string("xyz"))
        f.Run(kCmdTypeChar, {CommandArg::Number(c)});
    f.Run(kCmdCursorLeft);
    f.Run(kCmdTypeChar, {CommandArg::Number('!')});
    EXPECT_EQ(f.State(), "abxy!|z");
    f.Doc().Undo();
    EXPECT_EQ(f.State(), "ab|");
    f.Doc().Redo();
    EXPECT_EQ(f.Bytes(), "abxy!z");
}

// A second view edits the document and is then destroyed before the undo, which restores the text
// without touching the fixture's view.
TEST(EditUndoTest, UndoAfterTheViewIsGoneLeavesTheOtherViewsAlone) {
    CommandFixture f("ab|");
    auto temporary = std::make_unique<CTextView>(f.Doc(), &f.Prefs());
    temporary->SetCursor({0, 0});
    RunCommand(*temporary, kCmdTypeChar, {CommandArg::Number('y')});
    EXPECT_EQ(f.State(), "yab|");
    temporary.reset();
    // The action's view is gone: the undo restores the text and touches no view.
    EXPECT_TRUE(f.Doc().Undo());
    EXPECT_EQ(f.State(), "ab|");
}

} // namespace
} // namespace korv
