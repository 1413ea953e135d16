/*
 * Checks three document services through the fixture's scratch folder. It counts characters, words
 * and lines and formats those counts, gathers a document's path, size, line-end type, language and
 * modification time into properties text, and finds, opens and reports on a source file's
 * companion header. Each test writes real files, opens them as documents and compares the results
 * with exact strings. The prompt texts and sounds a failure produces are read back from the
 * fixture and a CountingSoundPlayer.
 */
#include "document/CompanionFile.h"
#include "document/DocumentFixture.h"
#include "document/DocumentProperties.h"
#include "document/FileTimes.h"
#include "platform/Sound.h"

#include <sys/stat.h>

namespace korv {
namespace {

using test::DocumentFixture;
using test::WriteBytes;

TEST_F(DocumentFixture, CountsCharsWordsAndLines) {
    const std::string path = folder.File("count.c");
    WriteBytes(path, "int main(void) {\r\n\treturn a->b + 1234;\r\n}\r\n");
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    // With C's word-start test digits and punctuation start no word; inside a word only white
    // space ends it: "int", "main(void)", "return", "a->b".
    DocumentCounts counts = CountDocument(*doc);
    // The trailing "\r\n" leaves an empty fourth line, so three terminators give four lines.
    EXPECT_EQ(counts.lines, 4);
    // Characters count only line text, never terminators: "int main(void) {" is 16, "\treturn a->b
    // + 1234;" is 20 with the tab as one, "}" is 1, so 37 of the file's 43 bytes.
    EXPECT_EQ(counts.chars, 16 + 20 + 1);
    EXPECT_EQ(counts.words, 4);
    // Without a language every non-blank character starts a word.
    doc->SetLanguage(nullptr);
    counts = CountDocument(*doc);
    // The eight runs of non-blank text are "int", "main(void)", "{", "return", "a->b", "+",
    // "1234;" and "}".
    EXPECT_EQ(counts.words, 8);
    EXPECT_EQ(CharsText(counts), "37 Chars");
    EXPECT_EQ(WordsText(counts), "8 Words");
    // A large count shows the thousands grouping in the formatted text.
    counts.lines = 1234567;
    EXPECT_EQ(LinesText(counts), "1,234,567 Lines");
}

TEST_F(DocumentFixture, PropertiesInformation) {
    const std::string path = folder.File("info.c");
    WriteBytes(path, "a\nb\n");
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    PropertiesInfo info = DocumentPropertiesInfo(*doc);
    int64_t time = 0;
    FileModTimeNs(path, time);
    EXPECT_EQ(info.path, path);
    // "a\nb\n" is 4 bytes, and its trailing newline makes an empty third line.
    EXPECT_EQ(info.size, "4 bytes (3 lines)");
    EXPECT_EQ(info.fileType, "UNIX");
    EXPECT_EQ(info.language, "C");
    EXPECT_EQ(info.modified, FormatFileTime(time));
    EXPECT_EQ(PropertiesText(info),
              "Path: " + path + "\nSize: 4 bytes (3 lines)\nFile type: UNIX\nLanguage: C\nModified: " +
                  info.modified + "\n");
    doc->InsertText({0, 0}, std::string(1000, 'x'));
    // The size comes from the edited text, not the file: 4 + 1000 = 1,004 bytes, flagged as
    // modified.
    EXPECT_EQ(DocumentPropertiesInfo(*doc).size, "1,004 bytes (3 lines) - modified");
    unlink(path.c_str());
    // With the file gone the modification time can no longer be read.
    EXPECT_EQ(DocumentPropertiesInfo(*doc).modified, "(file not found)");
    auto untitled = NewDoc();
    info = DocumentPropertiesInfo(*untitled);
    EXPECT_EQ(info.modified, "(not saved yet)");
    EXPECT_EQ(info.language, "(none)");
    EXPECT_EQ(info.fileType, "UNIX"); // a new document's lines end as this system's do
}

TEST_F(DocumentFixture, TheCompanionIsTheFirstCandidateThatExists) {
    // The dot in the folder name is not taken as the extension: only "main.cpp" loses ".cpp", and
    // the four header extensions follow in this order.
    EXPECT_EQ(CompanionCandidates("/src/a.b/main.cpp"),
              (std::vector<std::string>{"/src/a.b/main.h", "/src/a.b/main.hpp", "/src/a.b/main.hh",
                                        "/src/a.b/main.hxx"}));
    EXPECT_TRUE(CompanionCandidates("/src/notes.txt").empty());
    // Neither a ".txt" file nor a file named only ".h" yields any candidate.
    EXPECT_TRUE(CompanionCandidates("/src/.h").empty());

    const std::string source = folder.File("main.cpp");
    WriteBytes(source, "");
    WriteBytes(folder.File("main.hpp"), "");
    WriteBytes(folder.File("main.hh"), "");
    mkdir(folder.File("main.h").c_str(), 0755); // a folder is not a companion
    // "main.h" is skipped as a folder, so "main.hpp" wins and "main.hh" after it is never reached.
    EXPECT_EQ(FindCompanionFile(source), folder.File("main.hpp"));
    // The search works back from a header to its source as well.
    EXPECT_EQ(FindCompanionFile(folder.File("main.hpp")), source);

    CountingSoundPlayer sounds;
    std::vector<std::string> opened;
    // The callback gets the companion's path and answers whether it opened it.
    EXPECT_TRUE(OpenCompanionFile(source, [&](const std::string& path) {
        opened.push_back(path);
        return true;
    }));
    EXPECT_EQ(opened, std::vector<std::string>{folder.File("main.hpp")});
    // A refusing callback makes the whole call fail and puts up the one message checked below.
    EXPECT_FALSE(OpenCompanionFile(source, [](const std::string&) { return false; }));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "Surprisingly, I can't open file\n\"" + folder.File("main.hpp") +
                              "\".\nMaybe someone else has it open?");
    EXPECT_FALSE(OpenCompanionFile(folder.File("lonely.c"), [](const std::string&) { return true; }));
    // Across the failed open and the missing companion exactly one sound plays.
    EXPECT_EQ(sounds.Count(), 1);
}

} // namespace
} // namespace korv
