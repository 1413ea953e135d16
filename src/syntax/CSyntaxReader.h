// Reads one top-level syntax file, and every file it includes, into a language collection,
// collecting the error lines (at most 10 and a final "more...").
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

class CLanguage;
class CLanguages;
class MenuFile;

class CSyntaxReader {
public:
    explicit CSyntaxReader(CLanguages& languages);

    // Reads a top-level file. False when it cannot be opened (nothing is reported then).
    bool ReadFile(const std::string& path);

    // Files served from memory instead of the disk, by full path (tests and fuzzing); menu
    // files too.
    void AddMemoryFile(const std::string& fullPath, std::string contents);
    // With disk reading off, only memory files can be read or included.
    void SetDiskReading(bool on) { m_diskReading = on; }

    const std::vector<std::string>& Errors() const { return m_errors; }
    // Full paths of the files opened so far (a file is opened at most once per reader).
    const std::vector<std::string>& FilesRead() const { return m_filesRead; }

    static constexpr size_t kMaxErrorLines = 10;
    // Nesting deeper than this is refused like a missing include file.
    static constexpr int kMaxIncludeDepth = 32;
    // Texts quoted in an error line are cut to this many bytes.
    static constexpr size_t kMaxQuotedLength = 256;

private:
    struct Source;

    bool Open(const std::string& fullPath, Source& source);
    bool ReadSource(Source& source, CLanguage* current, int depth);
    void ParseLine(Source& source, std::string_view line, CLanguage*& current, int depth);
    void ReadInclude(Source& source, std::string_view rest, CLanguage* current, int depth);
    void ParseKey(Source& source, std::string_view key, std::string_view rest,
                  const std::vector<std::string_view>& operands, CLanguage& language);
    void ParseMatch(Source& source, const std::vector<std::string_view>& operands, CLanguage& language);
    // Reads the menu file (once per collection) and reports what is wrong with it.
    const MenuFile* ReadMenu(const Source& source, const std::string& path, std::string_view name);
    bool LoadBytes(const std::string& fullPath, std::string& bytes) const;
    void Error(const Source& source, const std::string& message);
    void ErrorAt(const std::string& path, int line, const std::string& message);

    CLanguages& m_languages;
    std::vector<std::string> m_filesRead;
    std::vector<std::string> m_errors;
    bool m_errorsCut = false;
    std::map<std::string, std::string> m_memoryFiles;
    bool m_diskReading = true;
};

} // namespace korv
