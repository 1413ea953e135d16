// How a tool's stored argument text becomes the argument vector of a program: split into words
// by the shell's quoting rules, placeholders replaced inside each word in one pass, the program
// found through PATH only. Nothing here runs a shell; the words are quoted for one only when a
// terminal has to run them.
#pragma once

#include <string>
#include <vector>

namespace korv {

// Splits stored command text into words: blanks separate words, '...' keeps everything
// literally, "..." keeps everything but a backslash before one of $ ` " \ or a newline, and a
// backslash outside quotes keeps the next character. Nothing is expanded. A quote left open runs
// to the end of the text.
std::vector<std::string> SplitArgumentWords(const std::string& text);

// The values the placeholders stand for; an empty value leaves its placeholder as written.
struct PlaceholderValues {
    std::string documentPath;  // %p, and from it %n %e %f
    std::string currentFolder; // %c
    std::string projectPath;   // %P, and from it %N %F %E
    std::string configuration; // %C
};

// Replaces "%p", "%n", "%e", "%f", "%c", "%P", "%N", "%F", "%E" and "%C" in one left-to-right
// pass: inserted text is never scanned again, and a placeholder without a value stays as it is.
std::string ExpandPlaceholders(const std::string& word, const PlaceholderValues& values);

// The argument words of a tool: split, then each word expanded on its own, so a file name
// with blanks, quotes or shell characters is always exactly one argument.
std::vector<std::string> BuildArgumentWords(const std::string& args, const PlaceholderValues& values);

// One word quoted for a POSIX shell ('...' with each ' written as '\'').
std::string ShellQuote(const std::string& word);
// The words quoted and joined by blanks: a shell reading it sees exactly these words.
std::string ShellCommandLine(const std::vector<std::string>& words);
// The words joined by blanks for showing ("Tool: %s '%s'"); a word with blanks or quotes is
// quoted so that the shown line reads back as the same words.
std::string DisplayCommandLine(const std::vector<std::string>& words);

// The program file a tool's command names: a name with a "/" is taken as it is (a relative one
// against `folder`); a bare name is looked up in the folders of `searchPath` (PATH's form) that
// are absolute, never in the current folder. Answers "" when there is no executable regular file.
std::string FindProgram(const std::string& command, const std::string& searchPath, const std::string& folder);

} // namespace korv
