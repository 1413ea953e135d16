/*
 * Turns a tool's stored argument text into program arguments and finds the program file.
 * SplitArgumentWords walks the text once, keeping its own quoting state; BuildArgumentWords then
 * runs ExpandPlaceholders on each word, taking placeholder values from ValueOf and the path
 * helpers above it. ShellQuote serves both ShellCommandLine and DisplayCommandLine, and the latter
 * quotes only words that hold a blank or a shell character. FindProgram checks each candidate with
 * stat and access, so it returns only an existing regular file that the process may execute.
 */
#include "tools/ToolArgs.h"

#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace korv {
namespace {

// Only these four characters separate words; other whitespace, such as a form feed, stays inside a
// word.
bool IsBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The file name without its extension, and the extension with its dot.
std::string BaseName(const std::string& path) {
    const std::string name = FileNamePart(path);
    // The last dot is taken, and a dot at the start counts as no extension: "a.tar.gz" gives
    // "a.tar", while ".bashrc" keeps its whole name.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Mirrors BaseName: "a.tar.gz" gives ".gz", while ".bashrc" and "README" give "".
std::string DotExtension(const std::string& path) {
    const std::string name = FileNamePart(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

// The folder with a "/" on both sides ("/home/me/src/").
std::string SlashedFolder(const std::string& path) {
    // An empty folder part stays empty rather than becoming "/", so %f for a bare file name has no
    // value and its placeholder is left as written.
    std::string folder = FolderPart(path);
    if (folder.empty())
        return folder;
    if (folder.front() != '/')
        folder.insert(folder.begin(), '/');
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// Maps the letter after a '%' to its value. An unknown letter, a missing document or project, and
// %C without a project all answer "", which ExpandPlaceholders takes as a sign to leave the
// placeholder alone.
std::string ValueOf(char code, const PlaceholderValues& values) {
    const std::string& doc = values.documentPath;
    const std::string& project = values.projectPath;
    switch (code) {
    case 'p':
        return doc;
    case 'n':
        return doc.empty() ? std::string() : BaseName(doc);
    case 'e':
        return doc.empty() ? std::string() : DotExtension(doc);
    case 'f':
        return doc.empty() ? std::string() : SlashedFolder(doc);
    case 'c':
        return values.currentFolder;
    case 'P':
        return project;
    case 'N':
        return project.empty() ? std::string() : BaseName(project);
    // Unlike %f, the project folder is given as FolderPart returns it, without the added slashes.
    case 'F':
        return project.empty() ? std::string() : FolderPart(project);
    case 'E':
        return project.empty() ? std::string() : DotExtension(project);
    case 'C':
        return project.empty() ? std::string() : values.configuration;
    default:
        return std::string();
    }
}

// stat follows links, so a link to an executable regular file also passes; access checks execute
// permission for the process's real user.
bool IsExecutableFile(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

// Any non-blank character sets inWord, so an empty quoted pair such as '' still yields an empty
// word. Example: a 'b c' "d" gives the three words a, "b c" and d.
std::vector<std::string> SplitArgumentWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsBlankChar(c)) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
            ++i;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            // An unclosed quote takes the rest of the text. stop - i - 1 counts the characters
            // between the quotes: for 'ab' at i=0 with end=3, it appends 2.
            const size_t end = text.find('\'', i + 1);
            const size_t stop = end == std::string::npos ? text.size() : end;
            word.append(text, i + 1, stop - i - 1);
            i = end == std::string::npos ? text.size() : end + 1;
        } else if (c == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') {
                // Inside double quotes, a backslash escapes only these five characters. A
                // backslash-newline pair vanishes entirely, and any other backslash is kept
                // literally.
                if (text[i] == '\\' && i + 1 < text.size()) {
                    const char next = text[i + 1];
                    if (next == '$' || next == '`' || next == '"' || next == '\\' || next == '\n') {
                        if (next != '\n')
                            word += next;
                        i += 2;
                        continue;
                    }
                }
                word += text[i++];
            }
            if (i < text.size())
                ++i; // the closing quote
        } else if (c == '\\') {
            // Outside quotes, a backslash keeps the next character, but backslash-newline joins
            // lines. A trailing backslash pushes i past the end, which ends the loop, yet it still
            // counts as a word, possibly an empty one.
            if (i + 1 < text.size() && text[i + 1] != '\n')
                word += text[i + 1];
            i += 2;
        } else {
            word += c;
            ++i;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

// Each "%x" that has a non-empty value is replaced and both characters are skipped. Otherwise only
// the '%' is copied and the next character is examined on its own, so "%%p" gives "%" followed by
// the document path. A '%' at the end is copied as is.
std::string ExpandPlaceholders(const std::string& word, const PlaceholderValues& values) {
    std::string out;
    out.reserve(word.size());
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '%' && i + 1 < word.size()) {
            const std::string value = ValueOf(word[i + 1], values);
            if (!value.empty()) {
                out += value;
                ++i;
                continue;
            }
        }
        out += word[i];
    }
    return out;
}

// Expansion runs after splitting, so quote characters inside a value are never read again as
// quoting.
std::vector<std::string> BuildArgumentWords(const std::string& args, const PlaceholderValues& values) {
    std::vector<std::string> words = SplitArgumentWords(args);
    for (std::string& word : words)
        word = ExpandPlaceholders(word, values);
    return words;
}

// Example: it's becomes 'it'\''s', and an empty word gives '', so it stays an argument.
std::string ShellQuote(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

std::string ShellCommandLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty())
            line += ' ';
        line += ShellQuote(word);
    }
    return line;
}

std::string DisplayCommandLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty())
            line += ' ';
        // An empty word is quoted as '' because it would otherwise vanish from the shown line;
        // characters outside this set, such as '%', stay unquoted.
        const bool plain = !word.empty() && word.find_first_of(" \t\n'\"\\$`;&|<>()*?") == std::string::npos;
        line += plain ? word : ShellQuote(word);
    }
    return line;
}

std::string FindProgram(const std::string& command, const std::string& searchPath,
                        const std::string& folder) {
    if (command.empty())
        return std::string();
    if (command.find('/') != std::string::npos) {
        // With no folder, a relative name is left relative, so stat resolves it against the
        // process's current folder.
        const std::string path =
            IsAbsolutePath(command) || folder.empty() ? command : JoinPath(folder, command);
        return IsExecutableFile(path) ? path : std::string();
    }
    size_t start = 0;
    // The <= lets the loop also visit the empty entry after a trailing ':' and the single empty
    // entry of an empty searchPath; both are skipped below.
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos)
            end = searchPath.size();
        const std::string dir = searchPath.substr(start, end - start);
        // An empty or relative entry would mean the current folder: never searched.
        if (!dir.empty() && dir.front() == '/') {
            const std::string path = JoinPath(dir, command);
            if (IsExecutableFile(path))
                return path;
        }
        start = end + 1;
    }
    return std::string();
}

} // namespace korv
