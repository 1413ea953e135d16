// The syntax definitions that ship with the editor (data/Syntax): they read without a single
// error, every promised language is there, documents find their language by name, extension
// and first line, and each definition answers the colouring engine's questions sensibly.
#include "syntax/CLanguages.h"

#include "platform/Prompter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korv {
namespace {

// KORV_SOURCE_DIR must expand to a string literal so that the two adjacent literals join into one
// path.
const char* const kShippedFolder = KORV_SOURCE_DIR "/data/Syntax";

// Thirty names, kept in a function-local static so that the list is built on first call. The test
// at the end of the first case compares Count() with this size, so adding a .syntax file means
// adding its name here.
const std::vector<std::string>& ExpectedNames() {
    static const std::vector<std::string> names = {
        "C",    "C++",       "C#",  "Java", "JavaScript", "TypeScript",    "Python",     "Perl",
        "Ruby", "PHP",       "Go",  "Rust", "Lua",        "Shell",         "Makefile",   "CMake",
        "HTML", "XML",       "CSS", "SQL",  "Pascal",     "Fortran",       "Fortran 90", "Tcl",
        "Awk",  "Assembler", "INI", "Diff", "Markdown",   "Korvanel Macro"};
    return names;
}

// Reads the shipped folder once for the whole suite, with a scripted prompter so that an
// error report would be recorded instead of shown.
class ShippedSyntax : public ::testing::Test {
protected:
    // Runs once before every test of the fixture, so the folder is read and settled a single time.
    // The prompter is created before ReadAll and inspected afterwards, so it must outlive the
    // reading.
    static void SetUpTestSuite() {
        s_prompter = new ScriptedPrompter;
        s_languages = new CLanguages;
        s_read = s_languages->ReadAll(kShippedFolder);
        s_languages->SettleAll(); // the tests go through every language
    }
    // The objects are deleted in the reverse order of their creation, and the pointers are nulled
    // so that a late use fails plainly.
    static void TearDownTestSuite() {
        delete s_languages;
        delete s_prompter;
        s_languages = nullptr;
        s_prompter = nullptr;
    }

    // A missing language records a non-fatal failure and returns a static empty language named
    // "(none)". The calling test can then go on without a null check, and its own expectations on
    // that language fail as well.
    static const CLanguage& Lang(const std::string& name) {
        const CLanguage* language = s_languages->FindByName(name);
        if (!language) {
            ADD_FAILURE() << "no language \"" << name << "\"";
            static const CLanguage none("(none)");
            return none;
        }
        return *language;
    }

