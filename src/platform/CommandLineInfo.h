// The editor's command line: the words of the text (quoting, the word limit), the switches
// compared without case, the file name and the shell command it asks for, and the text handed
// over to a running editor with the file made absolute.
#pragma once

#include <string>
#include <vector>

namespace korv {

// What the command line asks the program to do with its file.
enum class ShellCommand {
    FileNew,
    FileOpen,
    FilePrint,
    FilePrintTo,
    FileDDE,
    AppRegister,
    AppUnregister,
    FileNothing
};

struct CKorvCommandLineInfo {
    // The standard record's fields.
    bool showSplash = true;
    bool runEmbedded = false;
    bool runAutomated = false;
    ShellCommand shellCommand = ShellCommand::FileNew;
    std::string fileName;
    std::string printerName;
    std::string driverName;
    std::string portName;

    // The editor's own switches.
    bool unregister = false;
    // "Register": write the automation server's registration, say so and end.
    bool registerServer = false;
    bool noAutomation = false;
    bool runMacro = false;
    std::string macroName;
    // "-Batch": prompts print to standard error and take their default answer.
    bool batch = false;

    // The file words before the last one (which is `fileName`), in order: a batch run opens them all.
    std::vector<std::string> moreFiles;
    // Which word (counted from the program name, 0) gave the file name; -1 for none.
    int fileWord = -1;
    // Words that start with "-" but name no switch (before any "--"); they are ignored.
    std::vector<std::string> unknownSwitches;
};

// The most words taken from a command line, the program name included.
inline constexpr int kMaxCommandLineWords = 128;

// Splits at blanks; a word that starts with a double quote runs to the next double quote (both
// removed; an unterminated quote runs to the end), where two quotes in a row stand for one quote
// of the word. At most kMaxCommandLineWords words.
std::vector<std::string> SplitCommandLine(const std::string& text);
// The first word is the program and is skipped. A word that starts with "-" is a switch, until
// the word "--": every word after it is a file name.
CKorvCommandLineInfo ParseCommandLine(const std::string& text);
// The same for the program's arguments as the system gives them (argv, the program first): each
// is one word, whatever blanks or quotes it holds.
CKorvCommandLineInfo ParseArguments(const std::vector<std::string>& arguments);
// The command-line text of a program's arguments, quoted so that SplitCommandLine gives back
// exactly these words.
std::string JoinCommandLine(const std::vector<std::string>& words);
// The text a second start hands to the running editor: the word that named the file is replaced
// by the file's full path, resolved against `folder`. Other words stay exactly as they were.
std::string HandOverCommandLine(const std::string& text, const std::string& folder);
// The same from the program's arguments: their text (as JoinCommandLine) with the file made full.
std::string HandOverCommandLine(const std::vector<std::string>& arguments, const std::string& folder);
// The file's long form: absolute, and each component that exists spelled as it is stored on disk
// (it differs only on a file system that ignores case).
std::string LongPathName(const std::string& path);

} // namespace korv
