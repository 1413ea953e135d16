/*
 * Reads a syntax definition file line by line into a CLanguages collection. A "[name]" header
 * starts a new language; a malformed or duplicate header instead drops the lines that follow until
 * the next header. "#include" lines recurse into another file at one more level of depth, and
 * other keys go to the current language's word lists or to ParseKey. Files are looked up in the
 * in-memory map first and on disk only while disk reading is on, and each opened file is recorded
 * by identity, so a file is read at most once per reader and include cycles end. Menu files are
 * parsed once per collection, and error lines carry path and line number, capped with a final
 * "more...".
 */
#include "syntax/CSyntaxReader.h"

#include "platform/Format.h"
#include "platform/Paths.h"
#include "syntax/CLanguage.h"
#include "syntax/CLanguages.h"
#include "syntax/MenuFile.h"
#include "syntax/SyntaxWords.h"
#include "syntax/TextCase.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace korv {

namespace {

// A syntax file larger than this is not a syntax file (or is an endless device-like file):
// it is treated as one that cannot be opened.
constexpr size_t kMaxFileBytes = 64u << 20;

// An all-blank text gives an empty view.
std::string_view SkipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSyntaxBlank(text[i]))
        ++i;
    return text.substr(i);
}

// The tokens are views into `text`, so they live only as long as the contents of the line's
// Source.
std::vector<std::string_view> SplitTokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    ForEachSyntaxWord(text, [&tokens](std::string_view word) { tokens.push_back(word); });
    return tokens;
}

// The file name of an "#include" or "menu" line: "quoted", <bracketed> or up to a blank.
std::string_view FileNameOperand(std::string_view rest) {
    rest = SkipBlanks(rest);
    if (rest.empty())
        return rest;
    // An operand opening with '"' closes at the next '"', one opening with '<' at '>', and any
    // other operand is unquoted (close is 0).
    char close = rest[0] == '"' ? '"' : rest[0] == '<' ? '>' : 0;
    if (close) {
        size_t end = rest.find(close, 1);
        // With no close, the rest of the text is taken: `<x.h>` finds '>' at 4 and gives "x.h",
        // while `"abc` gives "abc".
        return rest.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
    }
    size_t end = 0;
    while (end < rest.size() && !IsSyntaxBlank(rest[end]))
        ++end;
    return rest.substr(0, end);
}