    static ScriptedPrompter* s_prompter;
    static CLanguages* s_languages;
    static bool s_read;
};

ScriptedPrompter* ShippedSyntax::s_prompter = nullptr;
CLanguages* ShippedSyntax::s_languages = nullptr;
bool ShippedSyntax::s_read = false;

TEST_F(ShippedSyntax, EveryFileReadsWithoutErrorAndEveryLanguageIsThere) {
    ASSERT_TRUE(s_read);
    EXPECT_EQ(s_languages->ErrorText(), "");
    EXPECT_EQ(s_languages->ErrorCount(), 0);
    // EXPECT_TRUE evaluates its streamed message only on failure, so front() is called only when
    // Texts() holds at least one report.
    EXPECT_TRUE(s_prompter->Texts().empty()) << s_prompter->Texts().front();

    // directory_iterator does not recurse, so only .syntax files directly in the folder are
    // counted. Files with other extensions are ignored on both sides of the comparison.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kShippedFolder))
        files += entry.path().extension() == ".syntax" ? 1 : 0;
    EXPECT_EQ(s_languages->FilesRead(), files);

    for (const std::string& name : ExpectedNames())
        EXPECT_NE(s_languages->FindByName(name), nullptr) << name;
    // Together with the loop above, this requires the loaded set to be exactly the expected list:
    // no name may be missing and none may be extra.
    EXPECT_EQ(s_languages->Count(), ExpectedNames().size()) << "a language without a test";
}

// Every language needs at least one extension. An extension claimed twice fails the emplace, and
// the iterator it returns names the first owner for the message.
TEST_F(ShippedSyntax, EveryExtensionBelongsToOneLanguage) {
    std::map<std::string, std::string> owner;
    for (const auto& language : s_languages->All()) {
        EXPECT_FALSE(language->Extensions().empty()) << language->Name();
        for (const std::string& ext : language->Extensions()) {
            auto [it, added] = owner.emplace(ext, language->Name());
            EXPECT_TRUE(added) << ext << " in " << it->second << " and " << language->Name();
            // Lookup by extension has to return the very object that owns it, which is checked by
            // comparing pointers.
            EXPECT_EQ(s_languages->FindByExtension(ext), language.get()) << ext;
        }
    }
}

// A null first line is passed to ChooseLanguage as a null pointer, which differs from an empty
// string. A null expected name means no language at all, compared as "(none)". Among the cases,
// "OLD.C" gives C++ while "main.c" gives C, so case matters for that extension. A fish shebang and
// a plain .txt file both give no language, and CMakeLists.txt is recognised by its whole file name
// even though notes.txt with the same first line is not.
TEST_F(ShippedSyntax, ChoosesTheLanguageOfTypicalFiles) {
    struct Case {
        const char* path;
        const char* firstLine; // nullptr: none given
        const char* expected;  // nullptr: no language
    };
    const Case cases[] = {
        {"/src/main.c", "#include <stdio.h>", "C"},
        {"/src/widget.cpp", nullptr, "C++"},
        {"/src/widget.h", nullptr, "C++"},
        {"/src/OLD.C", nullptr, "C++"},
        {"/src/Program.cs", "using System;", "C#"},
        {"/src/Main.java", nullptr, "Java"},
        {"/web/app.js", nullptr, "JavaScript"},
        {"/web/app.mjs", nullptr, "JavaScript"},
        {"/bin/serve", "#!/usr/bin/env node", "JavaScript"},
        {"/web/app.ts", nullptr, "TypeScript"},
        {"/web/View.tsx", nullptr, "TypeScript"},
        {"/py/tool.py", nullptr, "Python"},
        {"/bin/tool", "#!/usr/bin/python3", "Python"},
        {"/bin/script", "#!/usr/bin/perl -w", "Perl"},
        {"/lib/Foo/Bar.pm", nullptr, "Perl"},
        {"/t/basic.t", nullptr, "Perl"},
        {"/app/model.rb", nullptr, "Ruby"},
        {"/app/Rakefile", nullptr, "Ruby"},
        {"/bin/rubytool", "#!/usr/bin/env ruby", "Ruby"},
        {"/www/index.php", nullptr, "PHP"},
        {"/www/page", "<?php echo 1;", "PHP"},
        {"/go/main.go", nullptr, "Go"},
        {"/rs/lib.rs", nullptr, "Rust"},
        {"/lua/init.lua", nullptr, "Lua"},
        {"/bin/luatool", "#!/usr/bin/env lua", "Lua"},
        {"/bin/run", "#!/bin/sh", "Shell"},
        {"/bin/run2", "#!/usr/bin/env bash", "Shell"},
        {"/bin/build.sh", nullptr, "Shell"},
        {"/home/u/.bashrc", nullptr, "Shell"},
        {"/bin/fishy", "#!/usr/bin/fish", nullptr},
        {"/src/Makefile", nullptr, "Makefile"},
        {"/src/GNUmakefile", nullptr, "Makefile"},
        {"/src/rules.mk", nullptr, "Makefile"},
        {"/debian/rules", "#!/usr/bin/make -f", "Makefile"},
        {"/src/CMakeLists.txt", "cmake_minimum_required(VERSION 3.22)", "CMake"},
        {"/src/CMakeLists.txt", "CMAKE_MINIMUM_REQUIRED(VERSION 2.8)", "CMake"},
        {"/src/sub/CMakeLists.txt", "add_subdirectory(lib)", "CMake"},
        {"/src/notes.txt", "add_subdirectory(lib)", nullptr},
        {"/cmake/FindFoo.cmake", nullptr, "CMake"},
        {"/www/index.html", nullptr, "HTML"},
        {"/www/page", "<!DOCTYPE html>", "HTML"},
        {"/www/page2", "<!doctype HTML>", "HTML"},
        {"/etc/conf", "<?xml version=\"1.0\"?>", "XML"},
        {"/img/logo.svg", nullptr, "XML"},
        {"/work/editor.prj", nullptr, "XML"},
        {"/www/site.css", nullptr, "CSS"},
        {"/db/schema.sql", nullptr, "SQL"},
        {"/src/unit1.pas", nullptr, "Pascal"},
        {"/src/X.PAS", nullptr, "Pascal"},
        {"/src/solver.f", nullptr, "Fortran"},
        {"/src/SOLVER.FOR", nullptr, "Fortran"},
        {"/src/solver.f90", nullptr, "Fortran 90"},
        {"/src/solver.F90", nullptr, "Fortran 90"},
        {"/src/app.tcl", nullptr, "Tcl"},
        {"/bin/tk", "#!/usr/bin/wish", "Tcl"},
        {"/src/report.awk", nullptr, "Awk"},
        {"/bin/sum", "#!/usr/bin/gawk -f", "Awk"},
        {"/src/boot.asm", nullptr, "Assembler"},
        {"/src/start.S", nullptr, "Assembler"},
        {"/etc/win.ini", nullptr, "INI"},
        {"/etc/unit.service", nullptr, "INI"},
        {"/p/fix.patch", nullptr, "Diff"},
        {"/p/change", "diff --git a/x b/x", "Diff"},
        {"/doc/README.md", nullptr, "Markdown"},
        {"/macros/wrap.pmac", nullptr, "Korvanel Macro"},
        {"/notes/todo.txt", nullptr, nullptr},
        {"", nullptr, nullptr},
        // The first line decides before the extension.
        {"/bin/odd.txt", "#!/bin/bash", "Shell"},
        {"/src/main.c", "int main(void)", "C"},
    };
    for (const Case& c : cases) {
        std::string firstLine = c.firstLine ? c.firstLine : "";
        // firstLine lives outside the ternary, so the pointer passed stays valid for the whole
        // call.
        CLanguage* language = s_languages->ChooseLanguage(c.path, c.firstLine ? &firstLine : nullptr);
        // A null result becomes "(none)", so that it can be compared with a null expected name as
        // text.
        std::string got = language ? language->Name() : "(none)";
        EXPECT_EQ(got, c.expected ? c.expected : "(none)") << c.path << " / " << firstLine;
    }
    // FindByExtension also accepts a whole file name such as "CMakeLists.txt".
    EXPECT_EQ(s_languages->FindByExtension("CMakeLists.txt"), &Lang("CMake"));
}

// Every number pattern, every match-rule context and every first-line pattern must compile. A
// context may also be left empty, and an empty context counts as valid here.
TEST_F(ShippedSyntax, PatternsCompile) {
    for (const auto& language : s_languages->All()) {
        for (const RegexPattern& number : language->NumberPatterns())
            EXPECT_TRUE(number.IsCompiled())
                << language->Name() << ": " << number.Text() << " " << number.CompileError();
        for (const MatchRule& rule : language->MatchRules())
            EXPECT_TRUE(rule.context.Empty() || rule.context.IsCompiled())
                << language->Name() << ": " << rule.context.Text() << " " << rule.context.CompileError();
        // A number pattern must never take a lone sign or a letter.
        EXPECT_EQ(language->NumberAt("-"), 0) << language->Name();
        EXPECT_EQ(language->NumberAt("x1"), 0) << language->Name();
    }
    for (const CLanguages::FirstLine& entry : s_languages->FirstLines())
        EXPECT_TRUE(entry.pattern.IsCompiled())
            << entry.pattern.Text() << " " << entry.pattern.CompileError();
}

// Settling a definition silently moves entries it cannot use: a word that is not a keyword
// becomes expect-regexp characters, and an entry that does not begin with a word-start
// character can never be found. Both would be mistakes in a definition.
TEST_F(ShippedSyntax, NoEntryIsLostInSettling) {
    // Checks each language after the suite setup has settled it.
    for (const auto& language : s_languages->All()) {
        const CLanguage& l = *language;
        // The character is cast to unsigned char because std::isalnum is undefined for negative
        // values other than EOF, and bytes above 0x7f can be negative in a plain char.
        for (char c : l.ExpectRegexpChars())
            EXPECT_FALSE(std::isalnum(static_cast<unsigned char>(c)) || c == '_')
                << l.Name() << ": an expect-regexp word is not a keyword (" << l.ExpectRegexpChars() << ")";
        // An entry in any of the four non-word lists must begin with a word-start character, or
        // the scanner could never arrive at it.
        for (const auto* list :
             {&l.NonWordKeywords(), &l.NonWordUser1(), &l.NonWordUser2(), &l.NonWordUser3()})
            for (const std::string& entry : *list)
                EXPECT_TRUE(l.IsWordStart(entry[0])) << l.Name() << ": unreachable entry " << entry;
        // Every word that starts a regexp or a substitution must also be a keyword, so that it is
        // picked out as a word first.
        for (const auto* set : {&l.RegexpKeywords(), &l.RegSubKeywords()})
            for (const std::string& word : *set)
                EXPECT_TRUE(l.IsKeyword(word)) << l.Name() << ": " << word << " must be a keyword";
    }
}

// The order of the enumerators follows the priority of the if-chain below: Keyword is checked
// first and Plain is the fallback.
enum class Kind { Keyword, User1, User2, User3, Plain };

TEST_F(ShippedSyntax, WordsAreClassified) {
    struct Case {
        const char* language;
        const char* word;
        Kind kind;
    };
    const Case cases[] = {
        {"C", "while", Kind::Keyword},
        {"C", "size_t", Kind::User1},
        {"C", "printf", Kind::User2},
        {"C", "NULL", Kind::User3},
        {"C", "class", Kind::Plain},
        {"C++", "class", Kind::Keyword},
        {"C++", "co_await", Kind::Keyword},
        {"C++", "unique_ptr", Kind::User1},
        {"C++", "nullptr", Kind::User3},
        {"C#", "foreach", Kind::Keyword},
        {"C#", "null", Kind::User3},
        {"Java", "synchronized", Kind::Keyword},
        {"Java", "String", Kind::User1},
        {"JavaScript", "typeof", Kind::Keyword},
        {"JavaScript", "undefined", Kind::User3},
        {"TypeScript", "interface", Kind::Keyword},
        {"TypeScript", "unknown", Kind::User1},
        {"Python", "lambda", Kind::Keyword},
        {"Python", "enumerate", Kind::User2},
        {"Python", "None", Kind::User3},
        {"Perl", "foreach", Kind::Keyword},
        {"Perl", "qr", Kind::Keyword},
        {"Perl", "@ARGV", Kind::User3},
        {"Perl", "chomp", Kind::User2},
        {"Ruby", "elsif", Kind::Keyword},
        {"Ruby", "nil", Kind::User3},
        {"PHP", "foreach", Kind::Keyword},
        {"PHP", "FOREACH", Kind::Keyword},
        {"PHP", "$this", Kind::User3},
        {"PHP", "strlen", Kind::User2},
        {"Go", "defer", Kind::Keyword},
        {"Go", "rune", Kind::User1},
        {"Go", "iota", Kind::User3},
        {"Rust", "impl", Kind::Keyword},
        {"Rust", "usize", Kind::User1},
        {"Rust", "println", Kind::User2},
        {"Lua", "elseif", Kind::Keyword},
        {"Lua", "pairs", Kind::User2},
        {"Shell", "esac", Kind::Keyword},
        {"Shell", "echo", Kind::User2},
        {"Shell", "$#", Kind::User3},
        {"Makefile", "ifeq", Kind::Keyword},
        {"Makefile", ".PHONY", Kind::User1},
        {"Makefile", "patsubst", Kind::User2},
        {"Makefile", "filter-out", Kind::User2},
        {"CMake", "add_executable", Kind::Keyword},
        {"CMake", "ADD_EXECUTABLE", Kind::Keyword},
        {"CMake", "PRIVATE", Kind::User1},
        {"CMake", "CMAKE_SOURCE_DIR", Kind::User2},
        {"CSS", "margin-top", Kind::Keyword},
        {"CSS", "@media", Kind::Keyword},
        {"CSS", "inline-block", Kind::User1},
        {"CSS", "rgba", Kind::User2},
        {"SQL", "select", Kind::Keyword},
        {"SQL", "SELECT", Kind::Keyword},
        {"SQL", "VARCHAR", Kind::User1},
        {"SQL", "varchar", Kind::User1},
        {"SQL", "NULL", Kind::User3},
        {"Pascal", "BEGIN", Kind::Keyword},
        {"Pascal", "Integer", Kind::User1},
        {"Pascal", "writeln", Kind::User2},
        {"Pascal", "nil", Kind::User3},
        {"Fortran", "SUBROUTINE", Kind::Keyword},
        {"Fortran", "SQRT", Kind::User2},
        {"Fortran 90", "allocatable", Kind::Keyword},
        {"Tcl", "proc", Kind::Keyword},
        {"Tcl", "argv", Kind::User3},
        {"Awk", "getline", Kind::Keyword},
        {"Awk", "gsub", Kind::User2},
        {"Awk", "NR", Kind::User3},
        {"Assembler", "MOV", Kind::Keyword},
        {"Assembler", "eax", Kind::User1},
        {"Assembler", "EAX", Kind::User1},
        {"Assembler", "%rax", Kind::User1},
        {"Assembler", ".globl", Kind::User2},
        {"INI", "true", Kind::User3},
        {"Korvanel Macro", "macro", Kind::Keyword},
        {"Korvanel Macro", "Macro", Kind::Plain},
        {"Korvanel Macro", "int", Kind::User1},
        {"Korvanel Macro", "TEXTRANGE", Kind::User1},
        {"Korvanel Macro", "GotoMate", Kind::User2},
        {"Korvanel Macro", "sprintf", Kind::User2},
        {"Korvanel Macro", "__LINE__", Kind::User3},
    };
    // Classification follows precedence. A keyword wins over every user list, and User1 is checked
    // before User2 and User3. A word belongs to a user list either directly through IsUserN, or
    // when NonWordUserNAt matches its full length: for Perl, "@ARGV" needs NonWordUser3At to
    // return 5. The cases also show where case matters: PHP accepts "FOREACH", while Korvanel
    // Macro leaves "Macro" plain.
    for (const Case& c : cases) {
        const CLanguage& l = Lang(c.language);
        std::string word = c.word;
        Kind got = Kind::Plain;
        if (l.IsKeyword(word))
            got = Kind::Keyword;
        else if (l.IsUser1(word) || l.NonWordUser1At(word) == static_cast<int>(word.size()))
            got = Kind::User1;
        else if (l.IsUser2(word) || l.NonWordUser2At(word) == static_cast<int>(word.size()))
            got = Kind::User2;
        else if (l.IsUser3(word) || l.NonWordUser3At(word) == static_cast<int>(word.size()))
            got = Kind::User3;
        // Both sides are cast to int because Kind has no stream operator, and gtest can then print
        // the values when they differ.
        EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.kind)) << c.language << ": " << c.word;
    }
}

