/*
 * Prints a text view's document page by page through a QPainter. The layout comes from the
 * device's sheet size, resolution and printing-font line height, together with the page setup and
 * the line count. Print walks the requested page range and calls PrintPage for each page, which
 * draws the header line, the body and the footer line. Header and footer templates are filled with
 * the file name, path, page number and the locale's date and time. The body is drawn from the
 * view's display cells, one text run per colour item, on a grid of equal cells.
 */
#include "ui/DocumentPrinter.h"

#include "document/LineBuffer.h"
#include "settings/ColourItem.h"
#include "settings/Preferences.h"
#include "ui/Cp1252.h"
#include "ui/TextViewFont.h"
#include "view/CTextView.h"
#include "view/PageSetup.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <algorithm>

namespace korv {

namespace {

// Reads red from the lowest byte, then green, then blue; for example, 0x0000FF gives pure red.
QColor ToQColor(uint32_t colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Copies the base font and sets bold, italic and underline from the item, taking any non-zero flag
// as set.
QFont Styled(const QFont& base, const ColourItem& item) {
    QFont font = base;
    font.setBold(item.bold != 0);
    font.setItalic(item.italic != 0);
    font.setUnderline(item.underline != 0);
    return font;
}

} // namespace

DocumentPrinter::DocumentPrinter(CTextView& view, const CPreferences& prefs, const PageSetup& setup,
                                 std::string fileName, std::string path)
    : m_view(view), m_prefs(prefs), m_setup(setup), m_fileName(std::move(fileName)), m_path(std::move(path)),
      m_font(PrintFont(prefs)) {}

QFont DocumentPrinter::PrintFont(const CPreferences& prefs) {
    // The view's font is made to sit on a grid of equal cells; the printer font is used as the
    // user chose it, with the monospace face standing in when it names none or cannot be made.
    if (prefs.PrinterUseViewFont())
        return MakeViewFont(prefs.Font(FontRole::View));
    const FontInfo& info = prefs.Font(FontRole::Printer);
    return MakeViewFont(CanMakeFont(info, false) ? info : FontInfo{});
}

PageMetrics DocumentPrinter::Metrics(QPagedPaintDevice& device, const QFont& font) {
    PageMetrics metrics;
    const int dpi = device.logicalDpiX();
    // Uses the whole sheet, not just the printable area, in pixels at the horizontal resolution,
    // to match setFullPage in Print.
    const QRect sheet = device.pageLayout().fullRectPixels(dpi);
    metrics.paperWidth = sheet.width();
    metrics.paperHeight = sheet.height();
    metrics.dpiX = device.logicalDpiX();
    metrics.dpiY = device.logicalDpiY();
    // Measures the line height against the device, so it is in the device's pixels rather than the
    // screen's.
    metrics.lineHeight = QFontMetrics(font, &device).height();
    return metrics;
}

PageLayout DocumentPrinter::Layout(QPagedPaintDevice& device) const {
    return PageLayout(Metrics(device, m_font), m_setup, m_view.Buffer().LineCount());
}

bool DocumentPrinter::Print(QPrinter& printer) {
    // The margins are measured from the edges of the sheet.
    printer.setFullPage(true);
    const PageLayout layout = Layout(printer);
    int first = 1;
    int last = layout.PageCount();
    // A page range applies only when one was asked for with a start page, and an end page of zero
    // means the last page; for example, on a 5-page layout, pages 3 to 0 print 3 to 5, and pages 2
    // to 9 print 2 to 5.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    QPainter painter;
    // Returns false without printing anything when the painter cannot start on the printer.
    if (!painter.begin(&printer))
        return false;
    // Reads the time once for the whole job, so every page's header and footer show the same date
    // and time.
    const QDateTime now = QDateTime::currentDateTime();
    for (int page = first; page <= last; ++page) {
        // Starts a new sheet before every page except the first; calling newPage before the first
        // page would add an empty sheet.
        if (page != first)
            printer.newPage();
        PrintPage(painter, layout, page, now);
    }
    // The result of ending the painter is the result of the whole job.
    return painter.end();
}

void DocumentPrinter::PrintPage(QPainter& painter, const PageLayout& layout, int page,
                                const QDateTime& when) {
    // The header and footer are drawn only when the layout leaves room for them, with the body
    // between them.
    if (layout.HasHeader())
        DrawTemplateLine(painter, layout, layout.HeaderY(), m_setup.header,
                         static_cast<int>(ColourId::PrintHeader), page, when);
    DrawBody(painter, layout, page);
    if (layout.HasFooter())
        DrawTemplateLine(painter, layout, layout.FooterY(), m_setup.footer,
                         static_cast<int>(ColourId::PrintFooter), page, when);
}

void DocumentPrinter::DrawTemplateLine(QPainter& painter, const PageLayout& layout, int y,
                                       const std::string& text, int item, int page, const QDateTime& when) {
    const QLocale locale;
    TemplateValues values;
    values.fileName = m_fileName;
    values.path = m_path;
    values.page = page;
    values.shortDate = locale.toString(when.date(), QLocale::ShortFormat).toStdString();
    values.longDate = locale.toString(when.date(), QLocale::LongFormat).toStdString();
    // The locale's short time format, with any seconds taken out.
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // Removes the seconds field and the separator before it; for example, "HH:mm:ss" becomes
    // "HH:mm", and "h:mm:ss AP" becomes "h:mm AP".
    timeFormat.remove(QRegularExpression("[:.]?ss?"));
    values.time = locale.toString(when.time(), timeFormat).toStdString();
    const TemplateParts parts = ExpandTemplate(text, values);

    const ColourItem colours = m_prefs.ColourOf(item);
    const QFont font = Styled(m_font, colours);
    painter.save();
    painter.setFont(font);
    painter.setPen(ToQColor(colours.foreground));
    painter.setBackground(ToQColor(colours.background));
    // Opaque mode fills the area behind each string with the item's background colour.
    painter.setBackgroundMode(Qt::OpaqueMode);
    const QFontMetrics metrics(font, painter.device());
    // The y given is the top of the line, and the text is drawn on its baseline, one ascent lower.
    const int baseline = y + metrics.ascent();
    const int width = layout.PrintableWidth();
    // Template text is the user's own (UTF-8); file names are shown as the system gives them.
    const QString left = QString::fromStdString(parts.left);
    const QString centre = QString::fromStdString(parts.centre);
    const QString right = QString::fromStdString(parts.right);
    // Left text starts at the left margin, centre text is centred in the printable width, and
    // right text ends at the right margin; for example, a 100-pixel centre string in a 900-pixel
    // width starts 400 pixels in.
    if (!left.isEmpty())
        painter.drawText(layout.X(), baseline, left);
    if (!centre.isEmpty())
        painter.drawText(layout.X() + (width - metrics.horizontalAdvance(centre)) / 2, baseline, centre);
    if (!right.isEmpty())
        painter.drawText(layout.X() + width - metrics.horizontalAdvance(right), baseline, right);
    painter.restore();
}

void DocumentPrinter::DrawBody(QPainter& painter, const PageLayout& layout, int page) {
    // A negative setting counts as zero, which prints no line numbers.
    const int every = std::max(0, m_prefs.PrintLineNr());
    const bool colour = m_prefs.PrintColour();
    // Pretty printing applies only when colour printing is off: the item styles are kept, but the
    // ink stays black.
    const bool pretty = !colour && m_prefs.PrettyPrint();
    const QFontMetrics metrics(m_font, painter.device());
    // The width of '0' sets the cell of the text grid, kept at least 1 so the divisions below
    // never divide by zero.
    const int cell = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    const int lineHeight = layout.LineHeight();
    const QColor ink = Qt::black;

    // Line numbers stand in a column as wide as the largest number, and one free cell.
    int gutter = 0;
    // For example, a 1234-line document has a four-digit widest number, so the gutter is five
    // cells wide; an empty document counts as one line.
    if (every > 0)
        gutter =
            (static_cast<int>(std::to_string(std::max(1, m_view.Buffer().LineCount())).size()) + 1) * cell;

    painter.save();
    // Clips to the body so that long lines cannot spill into the margins or the footer.
    painter.setClipRect(layout.X(), layout.BodyY(), layout.PrintableWidth(),
                        layout.LinesPerPage() * lineHeight);
    int y = layout.BodyY();
    for (int line = layout.FirstLine(page); line < layout.EndLine(page); ++line, y += lineHeight) {
        const int baseline = y + metrics.ascent();
        if (every > 0 && (line + 1) % every == 0) {
            const QString number = QString::number(line + 1);
            painter.setFont(m_font);
            painter.setPen(colour ? ToQColor(m_prefs.ColourOf(ColourId::Margin).foreground) : ink);
            // Right-aligns the number so that it ends one free cell before the text column.
            painter.drawText(layout.X() + gutter - cell - metrics.horizontalAdvance(number), baseline,
                             number);
        }
        const DisplayLine cells = m_view.BuildDisplayLine(line, true);
        // The text starts after the gutter, shifted right by the display line's first column in
        // cells.
        const int x0 = layout.X() + gutter + cells.firstColumn * cell;
        // Cells past the printable width are not drawn; the one extra cell lets a partly visible
        // last cell show, clipped.
        const int maxCells = std::max(0, (layout.PrintableWidth() - gutter) / cell + 1);
        const int count = std::min(static_cast<int>(cells.cells.size()), maxCells);
        // One text run per colour item, placed on the cell grid.
        for (int start = 0; start < count;) {
            const int item = cells.cells[static_cast<size_t>(start)].item;
            int end = start + 1;
            // Gathers the longest run of cells that share the current item, so each run needs only
            // one font and pen change.
            while (end < count && cells.cells[static_cast<size_t>(end)].item == item)
                ++end;
            QString text;
            text.reserve(end - start);
            for (int i = start; i < end; ++i)
                text += Cp1252Char(cells.cells[static_cast<size_t>(i)].ch);
            // Runs made only of whitespace are skipped, since nothing visible would be drawn.
            if (!text.trimmed().isEmpty()) {
                const ColourItem style = m_prefs.ColourOf(item);
                // Uses the colour item's style when printing in colour or pretty printing, and
                // otherwise the plain print font.
                painter.setFont(colour || pretty ? Styled(m_font, style) : m_font);
                painter.setPen(colour ? ToQColor(style.foreground) : ink);
                // Places each run at its own cell column, so runs stay on the grid even when the
                // font's advances differ.
                painter.drawText(x0 + start * cell, baseline, text);
            }
            start = end;
        }
    }
    painter.restore();
}

} // namespace korv
