/*
 * Splits command-line text into words under double-quote rules, parses the words into a
 * CKorvCommandLineInfo of switches, file names and print arguments, and rebuilds text that reads
 * back as the same words. SplitWords records each word's span, which HandOverCommandLine uses to
 * swap just the file word for its full path; the argument-vector forms carry no spans and rejoin
 * the words through JoinCommandLine. LongPathName walks an existing path folder by folder to
 * recover each component's stored spelling.
 */
#include "platform/CommandLineInfo.h"

#include "platform/Paths.h"

#include <cctype>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace korv {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool SameSwitch(const std::string& word, const char* name) {
    // strcasecmp ignores the case of ASCII letters, so "-NOSPLASH" and "-nosplash" name the same
    // switch.
    return strcasecmp(word.c_str(), name) == 0;
}

// A word with its place in the text, so that the hand-over can replace just that word.
struct Word {
    std::string text;
    // begin and end span the word in the text with its quotes, so replacing that span replaces the
    // quotes too.
    size_t begin = 0;
    size_t end = 0;
};

std::vector<Word> SplitWords(const std::string& text) {
    std::vector<Word> words;
    size_t i = 0;
    // The limit counts the program name; text after the last word taken is dropped.
    while (i < text.size() && static_cast<int>(words.size()) < kMaxCommandLineWords) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i >= text.size())
            break;
        Word word;
        word.begin = i;
        if (text[i] == '"') {
            // Inside quotes a doubled quote stands for one, so that any word can be written.
            ++i;
            // Example: "b ""c"" d" gives the word b "c" d, since each closing quote followed by
            // another quote adds one quote and keeps reading.
            for (;;) {
                size_t close = text.find('"', i);
                // An unterminated quote takes the rest of the text, blanks included.
                if (close == std::string::npos) {
                    word.text += text.substr(i);
                    i = text.size();
                    break;
                }
                word.text += text.substr(i, close - i);
                i = close + 1;
                if (i < text.size() && text[i] == '"') {
                    word.text += '"';
                    ++i;
                    continue;
                }
                break;
            }
        } else {
            size_t start = i;
            while (i < text.size() && !IsBlank(text[i]))
                ++i;
            word.text = text.substr(start, i - start);
        }
        word.end = i;
        words.push_back(std::move(word));
    }
    return words;
}

CKorvCommandLineInfo ParseWords(const std::vector<Word>& words) {
    CKorvCommandLineInfo info;
    bool macroNext = false;
    bool switches = true;
    // Word 0 is the program and is never parsed.
    for (size_t n = 1; n < words.size(); ++n) {
        const std::string& word = words[n].text;
        // The word after "-macro" is the macro name whatever it is, even "--" or a switch.
        if (macroNext) {
            info.macroName = word;
            macroNext = false;
            continue;
        }
        if (switches && word == "--") {
            switches = false; // every word after it is a file name, "-" or not
            continue;
        }
        // A lone "-" is a switch word with an empty name, so it lands among the unknown switches.
        if (switches && !word.empty() && word[0] == '-') {
            std::string name = word.substr(1);
            if (SameSwitch(name, "Unregister") || SameSwitch(name, "Unregserver")) {
                info.unregister = true;
                // Setting shellCommand here means a later file name leaves it as it is, since only
                // FileNew turns into FileOpen at the end.
                info.shellCommand = ShellCommand::AppUnregister;
            } else if (SameSwitch(name, "Register") || SameSwitch(name, "Regserver")) {
                info.registerServer = true;
                info.shellCommand = ShellCommand::AppRegister;
            } else if (SameSwitch(name, "NoAutomation")) {
                info.noAutomation = true;
            } else if (SameSwitch(name, "NoSplash")) {
                info.showSplash = false;
            } else if (SameSwitch(name, "macro")) {
                info.runMacro = true;
                macroNext = true;
            } else if (SameSwitch(name, "Batch")) {
                info.batch = true;
            } else if (SameSwitch(name, "pt")) {
                info.shellCommand = ShellCommand::FilePrintTo;
            } else if (SameSwitch(name, "p")) {
                info.shellCommand = ShellCommand::FilePrint;
            } else if (SameSwitch(name, "dde")) {
                info.shellCommand = ShellCommand::FileDDE;
            } else if (SameSwitch(name, "Embedding")) {
                info.runEmbedded = true;
                info.showSplash = false;
            } else if (SameSwitch(name, "Automation")) {
                info.runAutomated = true;
                info.showSplash = false;
            } else {
                info.unknownSwitches.push_back(word);
            }
            continue;
        }
        // An empty word, as from "", names no file and is skipped.
        if (word.empty())
            continue;
        // After "-pt", the first plain word is the file and the next three fill printer, driver
        // and port in turn: "-pt a.txt P D X" gives printer P, driver D, port X, and a further
        // word counts as a file again.
        if (info.shellCommand == ShellCommand::FilePrintTo && !info.fileName.empty() &&
            info.portName.empty()) {
            // "-pt file printer driver port"
            std::string& field = info.printerName.empty()  ? info.printerName
                                 : info.driverName.empty() ? info.driverName
                                                           : info.portName;
            field = word;
            continue;
        }
        // Each new file word moves the previous one to moreFiles, so fileName and fileWord hold
        // the last file word.
        if (!info.fileName.empty())
            info.moreFiles.push_back(info.fileName);
        info.fileName = word;
        info.fileWord = static_cast<int>(n);
    }
    // A file with no other command is opened; print, register and DDE commands keep theirs.
    if (!info.fileName.empty() && info.shellCommand == ShellCommand::FileNew)
        info.shellCommand = ShellCommand::FileOpen;
    return info;
}

