// The lines of one document whose stored end states are known to be correct, kept as disjoint
// ranges of line numbers so that re-colouring after an edit starts from the nearest known line.
#pragma once

#include <cstddef>
#include <map>
#include <optional>

namespace korv {

class LineStateCache {
public:
    struct Range {
        int first = 0;
        int last = 0; // inclusive
        bool operator==(const Range&) const = default;
    };

    // Adds first..last, merging it with every range it overlaps or touches (a range ending at
    // first - 1 or starting at last + 1 touches). An empty range (last < first) adds nothing.
    void MarkValid(int first, int last) {
        // Colouring known lines again: the remembered range (one of the tree's) holds them.
        if (m_recent && m_recent->first <= first && last <= m_recent->last)
            return;
        MarkValidInTree(first, last);
    }
    // Ranges starting after `line` are removed; the one containing it is cut to end at `line`.
    // -1 (or less) removes everything.
    void InvalidateAfter(int line);
    // The range that contains the line.
    std::optional<Range> Find(int line) const;
    // Whether a range contains the line; asked for every line coloured, mostly of the range
    // remembered.
    bool Knows(int line) const {
        if (m_recent && m_recent->first <= line && line <= m_recent->last)
            return true;
        return Find(line).has_value();
    }
    // The range nearest before the line that does not contain it (its last line is below).
    std::optional<Range> FindBefore(int line) const;
    void Clear() {
        m_ranges.clear();
        m_recent.reset();
    }
    size_t RangeCount() const { return m_ranges.size(); }
    // Whether any line at or after `line` is known.
    bool KnowsAnyFrom(int line) const { return !m_ranges.empty() && m_ranges.rbegin()->second >= line; }
    // Walks every range: each non-empty, in order, none overlapping or touching the next, and
    // the remembered one among them; a break aborts when assertions are on. For tests and fuzz
    // targets.
    void CheckInvariants() const;

private:
    void MarkValidInTree(int first, int last);
    // The range at `it` neither overlaps nor touches its neighbours (a cheap check per change).
    void CheckNeighbours(std::map<int, int>::const_iterator it) const;

    std::map<int, int> m_ranges; // first -> last
    // The range last found or grown: colouring line after line asks about it again and again.
    mutable std::optional<Range> m_recent;
};

} // namespace korv
