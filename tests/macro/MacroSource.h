// Runs the macro preprocessor and lexer over sources held in memory, for the tests of the macro
// language's first stages.
#pragma once

#include "macro/MacroLexer.h"

#include <memory>
#include <string>
#include <vector>

namespace korv::test {

// Fixed moment for __DATE__ and its kin: Tue Mar 05 2024 07:08:09 local time.
inline std::time_t FixedMoment() {
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

class MacroSource {
public:
    static constexpr const char* kPath = "/src/test.pmac";

    explicit MacroSource(const std::string& text) { m_files.Add(kPath, text); }
    void AddFile(const std::string& path, const std::string& text) { m_files.Add(path, text); }

    MacroLexer& Lexer(const std::string& listing = std::string()) {
        MacroPreprocessor::Options options;
        options.files = &m_files;
        options.macroFolder = "/macros";
        options.now = FixedMoment();
        m_lexer = std::make_unique<MacroLexer>(kPath, m_errors, listing, options);
        return *m_lexer;
    }

    std::vector<Token> Tokens() {
        MacroLexer& lexer = Lexer();
        std::vector<Token> tokens;
        while (tokens.size() < 10000) {
            tokens.push_back(lexer.NextToken());
            if (tokens.back().type == TokenType::Eof)
                break;
        }
        return tokens;
    }

    // Every character the preprocessor hands on.
    std::string Preprocessed() {
        MacroLexer& lexer = Lexer();
        std::string text;
        while (!lexer.AtEnd()) {
            text += lexer.GetChar();
            lexer.Advance();
        }
        return text;
    }

    const MacroErrorList& Errors() const { return m_errors; }

private:
    MemoryMacroFiles m_files;
    MacroErrorList m_errors;
    std::unique_ptr<MacroLexer> m_lexer;
};

} // namespace korv::test