// A 300-byte text becomes its first 256 bytes plus "...", so the result can reach 259 bytes.
std::string Quoted(std::string_view text) {
    if (text.size() <= CSyntaxReader::kMaxQuotedLength)
        return std::string(text);
    return std::string(text.substr(0, CSyntaxReader::kMaxQuotedLength)) + "...";
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false; // never a folder, a pipe or a device: reading one could block forever
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    contents.clear();
    char buffer[65536];
    bool ok = true;
    for (;;) {
        size_t got = std::fread(buffer, 1, sizeof buffer, file);
        contents.append(buffer, got);
        // This is checked before the short-read test, so a file even one byte over 64 MiB fails
        // even when its last chunk was short; a file of exactly 64 MiB needs one more zero-length
        // read to finish.
        if (contents.size() > kMaxFileBytes) {
            ok = false;
            break;
        }
        if (got < sizeof buffer) {
            // A short read means end of file or an error, and only an error fails the read.
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    return ok;
}

// realpath allocates the result here and it is freed below. An empty string means the path could
// not be resolved, which Open treats as a file that cannot be opened.
std::string CanonicalPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// A file name resolved against the folder of the file that names it.
std::string ResolveAgainst(const std::string& namingFile, std::string_view name) {
    std::string text(name);
    if (IsAbsolutePath(text))
        return AbsolutePath(text);
    // A relative name with no folder in the naming file's path goes to AbsolutePath on its own.
    std::string folder = FolderPart(namingFile);
    return AbsolutePath(folder.empty() ? text : JoinPath(folder, text));
}

} // namespace

struct CSyntaxReader::Source {
    std::string path; // full path, as shown in the error lines
    std::string contents;
    // This counts the lines read so far, so while ParseLine runs it is the 1-based number of the
    // line being parsed, as shown in error lines.
    int line = 0;
};

CSyntaxReader::CSyntaxReader(CLanguages& languages) : m_languages(languages) {}

void CSyntaxReader::AddMemoryFile(const std::string& fullPath, std::string contents) {
    // The key goes through AbsolutePath so that it matches the names ReadFile and ResolveAgainst
    // look up; adding the same path again replaces its contents.
    m_memoryFiles[AbsolutePath(fullPath)] = std::move(contents);
}

bool CSyntaxReader::Open(const std::string& fullPath, Source& source) {
    // The identity of a file is its canonical path, so that a cycle through symbolic links or
    // differently written names is still a cycle.
    std::string identity;
    // A memory file wins over the disk even with disk reading on, and its identity is the path as
    // given rather than a canonical one.
    auto memory = m_memoryFiles.find(fullPath);
    if (memory != m_memoryFiles.end()) {
        identity = fullPath;
        if (std::find(m_filesRead.begin(), m_filesRead.end(), identity) != m_filesRead.end())
            return false;
        source.contents = memory->second;
    } else {
        if (!m_diskReading)
            return false;
        identity = CanonicalPath(fullPath);
        if (identity.empty() ||
            std::find(m_filesRead.begin(), m_filesRead.end(), identity) != m_filesRead.end())
            return false;
        if (!ReadWholeFile(fullPath, source.contents))
            return false;
    }
    // The file is recorded before its lines are parsed, so an include that leads back to it,
    // directly or through other files, fails like a missing include.
    m_filesRead.push_back(identity);
    source.path = fullPath;
    // A byte-order mark left by an editor is not part of the first line.
    if (source.contents.compare(0, 3, "\xEF\xBB\xBF") == 0)
        source.contents.erase(0, 3);
    return true;
}

// An empty or unopenable path returns false with no error line; otherwise the result is true
// whatever errors the lines produce. Parsing starts with no current language at depth 0.
bool CSyntaxReader::ReadFile(const std::string& path) {
    Source source;
    if (path.empty() || !Open(AbsolutePath(path), source))
        return false;
    ReadSource(source, nullptr, 0);
    return true;
}

bool CSyntaxReader::ReadSource(Source& source, CLanguage* current, int depth) {
    std::string_view all = source.contents;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        size_t next = end == std::string_view::npos ? all.size() : end + 1;
        std::string_view line = all.substr(start, (end == std::string_view::npos ? all.size() : end) - start);
        // Stripping one trailing '\r' lets CRLF files parse the same as LF files; a final line
        // without '\n' is still parsed.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The counter stops at INT_MAX so the %d in error lines stays in range.
        if (source.line < INT_MAX)
            ++source.line;
        ParseLine(source, line, current, depth);
        start = next;
    }
    return true;
}

void CSyntaxReader::ParseLine(Source& source, std::string_view line, CLanguage*& current, int depth) {
    line = SkipBlanks(line);
    // After leading blanks, a line that starts with '!' is a comment.
    if (line.empty() || line[0] == '!')
        return;

    if (line[0] == '[') {
        size_t close = line.find(']');
        if (close == std::string_view::npos) {
            Error(source, StrFormat("Missing ']' in language header \"%s\" - ignored", Quoted(line).c_str()));
            current = nullptr;
            return;
        }
        // The name is the text between '[' and the first ']', so "[C] extra" names "C" and the
        // extra text is ignored.
        std::string name(line.substr(1, close - 1));
        // The name may come from an earlier file, too. Clearing current makes ParseLine drop every
        // non-include line until the next header.
        if (m_languages.LookUpName(name)) {
            Error(source,
                  StrFormat("Duplicate '%s' language sections found - ignored", Quoted(name).c_str()));
            current = nullptr;
            return;
        }
        current = m_languages.AddLanguage(name);
        return;
    }

    // The key ends at the first blank, and rest begins at that blank.
    size_t keyEnd = 0;
    while (keyEnd < line.size() && !IsSyntaxBlank(line[keyEnd]))
        ++keyEnd;
    std::string_view key = line.substr(0, keyEnd);
    std::string_view rest = line.substr(keyEnd);
    // An include is honoured, case-insensitively, even outside any language section.
    if (EqualNoCase(key, "#include")) {
        ReadInclude(source, rest, current, depth);
        return;
    }
    // Lines before the first header, or after a refused one, are dropped without an error.
    if (!current)
        return;
    CLanguage::WordList list;
    // Word-list keys take the whole unsplit rest of the line.
    if (CLanguage::WordListOfKey(key, list)) {
        current->AddWordLine(list, rest);
        return;
    }
    ParseKey(source, key, rest, SplitTokens(rest), *current);
}

