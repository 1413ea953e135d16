// A regular expression as the editor keeps it: the pattern text, its compiled PCRE2 form and
// whether it compiled. A pattern that does not compile stays usable as plain text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

// Compile options of a RegexPattern.
enum RegexOptions : unsigned {
    RegexCaseless = 1u,
    RegexMultiLine = 2u,
    // Matches only at the start offset (compiled in, so that the JIT code serves anchored use).
    RegexAnchored = 4u,
    RegexDefault = RegexCaseless | RegexMultiLine,
};

// One successful match: where it starts, how long it is, and the captured groups (group 0 is
// the whole match; a group that took no part in the match is empty).
struct RegexMatch {
    size_t start = 0;
    size_t length = 0;
    std::vector<std::string> groups;
};

class RegexPattern {
public:
    RegexPattern() = default;
    explicit RegexPattern(std::string text, unsigned options = RegexDefault);

    const std::string& Text() const { return m_text; }
    bool Empty() const { return m_text.empty(); }
    bool IsCompiled() const { return m_code != nullptr; }
    unsigned Options() const { return m_options; }
    // The compiler's message when the pattern did not compile (empty otherwise).
    const std::string& CompileError() const { return m_compileError; }

    // Searches from `offset` onwards. False when there is no match, when the pattern did not
    // compile, or when a match or depth limit stopped the search (a hostile pattern).
    bool Search(std::string_view subject, RegexMatch* match = nullptr, size_t offset = 0) const;
    // Matches only at `offset`.
    bool MatchAt(std::string_view subject, RegexMatch* match = nullptr, size_t offset = 0) const;
    // The length of the match at `offset`, or -1; allocates nothing (for the colouring engine).
    long MatchLengthAt(std::string_view subject, size_t offset = 0) const;

    // Limits every match of every pattern (the backtracking steps and the nesting depth), so that
    // a pattern written to backtrack forever fails instead of hanging the editor.
    static constexpr unsigned kMatchLimit = 1000000;
    static constexpr unsigned kDepthLimit = 100000;
    // Patterns longer than this are kept as text and not compiled.
    static constexpr size_t kMaxPatternLength = 65536;

private:
    bool Run(std::string_view subject, size_t offset, bool anchored, RegexMatch* match, size_t* length) const;

    struct Code;
    std::string m_text;
    unsigned m_options = RegexDefault;
    std::shared_ptr<const Code> m_code; // shared by copies: the compiled code is never changed
    std::string m_compileError;
};

} // namespace korv
