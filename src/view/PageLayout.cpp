#include "view/PageLayout.h"

#include "view/PageSetup.h"

#include <algorithm>
#include <cmath>

namespace korv {

namespace {

int ToDevice(double inches, int dpi) {
    // Margins are checked finite and not negative on reading; a value past the sheet only leaves
    // no room, which HasRoom reports.
    const double units = std::clamp(inches * dpi, 0.0, 1e9);
    return static_cast<int>(std::lround(units));
}

} // namespace

PageLayout::PageLayout(const PageMetrics& metrics, const PageSetup& setup, int lineCount) {
    m_lineHeight = std::max(1, metrics.lineHeight);
    const long long left = ToDevice(setup.InchesOf(setup.left), metrics.dpiX);
    const long long right = ToDevice(setup.InchesOf(setup.right), metrics.dpiX);
    const long long top = ToDevice(setup.InchesOf(setup.top), metrics.dpiY);
    const long long bottom = ToDevice(setup.InchesOf(setup.bottom), metrics.dpiY);
    m_x = static_cast<int>(std::min<long long>(left, metrics.paperWidth));
    m_y = static_cast<int>(std::min<long long>(top, metrics.paperHeight));
    m_width = static_cast<int>(std::max<long long>(0, metrics.paperWidth - left - right));
    m_height = static_cast<int>(std::max<long long>(0, metrics.paperHeight - top - bottom));
    m_header = !setup.header.empty();
    m_footer = !setup.footer.empty();
    // The header takes its line and a blank one, the footer a blank line and its own.
    const int reserved = (m_header ? 2 : 0) + (m_footer ? 2 : 0);
    m_roomForLines = m_height / m_lineHeight - reserved;
    m_linesPerPage = std::max(1, m_roomForLines);
    m_lineCount = std::max(0, lineCount);
    m_pageCount = std::max(1, (m_lineCount + m_linesPerPage - 1) / m_linesPerPage);
}

int PageLayout::FirstLine(int page) const {
    const long long first = static_cast<long long>(std::max(1, page) - 1) * m_linesPerPage;
    return static_cast<int>(std::min<long long>(first, m_lineCount));
}

int PageLayout::EndLine(int page) const {
    const long long end = static_cast<long long>(std::max(1, page)) * m_linesPerPage;
    return static_cast<int>(std::min<long long>(end, m_lineCount));
}

} // namespace korv
