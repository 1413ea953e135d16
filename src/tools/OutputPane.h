// One pane of the output window as data: its lines (the last one still being written), the two
// expressions that find a file name and a line number in a line, the folder relative names are
// taken from, and the line last used for navigation. The pane keeps at most kMaxLines lines,
// dropping the oldest, so endless output cannot fill memory.
#pragma once

#include "platform/Regex.h"

#include <deque>
#include <string>
#include <string_view>

namespace korv {

struct OutputLocation {
    std::string file; // absolute when the pane has a folder
    int line = 0;     // counted from 1
};

class OutputPane {
public:
    static constexpr size_t kMaxLines = 50000;
    // The expressions of the find-in-files pane.
    static constexpr const char* kFindFileRegex = "(.*?)\\(";
    static constexpr const char* kFindLineRegex = "\\((\\d*)";

    explicit OutputPane(std::string name = std::string());

    const std::string& Name() const { return m_name; }
    // The expressions (compiled caseless and multi-line); an empty or bad one finds nothing.
    void SetPatterns(const std::string& fileRegex, const std::string& lineRegex);
    const std::string& FileRegex() const { return m_fileRegexText; }
    const std::string& LineRegex() const { return m_lineRegexText; }
    // Relative file names in the output are taken from this folder (the folder the tool ran in).
    void SetFolder(const std::string& folder) { m_folder = folder; }
    const std::string& Folder() const { return m_folder; }
    // Lines are find-in-files results ("folder/name (line): text"), read so that names with
    // blanks or "(" and texts with "(" still lead to the right file.
    void SetFindResults(bool findResults) { m_findResults = findResults; }

    void Clear();
    // Adds output text: "\n" ends a line, a "\r" before it (or on its own) is dropped.
    void Append(std::string_view text);
    // The lines, the last one being the line still open (possibly empty).
    size_t LineCount() const { return m_lines.size(); }
    const std::string& Line(size_t index) const { return m_lines[index]; }
    // How many lines were dropped from the front since the last Clear.
    size_t DroppedLines() const { return m_dropped; }

    // The file and line a line names, resolved against the folder and with the line at least 1.
    bool Parse(size_t index, OutputLocation& location) const;
    // Navigation: from the current line, one line at a time, to the next (previous) line that
    // names a file and line; no wrapping. The current line moves there.
    bool Next(OutputLocation& location);
    bool Previous(OutputLocation& location);
    // A double click on a line.
    bool Activate(size_t index, OutputLocation& location);
    int CurrentLine() const { return m_currentLine; }

    // Parsing with a pane's expressions, without a pane: group 1 of each; the line number with
    // every "," removed.
    static bool ParseWith(const std::string& line, const Regex& fileRegex, const Regex& lineRegex,
                          OutputLocation& location);

private:
    void AddLineBreak();
    bool Resolve(OutputLocation& location) const;

    std::string m_name;
    std::string m_fileRegexText;
    std::string m_lineRegexText;
    Regex m_fileRegex;
    Regex m_lineRegex;
    std::string m_folder;
    bool m_findResults = false;
    std::deque<std::string> m_lines;
    size_t m_dropped = 0;
    int m_currentLine = -1;
};

} // namespace korv
