// The engine over a document: the cache of known-good lines, the look-back, re-colouring after
// edits (counted in lexed lines), the document's hints, no language, and the tags seam.
#include "document/ColouringEngine.h"

#include "document/CTextDoc.h"
#include "syntax/ColourTestSupport.h"
#include "syntax/TagKindSource.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

using colourtest::RenderRuns;
using Range = LineStateCache::Range;

const CLanguage& C() {
    const CLanguage* c = colourtest::ShippedLanguages().FindByName("C");
    EXPECT_NE(c, nullptr);
    return *c;
}

void Fill(CTextDoc& doc, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        doc.Buffer().AppendLine(line, 0);
}

std::string Coloured(ColouringEngine& engine, int line) {
    ColourRunList runs;
    engine.ColourLine(line, &runs);
    return RenderRuns(engine.Document().Buffer().LineText(line), runs);
}

TEST(ColouringEngine, ColourLineBringsTheLinesAboveUpToDate) {
    CTextDoc doc;
    Fill(doc, {"int a; /* open", "still", "*/ int b;"});
    doc.SetLanguage(&C());
    ColouringEngine& engine = doc.Colouring();
    engine.SetSyncLines(-1);

    EXPECT_EQ(Coloured(engine, 2), "[Comment]*/[Normaltext] [Keyword]int[Normaltext] [Variable]b[Operator];");
    EXPECT_EQ(engine.LexedLines(), 3u);
    EXPECT_EQ(engine.Cache().Find(0), (Range{0, 2}));
    EXPECT_EQ(doc.Buffer().EndState(0).inBlockComment, 1);
    EXPECT_EQ(doc.Buffer().EndState(1).inBlockComment, 1);
    EXPECT_TRUE(doc.Buffer().EndState(2).IsEmpty());

    // Known lines are answered from the store.
    EXPECT_EQ(engine.EndStateOfLine(1).inBlockComment, 1);
    EXPECT_EQ(engine.LexedLines(), 3u);
    // Lines that do not exist have no runs; a negative line has the empty state.
    ColourRunList runs{{1, 2}};
    engine.ColourLine(3, &runs);
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(engine.EndStateOfLine(-1).IsEmpty());
}

// A comment opened at line 1 and never closed; the view has shown the first lines and jumps to
// line 1000.
class JumpIntoOpenComment : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> lines(1100, "x = 1;");
        lines[1] = "/* opened here and never closed";
        Fill(m_doc, lines);
        m_doc.SetLanguage(&C());
    }
    CTextDoc m_doc;
};

TEST_F(JumpIntoOpenComment, JumpBackTrustsTheStoredStateSyncLinesAbove) {
    ColouringEngine& engine = m_doc.Colouring();
    engine.SetSyncLines(10);
    Coloured(engine, 0);
    Coloured(engine, 1);
    engine.ResetLexedLines();
    // Line 999's state is brought up to date from ten lines above it, 989, which starts from the
    // state stored for 988 (empty): the comment is missed.
    EXPECT_EQ(Coloured(engine, 1000), "[Variable]x[Normaltext] [Operator]= [Numbers]1[Operator];");
    EXPECT_EQ(engine.LexedLines(), 12u);
    EXPECT_EQ(engine.Cache().Find(995), (Range{989, 1000}));
    // Near a known line the look-back starts right below it instead.
    engine.ResetLexedLines();
    EXPECT_EQ(Coloured(engine, 1005), "[Variable]x[Normaltext] [Operator]= [Numbers]1[Operator];");
    EXPECT_EQ(engine.LexedLines(), 5u);
}

TEST_F(JumpIntoOpenComment, FromStartOfFileIsExact) {
    ColouringEngine& engine = m_doc.Colouring();
    engine.SetSyncLines(-1);
    Coloured(engine, 0);
    Coloured(engine, 1);
    engine.ResetLexedLines();
    EXPECT_EQ(Coloured(engine, 1000), "[Comment]x = 1;");
    EXPECT_EQ(engine.LexedLines(), 999u); // lines 2..1000, each once
    EXPECT_EQ(engine.Cache().Find(500), (Range{0, 1000}));
}

