/*
 * Compiles a pattern on first use and runs it as a search, an anchored match with groups, or an
 * anchored length. Copies share one Lazy block: the first caller compiles under its mutex and sets
 * ready, which later Compiled calls read without locking. Search, MatchAt and MatchLengthAt all go
 * through Run, which takes the whole-match route, filling no groups, when no RegexMatch is wanted.
 */
#include "syntax/RegexPattern.h"

namespace korv {

RegexPattern::RegexPattern(std::string text, unsigned options)
    : m_text(std::move(text)), m_options(options), m_lazy(std::make_shared<Lazy>()) {}

const Regex& RegexPattern::CompileOnce() const {
    static const Regex kNone;
    // A default-constructed pattern has no Lazy block and gets one static empty Regex.
    if (!m_lazy)
        return kNone;
    std::lock_guard<std::mutex> lock(m_lazy->compiling);
    // Checked again under the lock so that a second caller that raced past the acquire test does
    // not compile twice; the release store pairs with that acquire.
    if (!m_lazy->ready.load(std::memory_order_relaxed)) {
        m_lazy->regex = Regex(m_text, m_options);
        m_lazy->ready.store(true, std::memory_order_release);
    }
    return m_lazy->regex;
}

bool RegexPattern::Search(std::string_view subject, RegexMatch* match, size_t offset) const {
    return Run(subject, offset, false, match, nullptr);
}

bool RegexPattern::MatchAt(std::string_view subject, RegexMatch* match, size_t offset) const {
    return Run(subject, offset, true, match, nullptr);
}

long RegexPattern::MatchLengthAt(std::string_view subject, size_t offset) const {
    size_t length = 0;
    return Run(subject, offset, true, nullptr, &length) ? static_cast<long>(length) : -1;
}

bool RegexPattern::Run(std::string_view subject, size_t offset, bool anchored, RegexMatch* match,
                       size_t* length) const {
    const unsigned flags = anchored ? RegexMatchAnchored : 0u;
    if (!match) {
        RegexSpan whole;
        if (Compiled().MatchWhole(subject, offset, flags, whole) != RegexResult::Match)
            return false; // no match, or a limit was reached
        if (length)
            *length = whole.Length();
        return true;
    }
    RegexGroups groups;
    if (Compiled().Match(subject, offset, flags, &groups) != RegexResult::Match)
        return false;
    if (length)
        *length = groups.Whole().Length();
    match->start = groups.Whole().start;
    match->length = groups.Whole().Length();
    match->groups.clear();
    for (unsigned i = 0; i < groups.count; ++i) {
        const RegexSpan& span = groups.spans[i];
        if (span.IsSet())
            match->groups.emplace_back(subject.substr(span.start, span.Length()));
        else
            match->groups.emplace_back();
    }
    return true;
}

} // namespace korv
