// Editing UTF-8 text: the caret, selections, word moves and deletions step over whole characters
// (a table, with the same keys on Windows-1252 bytes beside it), overwrite and case commands keep
// characters whole, and the clipboard carries characters in and out of both encodings.
#include "CommandFixture.h"

#include "edit/Clipboard.h"
#include "edit/CommandIds.h"
#include "edit/CommandRegistry.h"
#include "platform/Prompter.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

using test::CommandFixture;

// "é€日本🙂": two, three, three, three and four bytes.
constexpr const char* kSample = "\xc3\xa9\xe2\x82\xac\xe6\x97\xa5\xe6\x9c\xac\xf0\x9f\x99\x82";

struct StepCase {
    TextEncoding encoding;
    const char* before;
    int command;
    const char* after;
};

void PrintTo(const StepCase& c, std::ostream* out) {
    *out << EncodingName(c.encoding) << " " << Commands().NameFromId(c.command) << " on "
         << ::testing::PrintToString(std::string(c.before));
}

class CharacterStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(CharacterStepTest, StepsOverWholeCharacters) {
    const StepCase& c = GetParam();
    CommandFixture f;
    f.Doc().SetEncoding(c.encoding);
    f.Load(c.before);
    f.Run(c.command);
    EXPECT_EQ(f.State(), c.after);
}

constexpr TextEncoding U = TextEncoding::Utf8;
constexpr TextEncoding W = TextEncoding::Cp1252;

INSTANTIATE_TEST_SUITE_P(
    Table, CharacterStepTest,
    ::testing::Values(
        // Right and left over "é€日本🙂", the line's ends included.
        StepCase{U, "|\xc3\xa9\xe2\x82\xac", kCmdCursorRight, "\xc3\xa9|\xe2\x82\xac"},
        StepCase{U, "\xc3\xa9|\xe2\x82\xac", kCmdCursorRight, "\xc3\xa9\xe2\x82\xac|"},
        StepCase{U, "\xe6\x97\xa5|\xf0\x9f\x99\x82", kCmdCursorRight, "\xe6\x97\xa5\xf0\x9f\x99\x82|"},
        StepCase{U, "\xe6\x97\xa5\xf0\x9f\x99\x82|", kCmdCursorLeft, "\xe6\x97\xa5|\xf0\x9f\x99\x82"},
        StepCase{U, "\xe6\x97\xa5|\xe6\x9c\xac", kCmdCursorLeft, "|\xe6\x97\xa5\xe6\x9c\xac"},
        StepCase{U, "a\n|\xc3\xa9", kCmdCursorLeft, "a|\n\xc3\xa9"},
        // A combining mark goes with its letter; a stray byte is a character of its own.
        StepCase{U, "|e\xcc\x81x", kCmdCursorRight, "e\xcc\x81|x"},
        StepCase{U, "e\xcc\x81|x", kCmdCursorLeft, "|e\xcc\x81x"},
        StepCase{U, "a|\xff\xe6\x97", kCmdCursorRight, "a\xff|\xe6\x97"},
        StepCase{U, "a\xff|\xe6\x97", kCmdCursorRight, "a\xff\xe6|\x97"},
        // Selecting takes whole characters.
        StepCase{U, "|\xe6\x97\xa5\xe6\x9c\xac", kCmdCursorRightExtend, "^\xe6\x97\xa5|\xe6\x9c\xac"},
        StepCase{U, "\xf0\x9f\x99\x82|", kCmdCursorLeftExtend, "|\xf0\x9f\x99\x82^"},
        // Backspace and Delete remove one whole character.
        StepCase{U, "\xc3\xa9\xe2\x82\xac\xe6\x97\xa5\xe6\x9c\xac\xf0\x9f\x99\x82|", kCmdTypeBackspace,
                 "\xc3\xa9\xe2\x82\xac\xe6\x97\xa5\xe6\x9c\xac|"},
        StepCase{U, "\xc3\xa9\xe2\x82\xac|\xe6\x97\xa5", kCmdTypeBackspace, "\xc3\xa9|\xe6\x97\xa5"},
        StepCase{U, "\xc3\xa9|\xe2\x82\xac\xe6\x97\xa5", kCmdTypeDelete, "\xc3\xa9|\xe6\x97\xa5"},
        StepCase{U, "|\xf0\x9f\x99\x82x", kCmdTypeDelete, "|x"},
        StepCase{U, "xe\xcc\x81|", kCmdTypeBackspace, "x|"},
        StepCase{U,
                 "a|\xff"
                 "b",
                 kCmdTypeDelete, "a|b"},
        StepCase{U, "\xc3\xa9|\nx", kCmdTypeDelete, "\xc3\xa9|x"},
        // Words: letters of every script are word characters, other symbols punctuation.
        StepCase{U, "|h\xc3\xa9llo w\xc3\xb6rld", kCmdCursorWordRight, "h\xc3\xa9llo |w\xc3\xb6rld"},
        StepCase{U, "h\xc3\xa9llo w\xc3\xb6rld|", kCmdCursorWordLeft, "h\xc3\xa9llo |w\xc3\xb6rld"},
        StepCase{U,
                 "|\xe6\x97\xa5\xe6\x9c\xac \xe2\x82\xac"
                 "5",
                 kCmdCursorWordRight,
                 "\xe6\x97\xa5\xe6\x9c\xac |\xe2\x82\xac"
                 "5"},
        StepCase{U, "|\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e x", kCmdDeleteWordRight, "| x"},
        StepCase{U, "x \xc3\xa9t\xc3\xa9|", kCmdDeleteWordLeft, "x |"},
        // A Windows-1252 document steps byte by byte: the same bytes are two characters there.
        StepCase{W, "|\xc3\xa9", kCmdCursorRight, "\xc3|\xa9"},
        StepCase{W, "\xc3\xa9|", kCmdTypeBackspace, "\xc3|"},
        // ... and its letters ("é" 0xE9, "à" 0xE0) belong to words as they do in UTF-8.
        StepCase{W, "|d\xe9j\xe0 vu", kCmdCursorWordRight, "d\xe9j\xe0 |vu"}));

