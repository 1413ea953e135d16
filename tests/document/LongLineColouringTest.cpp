// Long lines kept in pieces: after random edits in every shipped language the colours and end
// state equal those of the line lexed whole, an edit in the middle re-lexes a few pieces only,
// and a span's runs are the whole line's runs cut to it. Small sizes make every line "long" and
// give it many pieces.
#include "document/CTextDoc.h"
#include "document/ColouringEngine.h"
#include "document/LongLineColours.h"
#include "syntax/ColourTestSupport.h"
#include "syntax/Lexer.h"
#include "syntax/LexerTables.h"

#include <gtest/gtest.h>

#include <random>

namespace korv {
namespace {

// Pieces of 32 bytes, an edit re-lexed from 48 bytes before it.
class SmallPieces : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = LongLineColours::CurrentSizes();
        LongLineColours::SetSizes({64, 32, 48});
    }
    void TearDown() override { LongLineColours::SetSizes(m_saved); }
    LongLineColours::Sizes m_saved;
};

// Fragments that open and close what the lexer carries: comments, strings, regular
// expressions, tags, preprocessor lines, long brackets, escapes.
const char* const kFragments[] = {
    "int ",  "foo",      "(",  ")",    "/*",   "*/",   "\"", "'",  "\\", " ",         "  ",
    "\t",    "<a href=", ">",  "</b>", "<!--", "-->",  "s/", "/",  "#",  "#include ", "//",
    "--",    "[[",       "]]", "[==[", "123",  "0x1f", "$x", "=~", "{",  "}",         ";",
    "print", "if",       "x",  "\x01", "m{",   "@",    "<",  "`"};

std::string RandomText(std::mt19937& rng, size_t pieces) {
    std::uniform_int_distribution<size_t> pick(0, std::size(kFragments) - 1);
    std::string text;
    for (size_t i = 0; i < pieces; ++i)
        text += kFragments[pick(rng)];
    return text;
}

void LexWhole(std::string_view text, const LexState& start, const LexerTables& tables, ColourRunList& runs,
              LexState& end) {
    LexLine(text, start, &tables, nullptr, &runs, end);
}

TEST_F(SmallPieces, EditsGiveWhatLexingTheWholeLineGives) {
    std::mt19937 rng(12);
    ASSERT_GT(colourtest::ShippedLanguages().Count(), 0u);
    for (const auto& shipped : colourtest::ShippedLanguages().All()) {
        const CLanguage* language = shipped.get();
        const char* name = language->Name().c_str();
        const LexerTables tables(*language);
        for (int round = 0; round < 8; ++round) {
            CTextDoc doc;
            doc.Buffer().AppendLine(RandomText(rng, 3), 0);
            doc.Buffer().AppendLine(RandomText(rng, 150), 0);
            doc.Buffer().AppendLine("x", 0);
            doc.SetLanguage(language);
            ColouringEngine& engine = doc.Colouring();
            engine.SetSyncLines(-1);
            ColourRunList runs;
            engine.ColourLine(1, &runs);
            for (int edit = 0; edit < 30; ++edit) {
                // Mostly within the long line; now and then the line above, which changes the
                // state the long line starts in.
                const int line = rng() % 8 == 0 ? 0 : 1;
                const int length = doc.Buffer().LineLength(line);
                const int col = static_cast<int>(rng() % (length + 1));
                if (rng() % 2 == 0 || length < 8)
                    doc.InsertText({line, col}, RandomText(rng, 1 + rng() % 3));
                else
                    doc.DeleteText({line, col},
                                   {line, std::min(length, col + 1 + static_cast<int>(rng() % 6))});

                const std::string_view text = doc.Buffer().LineText(1);
                LexState start1, want;
                ColourRunList ignored, wantRuns;
                LexWhole(doc.Buffer().LineText(0), LexState{}, tables, ignored, start1);
                LexWhole(text, start1, tables, wantRuns, want);
                engine.ColourLine(1, &runs);
                ASSERT_EQ(runs, wantRuns) << name << " round " << round << " edit " << edit << ": " << text;
                ASSERT_EQ(engine.EndStateOfLine(1), want) << name << ": " << text;

                // A span's runs: the whole line's cut to it.
                const int from = static_cast<int>(rng() % (text.size() + 1));
                const int to = from + static_cast<int>(rng() % 80);
                ColourRunList span, cut;
                engine.ColourLineSpan(1, from, to, span);
                size_t pos = 0;
                for (const ColourRun& run : wantRuns) {
                    const size_t end = pos + run.length;
                    const size_t a = std::max<size_t>(pos, from), b = std::min<size_t>(end, to);
                    if (a < b)
                        AppendColour(cut, run.item, static_cast<int32_t>(b - a));
                    pos = end;
                }
                ASSERT_EQ(span, cut) << name << " span " << from << ".." << to << ": " << text;
            }
        }
    }
}

TEST_F(SmallPieces, AnEditInTheMiddleRelexesAFewPieces) {
    const CLanguage* c = colourtest::ShippedLanguages().FindByName("C");
    ASSERT_NE(c, nullptr);
    const LexerTables tables(*c);
    std::string text;
    while (text.size() < 4000)
        text += "x1 = foo(bar, 42); /* c */ s = \"q\"; ";
    LongLineColours colours(0, LexState{}, tables, nullptr);
    colours.Build(text);
    EXPECT_EQ(colours.LexedBytes(), text.size());

    text.insert(2000, "y");
    colours.Update(text, 2000, 0, 1);
    EXPECT_LT(colours.LexedBytes(), 300u);
    ColourRunList runs, want;
    LexState end;
    colours.AllRuns(runs);
    LexWhole(text, LexState{}, tables, want, end);
    EXPECT_EQ(runs, want);
    EXPECT_EQ(colours.End(), end);

    // A quote that turns every string after it inside out lexes on to the end.
    text.insert(1000, "\"");
    colours.Update(text, 1000, 0, 1);
    EXPECT_GT(colours.LexedBytes(), 2900u);
    colours.AllRuns(runs);
    LexWhole(text, LexState{}, tables, want, end);
    EXPECT_EQ(runs, want);
    EXPECT_EQ(colours.End(), end);

    // Taken out again.
    text.erase(1000, 1);
    colours.Update(text, 1000, 1, 0);
    colours.AllRuns(runs);
    LexWhole(text, LexState{}, tables, want, end);
    EXPECT_EQ(runs, want);
    EXPECT_EQ(colours.End(), end);
}

} // namespace
} // namespace korv
