/*
 * Writes and reads the values of desktop entries. DesktopExecArgument quotes one argument by the
 * Exec quoting rules and then applies EscapeValue's string escapes. SplitDesktopExec undoes these
 * in the opposite order: it removes the string escapes with UnescapeValue, then splits the words
 * and removes the quotes. DesktopExecProgramName works on those words. ReadDesktopEntry stands
 * apart and gathers the keys of the "[Desktop Entry]" group from a file's text.
 */
#include "platform/DesktopEntry.h"

#include "platform/Paths.h"

#include <sstream>

namespace korv {

namespace {

// The escapes of a string value: \s, \n, \t, \r and \\.
std::string EscapeValue(const std::string& text) {
    // Blanks and all other characters are copied as they stand; only the four characters below
    // become two-character escapes.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string UnescapeValue(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Anything other than a backslash is copied. So is a backslash that ends the text, since
        // nothing follows it to escape.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // Takes the character after the backslash, so the loop's own increment then moves past the
        // pair.
        switch (text[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default: // not a string escape: kept for the quoting rules
            out += '\\';
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::string DesktopExecArgument(const std::string& argument) {
    // Quoted only when a reserved character makes it necessary: some readers (xdg-mime among
    // them) take the first word of the command as it stands.
    const bool quote =
        argument.empty() || argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
    // Example: "/opt/my app/korv" holds a blank and comes out as "\"/opt/my app/korv\"", while
    // "/usr/bin/korv" stays bare. An empty argument is quoted as a pair of quotes so that it still
    // counts as a word.
    std::string out = quote ? "\"" : "";
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        // A percent is doubled inside or outside quotes: "50%" becomes "50%%", which
        // SplitDesktopExec reads back as "50%".
        if (c == '%')
            out += '%';
        out += c;
    }
    if (quote)
        out += '"';
    // The quoting escapes come first, so the backslash put before a quote is doubled here as well:
    // a"b becomes "a\\"b" in the value.
    return EscapeValue(out);
}

std::vector<std::string> SplitDesktopExec(const std::string& value) {
    // String escapes are undone on the whole value before splitting, so "\s" becomes a blank that
    // separates words unless it sits inside quotes.
    const std::string command = UnescapeValue(value);
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool fieldCode = false; // the word is a field code standing alone
    for (size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        // A blank, tab or newline ends the current word. A word that was only a field code is
        // dropped instead of pushed.
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord && !fieldCode)
                words.push_back(word);
            word.clear();
            inWord = fieldCode = false;
            continue;
        }
        // The quoted part is added to the current word, so a"b c"d gives the single word "ab cd".
        // A backslash keeps the character after it, and the for loop's increment steps over the
        // closing quote. Without a closing quote the word runs to the end of the value.
        if (c == '"') {
            inWord = true;
            for (++i; i < command.size() && command[i] != '"'; ++i) {
                if (command[i] == '\\' && i + 1 < command.size())
                    ++i;
                else if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == '%')
                    ++i;
                word += command[i];
            }
            continue;
        }
        // A percent outside quotes reads the next character as its code, and "%%" gives "%". Any
        // other code at the start of a word marks that word as a field code; a code inside a word
        // is dropped without marking it. A percent that ends the value falls through and is kept
        // as an ordinary character.
        if (c == '%' && i + 1 < command.size()) {
            const char code = command[++i];
            if (code == '%') {
                word += '%';
            } else if (!inWord) {
                fieldCode = true; // "%f": the files go here, not a word of the program's own
            }
            inWord = true;
            continue;
        }
        word += c;
        inWord = true;
    }
    // The last word has no blank after it, so it is pushed here under the same rule.
    if (inWord && !fieldCode)
        words.push_back(word);
    return words;
}

std::string DesktopExecProgramName(const std::string& value) {
    const std::vector<std::string> words = SplitDesktopExec(value);
    // Example: "env LANG=C -i /usr/bin/korv %F" skips "env", the setting and the option, and
    // answers FileNamePart of "/usr/bin/korv". Without a leading "env" the first word is taken.
    size_t first = 0;
    if (first < words.size() && FileNamePart(words[first]) == "env") {
        ++first;
        while (first < words.size() &&
               (words[first].find('=') != std::string::npos || words[first][0] == '-'))
            ++first;
    }
    return first < words.size() ? FileNamePart(words[first]) : std::string();
}

std::map<std::string, std::string> ReadDesktopEntry(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    bool inGroup = false;
    while (std::getline(lines, line)) {
        // The carriage return is stripped so that files with CRLF line ends read the same as LF
        // files.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // Each group header switches reading on or off: only keys under the exact "[Desktop
        // Entry]" line are kept, until the next header.
        if (line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const size_t equals = line.find('=');
        if (!inGroup || equals == std::string::npos)
            continue;
        // Blanks around "=" are dropped, so "Name = Korv" gives the key "Name" and the value
        // "Korv". Blanks at the end of the value are kept.
        std::string key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        size_t start = line.find_first_not_of(' ', equals + 1);
        // emplace keeps the first value when a key appears twice in the group.
        keys.emplace(key, start == std::string::npos ? std::string() : line.substr(start));
    }
    return keys;
}

} // namespace korv