void CSyntaxReader::ReadInclude(Source& source, std::string_view rest, CLanguage* current, int depth) {
    std::string_view name = FileNameOperand(rest);
    Source included;
    // The top file is depth 0, so a file at depth 32 cannot include further. An unnamed, too-deep
    // or already-read file all get the same "Can't find" line.
    if (name.empty() || depth + 1 > kMaxIncludeDepth || !Open(ResolveAgainst(source.path, name), included)) {
        Error(source, StrFormat("Can't find include file \"%s\"", Quoted(name).c_str()));
        return;
    }
    // The included file starts in the including section; its own headers change the current
    // language only for the rest of that file.
    ReadSource(included, current, depth + 1);
}

void CSyntaxReader::ParseKey(Source& source, std::string_view key, std::string_view rest,
                             const std::vector<std::string_view>& operands, CLanguage& language) {
    auto is = [key](const char* name) { return EqualNoCase(key, name); };
    // op[1] is the first operand, op[count] the last.
    std::vector<std::string_view> op;
    op.reserve(operands.size() + 1);
    op.push_back(key);
    op.insert(op.end(), operands.begin(), operands.end());
    const size_t count = operands.size();
    auto firstChar = [&op]() { return op[1][0]; };

    // Every operand is appended, repeats included, and a line with no operands adds nothing.
    if (is("extension")) {
        for (size_t i = 1; i < op.size(); ++i)
            language.m_extensions.emplace_back(op[i]);
    } else if (is("comment")) {
        // One operand makes a line comment; two or more make a block comment pair, with any extras
        // ignored.
        if (count == 1)
            language.m_lineComments.emplace_back(op[1]);
        else if (count >= 2)
            language.m_blockComments.push_back(DelimiterPair{std::string(op[1]), std::string(op[2])});
    } else if (is("comment0")) {
        if (count >= 1)
            language.m_column0Comments.emplace_back(op[1]);
    } else if (is("preprocessor")) {
        // For single-character settings the first definition wins: later lines are ignored while
        // the character is nonzero.
        if (count >= 1 && !language.m_preprocessorChar)
            language.m_preprocessorChar = firstChar();
    } else if (is("prepquote")) {
        if (count >= 1 && !language.m_prepQuoteOpen) {
            language.m_prepQuoteOpen = op[1][0];
            // With one operand the same byte opens and closes; "prepquote < >" gives '<' and '>'.
            // Only the first byte of each token is used.
            language.m_prepQuoteClose = count >= 2 ? op[2][0] : op[1][0];
        }
    } else if (is("function")) {
        if (count >= 1 && !language.m_functionChar)
            language.m_functionChar = firstChar();
    } else if (is("string") || is("character")) {
        if (count >= 1) {
            std::string open(op[1]);
            std::string close(count >= 2 ? op[2] : op[1]);
            language.m_strings.push_back(DelimiterPair{std::move(open), std::move(close)});
            if (count >= 3)
                language.m_stringEscape = op[3][0];
        }
    } else if (is("startword")) {
        if (count >= 1 && language.m_startWordChars.empty())
            language.m_startWordChars = op[1];
    } else if (is("inword")) {
        if (count >= 1 && language.m_inWordChars.empty())
            language.m_inWordChars = op[1];
    } else if (is("regexp")) {
        if (count >= 1 && language.m_regexpDelimiters.empty()) {
            language.m_regexpDelimiters = op[1];
            if (count >= 2)
                language.m_regexpSpecials = op[2];
        }
    } else if (is("ignorecase")) {
        language.m_ignoreCase = 1;
    } else if (is("tag")) {
        if (count >= 1)
            language.m_tags.push_back(
                DelimiterPair{std::string(op[1]), count >= 2 ? std::string(op[2]) : ""});
    } else if (is("match")) {
        ParseMatch(source, operands, language);
    } else if (is("number")) {
        // "[0-9]+" becomes "^[0-9]+", while "^0x" is kept as it is.
        if (count >= 1) {
            std::string pattern(op[1]);
            if (pattern[0] != '^')
                pattern.insert(pattern.begin(), '^');
            language.m_numberPatterns.emplace_back(std::move(pattern), RegexDefault | RegexAnchored);
        }
    } else if (is("escape")) {
        if (count >= 1 && !language.m_escapeChar)
            language.m_escapeChar = firstChar();
    } else if (is("menu")) {
        // The raw rest is used rather than the tokens, so a quoted name can hold blanks.
        std::string_view name = FileNameOperand(rest);
        if (name.empty())
            return;
        if (language.m_menuDefinition) {
            Error(source, "More than one menu specified");
            return;
        }
        // Resolved now, against the folder of the syntax file that names it.
        std::string path = ResolveAgainst(source.path, name);
        // A menu that fails to load leaves m_menuDefinition null, so a later menu line for this
        // language may still try another file.
        if (const MenuFile* menu = ReadMenu(source, path, name)) {
            language.m_menuFileName = path;
            language.m_menuDefinition = menu;
        }
    } else if (is("firstline")) {
        if (count >= 1)
            m_languages.SetFirstLine(std::string(op[1]), &language);
    } else {
        Error(source, StrFormat("\"%s\" doesn't look like a valid keyword", Quoted(key).c_str()));
    }
}

