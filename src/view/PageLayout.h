// Where things go on a printed page: the printable area inside the margins, how many document
// lines a page holds once the header and footer have their room, and which lines each page
// prints. All in the printer's device units.
#pragma once

namespace korv {

struct PageSetup;

struct PageMetrics {
    int paperWidth = 0; // the whole sheet, device units
    int paperHeight = 0;
    int dpiX = 72;
    int dpiY = 72;
    int lineHeight = 1; // of the printing font
};

class PageLayout {
public:
    // `lineCount`: the document's lines (an empty document still prints one page).
    PageLayout(const PageMetrics& metrics, const PageSetup& setup, int lineCount);

    // The margins leave room for the header and footer and at least one document line, and for
    // some width. The page-setup dialog refuses margins that do not.
    bool HasRoom() const { return m_roomForLines >= 1 && m_width > 0; }

    int X() const { return m_x; }
    int Y() const { return m_y; }
    int PrintableWidth() const { return m_width; }
    int PrintableHeight() const { return m_height; }
    int LineHeight() const { return m_lineHeight; }
    // Never less than one.
    int LinesPerPage() const { return m_linesPerPage; }
    // Never less than one.
    int PageCount() const { return m_pageCount; }
    bool HasHeader() const { return m_header; }
    bool HasFooter() const { return m_footer; }
    // The lines of page `page` (from 1): [first, end), clamped to the document.
    int FirstLine(int page) const;
    int EndLine(int page) const;
    // The y of the header line, of the first body line and of the footer line of every page.
    int HeaderY() const { return m_y; }
    int BodyY() const { return m_y + (m_header ? 2 * m_lineHeight : 0); }
    int FooterY() const { return BodyY() + (m_linesPerPage + 1) * m_lineHeight; }

private:
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    int m_lineHeight = 1;
    bool m_header = false;
    bool m_footer = false;
    int m_roomForLines = 0;
    int m_linesPerPage = 1;
    int m_lineCount = 0;
    int m_pageCount = 1;
};

} // namespace korv
