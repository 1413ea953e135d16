// The shipped definitions on the constructs that are easy to get wrong: each fixture in
// tests/data/colour is coloured line by line through a document and its engine, and compared
// with the runs written beside it in <name>.expected (one line per line, each run after the
// name of its colour item). KORV_WRITE_GOLDEN=1 writes the files instead, for review.
#include "document/CTextDoc.h"
#include "document/ColouringEngine.h"
#include "platform/Paths.h"
#include "syntax/ColourTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace korv {
namespace {

const std::string kFolder = KORV_SOURCE_DIR "/tests/data/colour/";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ColourFile(const std::string& name) {
    CTextDoc doc;
    std::string text = ReadFile(kFolder + name);
    EXPECT_FALSE(text.empty()) << name;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        doc.Buffer().AppendLine(line, 0);
    const CLanguage* language = colourtest::ShippedLanguages().FindByExtension(Extension(name));
    EXPECT_NE(language, nullptr) << name;
    doc.SetLanguage(language);
    ColouringEngine& engine = doc.Colouring();
    engine.SetSyncLines(300);
    std::string out;
    ColourRunList runs;
    for (int line = 0; line < doc.Buffer().LineCount(); ++line) {
        engine.ColourLine(line, &runs);
        out += colourtest::RenderRuns(doc.Buffer().LineText(line), runs) + "\n";
    }
    return out;
}

class ColourGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(ColourGolden, MatchesTheExpectedRuns) {
    const std::string name = GetParam();
    const std::string actual = ColourFile(name);
    const char* write = std::getenv("KORV_WRITE_GOLDEN");
    if (write && std::string(write) == "1") {
        std::ofstream(kFolder + name + ".expected", std::ios::binary) << actual;
        GTEST_SKIP() << "written";
    }
    EXPECT_EQ(actual, ReadFile(kFolder + name + ".expected"));
}

INSTANTIATE_TEST_SUITE_P(Shipped, ColourGolden,
                         ::testing::Values("comments.c", "strings.c", "substitute.pl", "tags.html",
                                           "preprocessor.c", "longword.c", "names.c", "longstrings.lua",
                                           "strings.cs", "declaration.xml"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
} // namespace korv
