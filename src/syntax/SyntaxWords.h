// The words of a syntax-file line: runs of characters between blanks (spaces and tabs).
#pragma once

#include <string_view>

namespace korv {

inline bool IsSyntaxBlank(char c) {
    return c == ' ' || c == '\t';
}

// Calls `take` with each blank-separated word of the text, in order.
template <typename Take> void ForEachSyntaxWord(std::string_view text, Take&& take) {
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSyntaxBlank(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsSyntaxBlank(text[i]))
            ++i;
        if (i > start)
            take(text.substr(start, i - start));
    }
}

} // namespace korv
