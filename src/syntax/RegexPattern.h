// A regular expression as the editor keeps it: the pattern text, its compiled form and whether it
// compiled. A pattern that does not compile stays usable as plain text. The pattern is compiled
// when it is first used, so that reading every language at start-up compiles nothing.
#pragma once

#include "platform/Regex.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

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
    bool IsCompiled() const { return Compiled().IsCompiled(); }
    unsigned Options() const { return m_options; }
    // The compiler's message when the pattern did not compile (empty otherwise).
    const std::string& CompileError() const { return Compiled().Error(); }
    // The compiled form, for what the match calls below do not ask (groups, first bytes).
    // Compiles the pattern on the first call (from any thread).
    const Regex& Compiled() const {
        if (m_lazy && m_lazy->ready.load(std::memory_order_acquire))
            return m_lazy->regex;
        return CompileOnce();
    }

    // Searches from `offset` onwards. False when there is no match, when the pattern did not
    // compile, or when a match or depth limit stopped the search (a hostile pattern).
    bool Search(std::string_view subject, RegexMatch* match = nullptr, size_t offset = 0) const;
    // Matches only at `offset`.
    bool MatchAt(std::string_view subject, RegexMatch* match = nullptr, size_t offset = 0) const;
    // The length of the match at `offset`, or -1; allocates nothing (for the colouring engine).
    long MatchLengthAt(std::string_view subject, size_t offset = 0) const;

    // Patterns longer than this are kept as text and not compiled.
    static constexpr size_t kMaxPatternLength = Regex::kMaxPatternLength;

private:
    // The compiled form, made once and shared by the copies of the pattern.
    struct Lazy {
        std::atomic<bool> ready{false};
        std::mutex compiling;
        Regex regex;
    };

    bool Run(std::string_view subject, size_t offset, bool anchored, RegexMatch* match, size_t* length) const;
    const Regex& CompileOnce() const;

    std::string m_text;
    unsigned m_options = RegexDefault;
    std::shared_ptr<Lazy> m_lazy; // none for the empty pattern of the default constructor
};

} // namespace korv