void CSyntaxReader::ParseMatch(Source& source, const std::vector<std::string_view>& operands,
                               CLanguage& language) {
    // A match line with no operands is ignored without an error.
    if (operands.empty())
        return;
    size_t first = 0;
    unsigned char backwards = 0;
    if (EqualNoCase(operands[0], "backwards") || EqualNoCase(operands[0], "forwards")) {
        // "forwards" is consumed and acts as no direction word at all.
        backwards = EqualNoCase(operands[0], "backwards") ? 1 : 0;
        first = 1;
        if (operands.size() < 2) {
            Error(source, "'match' keyword has missing parameters");
            return;
        }
    }
    size_t count = operands.size() - first;
    MatchRule rule;
    rule.backwards = backwards;
    auto pattern = [&](size_t index) { return RegexPattern(std::string(operands[first + index])); };
    // Counting after the direction word, "match ( )" gives open "(" and close ")"; three or more
    // operands give context, open and close, and operands beyond the third are ignored.
    if (count == 1) {
        rule.open = pattern(0);
        rule.close = rule.open;
    } else if (count == 2) {
        rule.open = pattern(0);
        rule.close = pattern(1);
    } else {
        rule.context = pattern(0);
        rule.open = pattern(1);
        rule.close = pattern(2);
    }
    language.m_matchRules.push_back(std::move(rule));
}

const MenuFile* CSyntaxReader::ReadMenu(const Source& source, const std::string& path,
                                        std::string_view name) {
    // A menu file is read once for the whole collection, however many languages name it.
    auto known = m_languages.m_menuByPath.find(path);
    // The cache is keyed by resolved path and also keeps failed reads, so each later language
    // naming the file gets the same error without a second read.
    if (known == m_languages.m_menuByPath.end()) {
        CLanguages::MenuRead read;
        std::string bytes;
        if (LoadBytes(path, bytes)) {
            std::vector<MenuFileError> errors;
            // Parse errors are reported against the menu file's own path and lines, not the syntax
            // file's.
            std::unique_ptr<MenuFile> menu = MenuFile::Parse(path, bytes, read.loaded, errors);
            for (const MenuFileError& error : errors)
                ErrorAt(path, error.line, error.message);
            // The collection owns the MenuFile through m_menus, while the map holds a raw pointer
            // that may be null.
            read.file = menu.get();
            if (menu)
                m_languages.m_menus.push_back(std::move(menu));
        }
        known = m_languages.m_menuByPath.emplace(path, read).first;
    }
    // The error is reported at every syntax line that names the unreadable menu.
    if (!known->second.loaded)
        Error(source, StrFormat("Couldn't read menu file '%s'", Quoted(name).c_str()));
    return known->second.file;
}

// This uses the same memory-then-disk order as Open, but the file is not recorded in m_filesRead,
// so menu files neither block syntax includes nor are blocked by them.
bool CSyntaxReader::LoadBytes(const std::string& fullPath, std::string& bytes) const {
    auto memory = m_memoryFiles.find(fullPath);
    if (memory != m_memoryFiles.end()) {
        bytes = memory->second;
        return true;
    }
    return m_diskReading && ReadWholeFile(fullPath, bytes);
}

void CSyntaxReader::Error(const Source& source, const std::string& message) {
    ErrorAt(source.path, source.line, message);
}

void CSyntaxReader::ErrorAt(const std::string& path, int line, const std::string& message) {
    if (m_errorsCut)
        return;
    // Ten messages are kept; the eleventh becomes "more...", and every later message is dropped.
    if (m_errors.size() >= kMaxErrorLines) {
        m_errors.emplace_back("more...");
        m_errorsCut = true;
        return;
    }
    m_errors.push_back(StrFormat("\"%s\" line %d.  %s", path.c_str(), line, message.c_str()));
}

} // namespace korv
