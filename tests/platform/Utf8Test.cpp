// UTF-8 and Windows-1252 as the editor reads them: decoding (an invalid byte is a character of
// its own), validation of a file fed in pieces of any size, conversion between the encodings and
// the width and word tables.
#include "platform/Utf8.h"
#include "platform/Cp1252.h"
#include "platform/TextEncoding.h"
#include "platform/UnicodeTables.h"

#include <gtest/gtest.h>

#include <random>

namespace korv {
namespace {

TEST(Utf8, DecodesCharactersAndTakesInvalidBytesOneByOne) {
    struct Case {
        std::string bytes;
        char32_t cp;
        int length;
        bool valid;
    };
    const Case cases[] = {
        {"a", U'a', 1, true},
        {"\xc3\xa9", U'\u00e9', 2, true},
        {"\xe2\x82\xac", U'\u20ac', 3, true},
        {"\xf0\x9f\x99\x82", U'\U0001F642', 4, true},
        {"\xc0\xaf", 0xC0, 1, false},         // overlong
        {"\xed\xa0\x80", 0xED, 1, false},     // a surrogate
        {"\xf4\x90\x80\x80", 0xF4, 1, false}, // past U+10FFFF
        {"\xe6\x97", 0xE6, 1, false},         // cut off
        {"\x80", 0x80, 1, false},             // a lone continuation byte
        {"\xff", 0xFF, 1, false},
    };
    for (const Case& c : cases) {
        const Utf8Char got = DecodeUtf8At(c.bytes, 0);
        EXPECT_EQ(got.cp, c.cp) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(got.length, c.length) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(got.valid, c.valid) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
    }
    const std::string text = "a\xe6\x97\xa5\xff";
    EXPECT_EQ(Utf8CharStart(text, 2), 1u);
    EXPECT_EQ(Utf8CharStart(text, 3), 1u);
    EXPECT_EQ(Utf8CharStart(text, 4), 4u);
    EXPECT_EQ(Utf8CharStart("\x80\x80", 1), 1u);
}

TEST(Utf8, ValidatorAgreesWithTheWholeTextWhateverThePieces) {
    std::mt19937 rng(3);
    const char* const pieces[] = {"ab", "\xc3\xa9", "\xe6\x97\xa5", "\xf0\x9f\x99\x82", "\n"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int i = 0; i < 40; ++i)
            text += pieces[rng() % std::size(pieces)];
        if (round % 2) // one damaged byte somewhere
            text[rng() % text.size()] = static_cast<char>(rng() % 256);
        Utf8Validator validator;
        for (size_t at = 0; at < text.size();) {
            const size_t size = std::min(text.size() - at, static_cast<size_t>(1 + rng() % 7));
            validator.Feed(text.data() + at, size);
            at += size;
        }
        ASSERT_EQ(validator.Finish(), IsValidUtf8(text)) << ::testing::PrintToString(text);
    }
    Utf8Validator cut;
    cut.Feed("\xe6\x97", 2);
    EXPECT_FALSE(cut.Finish());
}

TEST(TextEncoding, ConvertsBetweenTheEncodings) {
    EXPECT_EQ(BytesToUtf8("\xe9\x80\x81", TextEncoding::Cp1252), "\xc3\xa9\xe2\x82\xac\xc2\x81");
    EXPECT_EQ(BytesToUtf8("\xe9", TextEncoding::Utf8), "\xe9");
    std::string out;
    EXPECT_TRUE(Utf8ToBytes("\xc3\xa9\xe2\x82\xac", TextEncoding::Cp1252, out));
    EXPECT_EQ(out, "\xe9\x80");
    char32_t refused = 0;
    EXPECT_FALSE(Utf8ToBytes("a\xe6\x97\xa5", TextEncoding::Cp1252, out, &refused));
    EXPECT_EQ(refused, U'\u65e5');
    // Every byte survives the trip through its character.
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(UnicodeToCp1252(Cp1252ToUnicode(static_cast<uint8_t>(byte))), byte);
}

TEST(UnicodeTables, WidthsAndWordCharacters) {
    EXPECT_EQ(CharWidth(U'a'), 1);
    EXPECT_EQ(CharWidth(U'\u00e9'), 1);
    EXPECT_EQ(CharWidth(U'\u65e5'), 2);
    EXPECT_EQ(CharWidth(U'\uff21'), 2);     // fullwidth A
    EXPECT_EQ(CharWidth(U'\U0001F642'), 2); // emoji
    EXPECT_EQ(CharWidth(U'\u0301'), 0);     // combining acute
    EXPECT_EQ(CharWidth(U'\u200b'), 0);     // zero-width space
    EXPECT_TRUE(IsWordCodePoint(U'\u00e9'));
    EXPECT_TRUE(IsWordCodePoint(U'\u65e5'));
    EXPECT_TRUE(IsWordCodePoint(U'\u0436'));
    EXPECT_FALSE(IsWordCodePoint(U'\u20ac'));
    EXPECT_FALSE(IsWordCodePoint(U'\u00bb'));
    EXPECT_EQ(UpperCodePoint(U'\u00e9'), U'\u00c9');
    EXPECT_EQ(LowerCodePoint(U'\u0416'), U'\u0436');
    EXPECT_EQ(UpperCodePoint(U'\u00df'), U'\u00df'); // "SS" is two characters: left alone
}

} // namespace
} // namespace korv
