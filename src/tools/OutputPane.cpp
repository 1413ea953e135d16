/*
 * Keeps a tool's output as a capped list of lines and turns lines into file and line locations to
 * jump to. Append splits text at each newline and drops every CR; AddLineBreak drops the oldest
 * line once the cap is passed. Parse tries the find-in-files form "path (12): text" when
 * m_findResults is set, and otherwise the two regexes set by SetPatterns. Resolve makes the name
 * absolute against m_folder. Next, Previous and Activate move m_currentLine, an index into
 * m_lines, where -1 means before the first line.
 */
#include "tools/OutputPane.h"

#include "platform/Paths.h"

#include <climits>
#include <sys/stat.h>

namespace korv {
namespace {

bool IsRegularFile(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Digits (with "," between groups) to a line number; false when there are none.
bool ReadLineNumber(std::string_view text, int& number) {
    long long value = 0;
    bool digits = false;
    for (char c : text) {
        if (c == ',')
            continue;
        if (c < '0' || c > '9')
            break;
        digits = true;
        // Clamping at INT_MAX keeps a long run of digits from overflowing. "1,234" reads as 1234.
        value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
    }
    number = static_cast<int>(value);
    return digits;
}

// A find-in-files result: the file is everything before " (digits)" (": " and the text follow);
// of several such places, the first whose prefix is a file that exists, else the first.
bool ParseFindResult(const std::string& line, OutputLocation& location) {
    bool found = false;
    for (size_t at = line.find(" ("); at != std::string::npos; at = line.find(" (", at + 1)) {
        size_t end = at + 2;
        while (end < line.size() && ((line[end] >= '0' && line[end] <= '9') || line[end] == ','))
            ++end;
        // At least one digit and a closing ")" are required.
        if (end == at + 2 || end >= line.size() || line[end] != ')')
            continue;
        OutputLocation candidate;
        candidate.file = line.substr(0, at);
        ReadLineNumber(std::string_view(line).substr(at + 2, end - at - 2), candidate.line);
        if (!found) {
            location = candidate;
            found = true;
        }
        // A relative name is checked against the process's current folder, since it has not been
        // resolved yet.
        if (IsRegularFile(candidate.file)) {
            location = candidate;
            return true;
        }
    }
    return found;
}

} // namespace

OutputPane::OutputPane(std::string name) : m_name(std::move(name)) {
    // The list always has a last line, which is the one Append extends.
    m_lines.emplace_back();
}

void OutputPane::SetPatterns(const std::string& fileRegex, const std::string& lineRegex) {
    m_fileRegexText = fileRegex;
    m_lineRegexText = lineRegex;
    // A pattern that fails to compile makes ParseWith return false for every line.
    m_fileRegex = Regex(fileRegex, RegexDefault);
    m_lineRegex = Regex(lineRegex, RegexDefault);
}

void OutputPane::Clear() {
    m_lines.clear();
    m_lines.emplace_back();
    m_dropped = 0;
    // With -1, Next starts at the first line.
    m_currentLine = -1;
}

void OutputPane::AddLineBreak() {
    m_lines.emplace_back();
    if (m_lines.size() > kMaxLines) {
        m_lines.pop_front();
        ++m_dropped;
        // This keeps the index on the same line after the front is dropped. If that line was the
        // dropped one, the index becomes -1.
        if (m_currentLine >= 0)
            --m_currentLine;
    }
}

void OutputPane::Append(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        std::string_view piece =
            text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
        std::string& current = m_lines.back();
        for (char c : piece)
            if (c != '\r')
                current += c;
        // Text without a final newline stays in the last line and is continued by the next Append.
        if (end == std::string_view::npos)
            break;
        AddLineBreak();
        start = end + 1;
    }
}

bool OutputPane::ParseWith(const std::string& line, const Regex& fileRegex, const Regex& lineRegex,
                           OutputLocation& location) {
    if (!fileRegex.IsCompiled() || !lineRegex.IsCompiled())
        return false;
    RegexGroups groups;
    if (fileRegex.Match(line, 0, 0, &groups) != RegexResult::Match || groups.count < 2 ||
        !groups.spans[1].IsSet())
        return false;
    location.file = line.substr(groups.spans[1].start, groups.spans[1].Length());
    // The line regex runs on the whole line again, separately from the file regex, and reuses
    // groups.
    if (lineRegex.Match(line, 0, 0, &groups) != RegexResult::Match || groups.count < 2 ||
        !groups.spans[1].IsSet())
        return false;
    if (!ReadLineNumber(std::string_view(line).substr(groups.spans[1].start, groups.spans[1].Length()),
                        location.line))
        return false;
    return !location.file.empty();
}

bool OutputPane::Resolve(OutputLocation& location) const {
    // Trailing blanks belong to the text around the name ("name (12)"), not to the name.
    while (!location.file.empty() && (location.file.back() == ' ' || location.file.back() == '\t'))
        location.file.pop_back();
    if (location.file.empty())
        return false;
    if (!IsAbsolutePath(location.file) && !m_folder.empty())
        location.file = JoinPath(m_folder, location.file);
    // A line number of 0 or less becomes 1.
    if (location.line < 1)
        location.line = 1;
    return true;
}

bool OutputPane::Parse(size_t index, OutputLocation& location) const {
    if (index >= m_lines.size())
        return false;
    const std::string& line = m_lines[index];
    location = OutputLocation();
    // When the find-result form fails, the pane's own regexes are tried.
    const bool parsed = (m_findResults && ParseFindResult(line, location)) ||
                        ParseWith(line, m_fileRegex, m_lineRegex, location);
    return parsed && Resolve(location);
}

bool OutputPane::Next(OutputLocation& location) {
    // When nothing matches, m_currentLine stays where it was and false is returned.
    for (int i = m_currentLine + 1; i < static_cast<int>(m_lines.size()); ++i)
        if (Parse(static_cast<size_t>(i), location)) {
            m_currentLine = i;
            return true;
        }
    return false;
}

bool OutputPane::Previous(OutputLocation& location) {
    for (int i = m_currentLine - 1; i >= 0; --i)
        if (Parse(static_cast<size_t>(i), location)) {
            m_currentLine = i;
            return true;
        }
    return false;
}

bool OutputPane::Activate(size_t index, OutputLocation& location) {
    if (!Parse(index, location))
        return false;
    m_currentLine = static_cast<int>(index);
    return true;
}

} // namespace korv