// LineCommentAt takes the text from the current position and a flag that says whether that
// position is column 0.
TEST_F(ShippedSyntax, CommentsAreRecognised) {
    struct Case {
        const char* language;
        const char* text;
        bool column0;
        bool expected;
    };
    // For Assembler, "#" starts a comment only at column 0, and "#1" elsewhere is not one. For
    // INI, "; note" away from column 0 is not a comment either.
    const Case lineCases[] = {
        {"C", "// note", false, true},
        {"C++", "// note", false, true},
        {"C#", "// note", false, true},
        {"Java", "// note", false, true},
        {"JavaScript", "// note", false, true},
        {"TypeScript", "// note", false, true},
        {"Python", "# note", false, true},
        {"Perl", "# note", false, true},
        {"Ruby", "# note", false, true},
        {"PHP", "# note", false, true},
        {"PHP", "// note", false, true},
        {"Go", "// note", false, true},
        {"Rust", "// note", false, true},
        {"Lua", "-- note", false, true},
        {"Shell", "# note", false, true},
        {"Makefile", "# note", false, true},
        {"CMake", "# note", false, true},
        {"SQL", "-- note", false, true},
        {"Pascal", "// note", false, true},
        {"Tcl", "# note", false, true},
        {"Awk", "# note", false, true},
        {"Assembler", "; note", false, true},
        {"Assembler", "# line", true, true},
        {"Assembler", "#1", false, false},
        {"Korvanel Macro", "// note", false, true},
        // Column 1 only: fixed-form Fortran, INI, Diff, Markdown headings.
        {"Fortran", "C     NOTE", true, true},
        {"Fortran", "c     note", true, true},
        {"Fortran", "*     note", true, true},
        {"Fortran", "! note", false, true},
        {"Fortran", "c = 1", false, false},
        {"Fortran 90", "call solve()", true, false},
        {"Fortran 90", "! note", false, true},
        {"INI", "; note", true, true},
        {"INI", "# note", true, true},
        {"INI", "; note", false, false},
        {"Diff", "-removed", true, true},
        {"Diff", "+added", true, false},
        {"Diff", " context", true, false},
        {"Markdown", "# Title", true, true},
        {"Markdown", "# not at column 1", false, false},
        {"HTML", "// not a comment", false, false},
    };
    // Each line case is checked against the language's LineCommentAt result, with column0 set as
    // the case gives it.
    for (const Case& c : lineCases)
        EXPECT_EQ(Lang(c.language).LineCommentAt(c.text, c.column0), c.expected)
            << c.language << ": " << c.text << (c.column0 ? " (column 0)" : "");

    struct Block {
        const char* language;
        const char* text;
        const char* open; // the pair expected, nullptr for none
        const char* close;
    };
    const Block blockCases[] = {
        {"C", "/* x */", "/*", "*/"},
        {"C++", "/** doc", "/*", "*/"},
        {"Java", "/* x", "/*", "*/"},
        {"Go", "/* x", "/*", "*/"},
        {"CSS", "/* x", "/*", "*/"},
        {"SQL", "/* x", "/*", "*/"},
        {"Korvanel Macro", "/* x", "/*", "*/"},
        {"Pascal", "{ x }", "{", "}"},
        {"Pascal", "(* x *)", "(*", "*)"},
        {"Lua", "--[[ x ]]", "--[[", "]]"},
        {"Lua", "--[==[ x", "--[==[", "]==]"},
        {"CMake", "#[[ x ]]", "#[[", "]]"},
        {"HTML", "<!-- x -->", "<!--", "-->"},
        {"HTML", "<!DOCTYPE html>", nullptr, nullptr},
        {"XML", "<!-- x", "<!--", "-->"},
        {"XML", "<![CDATA[ a < b ]]>", "<![CDATA[", "]]>"},
        {"Markdown", "```cpp", "```", "```"},
        {"Perl", "=head1 NAME", "=head1", "=cut"},
        {"Perl", "__END__", "__END__", "__END__"},
        {"Ruby", "=begin", "=begin", "=end"},
        {"Python", "/* x", nullptr, nullptr},
    };
    for (const Block& b : blockCases) {
        const CLanguage& l = Lang(b.language);
        int index = l.BlockCommentOpenAt(b.text);
        if (!b.open) {
            EXPECT_EQ(index, -1) << b.language << ": " << b.text;
            continue;
        }
        // ASSERT stops this test here, because a negative index would otherwise be passed to
        // BlockCommentOpen.
        ASSERT_GE(index, 0) << b.language << ": " << b.text;
        EXPECT_EQ(l.BlockCommentOpen(index), b.open) << b.language;
        EXPECT_EQ(l.BlockCommentClose(index), b.close) << b.language;
    }
}

