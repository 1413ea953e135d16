// A language read from definition text in memory (never from the disk), with the collection that
// owns it, the reader's error lines and the lexer's tables: what the colouring, view and command
// tests need to colour a few lines.
#pragma once

#include "syntax/CLanguages.h"
#include "syntax/LexerTables.h"

#include <memory>
#include <string>
#include <vector>

namespace korv::test {

class LanguageFromText {
public:
    // `text` is one syntax file ("[Name]" and its lines); the first language it defines is the one.
    explicit LanguageFromText(const std::string& text);

    bool Ok() const { return !m_languages.All().empty(); }
    const CLanguage& Language() const { return *m_languages.All().at(0); }
    const CLanguage* Get() const { return Ok() ? m_languages.All().front().get() : nullptr; }
    const CLanguage& operator*() const { return Language(); }
    const CLanguage* operator->() const { return &Language(); }
    const LexerTables& Tables() const { return *m_tables; }
    const std::vector<std::string>& Errors() const { return m_errors; }

private:
    CLanguages m_languages;
    std::unique_ptr<LexerTables> m_tables;
    std::vector<std::string> m_errors;
};

} // namespace korv::test