// The word as SplitWords reads it back: quoted when it is empty, starts with a quote or holds a
// blank, each quote inside then doubled.
std::string Quoted(const std::string& word) {
    // Example: the word say "hi" holds a blank, so it becomes "say ""hi""" and SplitWords reads it
    // back unchanged.
    bool needs = word.empty() || word[0] == '"';
    for (char c : word)
        needs = needs || IsBlank(c);
    if (!needs)
        return word;
    std::string out = "\"";
    for (char c : word) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::vector<Word> ArgumentWords(const std::vector<std::string>& arguments) {
    std::vector<Word> words;
    for (const std::string& argument : arguments) {
        if (static_cast<int>(words.size()) >= kMaxCommandLineWords)
            break;
        // Arguments keep no span; begin and end stay 0, and the vector form of HandOverCommandLine
        // rejoins the texts instead of slicing.
        words.push_back(Word{argument, 0, 0});
    }
    return words;
}

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& text) {
    std::vector<std::string> out;
    for (Word& word : SplitWords(text))
        out.push_back(std::move(word.text));
    return out;
}

CKorvCommandLineInfo ParseCommandLine(const std::string& text) {
    return ParseWords(SplitWords(text));
}

CKorvCommandLineInfo ParseArguments(const std::vector<std::string>& arguments) {
    return ParseWords(ArgumentWords(arguments));
}

std::string JoinCommandLine(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty())
            text += ' ';
        text += Quoted(word);
    }
    return text;
}

// An "ftp://" address names a file on a server, not a path here: it is passed on as it is.
static bool IsFtpAddress(const std::string& name) {
    return name.rfind("ftp://", 0) == 0;
}

std::string HandOverCommandLine(const std::string& text, const std::string& folder) {
    std::vector<Word> words = SplitWords(text);
    CKorvCommandLineInfo info = ParseWords(words);
    // Without a file word the text comes back exactly as given.
    if (info.fileWord < 0)
        return text;
    const Word& word = words[static_cast<size_t>(info.fileWord)];
    if (IsFtpAddress(word.text))
        return text;
    // Only the word at fileWord, the last file word, is made full; earlier file words pass through
    // as written.
    std::string full = AbsolutePath(IsAbsolutePath(word.text) ? word.text : JoinPath(folder, word.text));
    // The quoted full path replaces the word's whole span, its quotes included, so every other
    // character of the text stays as it was.
    return text.substr(0, word.begin) + Quoted(full) + text.substr(word.end);
}

std::string HandOverCommandLine(const std::vector<std::string>& arguments, const std::string& folder) {
    std::vector<Word> words = ArgumentWords(arguments);
    CKorvCommandLineInfo info = ParseWords(words);
    std::vector<std::string> out;
    for (Word& word : words)
        out.push_back(std::move(word.text));
    if (info.fileWord >= 0) {
        std::string& name = out[static_cast<size_t>(info.fileWord)];
        if (!IsFtpAddress(name))
            name = AbsolutePath(IsAbsolutePath(name) ? name : JoinPath(folder, name));
    }
    return JoinCommandLine(out);
}

std::string LongPathName(const std::string& path) {
    if (IsFtpAddress(path))
        return path;
    std::string full = AbsolutePath(path);
    struct stat info;
    // A path that does not exist comes back only made absolute.
    if (stat(full.c_str(), &info) != 0)
        return full;
    // The path names an existing file: where a component is not listed under exactly that name,
    // the file system matched it without case, and the listing has the stored spelling.
    std::string out;
    // Starting at 1 skips the leading slash of the absolute path; each pass takes the component up
    // to the next slash.
    size_t start = 1;
    while (start <= full.size()) {
        size_t end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        std::string part = full.substr(start, end - start);
        std::string folder = out.empty() ? "/" : out;
        std::string stored = part;
        bool exact = false;
        std::string caseMatch;
        // An exact listing wins at once; otherwise the first entry equal without case gives the
        // spelling (ReadMe under a folder holding readme becomes readme), and a folder that cannot
        // be opened leaves the component as written.
        if (DIR* dir = opendir(folder.c_str())) {
            while (struct dirent* entry = readdir(dir)) {
                if (part == entry->d_name) {
                    exact = true;
                    break;
                }
                if (caseMatch.empty() && strcasecmp(part.c_str(), entry->d_name) == 0)
                    caseMatch = entry->d_name;
            }
            closedir(dir);
        }
        if (!exact && !caseMatch.empty())
            stored = caseMatch;
        out += "/" + stored;
        start = end + 1;
    }
    return out.empty() ? "/" : out;
}

} // namespace korv
