// Include search, the listing file and the files that cannot be read, on real files.
#include "document/TestFolder.h"
#include "macro/MacroSource.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace korv {
namespace {

using test::DocumentTestFolder;
using test::ReadBytes;
using test::WriteBytes;

// The preprocessor's output text together with every error it reported, compared as a whole by the
// tests.
struct Outcome {
    std::string text;
    std::vector<MacroErrorReport> errors;
};

// Pulls the output one character at a time: GetChar reads the current character and Advance moves
// on, until AtEnd. Errors pile up in the list meanwhile and are copied out only at the end, so
// reports raised while reading the last characters are kept too.
Outcome Preprocess(const std::string& source, const std::string& macroFolder,
                   const std::string& listing = {}) {
    MacroErrorList errors;
    MacroPreprocessorOptions options;
    options.macroFolder = macroFolder;
    MacroPreprocessor preprocessor(source, errors, listing, options);
    Outcome run;
    while (!preprocessor.AtEnd()) {
        run.text += preprocessor.GetChar();
        preprocessor.Advance();
    }
    run.errors = errors.Reports();
    return run;
}

// Each test gets a fresh folder holding src, src/sub and macros. src is listed before src/sub
// because mkdir does not create parent folders.
class MacroInclude : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_folder.Path().empty());
        for (const char* sub : {"src", "src/sub", "macros"})
            ASSERT_EQ(::mkdir(m_folder.File(sub).c_str(), 0700), 0);
    }
    std::string Path(const std::string& name) const { return m_folder.File(name); }
    void Write(const std::string& name, const std::string& text) const { WriteBytes(Path(name), text); }

    DocumentTestFolder m_folder;
};

TEST_F(MacroInclude, LooksBesideTheIncludingFileThenInTheMacroFolder) {
    Write("src/main.pmac", "#include \"a.pmac\"\n"
                           "#include <b.pmac>\n"
                           "#include \"sub/c.pmac\"\n"
                           "#include \"nothere.pmac\"\n"
                           "end __LINE__\n");
    Write("src/a.pmac", "a_src __FILE__ __LINE__\n");
    Write("macros/a.pmac", "a_macros\n");
    Write("macros/b.pmac", "b_macros __FILE__\n");
    Write("src/sub/c.pmac", "#include \"d.pmac\"\nc __LINE__ __FILE__");
    Write("src/sub/d.pmac", "\nd __LINE__\n");
    Write("macros/d.pmac", "d_macros\n");

    const Outcome run = Preprocess(Path("src/main.pmac"), Path("macros"));
    // d.pmac begins with an empty line, so its text is "\nd 2". __FILE__ expands to the quoted
    // full path of the file that contains it.
    EXPECT_EQ(run.text, "a_src \"" + Path("src/a.pmac") + "\" 1\n" +         //
                            "b_macros \"" + Path("macros/b.pmac") + "\"\n" + //
                            "\nd 2\n" +                                      //
                            "c 2 \"" + Path("src/sub/c.pmac") + "\"\n" +     //
                            "end 5\n");
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].file, Path("src/main.pmac"));
    EXPECT_EQ(run.errors[0].line, 4);
    EXPECT_EQ(run.errors[0].number, 1000);
    EXPECT_EQ(run.errors[0].text, "Cannot open include file 'nothere.pmac': 'No such file or directory'");
}

// An absolute include name is opened as written, even with no macro folder given.
TEST_F(MacroInclude, AbsoluteNamesAndTheFolderOfTheSourceAsGiven) {
    Write("macros/b.pmac", "b");
    Write("src/main.pmac", "#include \"" + Path("macros/b.pmac") + "\"\n");
    EXPECT_EQ(Preprocess(Path("src/main.pmac"), "").text, "b\n");
}

// An include that names a folder reports the system's error text and skips it, so the following
// line still appears. A main source that cannot be opened reports "Cannot open file" and produces
// no text.
TEST_F(MacroInclude, FilesThatCannotBeReadAreErrorsAndReadingGoesOn) {
    Write("src/main.pmac", "#include \"sub\"\nx\n");
    Outcome run = Preprocess(Path("src/main.pmac"), "");
    EXPECT_EQ(run.text, "x\n");
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].text, "Cannot open include file '" + Path("src/sub") + "': 'Is a directory'");

    run = Preprocess(Path("src/missing.pmac"), "");
    EXPECT_EQ(run.text, "");
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].number, 1000);
    EXPECT_EQ(run.errors[0].file, Path("src/missing.pmac"));
    EXPECT_EQ(run.errors[0].text,
              "Cannot open file '" + Path("src/missing.pmac") + "': 'No such file or directory'");
}

