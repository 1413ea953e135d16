/*
 * Reads the text as an in-memory syntax file with disk reading off, keeps the reader's errors,
 * settles the languages, and builds lexer tables only when a language was defined.
 */
#include "support/LanguageFromText.h"

#include "syntax/CSyntaxReader.h"

namespace korv::test {

LanguageFromText::LanguageFromText(const std::string& text) {
    CSyntaxReader reader(m_languages);
    reader.SetDiskReading(false);
    reader.AddMemoryFile("/mem/test.syntax", text);
    reader.ReadFile("/mem/test.syntax");
    m_errors = reader.Errors();
    m_languages.SettleAll();
    if (Ok())
        m_tables = std::make_unique<LexerTables>(Language());
}

} // namespace korv::test
