// Fuzzes the macro preprocessor and lexer: every source text must come to an end of input with
// only well-formed tokens. The input is one macro file; a line "#=" splits off a second file that
// the first can include as "b.pmac" (or <b.pmac> from the macro folder) and that can include the
// first back as "a.pmac".
#include "FuzzInput.h"

#include "macro/MacroLexer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using korv::fuzz::Check;

bool KnownType(korv::TokenType type) {
    const int number = static_cast<int>(type);
    return (number >= 1 && number <= 54) || number == 66 || number == 67;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const korv::fuzz::InputParts parts = korv::fuzz::SplitParts(korv::fuzz::AsText(data, size));
    korv::MemoryMacroFiles files;
    files.Add("/fuzz/src/a.pmac", std::string(parts.first));
    files.Add("/fuzz/macros/b.pmac", std::string(parts.second));

    korv::MacroErrorList errors;
    korv::MacroPreprocessorOptions options;
    options.files = &files;
    options.macroFolder = "/fuzz/macros";
    options.now = 0;
    korv::MacroLexer lexer("/fuzz/src/a.pmac", errors, "/dev/null", options);

    // Every token takes at least one character, and the characters are bounded by what the
    // files hold (each read at most once per include) and what expansion may add.
    const size_t most = (size + 2) * (korv::MacroPreprocessor::kMaxIncludedFiles + 1) +
                        korv::MacroPreprocessor::kMaxExpansionTotal + 1;
    size_t count = 0;
    while (true) {
        const korv::Token token = lexer.NextToken();
        Check(token.type != korv::TokenType::Unknown && KnownType(token.type));
        Check(token.line >= 0);
        Check(token.type != korv::TokenType::Error || (token.hasMessage && !token.text.empty()));
        if (token.type == korv::TokenType::Eof)
            break;
        Check(++count < most);
    }
    Check(lexer.NextToken().type == korv::TokenType::Eof);
    Check(lexer.AtEnd());
    for (const korv::MacroErrorReport& report : errors.Reports()) {
        Check(!report.text.empty());
        Check((report.number >= 1000 && report.number <= 2118));
    }
    return 0;
}