class EditedDocument : public ::testing::Test {
protected:
    void SetUp() override {
        Fill(m_doc, std::vector<std::string>(2000, "x = 1;"));
        m_doc.SetLanguage(&C());
        m_engine = &m_doc.Colouring();
        m_engine->SetSyncLines(-1);
        for (int line = 0; line < 2000; ++line)
            Coloured(*m_engine, line);
        m_engine->ResetLexedLines();
    }
    CTextDoc m_doc;
    ColouringEngine* m_engine = nullptr;
};

TEST_F(EditedDocument, AnEditThatKeepsTheStateLexesOnlyTheEditedLine) {
    m_doc.InsertText(TEXTPOS{1000, 0}, "y");
    EXPECT_EQ(m_engine->LexedLines(), 1u);
    EXPECT_EQ(m_engine->Cache().Find(1999), (Range{0, 1999}));
    m_doc.DeleteText(TEXTPOS{1000, 0}, TEXTPOS{1000, 1});
    EXPECT_EQ(m_engine->LexedLines(), 2u);
    EXPECT_EQ(m_engine->Cache().RangeCount(), 1u);
}

TEST_F(EditedDocument, AnEditThatOpensACommentLeavesTheLinesBelowForLater) {
    m_doc.InsertText(TEXTPOS{1000, 0}, "/*");
    EXPECT_EQ(m_engine->LexedLines(), 1u);
    EXPECT_EQ(m_engine->Cache().Find(1000), (Range{0, 1000}));
    EXPECT_FALSE(m_engine->Cache().Find(1001));
    // Only the lines then asked for are lexed.
    EXPECT_EQ(Coloured(*m_engine, 1005), "[Comment]x = 1;");
    EXPECT_EQ(m_engine->LexedLines(), 6u);
    // Closing it again: the states below change back as they are asked for.
    m_doc.DeleteText(TEXTPOS{1000, 0}, TEXTPOS{1000, 2});
    EXPECT_FALSE(m_engine->Cache().Find(1001));
    EXPECT_EQ(Coloured(*m_engine, 1005), "[Variable]x[Normaltext] [Operator]= [Numbers]1[Operator];");
}

TEST_F(EditedDocument, AChangeOfSeveralLinesForcesTheLinesBelow) {
    m_doc.InsertText(TEXTPOS{10, 0}, "a;\nb");
    EXPECT_EQ(m_engine->LexedLines(), 1u);
    EXPECT_EQ(m_engine->Cache().Find(10), (Range{0, 10}));
    EXPECT_FALSE(m_engine->Cache().Find(11));
    m_doc.DeleteText(TEXTPOS{10, 0}, TEXTPOS{11, 0});
    EXPECT_FALSE(m_engine->Cache().Find(11));
}

TEST_F(EditedDocument, HintsOneAndNineRecolourEverything) {
    for (UpdateHint hint : {kHintRecolourAll, kHintPreferences}) {
        Coloured(*m_engine, 1999);
        m_doc.UpdateAllViews(hint);
        EXPECT_EQ(m_engine->Cache().Find(0), (Range{0, 0})) << hint;
        EXPECT_FALSE(m_engine->Cache().Find(1)) << hint;
    }
    // A new language (here none) takes effect at once.
    m_doc.InsertText(TEXTPOS{1, 0}, "/* ");
    m_doc.SetLanguage(nullptr);
    m_doc.RecolourAll();
    EXPECT_EQ(Coloured(*m_engine, 1), "[Normaltext]/* x = 1;");
    EXPECT_TRUE(m_engine->EndStateOfLine(1).IsEmpty());
    EXPECT_TRUE(m_doc.Buffer().EndState(1).IsEmpty());
}