TEST_F(ShippedSyntax, StringsOpenWithTheRightDelimiter) {
    struct Case {
        const char* language;
        const char* text;
        const char* open; // nullptr: no string opens here
    };
    // StringOpenAt returns an index into Strings() or -1. Where openers overlap, the cases expect
    // the longer one: "\"\"\"raw" must give the triple quote, not the single one, and "@\"" for C#
    // must win over "\"".
    const Case cases[] = {
        {"C", "\"abc\"", "\""},
        {"C", "'a'", "'"},
        {"C++", "\"abc\"", "\""},
        {"C#", "@\"C:\\dir\"", "@\""},
        {"C#", "$\"{x}\"", "$\""},
        {"C#", "\"\"\"raw", "\"\"\""},
        {"Java", "\"\"\"", "\"\"\""},
        {"JavaScript", "`a ${b}`", "`"},
        {"TypeScript", "'x'", "'"},
        {"Python", "\"\"\"doc", "\"\"\""},
        {"Python", "'''doc", "'''"},
        {"Python", "'x'", "'"},
        {"Perl", "\"x\"", "\""},
        {"Ruby", "'x'", "'"},
        {"PHP", "\"$x\"", "\""},
        {"Go", "`raw`", "`"},
        {"Rust", "\"x\"", "\""},
        {"Lua", "[[long]]", "[["},
        {"Lua", "[==[long]==]", "[==["},
        {"Shell", "'x'", "'"},
        {"Shell", "`cmd`", "`"},
        {"Makefile", "\"x\"", "\""},
        {"CMake", "[=[x]=]", "[=["},
        {"HTML", "\"value\"", "\""},
        {"XML", "'value'", "'"},
        {"CSS", "\"font\"", "\""},
        {"SQL", "'it''s'", "'"},
        {"Pascal", "'it''s'", "'"},
        {"Fortran", "'text'", "'"},
        {"Fortran 90", "\"text\"", "\""},
        {"Tcl", "\"x\"", "\""},
        {"Awk", "\"x\"", "\""},
        {"Assembler", "'a'", "'"},
        {"INI", "\"x\"", "\""},
        {"Markdown", "`code`", "`"},
        {"Markdown", "](http://x)", "]("},
        {"Korvanel Macro", "\"x\"", "\""},
        {"Korvanel Macro", "'c'", "'"},
        {"Diff", "\"x\"", nullptr},
        {"Pascal", "\"x\"", nullptr},
    };
    for (const Case& c : cases) {
        const CLanguage& l = Lang(c.language);
        int index = l.StringOpenAt(c.text);
        if (!c.open) {
            EXPECT_EQ(index, -1) << c.language << ": " << c.text;
            continue;
        }
        // ASSERT keeps a negative index from being used to subscript Strings().
        ASSERT_GE(index, 0) << c.language << ": " << c.text;
        EXPECT_EQ(l.Strings()[index].open, c.open) << c.language << ": " << c.text;
    }

    // Where a string may not span lines, an unclosed one ends with its line: the string escape
    // is set (only a line ending in it continues the string). Where strings may span lines, it
    // is not.
    for (const char* name : {"C", "C++", "CSS", "Awk", "Makefile", "Pascal", "Fortran", "INI"})
        EXPECT_NE(Lang(name).StringEscape(), 0) << name;
    for (const char* name : {"Python", "Perl", "Ruby", "PHP", "Shell", "Go", "Rust", "Lua", "JavaScript",
                             "CMake", "Tcl", "SQL", "HTML", "XML", "Korvanel Macro"})
        EXPECT_EQ(Lang(name).StringEscape(), 0) << name;
    // These languages escape with a backslash.
    for (const char* name :
         {"C", "C++", "C#", "Java", "JavaScript", "Python", "Perl", "Shell", "Korvanel Macro"})
        EXPECT_EQ(Lang(name).EscapeChar(), '\\') << name;
    EXPECT_EQ(Lang("SQL").EscapeChar(), 0); // quotes are doubled
}

