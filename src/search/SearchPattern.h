// A find text prepared for searching with its options: the bytes a plain search compares (folded
// when case is ignored), or the compiled regular expression with what the windowed search needs
// to know about it. Compiled once per search; a pattern that does not compile finds nothing. In
// UTF-8 text a regular expression matches characters (case folded in every script), and a
// plain text that ignores the case of letters beyond ASCII is searched as an escaped pattern.
#pragma once

#include "platform/Regex.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace korv {

class SearchPattern {
public:
    // `mask` is a resolved option mask (not -1).
    SearchPattern(std::string_view text, int mask);
    ~SearchPattern();
    SearchPattern(const SearchPattern&) = delete;
    SearchPattern& operator=(const SearchPattern&) = delete;

    // Non-empty and, for a regular expression, compiled.
    bool IsUsable() const;
    // The user asked for a regular expression (the replacement is then a template).
    bool IsRegex() const { return m_regex; }
    // The search runs the compiled pattern (a regular expression, or a plain text that only a
    // pattern can fold), not the byte comparison.
    bool ScansWithRegex() const { return m_scanRegex; }
    bool IgnoreCase() const { return m_ignoreCase; }
    bool WholeWord() const { return m_wholeWord; }
    // The text searched is UTF-8 (else Windows-1252 bytes).
    bool Utf8Text() const { return m_utf8; }
    const std::string& Text() const { return m_text; }
    // Plain search: the bytes compared with the document (lower-cased when case is ignored;
    // "\n" stands for any line end).
    const std::string& Needle() const { return m_needle; }
    // The compiler's message for a regular expression that did not compile.
    const std::string& CompileError() const { return m_compiled.Error(); }

    // ---- For the regular-expression scanner ------------------------------------------------
    // The compiled pattern: it watches a RegexClock (whenever that could be done without
    // changing what the pattern means) and serves hard partial matching.
    const Regex& Compiled() const { return m_compiled; }
    // Bytes before a start position that a match attempt may look at (lookbehind, \b).
    size_t Lookbehind() const { return m_lookbehind; }
    // The pattern refers to the start of the match attempt (\G), so it must see the whole
    // range in one piece to mean what it says.
    bool NeedsWholeSubject() const { return m_wholeSubject; }
    // The most groups a match reports (group 0 included).
    static constexpr unsigned kMaxPairs = RegexGroups::kMaxGroups;

private:
    std::string m_text;
    std::string m_needle;
    bool m_regex = false;
    bool m_scanRegex = false;
    bool m_ignoreCase = false;
    bool m_wholeWord = false;
    bool m_utf8 = false;
    Regex m_compiled;
    size_t m_lookbehind = 0;
    bool m_wholeSubject = false;
};

} // namespace korv
