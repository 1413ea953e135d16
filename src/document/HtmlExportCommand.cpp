#include "document/HtmlExportCommand.h"

#include "document/CTextDoc.h"
#include "document/ColouringEngine.h"
#include "document/DocumentReader.h"
#include "document/HtmlExport.h"
#include "platform/Paths.h"
#include "platform/Trace.h"
#include "settings/Preferences.h"
#include "syntax/CLanguages.h"

namespace korv {

int ExportHtmlCommand(const std::string& output, const std::string& input, std::string& message) {
    message.clear();
    Prefs().Load();
    // Without syntax colouring no language is chosen, so the definitions need not be read.
    if (Prefs().UseSyntax())
        Languages().ReadAll(SyntaxFolder());

    CTextDoc doc;
    std::string error;
    if (!OpenDocumentFile(doc, input, &error)) {
        message = error;
        return 1;
    }
    ColourTable colours;
    for (int item = 0; item < kColourItemCount; ++item)
        colours[static_cast<size_t>(item)] = Prefs().ColourOf(item);
    const std::string title = FileNamePart(doc.PathName().empty() ? input : doc.PathName());
    Trace("Exporting %s (%d,%d)...(%d,%d) as %s to %s\n", input.c_str(), 0, 0, -1, -1, "HTML",
          output.c_str());
    if (!WriteHtmlExport(doc, output, title, colours, TEXTPOS{0, 0}, TEXTPOS{-1, -1}, &message))
        return 1;
    return 0;
}

} // namespace korv