// Colouring line after line starts each line from the end state of the line just lexed, kept in
// hand. After every kind of edit (lines joined, split, inserted above, a comment opened and closed)
// that must give what a fresh document coloured from the bottom up gives, where no line follows
// the one lexed before it.
TEST(ColouringEngine, LineAfterLineAgreesWithAFreshDocumentAfterEdits) {
    CTextDoc doc;
    Fill(doc, {"int a; /* open", "still", "*/ int b;", "char *s = \"x\";", "x = 1;", "y = 2;"});
    doc.SetLanguage(&C());
    ColouringEngine& engine = doc.Colouring();
    engine.SetSyncLines(-1);
    struct Edit {
        TEXTPOS at;
        const char* insert; // nullptr: delete from `at` to `to`
        TEXTPOS to;
    };
    const Edit edits[] = {
        {{4, 0}, "/*", {}},        {{0, 7}, nullptr, {0, 9}}, {{1, 0}, "a\n/*\n", {}},   {{0, 0}, "*/\n", {}},
        {{2, 1}, nullptr, {4, 0}}, {{5, 2}, "\n", {}},        {{6, 0}, nullptr, {7, 0}},
    };
    for (const Edit& edit : edits) {
        for (int line = 0; line < doc.Buffer().LineCount(); ++line)
            Coloured(engine, line); // the view shows every line, in order
        if (edit.insert)
            doc.InsertText(edit.at, edit.insert);
        else
            doc.DeleteText(edit.at, edit.to);
        std::vector<std::string> inOrder, fresh(static_cast<size_t>(doc.Buffer().LineCount()));
        for (int line = 0; line < doc.Buffer().LineCount(); ++line)
            inOrder.push_back(Coloured(engine, line));
        CTextDoc other;
        for (int line = 0; line < doc.Buffer().LineCount(); ++line)
            other.Buffer().AppendLine(std::string(doc.Buffer().LineText(line)), 0);
        other.SetLanguage(&C());
        other.Colouring().SetSyncLines(-1);
        for (int line = doc.Buffer().LineCount() - 1; line >= 0; --line)
            fresh[static_cast<size_t>(line)] = Coloured(other.Colouring(), line);
        EXPECT_EQ(inOrder, fresh) << "after the edit at " << edit.at.line << "," << edit.at.col;
    }
}

TEST(ColouringEngine, ADocumentWithoutLanguageIsNormalText) {
    CTextDoc doc;
    Fill(doc, {"int /* x", "y */"});
    ColouringEngine& engine = doc.Colouring();
    EXPECT_EQ(Coloured(engine, 0), "[Normaltext]int /* x");
    EXPECT_EQ(Coloured(engine, 1), "[Normaltext]y */");
    EXPECT_TRUE(engine.EndStateOfLine(0).IsEmpty());
}

TEST(ColouringEngine, AChangeOfLanguageForgetsTheKnownStates) {
    CTextDoc doc;
    Fill(doc, {"/* open", "x"});
    ColouringEngine& engine = doc.Colouring();
    EXPECT_EQ(Coloured(engine, 1), "[Normaltext]x");
    doc.SetLanguage(&C()); // no hint: the engine notices at the next question
    EXPECT_EQ(Coloured(engine, 1), "[Comment]x");
}

class ClassTags : public TagKindSource {
public:
    TagWordKind KindOfWord(std::string_view word) const override {
        return word == "Widget" ? TagWordKind::Class : TagWordKind::Unknown;
    }
};

TEST(ColouringEngine, CtagsClassesOnlyWhenTheDocumentAsks) {
    CTextDoc doc;
    Fill(doc, {"Widget w;"});
    doc.SetLanguage(&C());
    ColouringEngine& engine = doc.Colouring();
    ClassTags tags;
    engine.SetTagKindSource(&tags);
    EXPECT_EQ(Coloured(engine, 0), "[Variable]Widget[Normaltext] [Variable]w[Operator];");
    engine.SetColourCtagsClasses(true);
    EXPECT_EQ(Coloured(engine, 0), "[ctagsClass]Widget[Normaltext] [Variable]w[Operator];");
}

} // namespace
} // namespace korv
