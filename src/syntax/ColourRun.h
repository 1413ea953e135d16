// A colour run: so many consecutive bytes of a line drawn with one colour item. The runs of a
// line cover its bytes exactly, in order, and two neighbours never share a colour item.
#pragma once

#include <cstdint>
#include <vector>

namespace korv {

struct ColourRun {
    int32_t length = 0;
    int32_t item = 0; // a colour item index (ColourId)

    bool operator==(const ColourRun&) const = default;
};

using ColourRunList = std::vector<ColourRun>;

// Paints `count` more bytes in `item`: the last run grows when it has the same item, so that a
// line costs one run per change of colour, never one per byte.
inline void AppendColour(ColourRunList& runs, int item, int32_t count) {
    if (count <= 0)
        return;
    if (!runs.empty() && runs.back().item == item)
        runs.back().length += count;
    else
        runs.push_back(ColourRun{count, item});
}

} // namespace korv