// NumberAt must return the length of the whole literal and stop before the character that follows
// it. Some cases show where a number stops early: "1.times" and Rust's "1..10" give 1, so a dot
// followed by a letter or by a second dot is not taken. Fortran 90's "1.eq.2" also gives 1, and so
// does Korvanel Macro's "1e5", which takes no exponent. For Rust, the lifetime "'static " gives 7,
// while the character literal "'a'" gives 0.
TEST_F(ShippedSyntax, NumbersAreMatchedWhole) {
    struct Case {
        const char* language;
        const char* text;
        int length;
    };
    const Case cases[] = {
        {"C", "0x1Fu;", 5},
        {"C", "017)", 3},
        {"C", "1.5e-3f)", 7},
        {"C", ".5,", 2},
        {"C", "10UL ", 4},
        {"C", "0x1.8p3", 7},
        {"C++", "1'000'000;", 9},
        {"C++", "0b1010", 6},
        {"C++", "10ms;", 4},
        {"C#", "1_000m", 6},
        {"C#", "0xFFUL", 6},
        {"Java", "100L", 4},
        {"Java", "3.0d", 4},
        {"JavaScript", "10n", 3},
        {"JavaScript", "0o17", 4},
        {"JavaScript", "1_000.5", 7},
        {"TypeScript", "2e10", 4},
        {"Python", "1_000j", 6},
        {"Python", "0b1010", 6},
        {"Python", "1.", 2},
        {"Perl", "1_000_000;", 9},
        {"Perl", "0x1F", 4},
        {"Ruby", "3.14", 4},
        {"Ruby", "1.times", 1},
        {"PHP", "0x1A", 4},
        {"Go", "0o755", 5},
        {"Go", "1e3i", 4},
        {"Rust", "1u8", 3},
        {"Rust", "2.5f32", 6},
        {"Rust", "1..10", 1},
        {"Rust", "'a>", 2},
        {"Rust", "'static ", 7},
        {"Rust", "'a'", 0},
        {"Lua", "0x10", 4},
        {"Lua", "1e-3", 4},
        {"Shell", "42", 2},
        {"CMake", "3.22.1)", 6},
        {"CSS", "#fff;", 4},
        {"CSS", "#336699 ", 7},
        {"CSS", "10px;", 4},
        {"CSS", "1.5em", 5},
        {"CSS", "50%", 3},
        {"SQL", "3.14", 4},
        {"Pascal", "$FF", 3},
        {"Pascal", "#13#10", 3},
        {"Pascal", "1..10", 1},
        {"Pascal", "1.5e3", 5},
        {"Fortran", "1.5d0", 5},
        {"Fortran", "1.0_dp", 6},
        {"Fortran 90", "1.eq.2", 1},
        {"Fortran 90", "42", 2},
        {"Tcl", "0x1f", 4},
        {"Awk", "1e6", 3},
        {"Assembler", "0FFh", 4},
        {"Assembler", "101b", 4},
        {"Assembler", "0x10", 4},
        {"Assembler", "$0x10", 5},
        {"Assembler", "42", 2},
        {"INI", "8080", 4},
        {"Korvanel Macro", "0x1F", 4},
        {"Korvanel Macro", "0.5", 3},
        {"Korvanel Macro", "017", 3},
        {"Korvanel Macro", "1e5", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lang(c.language).NumberAt(c.text), c.length) << c.language << ": " << c.text;
}

TEST_F(ShippedSyntax, CharacterRoles) {
    // '#' starts a preprocessor line in these languages, and for three of them '<' and '>' also
    // quote an include name.
    for (const char* name : {"C", "C++", "C#", "Korvanel Macro"})
        EXPECT_TRUE(Lang(name).IsPreprocessorChar('#')) << name;
    for (const char* name : {"C", "C++", "Korvanel Macro"}) {
        EXPECT_TRUE(Lang(name).IsPrepQuoteOpen('<')) << name;
        EXPECT_TRUE(Lang(name).IsPrepQuoteClose('>')) << name;
    }
    // IsFunctionChar('(') holds for these languages and is false for the markup and data languages
    // below.
    for (const char* name : {"C",    "C++",    "C#",      "Java",  "JavaScript", "TypeScript",    "Python",
                             "Perl", "Ruby",   "PHP",     "Go",    "Rust",       "Lua",           "Awk",
                             "SQL",  "Pascal", "Fortran", "CMake", "CSS",        "Korvanel Macro"})
        EXPECT_TRUE(Lang(name).IsFunctionChar('(')) << name;
    for (const char* name : {"HTML", "XML", "Diff", "INI", "Markdown", "Tcl", "Makefile"})
        EXPECT_FALSE(Lang(name).IsFunctionChar('(')) << name;

    // Variables that start with a sigil are words.
    EXPECT_TRUE(Lang("Perl").IsWord("$count"));
    EXPECT_TRUE(Lang("Perl").IsWord("@list"));
    EXPECT_TRUE(Lang("PHP").IsWord("$name"));
    EXPECT_TRUE(Lang("JavaScript").IsWord("$el"));
    EXPECT_TRUE(Lang("Shell").IsWord("$HOME"));
    EXPECT_TRUE(Lang("Ruby").IsWord("@ivar"));
    EXPECT_TRUE(Lang("Awk").IsWord("$1"));
    EXPECT_TRUE(Lang("CSS").IsWord("font-size"));
    EXPECT_TRUE(Lang("HTML").IsWord("http-equiv"));
    EXPECT_TRUE(Lang("C").IsWord("_private"));
    EXPECT_FALSE(Lang("C").IsWord("$x"));
    // A "#" inside a shell word does not start a comment.
    EXPECT_TRUE(Lang("Shell").IsWord("a#b"));

    for (const char* name : {"HTML", "XML"})
        EXPECT_TRUE(Lang(name).HasTags()) << name;
    // HTML and XML are the only languages with tags; every other loaded language must report none.
    for (const auto& language : s_languages->All())
        if (language->Name() != "HTML" && language->Name() != "XML") {
            EXPECT_FALSE(language->HasTags()) << language->Name();
        }
}

TEST_F(ShippedSyntax, RegularExpressionLiterals) {
    const CLanguage& perl = Lang("Perl");
    // For Perl, '/' starts a regexp, and these bracket and punctuation characters may delimit one
    // after a regexp keyword such as m or qr; '=' and ',' may not.
    EXPECT_TRUE(perl.IsRegexpStart('/'));
    for (char c : std::string("/{(<[|!#"))
        EXPECT_TRUE(perl.IsRegexpDelimiter(c)) << c;
    EXPECT_FALSE(perl.IsRegexpDelimiter('='));
    EXPECT_FALSE(perl.IsRegexpDelimiter(','));
    EXPECT_TRUE(perl.IsRegexpSpecial('*'));
    EXPECT_TRUE(perl.IsRegexpKeyword("m"));
    EXPECT_TRUE(perl.IsRegexpKeyword("qr"));
    EXPECT_TRUE(perl.IsRegSubKeyword("s"));
    EXPECT_TRUE(perl.IsRegSubKeyword("tr"));
    EXPECT_TRUE(perl.IsRegSubKeyword("y"));
    EXPECT_TRUE(perl.IsExpectRegexpWord("split"));
    EXPECT_TRUE(perl.IsExpectRegexpWord("unless"));
    // Perl's expect-regexp characters are those after which a '/' begins a regexp rather than a
    // division; ')' is not one of them.
    for (char c : std::string("(,=!~&|;{"))
        EXPECT_TRUE(perl.IsExpectRegexpChar(c)) << c;
    EXPECT_FALSE(perl.IsExpectRegexpChar(')'));

    for (const char* name : {"Ruby", "JavaScript", "TypeScript", "Awk"}) {
        const CLanguage& l = Lang(name);
        EXPECT_TRUE(l.IsRegexpStart('/')) << name;
        EXPECT_TRUE(l.IsExpectRegexpChar('(')) << name;
        EXPECT_TRUE(l.IsExpectRegexpChar('=')) << name;
        EXPECT_FALSE(l.IsExpectRegexpChar(')')) << name; // (a)/2 divides
    }
    // A regexp may also follow these keywords.
    EXPECT_TRUE(Lang("JavaScript").IsExpectRegexpWord("return"));
    EXPECT_TRUE(Lang("Ruby").IsExpectRegexpWord("when"));
    // In JavaScript a "//" comment often follows these: they must not announce a regexp.
    for (char c : std::string(";,{:"))
        EXPECT_FALSE(Lang("JavaScript").IsExpectRegexpChar(c)) << c;

    // These languages have no regexp delimiters at all.
    for (const char* name : {"C", "Python", "Shell", "PHP", "Lua", "HTML"})
        EXPECT_TRUE(Lang(name).RegexpDelimiters().empty()) << name;
}

TEST_F(ShippedSyntax, MarkupTagsKeywordsAndAttributes) {
    const CLanguage& html = Lang("HTML");
    // Each tag opener is tried with a following letter, since a tag needs a name after it.
    for (const char* open : {"<", "</", "<!", "<?"})
        EXPECT_GE(html.TagOpenAt(std::string(open) + "x"), 0) << open;
    int tag = html.TagOpenAt("</p>");
    ASSERT_GE(tag, 0);
    EXPECT_EQ(html.TagOpenLength(tag), 2); // the longer open wins
    EXPECT_TRUE(html.IsKeyword("div"));
    EXPECT_TRUE(html.IsKeyword("TABLE")); // HTML ignores case
    EXPECT_FALSE(html.IsKeyword("blink"));
    // IsKeywordAttribute ties an attribute to its element and ignores case. "class" is accepted on
    // any element, but "href" is rejected on div and "colspan" on img.
    EXPECT_TRUE(html.IsKeywordAttribute("a", "href"));
    EXPECT_TRUE(html.IsKeywordAttribute("A", "HREF"));
    EXPECT_TRUE(html.IsKeywordAttribute("img", "src"));
    EXPECT_TRUE(html.IsKeywordAttribute("meta", "http-equiv"));
    EXPECT_TRUE(html.IsKeywordAttribute("span", "class")); // a global attribute
    EXPECT_TRUE(html.IsKeywordAttribute("button", "onclick"));
    EXPECT_FALSE(html.IsKeywordAttribute("div", "href"));
    EXPECT_FALSE(html.IsKeywordAttribute("img", "colspan"));
    // "center" is not among the shown keywords but still counts as a normal word.
    EXPECT_TRUE(html.IsNormalWord("center"));

    const CLanguage& xml = Lang("XML");
    // In XML any element name is a keyword, and any attribute on it counts as a keyword attribute.
    EXPECT_TRUE(xml.IsKeyword("anyElement"));
    EXPECT_TRUE(xml.IsKeywordAttribute("anyElement", "anyAttribute"));
    int pi = xml.TagOpenAt("<?xml version=\"1.0\"?>");
    ASSERT_GE(pi, 0);
    // TagCloseAt takes the opener's index, so the "<?" opener found above must accept "?>" as its
    // close.
    EXPECT_TRUE(xml.TagCloseAt("?>", pi));
}

// What the word- and bracket-matching command finds at the cursor: the pair, the direction,
// and (for tags and keyword pairs) patterns that match the real opening and closing text.
TEST_F(ShippedSyntax, MatchRules) {
    // FindMatches fills rules with open and close patterns and sets whether the search runs
    // backwards. The notOpen texts check word boundaries, such as "<divider>" against div or
    // "#regionx" against #region.
    struct Case {
        const char* language;
        const char* atCursor;
        bool backwards;
        const char* opens;   // text the open pattern must match (nullptr: skip)
        const char* closes;  // text the close pattern must match
        const char* notOpen; // text the open pattern must not match (nullptr: skip)
    };
    const Case cases[] = {
        {"C", "(a, b)", false, nullptr, nullptr, nullptr},
        {"C", "}", true, nullptr, nullptr, nullptr},
        {"C", "#ifdef DEBUG", false, "# if X", "#endif", "#include"},
        {"C", "#  endif", true, "#ifndef X", "#  endif /* X */", "#endif"},
        {"Korvanel Macro", "#if 1", false, "#ifdef X", "#endif", "#else"},
        {"C#", "#region Fields", false, "#region", "#endregion", "#regionx"},
        {"HTML", "<div class=\"x\">", false, "<div>", "</div>", "<divider>"},
        {"HTML", "<TABLE border=1>", false, "<table>", "</Table >", "<tablet>"},
        {"HTML", "</ul>", true, "<ul class=x>", "</ul>", "<ulx>"},
        {"XML", "<item id=\"1\">", false, "<item>", "</item>", "<items>"},
        {"XML", "<ns:item>", false, "<ns:item a='1'>", "</ns:item>", "<ns:items>"},
        {"Ruby", "def area", false, "do |x|", "end", "define"},
        {"Ruby", "end", true, "class Foo", "end", "classify"},
        {"Lua", "function f()", false, "if x then", "end", "ifx"},
        {"Lua", "repeat", false, "repeat", "until x", nullptr},
        {"Shell", "if [ -f x ]; then", false, "if", "fi", "ifconfig"},
        {"Shell", "esac", true, "case $x in", "esac", "cases"},
        {"Shell", "done", true, "do", "done", "double"},
        {"Pascal", "begin", false, "BEGIN", "end;", "beginning"},
        {"Pascal", "END.", true, "case x of", "End", nullptr},
        {"SQL", "CASE WHEN", false, "begin", "END", nullptr},
        {"Makefile", "ifeq ($(A),b)", false, "ifndef X", "endif", nullptr},
        {"CMake", "foreach(x ${L})", false, "FOREACH (y)", "endforeach()", "foreachx("},
        {"Fortran 90", "do i = 1, n", false, "do while (x)", "end do", nullptr},
        {"Fortran 90", "if (x > 0) then", false, "IF (A) THEN", "endif", "if (a) b = 1"},
        {"Fortran 90", "subroutine solve(a)", false, "subroutine x", "end subroutine", nullptr},
        {"Assembler", "%macro push2 2", false, "%macro", "%endmacro", nullptr},
    };
    for (const Case& c : cases) {
        const CLanguage& l = Lang(c.language);
        std::vector<MatchRule> rules;
        // backwards starts as the opposite of the expected value, so the check after the call
        // proves that FindMatches set it.
        bool backwards = !c.backwards;
        ASSERT_TRUE(l.FindMatches(c.atCursor, rules, backwards)) << c.language << ": " << c.atCursor;
        EXPECT_EQ(backwards, c.backwards) << c.language << ": " << c.atCursor;
        if (!c.opens)
            continue;
        // rules.front() relies on a true result having produced at least one rule.
        const MatchRule& rule = rules.front();
        EXPECT_TRUE(rule.open.MatchAt(c.opens))
            << c.language << ": " << rule.open.Text() << " on " << c.opens;
        EXPECT_TRUE(rule.close.MatchAt(c.closes))
            << c.language << ": " << rule.close.Text() << " on " << c.closes;
        if (c.notOpen) {
            EXPECT_FALSE(rule.open.MatchAt(c.notOpen))
                << c.language << ": " << rule.open.Text() << " on " << c.notOpen;
        }
    }

    // Void elements and elements closed on their own line have no end tag to look for.
    std::vector<MatchRule> rules;
    bool backwards = false;
    // Void elements such as br and img, and a self-closed XML element, give no match at all.
    EXPECT_FALSE(Lang("HTML").FindMatches("<br>", rules, backwards));
    EXPECT_FALSE(Lang("HTML").FindMatches("<img src=\"a.png\">", rules, backwards));
    EXPECT_FALSE(Lang("XML").FindMatches("<empty a=\"1\"/>", rules, backwards));

    // The end of an "end do" is not a new loop when the pattern sees the whole line.
    rules.clear();
    ASSERT_TRUE(Lang("Fortran 90").FindMatches("do i = 1, n", rules, backwards));
    // In "  end do", offset 6 is the 'd' of "do". The open pattern can look back to "end " before
    // that offset, so it must not match there; in "  do i = 1, n", offset 2 starts a real loop.
    EXPECT_FALSE(rules.back().open.MatchAt("  end do", nullptr, 6));
    EXPECT_TRUE(rules.back().open.MatchAt("  do i = 1, n", nullptr, 2));
}

} // namespace
} // namespace korv
