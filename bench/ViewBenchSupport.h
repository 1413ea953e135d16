// What the typing benchmarks share: a host that lays out the rows a view asks to repaint, as the
// widget does, and the thread's processor time.
#pragma once

#include "view/CTextView.h"

#include <algorithm>
#include <climits>
#include <time.h>

namespace korv::bench {

// Collects what the view asks to repaint, as the widget does.
class PaintHost : public TextViewHost {
public:
    void InvalidateRows(int first, int last) override {
        m_first = std::min(m_first, first);
        m_last = std::max(m_last, last);
    }
    void InvalidateAll() override {
        m_first = 0;
        m_last = INT_MAX;
    }
    void ScrollChanged() override { InvalidateAll(); }
    void CaretChanged() override {}
    void PreferencesChanged() override {}

    // Lays out the invalidated rows that are in the window; answers how many.
    int Repaint(CTextView& view, DisplayRow& row) {
        const int top = view.FirstRow();
        const int bottom = top + view.RowsShown() - 1;
        int painted = 0;
        for (int r = std::max(top, m_first); r <= std::min(bottom, m_last); ++r, ++painted)
            view.BuildDisplayRow(r, row);
        m_first = INT_MAX;
        m_last = -1;
        return painted;
    }

private:
    int m_first = INT_MAX;
    int m_last = -1;
};

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

} // namespace korv::bench
