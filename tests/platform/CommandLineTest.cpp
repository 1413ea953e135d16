// The command line: words and quoting, the switches, the file name and the shell command, and the
// text a second start hands over.
#include "RegistryTestSupport.h"
#include "platform/CommandLineInfo.h"
#include "platform/Paths.h"

#include <fstream>
#include <gtest/gtest.h>

namespace korv {
namespace {

// Blanks and tabs separate words. A quote opens a quoted word only at a word's start, so x"y z"
// splits at the blank and keeps its quotes. An unclosed quote runs to the end of the text. A
// closing quote ends the word even with letters right after it. Inside quotes, a doubled quote
// stands for one quote, so """" gives a single ".
TEST(CommandLine, SplitsWordsAtBlanksAndQuotes) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"korvanel a.c  b.c", {"korvanel", "a.c", "b.c"}},
        {"korvanel \"my file.c\"", {"korvanel", "my file.c"}},
        {"korvanel \"open ended", {"korvanel", "open ended"}},
        {"korvanel \"a b\"c", {"korvanel", "a b", "c"}},
        {"korvanel x\"y z\"", {"korvanel", "x\"y", "z\""}},
        {"  korvanel\t-NoSplash  ", {"korvanel", "-NoSplash"}},
        {"korvanel \"\" b", {"korvanel", "", "b"}},
        {"korvanel \"it's \"\"q\"\".c\"", {"korvanel", "it's \"q\".c"}},
        {"korvanel \"\"\"\"", {"korvanel", "\""}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.text), c.words) << c.text;
}

// The text holds 201 words and only the first 128 are kept: korvanel plus f1 to f127. The file
// name is f127, the last plain word kept.
TEST(CommandLine, TakesAtMost128Words) {
    std::string text = "korvanel";
    for (int i = 1; i <= 200; ++i)
        text += " f" + std::to_string(i);
    std::vector<std::string> words = SplitCommandLine(text);
    ASSERT_EQ(words.size(), 128u);
    EXPECT_EQ(words.back(), "f127");
    EXPECT_EQ(ParseCommandLine(text).fileName, "f127");
}

// Switch names match in any case. -macro takes the next word even when it is a switch, and gives
// an empty name at the end of the line. -Embedding turns the splash off, an unknown switch is
// dropped, and with no file the command is FileNew.
TEST(CommandLine, Switches) {
    struct Case {
        const char* text;
        ShellCommand command;
        std::string file;
        bool splash, noAutomation, unregister, runMacro, batch;
        std::string macro;
    } cases[] = {
        {"k", ShellCommand::FileNew, "", true, false, false, false, false, ""},
        {"k a.c", ShellCommand::FileOpen, "a.c", true, false, false, false, false, ""},
        {"k a.c b.c", ShellCommand::FileOpen, "b.c", true, false, false, false, false, ""},
        {"k -nosplash -NOAUTOMATION x", ShellCommand::FileOpen, "x", false, true, false, false, false, ""},
        {"k -UnRegister", ShellCommand::AppUnregister, "", true, false, true, false, false, ""},
        {"k -REGISTER", ShellCommand::AppRegister, "", true, false, false, false, false, ""},
        {"k -macro Tidy f.c", ShellCommand::FileOpen, "f.c", true, false, false, true, false, "Tidy"},
        {"k -MACRO -NoSplash", ShellCommand::FileNew, "", true, false, false, true, false, "-NoSplash"},
        {"k f.c -macro", ShellCommand::FileOpen, "f.c", true, false, false, true, false, ""},
        {"k -batch \"/tmp/a b.c\"", ShellCommand::FileOpen, "/tmp/a b.c", true, false, false, false, true,
         ""},
        {"k /abs/path.c", ShellCommand::FileOpen, "/abs/path.c", true, false, false, false, false, ""},
        {"k -Embedding", ShellCommand::FileNew, "", false, false, false, false, false, ""},
        {"k -p f.c", ShellCommand::FilePrint, "f.c", true, false, false, false, false, ""},
        {"k -unknown", ShellCommand::FileNew, "", true, false, false, false, false, ""},
    };
    for (const Case& c : cases) {
        CKorvCommandLineInfo info = ParseCommandLine(c.text);
        EXPECT_EQ(info.shellCommand, c.command) << c.text;
        EXPECT_EQ(info.fileName, c.file) << c.text;
        EXPECT_EQ(info.showSplash, c.splash) << c.text;
        EXPECT_EQ(info.noAutomation, c.noAutomation) << c.text;
        EXPECT_EQ(info.unregister, c.unregister) << c.text;
        EXPECT_EQ(info.runMacro, c.runMacro) << c.text;
        EXPECT_EQ(info.batch, c.batch) << c.text;
        EXPECT_EQ(info.macroName, c.macro) << c.text;
    }
}

