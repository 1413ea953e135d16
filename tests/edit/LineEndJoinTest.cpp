// Line ends where an edit joins lines, and the view's margins: a joined line keeps its own line
// end, undo gives every line its own back, word wrap breaks with the line end Return types, and
// word wrap and Align use the margins of the view they run in.
#include "CommandFixture.h"

#include "edit/CommandIds.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

using test::CommandFixture;

// "a\r\nxb\nc\rd": one line of each end, the last without one.
void LoadMixed(CommandFixture& f) {
    f.Load("a\nxb\nc\nd");
    LineBuffer& buffer = f.Doc().Buffer();
    buffer.SetLineEndKind(0, kLineEndDos);
    buffer.SetLineEndKind(1, kLineEndUnix);
    buffer.SetLineEndKind(2, kLineEndMac);
    f.Doc().SetFileType(kLineEndBinary);
}

TEST(LineEndJoin, AJoinedLineKeepsItsOwnEndAndUndoPutsEveryLineEndBack) {
    using A = CommandArg;
    const struct {
        TEXTPOS anchor, cursor;
        int command;
        CommandArgs args;
        const char* after;
    } cases[] = {
        {{0, 1}, {0, 1}, kCmdTypeDelete, {}, "axb\r\nc\rd"},
        {{1, 0}, {1, 0}, kCmdTypeBackspace, {}, "axb\r\nc\rd"},
        {{2, 0}, {2, 0}, kCmdTypeBackspace, {}, "a\r\nxbc\nd"},
        {{0, 1}, {2, 0}, kCmdTypeDelete, {}, "ac\r\nd"},
        // Joined with the last line, the line becomes the last one, without an end.
        {{1, 1}, {3, 0}, kCmdTypeDelete, {}, "a\r\nxd"},
        // Whole lines deleted: the line after them keeps its own end.
        {{1, 1}, {1, 1}, kCmdDeleteLine, {}, "a\r\nc\rd"},
        {{0, 0},
         {0, 0},
         kCmdReplaceText,
         {A::Number(1), A::Number(2), A::Number(2), A::Number(1), A::Text("Z")},
         "aZxb\r\nc\rd"},
        // A replacement that splits a line, undone by a join in the middle of a line.
        {{0, 0},
         {0, 0},
         kCmdReplaceAll,
         {A::Text("b"), A::Text("B\rB"), A::Number(1), A::Number(1), A::Number(-1), A::Number(-1),
          A::Number(0)},
         "a\r\nxB\rB\nc\rd"},
    };
    for (const auto& c : cases) {
        CommandFixture f;
        LoadMixed(f);
        const std::string before = f.Bytes();
        f.View().SetSelection(c.anchor, c.cursor);
        ASSERT_TRUE(f.Run(c.command, c.args)) << c.after;
        EXPECT_EQ(f.Bytes(), c.after);
        ASSERT_TRUE(f.Doc().Undo());
        EXPECT_EQ(f.Bytes(), before) << "undo of " << c.after;
        ASSERT_TRUE(f.Doc().Redo());
        EXPECT_EQ(f.Bytes(), c.after) << "redo";
        ASSERT_TRUE(f.Doc().Undo());
        EXPECT_EQ(f.Bytes(), before) << "second undo of " << c.after;
    }
}

void TypeChars(CommandFixture& f, const std::string& text) {
    for (const char c : text)
        f.Run(kCmdTypeChar, {CommandArg::Number(static_cast<unsigned char>(c))});
}

TEST(LineEndJoin, WordWrapBreaksWithTheLineEndReturnTypesAtTheViewsMargin) {
    for (const LineEndKind type : {kLineEndDos, kLineEndUnix, kLineEndMac}) {
        CommandFixture f;
        f.Doc().SetFileType(type);
        SetWordWrap(f.View(), true);
        SetRightMargin(f.View(), 10);
        TypeChars(f, "hello world again");
        const std::string end(LineEndText(type));
        EXPECT_EQ(f.Bytes(), "hello" + end + "world" + end + "again") << type;
        // Return puts the same end there.
        f.Run(kCmdTypeReturn);
        EXPECT_EQ(f.Bytes(), "hello" + end + "world" + end + "again" + end) << type;
    }
    // Another view of the settings' margin (71) does not wrap the same words.
    CommandFixture f;
    SetWordWrap(f.View(), true);
    TypeChars(f, "hello world again");
    EXPECT_EQ(f.Bytes(), "hello world again");
}

TEST(LineEndJoin, AlignUsesTheViewsMargins) {
    CommandFixture f("one two three |four five six");
    f.Prefs().EditValues().insertSpaces = false;
    SetLeftMargin(f.View(), 2);
    SetRightMargin(f.View(), 12);
    ASSERT_TRUE(f.Run(kCmdAlignLeft));
    EXPECT_EQ(f.Bytes(), "  one two\n  three four\n  five six");
    ASSERT_TRUE(f.Run(kCmdAlignRight));
    EXPECT_EQ(f.Bytes(), "\t one two\n  three four\n\tfive six"); // tabs of 4 where they fit
    // The settings' margins, for a view that has not set its own.
    CommandFixture g("one two three |four five six");
    g.Prefs().EditValues().lhsMargin = 0;
    g.Prefs().EditValues().rhsMargin = 15;
    ASSERT_TRUE(g.Run(kCmdAlignLeft));
    EXPECT_EQ(g.Bytes(), "one two three\nfour five six");
}

} // namespace
} // namespace korv