TEST(Utf8Editing, OverwriteAndTabReplaceWholeCharacters) {
    CommandFixture f;
    f.Load("|\xe6\x97\xa5\xe6\x9c\xac"
           "ab");
    f.Run(kCmdToggleInsertMode);
    f.Run(kCmdTypeText, {CommandArg::Text("\xc3\xa9x")});
    EXPECT_EQ(f.State(), "\xc3\xa9x|ab");
    f.Load("|\xf0\x9f\x99\x82z");
    f.Run(kCmdToggleInsertMode);
    f.Run(kCmdTypeTab);
    EXPECT_EQ(f.State(), "\t|z");
}

TEST(Utf8Editing, CaseCommandsChangeCharactersNotBytes) {
    struct Case {
        TextEncoding encoding;
        int command;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {U, kCmdSelectionUpper,
         "^stra\xc3\x9f"
         "e \xc3\xa9t\xc3\xa9 \xce\xb1\xd0\xb6|",
         "STRA\xc3\x9f"
         "E \xc3\x89T\xc3\x89 \xce\x91\xd0\x96"},
        {U, kCmdSelectionLower, "^\xc3\x89T\xc3\x89\xff|", "\xc3\xa9t\xc3\xa9\xff"},
        {U, kCmdSelectionToggleCase, "^\xc3\xa9X|", "\xc3\x89x"},
        {U, kCmdSelectionCapitalise, "^\xc3\xa9t\xc3\x89 \xc3\xa0|", "\xc3\x89t\xc3\xa9 \xc3\x80"},
        {W, kCmdSelectionUpper, "^\xe9t\xe9|", "\xc9T\xc9"},
    };
    for (const Case& c : cases) {
        CommandFixture f;
        f.Doc().SetEncoding(c.encoding);
        f.Load(c.before);
        f.Run(c.command);
        EXPECT_EQ(f.Bytes(), c.after) << Commands().NameFromId(c.command) << " on " << c.before;
    }
}

TEST(Utf8Editing, MacroColumnsInsideACharacterLandOnItsStart) {
    CommandFixture f;
    f.Load(std::string("|") + kSample);
    f.View().SetCursor({0, 4}); // the second byte of "€"
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{0, 2}));
    f.View().SetSelection({0, 6}, {0, 13}); // inside "日", inside "🙂"
    EXPECT_EQ(f.View().Anchor(), (TEXTPOS{0, 5}));
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{0, 11}));
    // The status column counts cells: "é€" one each, "日本" two each.
    EXPECT_EQ(f.View().StatusText(), "Ln 1/1, Col 7");
}

class Utf8ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { SetClipboard(&m_clipboard); }
    void TearDown() override { SetClipboard(nullptr); }
    MemoryClipboard m_clipboard;
    ScriptedPrompter m_prompter;
};

TEST_F(Utf8ClipboardTest, CopyGivesCharactersAndPasteTakesThemInEitherEncoding) {
    // Copied out of a Windows-1252 document, its bytes become the characters shown.
    CommandFixture f;
    f.Doc().SetEncoding(W);
    f.Load("^\xe9\x80|");
    ASSERT_TRUE(f.Run(kCmdClipboardCopy));
    std::string text;
    ASSERT_TRUE(m_clipboard.GetText(text));
    EXPECT_EQ(text, "\xc3\xa9\xe2\x82\xac");

    // "é€" pastes into it as its two bytes; "日" has none there: refused whole, with a message.
    f.Load("|");
    ASSERT_TRUE(f.Run(kCmdClipboardPaste));
    EXPECT_EQ(f.Bytes(), "\xe9\x80");
    m_clipboard.SetText(kSample);
    EXPECT_FALSE(f.Run(kCmdClipboardPaste));
    EXPECT_EQ(f.Bytes(), "\xe9\x80");
    ASSERT_EQ(m_prompter.Texts().size(), 1u);
    EXPECT_NE(m_prompter.Texts()[0].find("U+65E5"), std::string::npos) << m_prompter.Texts()[0];
    EXPECT_NE(m_prompter.Texts()[0].find("Windows-1252"), std::string::npos);

    // A UTF-8 document takes the text as it is and gives it back the same.
    CommandFixture g;
    g.Load("|");
    ASSERT_TRUE(g.Run(kCmdClipboardPaste));
    EXPECT_EQ(g.Bytes(), kSample);
    m_clipboard.Clear();
    g.View().SetSelection({0, 0}, {0, 15});
    ASSERT_TRUE(g.Run(kCmdClipboardCut));
    ASSERT_TRUE(m_clipboard.GetText(text));
    EXPECT_EQ(text, kSample);
    EXPECT_EQ(g.Bytes(), "");
}

TEST(Utf8Editing, SwitchingTheEncodingChangesNoByte) {
    CommandFixture f;
    f.Load(std::string(kSample) + "|\xff");
    const std::string before = f.Bytes();
    f.Doc().SetEncoding(W);
    EXPECT_EQ(f.Bytes(), before);
    EXPECT_EQ(f.View().DisplayColumnOf(0, 15), 15);
    f.Doc().SetEncoding(U);
    EXPECT_EQ(f.Bytes(), before);
    EXPECT_EQ(f.View().DisplayColumnOf(0, 15), 8);
}

} // namespace
} // namespace korv
