// The editor's one door to PCRE2: a pattern compiled with the editor's options and length limit,
// matched under the match, depth and heap limits (partial matching and a clock for long searches
// included), the compiler's error text, and what the compiled code tells of the pattern.
#pragma once

#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace korv {

// Compile options of a Regex.
enum RegexOptions : unsigned {
    RegexCaseless = 1u,
    RegexMultiLine = 2u,
    // Matches only at the start offset (compiled in, so that the JIT code serves anchored use).
    RegexAnchored = 4u,
    RegexDefault = RegexCaseless | RegexMultiLine,
    // A callout at the start of every match attempt, so that a match given a RegexClock stops when
    // the clock runs out (a pattern that backtracks a little at each of millions of positions
    // never trips the match limit). Left out when it would change the pattern's groups.
    RegexWatchClock = 8u,
    // The JIT code serves hard partial matching too.
    RegexForPartial = 16u,
    // The pattern and the subjects are UTF-8: a pattern matches characters, "\w", "\b" and
    // case folding know every script, and bytes that are not valid UTF-8 in a subject are
    // matched by nothing (they stay where they are). A pattern that is itself not valid UTF-8
    // is compiled as bytes instead (Options() then lacks the flag).
    RegexUtf = 32u,
};

// Switches of one match.
enum RegexMatchFlags : unsigned {
    RegexMatchAnchored = 1u, // only at the offset
    RegexNotBol = 2u,        // the subject's start is not the start of a line
    RegexNotEol = 4u,        // the subject's end is not the end of a line
    RegexPartial = 8u,       // hard partial matching: the subject may go on past its end
};

enum class RegexResult {
    Match,
    NoMatch,
    // Hard partial matching: a match may start at the first span's start and run on.
    Partial,
    // A match, depth or heap limit, the clock, or a subject the pattern refuses: the answer is
    // not known.
    Stopped,
};

// Where a group lies in the subject; `start` is kUnset when the group took no part.
struct RegexSpan {
    static constexpr size_t kUnset = SIZE_MAX;
    size_t start = kUnset;
    size_t end = kUnset;
    bool IsSet() const { return start != kUnset; }
    size_t Length() const { return IsSet() ? end - start : 0; }
};

// The groups of one match: group 0 is the whole match. When a pattern has more groups than
// there is room for, those that fit.
struct RegexGroups {
    static constexpr unsigned kMaxGroups = 33;
    unsigned count = 0;
    RegexSpan spans[kMaxGroups];
    const RegexSpan& Whole() const { return spans[0]; }
};

// A time limit for the matches of a pattern compiled with RegexWatchClock.
struct RegexClock {
    std::chrono::steady_clock::time_point deadline;
    unsigned count = 0;
    bool expired = false;
};

class Regex {
public:
    // Every match runs under these (the backtracking steps, the nesting depth, the interpreter's
    // heap), so that a pattern written to backtrack forever fails instead of hanging the editor.
    static constexpr unsigned kMatchLimit = 1000000;
    static constexpr unsigned kDepthLimit = 100000;
    static constexpr unsigned kHeapLimitKiB = 64 * 1024;
    // Patterns longer than this are not compiled.
    static constexpr size_t kMaxPatternLength = 65536;

    Regex() = default;
    // Compiles `text` (and JIT-compiles it where the JIT is there). When it does not compile,
    // IsCompiled() is false and Error() says why.
    Regex(std::string_view text, unsigned options);

    bool IsCompiled() const { return m_code != nullptr; }
    unsigned Options() const { return m_options; }
    // The compiler's message when the pattern did not compile (empty otherwise).
    const std::string& Error() const { return m_error; }
    // The pattern's capturing groups (group 0 not counted).
    uint32_t CaptureCount() const;
    // Bytes before the match start that a match attempt may look at (lookbehind, \b).
    size_t MaxLookbehind() const;
    // The bytes a match can begin with: PCRE2's record of the first byte or its start bitmap
    // when it keeps one, else found by trying each byte as a one-byte subject with hard partial
    // matching (a byte stays in on an empty match or a limit). A pattern that does not compile
    // has none; a byte outside the set never starts a match.
    std::bitset<256> FirstBytes() const;

    // One match from `offset` (RegexMatchFlags). `groups` gets the groups of a match, or for a
    // partial match its start in the first span. Copies share the compiled code, which is
    // never changed; matches on several threads at once are safe.
    RegexResult Match(std::string_view subject, size_t offset = 0, unsigned flags = 0,
                      RegexGroups* groups = nullptr, RegexClock* clock = nullptr) const;
    // The same, reporting only the whole match (for the colouring engine's many short matches).
    RegexResult MatchWhole(std::string_view subject, size_t offset, unsigned flags, RegexSpan& whole) const;

private:
    RegexResult Run(std::string_view subject, size_t offset, unsigned flags, RegexClock* clock,
                    RegexGroups* groups, RegexSpan* whole) const;

    struct Code;
    std::shared_ptr<const Code> m_code;
    unsigned m_options = 0;
    std::string m_error;
};

} // namespace korv
