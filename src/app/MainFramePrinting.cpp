// The main frame's printing commands: Page Setup, Print and Print Preview of the active document.
#include "app/MainFrame.h"
#include "document/CTextDoc.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "settings/Preferences.h"
#include "ui/BatchMode.h"
#include "ui/DocumentPrinter.h"
#include "ui/PageSetupDialog.h"
#include "view/CTextView.h"
#include "view/PageSetup.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace korv {

namespace {

// "%f": the file's name; an untitled document's title.
std::string PrintedName(const CTextDoc& doc) {
    // A document saved under a path is named by the file part of that path alone, so any folders
    // are left out of the printed name.
    if (!doc.PathName().empty())
        return FileNamePart(doc.PathName());
    std::string title = doc.Title();
    // An untitled document's title loses a trailing " *" before it is printed, so "Untitled 2 *"
    // becomes "Untitled 2".
    if (title.size() >= 2 && title.compare(title.size() - 2, 2, " *") == 0)
        title.resize(title.size() - 2);
    return title;
}

} // namespace

void CMainFrame::OnFilePageSetup() {
    if (IsBatchRun()) {
        BatchNote("Page Setup", "Page Setup", "Cancel");
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // Full-page mode puts the printer's origin at the paper's corner rather than at the printable
    // area, so the metrics handed to the dialog cover the whole sheet.
    printer.setFullPage(true);
    const PageMetrics metrics = DocumentPrinter::Metrics(printer, DocumentPrinter::PrintFont(Prefs()));
    PageSetupDialog dialog(AppPageSetup(), metrics, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    AppPageSetup() = dialog.Edited();
    if (!AppPageSetup().Save())
        ShowStatus("The page setup could not be saved");
}

// Print and each Print Preview repaint both call this. It returns false with no active view or
// document, or after warning that the margins leave no room or that the printer could not be
// started.
bool CMainFrame::PrintActiveDocument(QPrinter& printer) {
    CTextView* view = ActiveView();
    CTextDoc* doc = ActiveDocument();
    if (!view || !doc)
        return false;
    DocumentPrinter job(*view, Prefs(), AppPageSetup(), PrintedName(*doc), doc->PathName());
    printer.setFullPage(true);
    // The layout is checked before anything is sent, so margins that are too large only bring up a
    // warning and print nothing.
    if (!job.Layout(printer).HasRoom()) {
        CurrentPrompter().Message("The margins leave no room on the page for the header, the footer and a "
                                  "line of text. Make them smaller in Page Setup.",
                                  PromptIcon::Warning);
        return false;
    }
    // The printer's document name is the same one the header's "%f" gets.
    printer.setDocName(QString::fromStdString(PrintedName(*doc)));
    if (!job.Print(printer)) {
        CurrentPrompter().Message(
            StrFormat("Couldn't print '%s': the printer could not be started.", PrintedName(*doc).c_str()),
            PromptIcon::Warning);
        return false;
    }
    return true;
}

void CMainFrame::OnFilePrint() {
    if (!ActiveView())
        return;
    if (IsBatchRun()) {
        BatchNote("Print", "Print", "Cancel");
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    // The selection option is turned off, so the whole document is always printed.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (PrintActiveDocument(printer))
        ShowStatus("Printed");
}

void CMainFrame::OnFilePrintPreview() {
    if (!ActiveView())
        return;
    if (IsBatchRun()) {
        BatchNote("Print Preview", "Print Preview", "Close");
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle("Print Preview");
    // The preview asks for its pages again whenever it repaints; each time goes through the same
    // checks and warnings as Print.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { PrintActiveDocument(*target); });
    preview.resize(900, 700);
    preview.exec();
}

} // namespace korv
