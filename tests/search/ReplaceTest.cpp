// Replacing: the replacement template, keep case, and replace-all as one undoable action —
// checked against replace-all done one match at a time on the live document, undone byte for
// byte, and safe with empty matches, read-only documents and growing text.
#include "FindTestSupport.h"
#include "document/CTextDoc.h"
#include "document/DocumentWriter.h"
#include "document/LineEnd.h"
#include "search/FindOptions.h"
#include "search/FindSettings.h"
#include "search/ReplaceAll.h"
#include "search/ReplaceTemplate.h"
#include "search/SearchScanner.h"

#include <gtest/gtest.h>

#include <random>

namespace korv {
namespace {

using test::DocText;
using test::FillBuffer;

// groups[0] holds the whole match, and $n and $& draw from groups. In "\x41\x4a\x", a \x with no
// hex digits after it leaves just "x". "\0101" reads octal 101 as 65, which is "A".
TEST(ReplaceTemplateTest, Expansion) {
    const std::vector<std::string> groups = {"a=b", "a", "b"};
    struct Case {
        const char* replacement;
        std::string want;
    };
    const Case cases[] = {
        {"$2=$1", "b=a"},
        {"[$&]", "[a=b]"},
        {"$9|$12|$", "||$"}, // missing groups insert nothing; a lone $ stays
        {"$x", "$x"},
        {"\\t\\n\\a\\e", "\t\n\x07\x1b"},
        {"\\x41\\x4a\\x", "AJx"},
        {"\\0101\\0", std::string("A") + '\0'},
        {"\\0777", "0777"}, // over 255: the 0 itself, then the digits
        {"\\$1\\\\\\q", "$1\\q"},
        {"end\\", "end\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandReplaceTemplate(c.replacement, groups), c.want) << c.replacement;
}

// The cases show the rules. An all-upper match gives an upper replacement, and an all-lower match
// gives a lower one. A match whose words are each capitalised capitalises the replacement word by
// word. A match with no letters, as in "123", leaves the replacement as written.
TEST(ReplaceTemplateTest, KeepCase) {
    struct Case {
        const char* matched;
        const char* replacement;
        const char* want;
    };
    const Case cases[] = {
        {"FOO", "bar", "BAR"},
        {"foo", "BaR", "bar"},
        {"Foo", "bar", "Bar"},
        {"fOo", "bar", "bar"},
        {"Foo Foo", "bar baz", "Bar Baz"},
        {"Foo foo", "bar baz", "bar baz"},
        {"F-1", "xy", "XY"},
        {"123", "Ab", "Ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepCase(c.replacement, c.matched), c.want) << c.matched;
}

// Replace-all as the algorithm states it: search from the continuation point, replace, move the
// range end with the edit, go on after the inserted text.
int ReferenceReplaceAll(LineBuffer& b, const std::string& pattern, const std::string& replacement,
                        TEXTPOS start, TEXTPOS end, int mask) {
    int count = 0;
    TEXTPOS at = start;
    while (true) {
        std::vector<std::string> groups;
        // The plain reference search is always forced downward, since replace-all only moves
        // forward from the continuation point.
        std::optional<TEXTRANGE> m = (mask & kFindRegex)
                                         ? test::ReferenceRegex(b, pattern, at, end, mask, false, &groups)
                                         : test::ReferencePlain(b, pattern, at, end, mask | kFindDown);
        // An empty match ends the loop without counting anything. That is why "x*" on "axxb"
        // replaces nothing.
        if (!m || m->start == m->end)
            break;
        ++count;
        const std::string matched = b.CopyRange(m->start, m->end, 0);
        SearchHit hit;
        hit.groups = groups;
        const std::string text = ReplacementFor(replacement, hit, matched, mask);
        b.DeleteRange(m->start, m->end);
        const TEXTPOS after = b.InsertText(m->start, text);
        // The range end shifts with the edit. In RangeIsRespected, the match (1,0)-(1,1) becomes
        // "bb" ending at (1,2), so an end of (1,2) moves to (1,3). A line change moves end.line by
        // the lines gained or lost. An end of line -1 follows the document by itself.
        if (end.line >= 0) {
            if (end.line == m->end.line)
                end.col += after.col - m->end.col;
            end.line += after.line - m->end.line;
        }
        at = after;
        // The loop stops once the continuation reaches the (moved) range end. Without this check,
        // an empty remainder would still be searched.
        if (at >= (end.line >= 0 ? end : b.LastPosition()))
            break;
    }
    return count;
}

// The tiny windows make replace-all's scanning cross many window boundaries. TearDown puts back
// the large sizes so that later tests are unaffected.
class ReplaceAllTest : public ::testing::Test {
protected:
    void SetUp() override { SearchScanner::SetWindowSizes(7, 23); }
    void TearDown() override { SearchScanner::SetWindowSizes(16 * 1024, 4 * 1024 * 1024); }

    // The range defaults to the whole document, with an end line of -1. Only the replacement count
    // is returned to the tests.
    int Replace(const std::string& pattern, const std::string& replacement, int mask,
                TEXTRANGE range = {{0, 0}, {-1, 0}}) {
        return ReplaceAll(doc, pattern, replacement, range, mask).count;
    }
    CTextDoc doc;
};

TEST_F(ReplaceAllTest, Cases) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        int mask;
        int count;
        const char* want;
    };
    const int re = kFindRegex;
    const Case cases[] = {
        {"a=b c=d", "(\\w+)=(\\w+)", "$2=$1", re, 2, "b=a d=c"},
        {"FOO Foo fOo foo", "foo", "bar", kFindIgnoreCase | kFindKeepCase, 4, "BAR Bar bar bar"},
        {"axxb", "x*", "-", re, 0, "axxb"}, // stops at the first (empty) match
        {"xxab", "x*", "-", re, 1, "-ab"},
        {"aaa", "a", "aa", 0, 3, "aaaaaa"}, // goes on after the inserted text
        {"one\ntwo\nthree", "o\nt", "O T", 0, 1, "one\ntwO Three"},
        {"ab\nab\nab", "^a", "X", re, 3, "Xb\nXb\nXb"},  // each line start after a replacement
        {".a.a", ".a", "b.", kFindWholeWord, 2, "b.b."}, // the break before is the replacement's
        {"cat concat cat", "cat", "dog", kFindWholeWord, 2, "dog concat dog"},
        {"a1 a2", "a(\\d)", "\\n$1", re, 2, "\n1 \n2"},
    };
    for (const Case& c : cases) {
        FillBuffer(doc.Buffer(), c.text);
        EXPECT_EQ(Replace(c.pattern, c.replacement, c.mask), c.count) << c.text;
        EXPECT_EQ(DocText(doc.Buffer()), c.want) << c.text;
        // The count is also recorded in the shared find settings, and each case's run overwrites
        // it.
        EXPECT_EQ(AppFindSettings().replaceCount, c.count);
    }
}

TEST_F(ReplaceAllTest, RangeIsRespected) {
    FillBuffer(doc.Buffer(), "aaaa\naaaa");
    EXPECT_EQ(Replace("a", "bb", 0, {{0, 1}, {1, 2}}), 5);
    EXPECT_EQ(DocText(doc.Buffer()), "abbbbbb\nbbbbaa");
}

TEST_F(ReplaceAllTest, OneUndoRestoresEveryByte) {
    // Mixed line ends, so that a replacement across a line end must put each one back.
    doc.Buffer().AppendLine("int x1 = 1;", kLineEndDos);
    doc.Buffer().AppendLine("x22 =", kLineEndUnix);
    doc.Buffer().AppendLine(" x3 = x4 =", kLineEndMac);
    doc.Buffer().AppendLine("", kLineEndNone);
    const std::string before = DocumentText(doc.Buffer(), 3);
    ASSERT_EQ(Replace("x([0-9]+) =", "y$1 =", kFindRegex), 4);
    ASSERT_EQ(Replace("=\\n", "EQ", kFindRegex), 2);
    const std::string after = DocumentText(doc.Buffer(), 3);
    EXPECT_NE(after, before);
    // Each replace-all is a single undo step. Two undos restore every byte, including each
    // original line end, and leave nothing further to undo.
    EXPECT_TRUE(doc.Undo());
    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(DocumentText(doc.Buffer(), 3), before);
    EXPECT_FALSE(doc.GetUndoManager().CanUndo());
    EXPECT_TRUE(doc.Redo());
    EXPECT_TRUE(doc.Redo());
    EXPECT_EQ(DocumentText(doc.Buffer(), 3), after);
}

TEST_F(ReplaceAllTest, ReadOnlyDocumentIsLeftAlone) {
    FillBuffer(doc.Buffer(), "aaa");
    doc.SetReadOnly(true);
    // The read-only check reports failure with a count of zero and no edit.
    const ReplaceAllResult result = ReplaceAll(doc, "a", "b", {{0, 0}, {-1, 0}}, 0);
    EXPECT_EQ(result.count, 0);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(DocText(doc.Buffer()), "aaa");
}

// An empty pattern, an invalid one and a runaway one each replace nothing. The final check shows
// that none of them left an undo step either.
TEST_F(ReplaceAllTest, BadPatternsChangeNothing) {
    FillBuffer(doc.Buffer(), std::string(40, 'a') + "\nc");
    for (const char* pattern : {"", "a(", "(a+)+c"}) {
        EXPECT_EQ(Replace(pattern, "b", kFindRegex), 0) << pattern;
        EXPECT_EQ(DocText(doc.Buffer()), std::string(40, 'a') + "\nc");
    }
    EXPECT_FALSE(doc.GetUndoManager().CanUndo());
}

TEST_F(ReplaceAllTest, GrowingReplacementsUndo) {
    FillBuffer(doc.Buffer(), std::string(2000, 'a'));
    // Each replacement adds a line end, so 2000 replacements give 2001 lines, and still only one
    // undo restores the original text.
    EXPECT_EQ(Replace("a", std::string(100, 'a') + "\n", 0), 2000);
    EXPECT_EQ(doc.Buffer().LineCount(), 2001);
    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(DocText(doc.Buffer()), std::string(2000, 'a'));
}

TEST_F(ReplaceAllTest, AgreesWithReplacingOneMatchAtATime) {
    std::mt19937 random(7);
    const char alphabet[] = "aab .x_\n";
    // Each row holds a pattern, a replacement and the option mask written as a decimal string,
    // which is read with atoi.
    const char* patterns[][3] = {
        {"a", "b", "0"},       {"ab", "x", "0"},    {"a\nb", "", "0"},     {"a", "xa", "2"},
        {".a", "b.", "2"},     {"a+", "[$&]", "8"}, {"^a", "", "8"},       {"a$", "\\n", "8"},
        {"(?<=b)a", "B", "8"}, {"\\ba", "_", "8"},  {"a\\s*b", "$0", "8"}, {"x|a", "aa", "8"},
        {"A", "b", "1"},       {"ab", "BA", "65"},  {"^$", "e", "8"},      {"(a)(b)?", "$2$1", "8"},
    };
    // Each round runs the same text through two paths: ReplaceAll on the document, and the
    // reference loop on a separate LineBuffer. Both the count and the resulting text must agree.
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % (sizeof alphabet - 1)];
        const auto& p = patterns[random() % (sizeof patterns / sizeof *patterns)];
        const int mask = std::atoi(p[2]);
        FillBuffer(doc.Buffer(), text);
        LineBuffer reference;
        FillBuffer(reference, text);
        TEXTPOS start{0, 0}, end{-1, 0};
        // Odd rounds use a random, ordered range, and even rounds use the whole document.
        if (round % 2) {
            auto pos = [&] {
                TEXTPOS q{static_cast<int>(random() % reference.LineCount()), 0};
                q.col = static_cast<int>(random() % (reference.LineLength(q.line) + 1));
                return q;
            };
            start = pos();
            end = pos();
            if (end < start)
                std::swap(start, end);
        }
        const int want = ReferenceReplaceAll(reference, p[0], p[1], start, end, mask);
        EXPECT_EQ(Replace(p[0], p[1], mask, {start, end}), want) << "round " << round << " " << p[0];
        EXPECT_EQ(DocText(doc.Buffer()), DocText(reference))
            << "round " << round << " " << p[0] << " in " << text;
        // Clearing the undo history keeps it from piling up over the 300 rounds.
        doc.GetUndoManager().Clear();
    }
}

} // namespace
} // namespace korv
