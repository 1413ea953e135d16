// The language collection: reading a folder, the error report and its limits, the lookups that
// choose a document's language, and the file filter.
#include "syntax/CLanguages.h"

#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Trace.h"
#include "syntax/SyntaxTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace korv {
namespace {

using syntaxtest::TempSyntaxFolder;
using ::testing::ElementsAre;

std::string FaultyLines(int count) {
    std::string text = "[L" + std::to_string(count) + "]\n";
    for (int i = 0; i < count; ++i)
        text += "oops\n";
    return text;
}

// Only a.SYNTAX and b.syntax count, so file names are matched on .syntax without regard to case.
// The .bak file, the .txt file and the directory named dir.syntax, along with what it holds, are
// not read.
TEST(Languages, ReadAllReadsSyntaxFilesInNameOrder) {
    TempSyntaxFolder folder;
    folder.Write("b.syntax", "[Shared]\nextension .b\n[B]\n");
    folder.Write("a.SYNTAX", "[Shared]\nextension .a\n[A]\n");
    folder.Write("c.syntax.bak", "[Backup]\n");
    folder.Write("notes.txt", "[Notes]\n");
    folder.Write("dir.syntax/inner.syntax", "[Inner]\n");
    ScriptedPrompter prompter;
    CLanguages languages;
    ASSERT_TRUE(languages.ReadAll(folder.Path()));
    // FilesRead is 2 because only the two .syntax files were read.
    EXPECT_EQ(languages.FilesRead(), 2);
    std::vector<std::string> names;
    for (const auto& language : languages.All())
        names.push_back(language->Name());
    // Files are taken in name order, so a.SYNTAX's Shared and A come before b.syntax's B. The
    // Shared section in b adds no name.
    EXPECT_THAT(names, ElementsAre("Shared", "A", "B"));
    EXPECT_EQ(languages.FindByExtension(".b"), nullptr); // the later same-named section lost
    std::string b = JoinPath(folder.Path(), "b.syntax");
    // Each file's block begins with its path and a colon. Each error then quotes the path and
    // gives the line number of the fault.
    EXPECT_EQ(languages.ErrorText(),
              b + ":\n\"" + b + "\" line 1.  Duplicate 'Shared' language sections found - ignored");
    // All errors from one read go into a single prompt: a fixed heading, a blank line, then the
    // whole error text.
    ASSERT_EQ(prompter.Requests().size(), 1u);
    EXPECT_EQ(prompter.Requests()[0].text,
              "Errors found while reading syntax file(s)\n\n" + languages.ErrorText());

    // Reading again starts from nothing.
    folder.Write("b.syntax", "[B2]\n");
    // The recorded requests are cleared so the second read can be shown to raise none.
    prompter.Clear();
    ASSERT_TRUE(languages.ReadAll(folder.Path()));
    // Three languages: Shared and A from a.SYNTAX plus B2. The first read's B and its duplicate
    // error are gone.
    EXPECT_EQ(languages.Count(), 3u);
    EXPECT_EQ(languages.ErrorText(), "");
    EXPECT_EQ(languages.ErrorCount(), 0);
    EXPECT_TRUE(prompter.Requests().empty());
}

// ReadAll answers false both for a folder with no .syntax files and for a path that does not
// exist. Each call raises its own box; only the first box's text and icon are checked.
TEST(Languages, NoSyntaxFilesGivesTheInformationBox) {
    TempSyntaxFolder folder;
    ScriptedPrompter prompter;
    CLanguages languages;
    EXPECT_FALSE(languages.ReadAll(folder.Path()));
    EXPECT_FALSE(languages.ReadAll(JoinPath(folder.Path(), "missing")));
    ASSERT_EQ(prompter.Requests().size(), 2u);
    EXPECT_EQ(prompter.Requests()[0].text, "Couldn't find any .syntax files in\n\"" + folder.Path() +
                                               "\",\nThere will be no syntax colouring.");
    EXPECT_EQ(prompter.Requests()[0].icon, PromptIcon::Information);
    EXPECT_EQ(languages.Count(), 0u);
}

// KORVANEL_TRACE names the trace output file. TraceReset is called after the variable is set and
// again after it is removed, around the one read.
TEST(Languages, ReadingIsTraced) {
    TempSyntaxFolder folder;
    folder.Write("a.syntax", "[A]\n");
    folder.Write("b.syntax", "[B]\n");
    std::string traceFile = JoinPath(folder.Path(), "trace.txt");
    setenv("KORVANEL_TRACE", traceFile.c_str(), 1);
    TraceReset();
    CLanguages languages;
    languages.ReadAll(folder.Path());
    unsetenv("KORVANEL_TRACE");
    TraceReset();
    std::ifstream in(traceFile);
    std::string line;
    std::getline(in, line);
    // The first trace line must start with the count of files read and end in " secs". The time
    // between them varies, so it is not compared.
    EXPECT_EQ(line.rfind("Read 2 syntax files in ", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.size() - 5), " secs");
}

// The trailing counts are running totals of report lines. The first file's 15 faults show as 10
// lines plus "more...", which makes 11. The second file brings the total to 13. The third would
// reach 20 and the fourth 21, so neither block appears.
TEST(Languages, ErrorReportBlocksStopOnceTwentyLinesAreReached) {
    TempSyntaxFolder folder;
    std::string first = folder.Write("1.syntax", FaultyLines(15)); // 10 lines and "more...": 11
    std::string second = folder.Write("2.syntax", FaultyLines(2)); // 13
    std::string third = folder.Write("3.syntax", FaultyLines(7));  // 20: not shown
    std::string fourth = folder.Write("4.syntax", FaultyLines(1)); // 21: not shown
    folder.Write("5.syntax", "[Clean]\n");
    ScriptedPrompter prompter;
    CLanguages languages;
    ASSERT_TRUE(languages.ReadAll(folder.Path()));
    // ErrorCount follows those running totals: 11 + 2 + 7 + 1 = 21, not the 25 faults.
    EXPECT_EQ(languages.ErrorCount(), 21);
    std::string expected = first + ":\n";
    for (int line = 2; line <= 11; ++line)
        expected += "\"" + first + "\" line " + std::to_string(line) +
                    ".  \"oops\" doesn't look like a valid keyword\n";
    expected += "more...\n" + second + ":\n";
    expected += "\"" + second + "\" line 2.  \"oops\" doesn't look like a valid keyword\n";
    // The last shown line has no trailing newline.
    expected += "\"" + second + "\" line 3.  \"oops\" doesn't look like a valid keyword";
    EXPECT_EQ(languages.ErrorText(), expected);
    EXPECT_NE(languages.FindByName("Clean"), nullptr); // errors never stop reading
}

// Word lists are parsed when a language is first handed out; errors are still reported at once.
TEST(Languages, WordListsAreParsedWhenALanguageIsFirstUsed) {
    TempSyntaxFolder folder;
    // Lisp ignores case. "Let{ Star Plain }" gives the keyword Let the attributes Star and Plain,
    // while DEFUN has none. Other's "bogus" line is an error.
    folder.Write("a.syntax", "[Lisp]\nextension .lsp\nignorecase\nkeyword DEFUN Let{ Star Plain }\n"
                             "user1 car cdr\n[Other]\nextension .o\nkeyword other\nbogus\n");
    folder.Write("b.syntax", "[Third]\nkeyword x\n");
    ScriptedPrompter prompter;
    CLanguages languages;
    ASSERT_TRUE(languages.ReadAll(folder.Path()));
    // Errors of every file are reported at once, before any language is used.
    EXPECT_THAT(languages.ErrorText(), ::testing::HasSubstr("\"bogus\" doesn't look like a valid keyword"));
    // After ReadAll no language is settled, even though the errors were already reported.
    for (const auto& language : languages.All())
        EXPECT_FALSE(language->IsSettled()) << language->Name();

    // A lookup by extension settles the language it returns and only that one.
    CLanguage* lisp = languages.FindByExtension(".lsp");
    ASSERT_NE(lisp, nullptr);
    EXPECT_TRUE(lisp->IsSettled());
    EXPECT_TRUE(lisp->IsKeyword("defun"));
    EXPECT_TRUE(lisp->IsKeyword("Let")); // case ignored
    EXPECT_TRUE(lisp->IsKeywordAttribute("let", "star"));
    EXPECT_FALSE(lisp->IsKeywordAttribute("defun", "star"));
    EXPECT_TRUE(lisp->IsUser1("cdr"));
    // Index 1 is Other, which nothing has looked up yet.
    EXPECT_FALSE(languages.All()[1]->IsSettled()); // never looked up

    lisp->Settle(); // again: nothing changes
    // Settling twice leaves two keyword entries, DEFUN and Let.
    EXPECT_EQ(lisp->Keywords().size(), 2u);
    languages.SettleAll();
    EXPECT_TRUE(languages.FindByName("Other")->IsKeyword("other"));
}

// Extensions match exactly and with case: ".C" finds Upper, "makefile" and "c" find nothing, and
// an empty text finds nothing. ".h" is listed by both C and Upper and goes to C.
TEST(Languages, FindByExtensionAndName) {
    TempSyntaxFolder folder;
    CLanguages languages;
    languages.ReadOne(folder.Write("a.syntax", "[C]\nextension .c .h\n[Make]\nextension Makefile .mak\n"
                                               "[Upper]\nextension .C .h\n"));
    languages.SettleAll();
    EXPECT_EQ(languages.FindByExtension(".c")->Name(), "C");
    EXPECT_EQ(languages.FindByExtension(".C")->Name(), "Upper");
    EXPECT_EQ(languages.FindByExtension(".h")->Name(), "C"); // the first in reading order
    EXPECT_EQ(languages.FindByExtension("Makefile")->Name(), "Make");
    EXPECT_EQ(languages.FindByExtension("makefile"), nullptr);
    EXPECT_EQ(languages.FindByExtension("c"), nullptr);
    EXPECT_EQ(languages.FindByExtension(""), nullptr);
    EXPECT_EQ(languages.FindByName("Make")->Name(), "Make");
    EXPECT_EQ(languages.FindByName("make"), nullptr);

    // AllExtensions replaces what the vector held ("stale" is gone). It lists every extension in
    // reading order and keeps the repeated ".h".
    std::vector<std::string> extensions{"stale"};
    languages.AllExtensions(extensions);
    EXPECT_THAT(extensions, ElementsAre(".c", ".h", "Makefile", ".mak", ".C", ".h"));

    // The filter holds the fixed text and project entries, then one entry per language with a "*"
    // before each extension ("Makefile" becomes "*Makefile") joined by ';', then All Files and a
    // closing double bar.
    EXPECT_EQ(languages.FileFilter(), "Text files (*.txt)|*.txt|Project files (*.prj)|*.prj|"
                                      "C files (*.c;*.h)|*.c;*.h|"
                                      "Make files (*Makefile;*.mak)|*Makefile;*.mak|"
                                      "Upper files (*.C;*.h)|*.C;*.h|"
                                      "All Files (*.*)|*.*||");
    // Clear removes every language, leaving only the fixed entries.
    languages.Clear();
    EXPECT_EQ(languages.FileFilter(),
              "Text files (*.txt)|*.txt|Project files (*.prj)|*.prj|All Files (*.*)|*.*||");
    // A language with no extensions still gets an entry, with an empty pattern.
    languages.ReadOne(folder.Write("b.syntax", "[Bare]\n"));
    EXPECT_EQ(languages.FileFilter(), "Text files (*.txt)|*.txt|Project files (*.prj)|*.prj|"
                                      "Bare files ()||All Files (*.*)|*.*||");
}

// Firstline entries are matched as patterns without regard to case. "[broken" is not a valid
// pattern, so it is kept as exact text. Later repeats Perl's "perl" and takes that entry over.
TEST(Languages, FirstLineAndChoosingALanguage) {
    TempSyntaxFolder folder;
    CLanguages languages;
    languages.ReadOne(folder.Write("a.syntax", "[Shell]\nextension .sh\nfirstline ^#!.*/(ba)?sh\n"
                                               "[Perl]\nextension .pl\nfirstline perl\nfirstline [broken\n"
                                               "[Python]\nextension .py\nfirstline ^#!.*python\n"
                                               "[Make]\nextension Makefile\n"
                                               "[Later]\nfirstline perl\n"));
    languages.SettleAll();
    EXPECT_EQ(languages.FindByFirstLine("#!/bin/bash -e")->Name(), "Shell");
    EXPECT_EQ(languages.FindByFirstLine("#!/usr/bin/env PYTHON3")->Name(), "Python"); // caseless
    EXPECT_EQ(languages.FindByFirstLine("eval 'exec perl -S $0'")->Name(), "Later");  // taken over
    EXPECT_EQ(languages.FindByFirstLine("[broken")->Name(), "Perl"); // no pattern: exact text only
    EXPECT_EQ(languages.FindByFirstLine("[broken "), nullptr);
    EXPECT_EQ(languages.FindByFirstLine(""), nullptr);
    // Four entries: Shell's, Python's, Perl's "[broken", and the one "perl" entry that Later now
    // holds.
    EXPECT_EQ(languages.FirstLines().size(), 4u);

    // A matching first line wins over the extension: x.py that starts with "#!/bin/sh" is Shell. A
    // first line that is plain, empty or absent falls back to the extension.
    std::string shebang = "#!/bin/sh";
    std::string plain = "int main()";
    std::string empty;
    EXPECT_EQ(languages.ChooseLanguage("/src/x.py", &shebang)->Name(), "Shell");
    EXPECT_EQ(languages.ChooseLanguage("/src/x.py", &plain)->Name(), "Python");
    EXPECT_EQ(languages.ChooseLanguage("/src/x.py", &empty)->Name(), "Python");
    EXPECT_EQ(languages.ChooseLanguage("/src/x.py", nullptr)->Name(), "Python");
    // The dot in the directory "src.d" is not taken as an extension; the file name Makefile is
    // looked up whole. In x.tar.sh only the last dot counts.
    EXPECT_EQ(languages.ChooseLanguage("/src.d/Makefile", nullptr)->Name(), "Make");
    EXPECT_EQ(languages.ChooseLanguage("x.tar.sh", nullptr)->Name(), "Shell");
    EXPECT_EQ(languages.ChooseLanguage("/src/x.txt", &plain), nullptr);
    // An empty path gives no language even with a first line that would match.
    EXPECT_EQ(languages.ChooseLanguage("", &shebang), nullptr);
}

// The build hook runs once, on FindByExtensionAndBuildMenu for M, which has a menu line. A plain
// FindByExtension or FindByName builds nothing, and N has no menu, so nothing is built for it.
// ReleaseMenus calls the release hook for M and clears HasMenu. A later FindByName does not build
// the menu again.
TEST(Languages, MenusAreBuiltOnceOnLookupAndReleased) {
    TempSyntaxFolder folder;
    CLanguages languages;
    std::vector<std::string> built, released;
    languages.SetMenuHooks([&](CLanguage& l) { built.push_back(l.Name()); },
                           [&](CLanguage& l) { released.push_back(l.Name()); });
    folder.Write("m.xml", "<menu><item name='x' cmd='Indent'/></menu>");
    languages.ReadOne(folder.Write("a.syntax", "[M]\nextension .m\nmenu m.xml\n[N]\nextension .n\n"));
    EXPECT_NE(languages.FindByExtension(".m"), nullptr);
    EXPECT_TRUE(built.empty()); // a plain lookup builds nothing
    languages.FindByExtensionAndBuildMenu(".m");
    languages.FindByName("M");
    languages.FindByExtensionAndBuildMenu(".n");
    EXPECT_THAT(built, ElementsAre("M"));
    EXPECT_TRUE(languages.IsMenuBuilt(*languages.FindByExtension(".m")));
    languages.ReleaseMenus();
    EXPECT_THAT(released, ElementsAre("M"));
    EXPECT_FALSE(languages.FindByExtension(".m")->HasMenu());
    languages.FindByName("M");
    EXPECT_THAT(built, ElementsAre("M"));
}

// Languages() hands out the same collection on every call.
TEST(Languages, TheProgramHasOneCollection) {
    EXPECT_EQ(&Languages(), &Languages());
}

} // namespace
} // namespace korv
