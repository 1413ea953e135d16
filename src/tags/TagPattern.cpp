/*
 * Turns a generator's search locator into a PCRE2 expression that matches the line literally, then
 * finds the first line it matches. Conversion runs in two passes, unescaping the generator's
 * backslashes and then escaping every regex metacharacter, and FindTagPatternLine compiles the
 * result once per call.
 */
#include "tags/TagPattern.h"

// PCRE2 needs the code-unit width before its header; 8 selects the byte API used with std::string
// data.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>
#include <memory>

namespace korv {

std::string TagPatternToRegex(std::string_view pattern) {
    // A lone "/" fails the first test and is left as an empty pattern by the second.
    if (pattern.size() >= 2 && pattern.front() == '/' && pattern.back() == '/')
        pattern = pattern.substr(1, pattern.size() - 2);
    else if (!pattern.empty() && pattern.front() == '/')
        pattern.remove_prefix(1);
    // Undo the generator's escapes first, so that what is left is the line's own text.
    std::string literal;
    literal.reserve(pattern.size());
    bool anchoredEnd = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size() && (pattern[i + 1] == '/' || pattern[i + 1] == '\\')) {
            literal += pattern[++i];
        } else if (c == '$' && i + 1 == pattern.size()) {
            anchoredEnd = true;
        } else {
            literal += c;
        }
    }
    std::string regex;
    regex.reserve(literal.size() * 2);
    size_t start = 0;
    if (!literal.empty() && literal[0] == '^' && !pattern.empty() && pattern[0] == '^') {
        regex += '^';
        start = 1;
    }
    for (size_t i = start; i < literal.size(); ++i) {
        const char c = literal[i];
        // strchr also matches the terminating NUL, so the second test keeps a NUL byte unescaped.
        if (std::strchr("\\^$.|?*+()[]{}", c) && c != '\0')
            regex += '\\';
        regex += c;
    }
    if (anchoredEnd)
        regex += '$';
    return regex;
}

int FindTagPatternLine(std::string_view pattern, int lineCount,
                       const std::function<std::string_view(int)>& lineAt) {
    const std::string regex = TagPatternToRegex(pattern);
    int error = 0;
    PCRE2_SIZE offset = 0;
    std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regex.data()), regex.size(), 0, &error, &offset, nullptr),
        &pcre2_code_free);
    // A compile failure reads as no matching line.
    if (!code)
        return -1;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(code.get(), nullptr), &pcre2_match_data_free);
    for (int line = 0; line < lineCount; ++line) {
        const std::string_view text = lineAt(line);
        if (pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match.get(),
                        nullptr) >= 0)
            return line;
    }
    return -1;
}

} // namespace korv
