// The first stage of compiling a macro: reads the source file and the files it includes line by
// line, removes comments, joins continued lines, obeys the directives (#include, #define, #undef,
// #if, #ifdef, #ifndef, #elif, #else, #endif), expands macros, and hands the result to the lexer
// one character at a time. Writes the numbered listing and knows the current file and line, at
// which every error of the compilation is reported.
#pragma once

#include "macro/MacroErrorSink.h"
#include "macro/MacroFileSource.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace korv {

// How a preprocessor finds its files and what moment its date macros show.
struct MacroPreprocessorOptions {
    // Where an #include of a relative name is looked for after the including file's folder.
    std::string macroFolder;
    // The files to read; null reads the disk.
    const MacroFileSource* files = nullptr;
    // The moment __DATE__, __TIME__ and __TIMESTAMP__ show; -1 is the time of construction.
    std::time_t now = -1;
};

class MacroPreprocessor {
public:
    using Options = MacroPreprocessorOptions;

    // Bounds that keep a hostile source from exhausting the machine. Going past one is an error
    // of the line that does it.
    static constexpr int kMaxIncludeDepth = 64;
    static constexpr int kMaxIncludedFiles = 256;          // #include openings per compilation
    static constexpr size_t kMaxExpandedLine = 64u << 10;  // characters of one expanded line
    static constexpr int kMaxExpansionsPerLine = 4096;     // macro replacements in one line
    static constexpr size_t kMaxExpansionTotal = 4u << 20; // characters expanded per compilation

    // The error numbers of this stage and the number we give a runaway expansion.
    static constexpr int kErrorTooLong = 2106;

    MacroPreprocessor(std::string source, MacroErrorSink& errors, std::string listingPath = std::string(),
                      Options options = Options());
    virtual ~MacroPreprocessor();
    MacroPreprocessor(const MacroPreprocessor&) = delete;
    MacroPreprocessor& operator=(const MacroPreprocessor&) = delete;

    // The character at the current position, or 0 when the input is exhausted (a NUL byte of the
    // source is 0 as well: AtEnd tells them apart). The first call opens the listing and the
    // source; reaching the end of the text reads and processes lines until one yields text.
    char GetChar();
    void Advance();
    // One character back; at most to the last character of the previous line's text.
    void StepBack();
    bool AtEnd();

    // The innermost open file and its current line. Before the source is open, the source and
    // line 0; once the input is exhausted, the last file read and its last line, so that errors
    // at the end of the input still lead to a file.
    const std::string& CurrentFile() const;
    int CurrentLine() const;
    // The file and line the character at the current position came from (the first physical
    // line of a continued line).
    const std::string& CharFile() const;
    int CharLine() const;

    // Reports an error at CurrentFile and CurrentLine.
    void ReportError(int number, const std::string& text);

    bool IsDefined(const std::string& name) const { return m_macros.count(name) != 0; }

private:
    struct IncludeFrame {
        std::string path;
        std::string content;
        size_t offset = 0;
        int line = 0;
    };
    struct ConditionalFrame {
        bool active = true; // the current branch is being compiled
        bool taken = false; // an earlier branch was true (or none may be compiled)
        bool inElse = false;
    };
    struct MacroDefinition {
        enum class Dynamic { None, File, Line };
        std::string name;
        std::vector<std::string> parameters;
        bool hasParameters = false; // "F()" takes parentheses and no arguments
        std::string replacement;
        Dynamic dynamic = Dynamic::None;
    };

    bool Fill();
    bool Start();
    bool ReadLogicalLine(std::string& out, std::string& file, int& line);
    static bool ReadPhysicalLine(IncludeFrame& frame, std::string& line);
    bool OpenInto(const std::string& path, std::string& content, std::string& error);
    void PopInclude();

    bool ProcessLine(const std::string& raw, std::string& out);
    void RemoveComments(std::string& line);
    void Directive(const std::string& line, size_t at);
    void Include(const std::string& line, size_t at);
    void Define(const std::string& line, size_t at);
    void Undefine(const std::string& line, size_t at);
    void If(const std::string& line, size_t at);
    void IfDefined(const std::string& line, size_t at, bool wanted);
    void Elif(const std::string& line, size_t at);
    void Else(const std::string& line, size_t at);
    void Endif();
    bool Evaluate(const std::string& operand, int32_t& value);
    std::string ResolveInclude(const std::string& name) const;

    bool Expand(const std::string& line, std::string& out);
    std::string Replacement(const MacroDefinition& definition,
                            const std::vector<std::string>& arguments) const;

    void PushConditional(bool active, bool taken);
    void SetActive(ConditionalFrame& frame, bool active);
    bool Skipping() const { return m_inactive != 0; }
    void WriteListing(const std::string& line);

    std::string m_source;
    std::string m_listingPath;
    MacroErrorSink& m_errors;
    Options m_options;
    const MacroFileSource* m_files;
    std::FILE* m_listing = nullptr;
    std::string m_listedOuter; // the listing's numbers of the files around the innermost
    size_t m_listedDepth = 0;

    std::string m_text;
    size_t m_pos = 0;
    size_t m_lineStart = 0; // where the newest logical line starts in m_text
    std::string m_lineFile, m_prevFile;
    int m_lineLine = 0, m_prevLine = 0;
    bool m_started = false;
    bool m_exhausted = false;

    bool m_inComment = false;
    char m_quote = 0; // the quote of a literal that comment removal is inside, or 0
    std::vector<IncludeFrame> m_includes;
    std::string m_lastFile;
    int m_lastLine = 0;
    std::vector<ConditionalFrame> m_conditions;
    int m_inactive = 0; // entries of m_conditions that are not active
    std::map<std::string, MacroDefinition> m_macros;
    size_t m_expandedTotal = 0;
    int m_includedFiles = 0;
};

} // namespace korv