// -pt takes the next four words in order: the file, then the printer, driver and port names.
TEST(CommandLine, PrintToTakesPrinterDriverAndPort) {
    CKorvCommandLineInfo info = ParseCommandLine("k -pt f.c laser drv lpt1");
    EXPECT_EQ(info.shellCommand, ShellCommand::FilePrintTo);
    EXPECT_EQ(info.fileName, "f.c");
    EXPECT_EQ(info.printerName, "laser");
    EXPECT_EQ(info.driverName, "drv");
    EXPECT_EQ(info.portName, "lpt1");
}

// Join must quote every word so that Split gives it back exactly: the empty word, lone and doubled
// quotes, a quote inside a word, and a lone tab.
TEST(CommandLine, JoinQuotesWhatSplitWouldBreak) {
    std::vector<std::string> words = {
        "/usr/bin/korvanel", "-macro", "My Macro", "",     "a b.c",  "it's \"q\".c",
        "\"q\".c",           "\"",     "\"\"",     "x\"y", "end \"", "\t"};
    EXPECT_EQ(SplitCommandLine(JoinCommandLine(words)), words);
}

// The words arrive already split, so quoting is never undone. A word starting with - is taken as a
// switch, except after --. Unknown switches are kept in order.
TEST(CommandLine, ArgumentsAreTakenAsTheSystemGivesThem) {
    struct Case {
        std::vector<std::string> arguments;
        std::string file;
        bool splash;
        std::vector<std::string> unknown;
    } cases[] = {
        {{"korvanel", "it's \"q\".c"}, "it's \"q\".c", true, {}},
        {{"korvanel", "my file.c"}, "my file.c", true, {}},
        {{"korvanel", "-dash.c"}, "", true, {"-dash.c"}},
        {{"korvanel", "--", "-dash.c"}, "-dash.c", true, {}},
        {{"korvanel", "--", "-NoSplash"}, "-NoSplash", true, {}},
        {{"korvanel", "-NOSPLASH", "--", "--", "a.c"}, "a.c", false, {}},
        {{"korvanel", "--verbose", "-x", "f"}, "f", true, {"--verbose", "-x"}},
        {{"korvanel", "-macro", "--", "f"}, "f", true, {}}, // "--" is the macro's name here
    };
    for (const Case& c : cases) {
        CKorvCommandLineInfo info = ParseArguments(c.arguments);
        EXPECT_EQ(info.fileName, c.file) << JoinCommandLine(c.arguments);
        EXPECT_EQ(info.showSplash, c.splash) << JoinCommandLine(c.arguments);
        EXPECT_EQ(info.unknownSwitches, c.unknown) << JoinCommandLine(c.arguments);
        // The text handed over to a running editor reads back the same.
        CKorvCommandLineInfo handed = ParseCommandLine(HandOverCommandLine(c.arguments, "/home/u"));
        // A relative name comes back under the folder given: my file.c reads back as /home/u/my
        // file.c, so the blank survives the quoting. With no file name, none comes back.
        EXPECT_EQ(handed.fileName, c.file.empty() ? "" : "/home/u/" + c.file) << JoinCommandLine(c.arguments);
    }
    // -macro takes the next word before -- is looked at, so -- becomes the macro's name instead of
    // ending the switches.
    EXPECT_EQ(ParseArguments({"korvanel", "-macro", "--", "f"}).macroName, "--");
}

// Only the file word is made absolute and normalised: ../ climbs out of /home/u/src, and
// /etc/./hosts loses its ./ part. Its quoting is kept, and a text with no file word comes back
// unchanged.
TEST(CommandLine, HandOverMakesOnlyTheFileWordAbsolute) {
    // The file's name also appears in the program's path and as the macro's name: only the word
    // that named the file changes.
    EXPECT_EQ(HandOverCommandLine("/opt/a/korvanel -macro a a", "/home/u"),
              "/opt/a/korvanel -macro a /home/u/a");
    EXPECT_EQ(HandOverCommandLine("korvanel \"../my notes.txt\" -NoSplash", "/home/u/src"),
              "korvanel \"/home/u/my notes.txt\" -NoSplash");
    EXPECT_EQ(HandOverCommandLine("korvanel /etc/./hosts", "/x"), "korvanel /etc/hosts");
    EXPECT_EQ(HandOverCommandLine("korvanel -NoSplash", "/x"), "korvanel -NoSplash");
}

// Changes the process's working folder so that relative names resolve inside the scratch folder,
// then changes it back. A missing file still resolves, with ./sub/.. removed from its name.
TEST(CommandLine, LongPathNameIsAbsoluteAndKeepsExistingNames) {
    ScratchFolder folder;
    std::ofstream(folder.File("Mixed.Case")) << "x";
    std::string old = CurrentFolder();
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    EXPECT_EQ(LongPathName("Mixed.Case"), AbsolutePath(folder.File("Mixed.Case")));
    EXPECT_EQ(LongPathName("./sub/../missing.txt"), AbsolutePath(folder.File("missing.txt")));
    ASSERT_EQ(chdir(old.c_str()), 0);
}

} // namespace
} // namespace korv
