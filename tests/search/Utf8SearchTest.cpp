// Searching UTF-8 text for what the user sees: characters of several bytes found as typed, case
// ignored in every script (plain text and patterns, forward and backward, across small search
// windows), whole words that treat letters beyond ASCII as letters, bytes that are not valid
// UTF-8 passed over safely, and a Windows-1252 document still searched byte for byte.
#include "FindTestSupport.h"
#include "search/FindInDocument.h"
#include "search/FindOptions.h"
#include "search/FindSettings.h"
#include "search/ReplaceAll.h"
#include "search/SearchRange.h"
#include "search/SearchScanner.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

using test::FillBuffer;

TEXTRANGE R(int l1, int c1, int l2, int c2) {
    return {{l1, c1}, {l2, c2}};
}

class Utf8SearchTest : public ::testing::Test {
protected:
    void SetUp() override { SearchScanner::SetWindowSizes(5, 19); }
    void TearDown() override { SearchScanner::SetWindowSizes(16 * 1024, 4 * 1024 * 1024); }
};

TEST_F(Utf8SearchTest, FindsWhatTheUserSees) {
    struct Case {
        const char* text;
        const char* pattern;
        int mask;
        std::optional<TEXTRANGE> want;
    };
    const int down = kFindDown | kFindUtf8Text;
    const int up = kFindUtf8Text;
    const int nocase = kFindIgnoreCase;
    const Case cases[] = {
        // Characters of several bytes, as typed.
        {"x \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xe6\x9c\xac", down, R(0, 5, 0, 8)},
        {"a\xf0\x9f\x99\x82 b \xf0\x9f\x99\x82", "\xf0\x9f\x99\x82", up, R(0, 8, 0, 12)},
        // Ignored case folds letters beyond ASCII, plain or as a pattern, in either direction.
        {"caf\xc3\x89 CAF\xc3\x89", "caf\xc3\xa9", down | nocase, R(0, 0, 0, 5)},
        {"caf\xc3\x89 CAF\xc3\x89", "caf\xc3\xa9", up | nocase, R(0, 6, 0, 11)},
        {"xx\n\xd0\x9c\xd0\x98\xd0\xa0", "\xd0\xbc\xd0\xb8\xd1\x80", down | nocase, R(1, 0, 1, 6)},
        {"\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91", "\xcf\x83\xce\xbf.\xce\xb9", down | nocase | kFindRegex,
         R(0, 0, 0, 8)},
        {"a.b (\xc3\xa9)", "(\xc3\x89)", down | nocase, R(0, 4, 0, 8)}, // punctuation stays literal
        // A pattern's "." and classes take whole characters.
        {"\xe6\x97\xa5x", "^.x", down | kFindRegex, R(0, 0, 0, 4)},
        {"a \xc3\xa9t\xc3\xa9 b", "\\w{3}", down | kFindRegex, R(0, 2, 0, 7)},
        {"- \xc3\xa9t\xc3\xa9 b", "\\b\\w+\\b", down | kFindRegex, R(0, 2, 0, 7)},
        // Whole words: letters beyond ASCII are word characters.
        {"m\xc3\xaan\xc3\xa9 n\xc3\xa9", "n\xc3\xa9", down | kFindWholeWord, R(0, 7, 0, 10)},
        {"m\xc3\xaan\xc3\xa9 N\xc3\x89", "n\xc3\xa9", down | kFindWholeWord | nocase, R(0, 7, 0, 10)},
        {"m\xc3\xaan\xc3\xa9", "n\xc3\xa9", down | kFindWholeWord | nocase, std::nullopt},
        // ... and symbols beyond ASCII ("€", "∑") are not, plain or folded, either way.
        {"10\xe2\x82\xac 10", "10", down | kFindWholeWord, R(0, 0, 0, 2)},
        {"10 10\xe2\x88\x91", "10", up | kFindWholeWord, R(0, 3, 0, 5)},
        {"\xe2\x82\xac"
         "CAF\xc3\x89 caf\xc3\xa9s",
         "caf\xc3\xa9", down | kFindWholeWord | nocase, R(0, 3, 0, 8)},
        {"caf\xc3\xa9s \xe2\x82\xac"
         "caf\xc3\xa9",
         "caf\xc3\xa9", up | kFindWholeWord | nocase, R(0, 10, 0, 15)},
        // In Windows-1252 a byte is the character it stands for: 0xE9 "é" a letter, 0x80 "€" not.
        {"caf\xe9 caf\x80", "caf", kFindDown | kFindWholeWord, R(0, 5, 0, 8)},
        // Bytes that are not valid UTF-8 are passed over; a pattern that is not valid UTF-8
        // is matched as bytes.
        {"\xff\xfe"
         "ab\xe6\x97 ab",
         "ab", down | kFindRegex | nocase, R(0, 2, 0, 4)},
        {"\xff\xfe"
         "ab\xe6\x97 \xc3\x89",
         "\xc3\xa9", down | nocase, R(0, 7, 0, 9)},
        {"x\xe9y", "\xe9", down | kFindRegex, R(0, 1, 0, 2)},
        // Without the UTF-8 flag (a Windows-1252 document) the bytes are compared as before.
        {"CAF\xc3\x89", "caf\xc3\xa9", kFindDown | nocase, std::nullopt},
        {"CAF\xc3\xa9", "caf\xc3\xa9", kFindDown | nocase, R(0, 0, 0, 5)},
    };
    for (const Case& c : cases) {
        LineBuffer b;
        FillBuffer(b, c.text);
        SearchHit hit;
        const SearchOutcome outcome = SearchRange(b, c.pattern, {0, 0}, {-1, 0}, c.mask, &hit);
        const std::optional<TEXTRANGE> got = outcome.found ? std::optional(hit.range) : std::nullopt;
        EXPECT_EQ(got, c.want) << ::testing::PrintToString(std::string(c.text)) << " / "
                               << ::testing::PrintToString(std::string(c.pattern)) << " mask " << c.mask;
    }
}

TEST_F(Utf8SearchTest, FindAndReplaceInADocumentFollowItsEncoding) {
    CTextDoc doc;
    FillBuffer(doc.Buffer(), "\xc3\x89t\xc3\xa9 \xc3\xa9T\xc3\x89\n\xc3\xa9t\xc3\xa9");
    const FindResult found = FindInDocument(doc.Buffer(), "\xc3\xa9t\xc3\xa9", {0, 1},
                                            kFindDown | kFindIgnoreCase | kFindUtf8Text);
    EXPECT_EQ(found.match, R(0, 6, 0, 11));
    // Replace all adds the flag itself from the document.
    const ReplaceAllResult result = ReplaceAll(doc, "\xc3\xa9t\xc3\xa9", "\xe6\x97\xa5", {{0, 0}, {-1, -1}},
                                               kFindDown | kFindIgnoreCase, nullptr);
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(test::DocText(doc.Buffer()), "\xe6\x97\xa5 \xe6\x97\xa5\n\xe6\x97\xa5");
    // Read as Windows-1252 the same bytes are other letters: only exact bytes match.
    FillBuffer(doc.Buffer(), "\xc3\x89t\xc3\xa9 \xc3\xa9t\xc3\xa9");
    doc.SetEncoding(TextEncoding::Cp1252);
    EXPECT_EQ(
        ReplaceAll(doc, "\xc3\xa9t\xc3\xa9", "x", {{0, 0}, {-1, -1}}, kFindDown | kFindIgnoreCase, nullptr)
            .count,
        1);
}

} // namespace
} // namespace korv
