// Prints a text view's document on a QPrinter (a real printer, a PDF file or the preview): each
// page with its header line, its share of the document's lines in the printing font and style
// that the preferences choose, and its footer line.
#pragma once

#include "view/PageLayout.h"
#include "view/PrintTemplate.h"

#include <QDateTime>
#include <QFont>
#include <string>

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace korv {

class CPreferences;
class CTextView;
struct PageSetup;

class DocumentPrinter {
public:
    // `fileName` and `path` fill "%f" and "%p" (an untitled document has its title and no path).
    DocumentPrinter(CTextView& view, const CPreferences& prefs, const PageSetup& setup, std::string fileName,
                    std::string path);

    // The font the body is printed in: the view font when "Printer Use View Font" is set, else
    // the printer font (the system's monospace face when it names none).
    static QFont PrintFont(const CPreferences& prefs);
    // The sheet, resolution and line height of the printing font on this device.
    static PageMetrics Metrics(QPagedPaintDevice& device, const QFont& font);

    PageLayout Layout(QPagedPaintDevice& device) const;
    // Prints the pages the printer's range asks for (every page when it names none), dated now.
    // False when painting on the device could not start.
    bool Print(QPrinter& printer);
    // One page (from 1) on a painter that is on the device of `layout`.
    void PrintPage(QPainter& painter, const PageLayout& layout, int page, const QDateTime& when);

private:
    void DrawTemplateLine(QPainter& painter, const PageLayout& layout, int y, const std::string& text,
                          int item, int page, const QDateTime& when);
    void DrawBody(QPainter& painter, const PageLayout& layout, int page);

    CTextView& m_view;
    const CPreferences& m_prefs;
    const PageSetup& m_setup;
    std::string m_fileName;
    std::string m_path;
    QFont m_font;
};

} // namespace korv