// Each nesting level prints its own "x" after the include returns, so the output holds exactly
// kMaxIncludeDepth lines, and the single error comes from the innermost include that was refused.
TEST_F(MacroInclude, AFileThatIncludesItselfStopsAtTheDepthLimit) {
    Write("src/self.pmac", "#include \"self.pmac\"\nx\n");
    const Outcome run = Preprocess(Path("src/self.pmac"), "");
    std::string expected;
    for (int i = 0; i < MacroPreprocessor::kMaxIncludeDepth; ++i)
        expected += "x\n";
    EXPECT_EQ(run.text, expected);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].number, 1000);
    EXPECT_EQ(run.errors[0].text, "Cannot open include file '" + Path("src/self.pmac") +
                                      "': 'Include files nested more than 64 deep'");
}

TEST_F(MacroInclude, AFileThatIncludesItselfTwiceStopsAtTheCountLimit) {
    Write("src/self.pmac", "#include \"self.pmac\"\n#include \"self.pmac\"\nx\n");
    const Outcome run = Preprocess(Path("src/self.pmac"), "");
    // Every opened file emits one two-character "x\n". The main file plus kMaxIncludedFiles
    // accepted includes gives 2 × (kMaxIncludedFiles + 1) characters. Several refusals may be
    // reported, and the count-limit message is the last of them.
    EXPECT_EQ(run.text.size(), 2u * (MacroPreprocessor::kMaxIncludedFiles + 1));
    ASSERT_FALSE(run.errors.empty());
    EXPECT_EQ(run.errors.back().text, "Cannot open include file '" + Path("src/self.pmac") +
                                          "': 'More than 256 include files in one macro'");
}

// Each listed line carries its own line number, and an included file's lines also carry the line
// of the #include. Listed text has macros expanded and comments removed. Lines inside `#if 0` are
// left out, and a continued line is listed once under its first number. `#undef A` in the first
// inclusion does not change the already expanded `x = 1`.
TEST_F(MacroInclude, ListingNumbersEachLineInEveryOpenFile) {
    Write("src/main.pmac", "#define A 1\n"
                           "x = A; // note\n"
                           "#include \"inc.pmac\"\n"
                           "#if 0\n"
                           "hidden\n"
                           "#endif\n"
                           "long \\\n"
                           "line\n"
                           "done\n"
                           "#include \"inc.pmac\"\n");
    Write("src/inc.pmac", "y\n#undef A\n");
    const std::string listing = Path("main.lst");
    const Outcome run = Preprocess(Path("src/main.pmac"), "", listing);
    // Removing the `// note` comment leaves the space before it, hence "x = 1; " with a trailing
    // space.
    EXPECT_EQ(run.text, "x = 1; \ny\nlong line\ndone\ny\n");
    EXPECT_TRUE(run.errors.empty());
    EXPECT_EQ(ReadBytes(listing), "    1: #define A 1\n"
                                  "    2: x = 1; \n"
                                  "    3: #include \"inc.pmac\"\n"
                                  "    1:     3: y\n"
                                  "    2:     3: #undef A\n"
                                  "    4: #if 0\n"
                                  "    6: #endif\n"
                                  "    7: long line\n"
                                  "    9: done\n"
                                  "   10: #include \"inc.pmac\"\n"
                                  "    1:    10: y\n"
                                  "    2:    10: #undef A\n");
}

// When the listing file cannot be created, error 2000 is reported and no text at all is produced,
// not even the source's own line.
TEST_F(MacroInclude, AListingThatCannotBeCreatedStopsThePreprocessor) {
    Write("src/main.pmac", "x\n");
    const std::string listing = Path("nofolder/main.lst");
    const Outcome run = Preprocess(Path("src/main.pmac"), "", listing);
    EXPECT_EQ(run.text, "");
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].number, 2000);
    EXPECT_EQ(run.errors[0].text, "Couldn't open output file '" + listing + "'");
}

// A bad #include operand is reported and its whole line is dropped, so the next line still comes
// through. Error 2101 quotes the first character found instead of a name, or nothing at the end of
// the line. Error 2100 covers a name whose closing quote or bracket never comes.
TEST(MacroIncludeDirective, OperandErrors) {
    const std::pair<const char*, std::pair<int, const char*>> cases[] = {
        {"#include foo.pmac", {2101, "#include expected a filename, but found 'f'"}},
        {"#include", {2101, "#include expected a filename, but found ''"}},
        {"#include \"foo.pmac", {2100, "newline in constant"}},
        {"#include <foo.pmac", {2100, "newline in constant"}},
    };
    for (const auto& [source, error] : cases) {
        test::MacroSource macro(std::string(source) + "\nnext");
        EXPECT_EQ(macro.Preprocessed(), "next\n") << source;
        ASSERT_EQ(macro.Errors().Count(), 1u) << source;
        EXPECT_EQ(macro.Errors().Reports()[0].number, error.first) << source;
        EXPECT_EQ(macro.Errors().Reports()[0].text, error.second) << source;
    }
}

} // namespace
} // namespace korv
