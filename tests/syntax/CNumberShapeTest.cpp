// The hand-written matcher of C's number shapes against C's number patterns: on many generated
// texts built from the bytes that matter to a number, the colouring engine's answer (the matcher
// where it decides, the patterns otherwise) must be the patterns' own.
#include "syntax/CNumberShape.h"
#include "syntax/ColourTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace korv {
namespace {

const CLanguage& ShippedC() {
    const CLanguage* c = colourtest::ShippedLanguages().FindByExtension(".c");
    EXPECT_NE(c, nullptr);
    return *c;
}

TEST(CNumberShape, FitsOnlyCsPatterns) {
    EXPECT_TRUE(CNumberShape::Fits(ShippedC().NumberPatterns()));
    const CLanguage* cpp = colourtest::ShippedLanguages().FindByExtension(".cpp");
    ASSERT_NE(cpp, nullptr);
    EXPECT_FALSE(CNumberShape::Fits(cpp->NumberPatterns())); // its suffixes differ
    std::vector<RegexPattern> reordered = ShippedC().NumberPatterns();
    std::swap(reordered[0], reordered[5]);
    EXPECT_FALSE(CNumberShape::Fits(reordered));
}

TEST(CNumberShape, AgreesWithThePatternsOnGeneratedTexts) {
    const LexerTables tables(ShippedC());
    // Every byte a C number can hold, with neighbours that end one or could continue it.
    const std::string alphabet = "0000111789aAbBcdeEfFxXpPuUlL..''+-_ ;),gz";
    std::mt19937 random(1234);
    size_t decided = 0, total = 0;
    const auto check = [&](const std::string& text) {
        ++total;
        const int expected = tables.NumberAtByPatterns(text);
        const int byHand = CNumberShape::LengthAt(text);
        if (byHand >= 0) {
            ++decided;
            ASSERT_EQ(byHand, expected) << "text: \"" << text << "\"";
        }
        ASSERT_EQ(tables.NumberAt(text), expected) << "text: \"" << text << "\"";
    };
    for (int i = 0; i < 60000; ++i) {
        std::string text;
        // Most numbers begin with a digit or a '.'; the rest of the text is anything.
        text += "0123456789."[random() % 11];
        const size_t length = random() % 12;
        for (size_t k = 0; k < length; ++k)
            text += alphabet[random() % alphabet.size()];
        check(text);
        if (HasFatalFailure())
            return;
    }
    // Long runs, where a backtracking matcher could stop on a limit.
    for (const std::string& text : {std::string(100000, '7') + ";", "0x" + std::string(100000, 'f') + "UL)",
                                    std::string(100000, '1'), "0" + std::string(50000, '8') + "e",
                                    "." + std::string(1000, '.'), std::string("0"), std::string(".")})
        check(text);
    // Most texts that begin a number in code are of the shapes decided by hand.
    EXPECT_GT(decided, total / 3);
    EXPECT_LT(decided, total);
}

TEST(CNumberShape, CommonShapes) {
    const struct {
        const char* text;
        int length; // -1: left to the patterns
    } cases[] = {
        {"42;", 2},      {"42", 2},   {"10UL)", 4},   {"0", 1},      {"0)", 1},     {"0x1aF,", 5},
        {"0xffULL;", 7}, {"0x", -1},  {"0x1.p3", -1}, {"0x1p3", -1}, {"0b101", -1}, {"12b", 2},
        {"1.5", -1},     {"1e5", -1}, {"1'000", -1},  {".x", 0},     {".", 0},      {".5", -1},
        {"123abc", 3},   {"7f", 1},   {"x", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CNumberShape::LengthAt(c.text), c.length) << c.text;
}

} // namespace
} // namespace korv
