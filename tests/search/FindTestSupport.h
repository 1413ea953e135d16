// Helpers shared by the find and replace tests: documents made from text, and the plain
// one-piece forms of the searches against which the windowed searches are checked.
#pragma once

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "search/FindOptions.h"
#include "syntax/WordChars.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korv::test {

// Lines split at "\n"; each line end is a "UNIX" one unless `crlf`.
inline void FillBuffer(LineBuffer& buffer, std::string_view text, bool crlf = false) {
    buffer.Clear();
    size_t at = 0;
    while (true) {
        const size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            buffer.AppendLine(text.substr(at), 4);
            break;
        }
        buffer.AppendLine(text.substr(at, end - at), crlf ? 1 : 0);
        at = end + 1;
    }
}

inline std::string DocText(const LineBuffer& buffer) {
    return buffer.CopyRange({0, 0}, {-1, 0}, 0);
}

inline char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whole words: no word character (by the editor's word rule, no language) next to the match.
inline bool WordCharAt(const LineBuffer& b, int line, int col, int mask) {
    const std::string_view text = b.LineText(line);
    if (col < 0 || col >= static_cast<int>(text.size()))
        return false;
    const TextEncoding encoding = mask & kFindUtf8Text ? TextEncoding::Utf8 : TextEncoding::Cp1252;
    return IsWordCharacterAt(nullptr, text,
                             PreviousCharacterStart(text, static_cast<size_t>(col) + 1, encoding), encoding);
}

// Plain search, one candidate at a time, stepping through the document as the buffer does.
inline std::optional<TEXTRANGE> ReferencePlain(const LineBuffer& b, std::string_view pattern, TEXTPOS start,
                                               TEXTPOS end, int mask) {
    if (end.line < 0)
        end = b.LastPosition();
    const bool fold = mask & kFindIgnoreCase;
    auto matchAt = [&](TEXTPOS c) -> std::optional<TEXTPOS> {
        TEXTPOS p = c;
        for (char want : pattern) {
            if (p >= end)
                return std::nullopt;
            char have = b.GetChar(p.line, p.col);
            if (fold ? Lower(have) != Lower(want) : have != want)
                return std::nullopt;
            if (!b.NextPosition(p))
                return std::nullopt;
        }
        if (p > end)
            return std::nullopt;
        if (mask & kFindWholeWord) {
            if (WordCharAt(b, c.line, c.col - 1, mask) || WordCharAt(b, p.line, p.col, mask))
                return std::nullopt;
        }
        return p;
    };
    if (mask & kFindDown) {
        for (TEXTPOS c = start; c < end;) {
            if (auto e = matchAt(c))
                return TEXTRANGE{c, *e};
            if (!b.NextPosition(c))
                break;
        }
    } else {
        for (TEXTPOS c = end;;) {
            if (auto e = matchAt(c))
                return TEXTRANGE{c, *e};
            if (c <= start || !b.PreviousPosition(c))
                break;
        }
    }
    return std::nullopt;
}

// A regular expression over the whole range copied out, as one subject. With `last`, the match
// that starts last (tried anchored at every start, from the end back).
inline std::optional<TEXTRANGE> ReferenceRegex(const LineBuffer& b, const std::string& pattern, TEXTPOS start,
                                               TEXTPOS end, int mask, bool last = false,
                                               std::vector<std::string>* groups = nullptr) {
    if (end.line < 0)
        end = b.LastPosition();
    const std::string text = b.CopyRange(start, end, 0);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_MULTILINE | ((mask & kFindIgnoreCase) ? PCRE2_CASELESS : 0),
                                     &error, &offset, nullptr);
    if (!code)
        return std::nullopt;
    pcre2_match_data* data = pcre2_match_data_create(40, nullptr);
    uint32_t options = 0;
    if (start.col != 0)
        options |= PCRE2_NOTBOL;
    if (end != b.LastPosition())
        options |= PCRE2_NOTEOL;
    std::optional<TEXTRANGE> found;
    int pairs = 0;
    auto run = [&](size_t from, uint32_t extra) {
        pairs = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                            options | extra, data, nullptr);
        return pairs >= 0;
    };
    auto make = [&]() {
        const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data);
        if (groups) {
            groups->clear();
            for (int i = 0; i < pairs && i < 33; ++i) {
                if (v[2 * i] == PCRE2_UNSET)
                    groups->emplace_back();
                else
                    groups->push_back(text.substr(v[2 * i], v[2 * i + 1] - v[2 * i]));
            }
        }
        return TEXTRANGE{b.OffsetPosition(start, static_cast<int64_t>(v[0]), 0),
                         b.OffsetPosition(start, static_cast<int64_t>(v[1]), 0)};
    };
    if (!last) {
        if (run(0, 0))
            found = make();
    } else {
        for (size_t s = text.size() + 1; s-- > 0;) {
            if (run(s, PCRE2_ANCHORED)) {
                found = make();
                break;
            }
        }
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    return found;
}

} // namespace korv::test
