#include "document/LineStateCache.h"

#include "platform/Assert.h"

#include <cstdint>
#include <limits>

namespace korv {

void LineStateCache::MarkValidInTree(int first, int last) {
    if (last < first)
        return;
    // The common cases without touching the tree: the lines are known already, or they extend
    // the range just above them (colouring line after line) and reach no range below.
    auto next = m_ranges.upper_bound(first);
    if (next != m_ranges.begin()) {
        auto before = std::prev(next);
        if (before->second >= last) {
            m_recent = Range{before->first, before->second};
            return;
        }
        if (before->second >= first - 1 && first != std::numeric_limits<int>::min() &&
            (next == m_ranges.end() || (last != std::numeric_limits<int>::max() && next->first > last + 1))) {
            before->second = last;
            m_recent = Range{before->first, before->second};
            CheckNeighbours(before);
            return;
        }
    }
    // The first range that could touch: the one starting at or before `first`, if it reaches
    // first - 1; else the first one after it.
    auto it = m_ranges.upper_bound(first);
    if (it != m_ranges.begin()) {
        auto before = std::prev(it);
        if (first == std::numeric_limits<int>::min() || before->second >= first - 1)
            it = before;
    }
    while (it != m_ranges.end() && (last == std::numeric_limits<int>::max() || it->first <= last + 1)) {
        if (it->first < first)
            first = it->first;
        if (it->second > last)
            last = it->second;
        it = m_ranges.erase(it);
    }
    m_ranges.emplace(first, last);
    m_recent = Range{first, last};
    if constexpr (kAssertsOn)
        CheckNeighbours(m_ranges.find(first));
}

void LineStateCache::InvalidateAfter(int line) {
    m_recent.reset();
    auto it = m_ranges.upper_bound(line); // first range starting after the line
    m_ranges.erase(it, m_ranges.end());
    if (!m_ranges.empty()) {
        auto& last = *std::prev(m_ranges.end());
        if (last.second > line)
            last.second = line;
        KORV_ASSERT(last.first <= last.second && last.second <= line);
    }
}

void LineStateCache::CheckNeighbours(std::map<int, int>::const_iterator it) const {
    if constexpr (kAssertsOn) {
        // In 64 bits: ranges may reach the ends of int.
        KORV_ASSERT(it != m_ranges.end() && it->first <= it->second);
        if (it != m_ranges.begin())
            KORV_ASSERT(int64_t{std::prev(it)->second} + 1 < it->first);
        if (const auto next = std::next(it); next != m_ranges.end())
            KORV_ASSERT(int64_t{it->second} + 1 < next->first);
    }
}

void LineStateCache::CheckInvariants() const {
    bool recentFound = !m_recent;
    for (auto it = m_ranges.begin(); it != m_ranges.end(); ++it) {
        CheckNeighbours(it);
        recentFound = recentFound || (m_recent->first == it->first && m_recent->last == it->second);
    }
    KORV_ASSERT(recentFound);
}

std::optional<LineStateCache::Range> LineStateCache::Find(int line) const {
    if (m_recent && m_recent->first <= line && line <= m_recent->last)
        return m_recent;
    auto it = m_ranges.upper_bound(line);
    if (it == m_ranges.begin())
        return std::nullopt;
    --it;
    if (it->second < line)
        return std::nullopt;
    m_recent = Range{it->first, it->second};
    return m_recent;
}

std::optional<LineStateCache::Range> LineStateCache::FindBefore(int line) const {
    auto it = m_ranges.lower_bound(line); // ranges starting before the line lie before `it`
    while (it != m_ranges.begin()) {
        --it;
        if (it->second < line)
            return Range{it->first, it->second};
    }
    return std::nullopt;
}

} // namespace korv
