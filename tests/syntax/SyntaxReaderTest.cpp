// Reading syntax files: the line rules, every key, keyword lists, match lines, includes and the
// error lines.
#include "syntax/CLanguages.h"
#include "syntax/CSyntaxReader.h"

#include "platform/Paths.h"
#include "syntax/SyntaxTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace korv {
namespace {

using syntaxtest::TempSyntaxFolder;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Copies the set into a vector and sorts it, so the expectations don't depend on the set's
// iteration order.
std::vector<std::string> Sorted(const WordSet& set) {
    std::vector<std::string> words(set.begin(), set.end());
    std::sort(words.begin(), words.end());
    return words;
}

// Reads one file into a fresh collection and settles it, as reading all files would.
struct ReadResult {
    // The collection the reader filled, settled unless ReadText was asked not to.
    CLanguages languages;
    // Copied from the reader before ReadText returns, because the reader is a local there and does
    // not outlive the call.
    std::vector<std::string> errors;
};

// Writes the text under the name in the folder, reads it with a fresh reader and returns both the
// languages and the error lines; the name may hold subfolders, which Write creates.
std::unique_ptr<ReadResult> ReadText(const TempSyntaxFolder& folder, const std::string& text,
                                     const std::string& name = "test.syntax", bool settle = true) {
    auto result = std::make_unique<ReadResult>();
    CSyntaxReader reader(result->languages);
    // The tests expect ReadFile to answer true for any file that exists, even one whose lines
    // produce errors.
    EXPECT_TRUE(reader.ReadFile(folder.Write(name, text)));
    result->errors = reader.Errors();
    // KeywordLists depends on this step, because settling is what moves the entries that are not
    // words into NonWordKeywords.
    if (settle)
        result->languages.SettleAll();
    return result;
}

// Keys, unknown keys, an indented '!' comment and a blank line all come before the first header,
// so none of them creates a language or an error.
TEST(SyntaxReader, LinesBeforeAnyHeaderDefineNothingAndReportNothing) {
    TempSyntaxFolder folder;
    auto read = ReadText(folder, "extension .c\nkeyword if\nnonsense key\n  ! comment\n\n");
    EXPECT_EQ(read->languages.Count(), 0u);
    EXPECT_TRUE(read->errors.empty());
}

// Spaces may come before '[', the name is kept exactly as written between the brackets with its
// inner spaces, and text after ']' is dropped; a header without ']' is reported, and its lines
// (.broken, lost) belong to no language until [Next], so only two languages exist.
TEST(SyntaxReader, SectionHeaders) {
    TempSyntaxFolder folder;
    auto read = ReadText(folder, "  [ Visual  Basic ] anything after\n"
                                 "extension .vb\n"
                                 "[Broken\n"
                                 "extension .broken\n"
                                 "keyword lost\n"
                                 "[Next]\n"
                                 "extension .next\n");
    ASSERT_EQ(read->languages.Count(), 2u);
    EXPECT_EQ(read->languages.All()[0]->Name(), " Visual  Basic ");
    EXPECT_THAT(read->languages.All()[0]->Extensions(), ElementsAre(".vb"));
    EXPECT_THAT(read->languages.All()[1]->Extensions(), ElementsAre(".next"));
    std::string path = JoinPath(folder.Path(), "test.syntax");
    // Each error line has the form: quoted path, "line" with the 1-based number, a full stop, two
    // spaces and the message.
    EXPECT_THAT(
        read->errors,
        ElementsAre("\"" + path + "\" line 3.  Missing ']' in language header \"[Broken\" - ignored"));
}

// Reads two files into one collection; the second [C] is refused instead of merged, so .h and int
// are dropped, while [Other] and [Last] are kept, giving 3 languages.
TEST(SyntaxReader, DuplicateSectionIsRejectedNotMerged) {
    TempSyntaxFolder folder;
    CLanguages languages;
    std::string first = folder.Write("a.syntax", "[C]\nextension .c\n");
    std::string second =
        folder.Write("b.syntax", "[Other]\n[C]\nextension .h\nkeyword int\n[Last]\nextension .l\n");
    EXPECT_TRUE(languages.ReadOne(first));
    EXPECT_TRUE(languages.ReadOne(second));
    ASSERT_EQ(languages.Count(), 3u);
    CLanguage* c = languages.FindByName("C");
    ASSERT_NE(c, nullptr);
    EXPECT_THAT(c->Extensions(), ElementsAre(".c"));
    EXPECT_TRUE(c->Keywords().empty());
    EXPECT_EQ(languages.FindByExtension(".h"), nullptr);
    EXPECT_NE(languages.FindByExtension(".l"), nullptr); // the next header ends the ignored part
    // ErrorText starts with the path of the file that had the error and a colon, then puts each
    // error line on a line of its own.
    EXPECT_EQ(languages.ErrorText(),
              second + ":\n\"" + second + "\" line 2.  Duplicate 'C' language sections found - ignored");
}

TEST(SyntaxReader, KeysSetTheLanguage) {
    TempSyntaxFolder folder;
    auto read = ReadText(folder, "[L]\n"
                                 "EXTENSION .a .b\n"
                                 "extension Makefile\n"
                                 "comment //\n"
                                 "comment /* */ third-ignored\n"
                                 "comment0 *\n"
                                 "string \"\n"
                                 "character ' ' \\x\n"
                                 "string q Q ^\n"
                                 "startword _$\n"
                                 "startword @\n"
                                 "inword _1\n"
                                 "inword -\n"
                                 "regexp /| \\.*\n"
                                 "regexp # x\n"
                                 "preprocessor #define\n"
                                 "preprocessor @\n"
                                 "prepquote <\n"
                                 "prepquote [ ]\n"
                                 "function (\n"
                                 "function [\n"
                                 "escape \\\\\n"
                                 "escape ~\n"
                                 "tag < >\n"
                                 "tag <%\n"
                                 "number 0x[0-9a-f]+\n"
                                 "number ^[0-9]+\n"
                                 "user1 u1 u2\n"
                                 "user2 v\n"
                                 "user3 w\n"
                                 "regexpkeyword m qr\n"
                                 "regsubkeyword s\n"
                                 "normal plain\n"
                                 "ignorecase whatever\n"
                                 "frobnicate 1 2\n");
    ASSERT_EQ(read->languages.Count(), 1u);
    const CLanguage& l = *read->languages.All()[0];
    EXPECT_THAT(l.Extensions(), ElementsAre(".a", ".b", "Makefile"));
    EXPECT_THAT(l.LineComments(), ElementsAre("//"));
    ASSERT_EQ(l.BlockComments().size(), 1u);
    EXPECT_EQ(l.BlockComments()[0].open, "/*");
    EXPECT_EQ(l.BlockComments()[0].close, "*/");
    EXPECT_THAT(l.Column0Comments(), ElementsAre("*"));
    // Three pairs: the single-operand string line (close equals open), the character line and
    // "string q Q ^".
    ASSERT_EQ(l.Strings().size(), 3u);
    EXPECT_EQ(l.Strings()[0].open, "\"");
    EXPECT_EQ(l.Strings()[0].close, "\"");
    EXPECT_EQ(l.Strings()[2].close, "Q");
    // Both the character line and the last string line give a third operand, and the value from
    // the later line is the one kept.
    EXPECT_EQ(l.StringEscape(), '^'); // the later third operand replaces the earlier one
    EXPECT_EQ(l.StartWordChars(), "_$");
    EXPECT_EQ(l.InWordChars(), "_1");
    EXPECT_EQ(l.RegexpDelimiters(), "/|");
    EXPECT_EQ(l.RegexpSpecials(), "\\.*");
    EXPECT_EQ(l.PreprocessorChar(), '#');
    EXPECT_EQ(l.PrepQuoteOpen(), '<');
    // With a single operand, prepquote uses the same character to open and to close.
    EXPECT_EQ(l.PrepQuoteClose(), '<');
    EXPECT_EQ(l.FunctionChar(), '(');
    EXPECT_EQ(l.EscapeChar(), '\\');
    ASSERT_EQ(l.Tags().size(), 2u);
    // "<%" was read after "<", yet it comes first; it has no second operand, so its close is
    // empty.
    EXPECT_EQ(l.Tags()[0].open, "<%"); // longest open first after reading
    EXPECT_EQ(l.Tags()[0].close, "");
    ASSERT_EQ(l.NumberPatterns().size(), 2u);
    // A missing '^' is added to the front of a number pattern, and the second pattern, which
    // already starts with one, gets no second '^'.
    EXPECT_EQ(l.NumberPatterns()[0].Text(), "^0x[0-9a-f]+");
    EXPECT_EQ(l.NumberPatterns()[1].Text(), "^[0-9]+");
    EXPECT_THAT(Sorted(l.User1()), ElementsAre("u1", "u2"));
    EXPECT_TRUE(l.IsUser2("v"));
    EXPECT_TRUE(l.IsUser3("w"));
    EXPECT_TRUE(l.IsRegexpKeyword("qr"));
    EXPECT_TRUE(l.IsRegSubKeyword("s"));
    EXPECT_TRUE(l.IsNormalWord("plain"));
    // The operand of ignorecase makes no difference here; "whatever" turns it on.
    EXPECT_TRUE(l.IgnoreCase());
    std::string path = JoinPath(folder.Path(), "test.syntax");
    EXPECT_THAT(read->errors,
                ElementsAre("\"" + path + "\" line 35.  \"frobnicate\" doesn't look like a valid keyword"));
}

// With two operands, open and close each take the first character of their own operand: "<a" gives
// '<' and ">b" gives '>'.
TEST(SyntaxReader, PrepquoteWithTwoOperands) {
    TempSyntaxFolder folder;
    auto read = ReadText(folder, "[L]\nprepquote <a >b\n");
    EXPECT_EQ(read->languages.All()[0]->PrepQuoteOpen(), '<');
    EXPECT_EQ(read->languages.All()[0]->PrepQuoteClose(), '>');
}

// Words in braces become the attributes of the keyword just before them, even across spaces or
// tabs. A backslash keeps a brace from opening or closing, a '{' without a '}' runs to the end of
// the line, and empty braces give no attributes. When one keyword appears twice, the later entry
// wins, and braces with no keyword before them are dropped.
TEST(SyntaxReader, KeywordLists) {
    struct Case {
        const char* line;
        // keyword -> attributes ("-" for none), sorted by keyword
        std::vector<std::pair<std::string, std::vector<std::string>>> expected;
    };
    // Stands in for a keyword that has no attribute set, so both kinds can be compared in one
    // vector.
    const std::vector<std::string> none{"-"};
    const Case cases[] = {
        {"keyword if else", {{"else", none}, {"if", none}}},
        {"keyword a{x y} b", {{"a", {"x", "y"}}, {"b", none}}},
        {"keyword a  {x\ty}", {{"a", {"x", "y"}}}},
        {"keyword a\\{b c", {{"a\\{b", none}, {"c", none}}},
        {"keyword t{x\\}y z}", {{"t", {"x\\}y", "z"}}}},
        {"keyword t{open to the end", {{"t", {"end", "open", "the", "to"}}}},
        {"keyword t{} u{ }", {{"t", none}, {"u", none}}},
        {"keyword a{x} a", {{"a", none}}},
        {"keyword a a{y}", {{"a", {"y"}}}},
        {"keyword {orphan} k", {{"k", none}}},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder and collection, so no keyword from one case can leak into
        // the next.
        TempSyntaxFolder folder;
        auto read = ReadText(folder, std::string("[L]\n") + c.line + "\n");
        const CLanguage& language = *read->languages.All()[0];
        std::vector<std::pair<std::string, std::vector<std::string>>> got;
        for (const auto& [word, attributes] : language.Keywords())
            got.emplace_back(word, attributes ? Sorted(*attributes) : none);
        // Settling moves the entries that are not words out, without their attributes.
        for (const std::string& entry : language.NonWordKeywords())
            got.emplace_back(entry, none);
        // Keywords and NonWordKeywords come in no fixed order, so the sorted pairs are compared
        // against the sorted expected pairs.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected) << c.line;
    }
}

TEST(SyntaxReader, MatchLines) {
    TempSyntaxFolder folder;
    auto read = ReadText(folder, "[L]\n"
                                 "match\n"
                                 "match backwards\n"
                                 "match Forwards begin\n"
                                 "match BACKWARDS ( )\n"
                                 "match ^#(if) \\1 #endif extra\n");
    const auto& rules = read->languages.All()[0]->MatchRules();
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_TRUE(rules[0].context.Empty());
    EXPECT_EQ(rules[0].open.Text(), "begin");
    EXPECT_EQ(rules[0].close.Text(), "begin");
    // backwards is stored as 0 or 1 and not as the word from the file.
    EXPECT_EQ(rules[0].backwards, 0);
    EXPECT_EQ(rules[1].open.Text(), "(");
    EXPECT_EQ(rules[1].close.Text(), ")");
    EXPECT_EQ(rules[1].backwards, 1);
    EXPECT_EQ(rules[2].context.Text(), "^#(if)");
    EXPECT_EQ(rules[2].open.Text(), "\\1");
    EXPECT_EQ(rules[2].close.Text(), "#endif");
    std::string path = JoinPath(folder.Path(), "test.syntax");
    EXPECT_THAT(read->errors,
                ElementsAre("\"" + path + "\" line 3.  'match' keyword has missing parameters"));
}

// A menu name may be quoted, so that it can hold spaces, or put in angle brackets, and it is
// resolved against the syntax file's folder. A second menu in the same language is reported and
// the first stays, while the next language may name its own menu.
TEST(SyntaxReader, SecondMenuIsReportedAndTheFirstStays) {
    TempSyntaxFolder folder;
    for (const char* name : {"menus/my menu.xml", "other.xml", "m.xml"})
        folder.Write(name, "<menu><item name='x' cmd='Indent'/></menu>");
    auto read = ReadText(folder, "[L]\nmenu \"menus/my menu.xml\"\nmenu other.xml\n[M]\nmenu <m.xml>\n");
    EXPECT_EQ(read->languages.All()[0]->MenuFileName(), JoinPath(folder.Path(), "menus/my menu.xml"));
    EXPECT_EQ(read->languages.All()[1]->MenuFileName(), JoinPath(folder.Path(), "m.xml"));
    std::string path = JoinPath(folder.Path(), "test.syntax");
    EXPECT_THAT(read->errors, ElementsAre("\"" + path + "\" line 3.  More than one menu specified"));
}

TEST(SyntaxReader, ErrorLinesCountEveryLineAndStopAtTenAndMore) {
    TempSyntaxFolder folder;
    std::string text = "! comment\n\n[L]\r\n";
    for (int i = 0; i < 15; ++i)
        text += "bad" + std::to_string(i) + "\n";
    auto read = ReadText(folder, text);
    std::string path = JoinPath(folder.Path(), "test.syntax");
    ASSERT_EQ(read->errors.size(), 11u);
    EXPECT_EQ(read->errors[0], "\"" + path + "\" line 4.  \"bad0\" doesn't look like a valid keyword");
    EXPECT_EQ(read->errors[9], "\"" + path + "\" line 13.  \"bad9\" doesn't look like a valid keyword");
    EXPECT_EQ(read->errors[10], "more...");
}

// "../common" is resolved against lang/, and the nested include "deeper/more.syntax" against
// common/, the folder of the file that names it; keywords from every level go into the current
// language.
TEST(SyntaxReader, RelativeIncludeResolvesAgainstTheIncludingFile) {
    TempSyntaxFolder folder;
    folder.Write("common/keys.syntax", "keyword shared\n#include \"deeper/more.syntax\"\n");
    folder.Write("common/deeper/more.syntax", "keyword deeper\n");
    folder.Write("lang/top.syntax", "");
    std::string before = CurrentFolder();
    auto read = ReadText(folder, "[L]\n#include ../common/keys.syntax\nkeyword own\n", "lang/top.syntax");
    EXPECT_EQ(CurrentFolder(), before); // resolved without changing the process's folder
    // The message is streamed only when the expectation fails, that is when errors is not empty,
    // so indexing [0] there is in range.
    EXPECT_TRUE(read->errors.empty()) << read->errors[0];
    const CLanguage& l = *read->languages.All()[0];
    EXPECT_TRUE(l.IsKeyword("shared"));
    EXPECT_TRUE(l.IsKeyword("deeper"));
    EXPECT_TRUE(l.IsKeyword("own"));
}

// #INCLUDE is matched without regard to case. The [Inner] header switches language only for the
// rest of inc.syntax, and back in the outer file "afterInclude" goes to Outer again.
TEST(SyntaxReader, HeaderInIncludedFileChangesTheLanguageOnlyForThatFile) {
    TempSyntaxFolder folder;
    folder.Write("inc.syntax", "keyword fromInclude\n[Inner]\nkeyword inner\n");
    auto read = ReadText(folder, "[Outer]\n#INCLUDE <inc.syntax>\nkeyword afterInclude\n");
    ASSERT_EQ(read->languages.Count(), 2u);
    const CLanguage& outer = *read->languages.FindByName("Outer");
    const CLanguage& inner = *read->languages.FindByName("Inner");
    EXPECT_TRUE(outer.IsKeyword("fromInclude"));
    EXPECT_TRUE(outer.IsKeyword("afterInclude"));
    EXPECT_FALSE(outer.IsKeyword("inner"));
    EXPECT_TRUE(inner.IsKeyword("inner"));
    EXPECT_FALSE(inner.IsKeyword("afterInclude"));
}

TEST(SyntaxReader, IncludeErrors) {
    TempSyntaxFolder folder;
    std::string self = JoinPath(folder.Path(), "test.syntax");
    std::string b = folder.Write("b.syntax", "! b\n#include test.syntax\nkeyword fromB\n");
    folder.Write("sub/x.syntax", "");
    auto read = ReadText(folder, "[L]\n"
                                 "#include test.syntax\n"
                                 "#include\n"
                                 "#include \"missing file.syntax\"\n"
                                 "#include sub\n"
                                 "#include b.syntax\n"
                                 "#include ./b.syntax\n"
                                 "keyword last\n");
    EXPECT_THAT(read->errors,
                ElementsAre("\"" + self + "\" line 2.  Can't find include file \"test.syntax\"",
                            "\"" + self + "\" line 3.  Can't find include file \"\"",
                            "\"" + self + "\" line 4.  Can't find include file \"missing file.syntax\"",
                            "\"" + self + "\" line 5.  Can't find include file \"sub\"",
                            "\"" + b + "\" line 2.  Can't find include file \"test.syntax\"",
                            "\"" + self + "\" line 7.  Can't find include file \"./b.syntax\""));
    EXPECT_TRUE(read->languages.All()[0]->IsKeyword("fromB"));
    EXPECT_TRUE(read->languages.All()[0]->IsKeyword("last"));
}

TEST(SyntaxReader, IncludeCycleThroughASymbolicLinkIsStillACycle) {
    TempSyntaxFolder folder;
    std::string top = folder.Write("top.syntax", "[L]\n#include loop/top.syntax\nkeyword end\n");
    // "loop" points back at the folder itself, so loop/top.syntax is top.syntax reached under
    // another path.
    std::filesystem::create_directory_symlink(folder.Path(), JoinPath(folder.Path(), "loop"));
    CLanguages languages;
    CSyntaxReader reader(languages);
    EXPECT_TRUE(reader.ReadFile(top));
    EXPECT_THAT(reader.Errors(),
                ElementsAre("\"" + top + "\" line 2.  Can't find include file \"loop/top.syntax\""));
}

// The UTF-8 byte order mark must be dropped before the first line is checked for '[', and each
// '\r' must be dropped, or the name would not be "L" and the extension would not be ".l".
TEST(SyntaxReader, ByteOrderMarkAndCarriageReturnsAreNotPartOfTheText) {
    TempSyntaxFolder folder;
    auto read = ReadText(folder, "\xEF\xBB\xBF[L]\r\nextension .l\r\n");
    ASSERT_EQ(read->languages.Count(), 1u);
    EXPECT_EQ(read->languages.All()[0]->Name(), "L");
    EXPECT_THAT(read->languages.All()[0]->Extensions(), ElementsAre(".l"));
}

// Covers a 2 MiB line, a 1 MiB unterminated header, every byte value, a nested-quantifier number
// pattern, an invalid pattern, unbalanced match parentheses, open braces ending in a backslash,
// 5000 bad lines, and includes of a device and a folder. The errors still stop at ten plus
// "more...".
TEST(SyntaxReader, HostileInputStaysWithinTheLimits) {
    TempSyntaxFolder folder;
    std::string text = "[L]\n";
    text += std::string(2 << 20, 'x') + "\n";       // a two-megabyte line (an unknown key)
    text += "[" + std::string(1 << 20, 'y') + "\n"; // an unterminated header
    for (int i = 0; i < 256; ++i)
        text += static_cast<char>(i);
    text += "\n[M]\nnumber ((a+)+)+$\nnumber (\nmatch (x y)\nkeyword {{{{{\\\n";
    for (int i = 0; i < 5000; ++i)
        text += "bad line " + std::to_string(i) + "\n";
    text += "#include /dev/zero\n#include " + folder.Path() + "\n";
    auto read = ReadText(folder, text);
    ASSERT_EQ(read->errors.size(), 11u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_LT(read->errors[i].size(), 1000u) << "quoted texts are cut";
    const CLanguage& m = *read->languages.FindByName("M");
    // NumberAt answers the length matched at the start of the text: the anchored pattern matches
    // all 3 letters of "aaa", and 0 is expected for 30 a's followed by b.
    EXPECT_EQ(m.NumberAt(std::string(30, 'a') + "b"), 0); // the match limit stops it
    EXPECT_EQ(m.NumberAt("aaa"), 3);
}

// With disk reading off, includes are looked up among the memory files, resolved against the
// virtual folder of the including file. b's include of a.syntax closes a cycle and is refused,
// /etc/hostname is not among the memory files, and reading a missing top-level file answers false
// without adding an error line.
TEST(SyntaxReader, MemoryFilesServeIncludesWithoutTheDisk) {
    CLanguages languages;
    CSyntaxReader reader(languages);
    reader.SetDiskReading(false);
    reader.AddMemoryFile("/virtual/a.syntax", "[A]\n#include b.syntax\n#include /etc/hostname\n");
    reader.AddMemoryFile("/virtual/b.syntax", "keyword fromB\n#include a.syntax\n");
    EXPECT_TRUE(reader.ReadFile("/virtual/a.syntax"));
    EXPECT_FALSE(reader.ReadFile("/virtual/missing.syntax"));
    EXPECT_THAT(reader.Errors(),
                ElementsAre("\"/virtual/b.syntax\" line 2.  Can't find include file \"a.syntax\"",
                            "\"/virtual/a.syntax\" line 3.  Can't find include file \"/etc/hostname\""));
    EXPECT_TRUE(languages.FindByName("A")->IsKeyword("fromB"));
    // Each file read is listed once, in no fixed order.
    EXPECT_THAT(reader.FilesRead(), UnorderedElementsAre("/virtual/a.syntax", "/virtual/b.syntax"));
}

} // namespace
} // namespace korv
