// What the main frame does for the macro built-ins (AppMacroSide): saving under a name a macro
// gives, and showing a state a macro changed.
#include "app/MainFrame.h"

#include "document/CTextDoc.h"

namespace korv {

bool CMainFrame::SaveDocumentUnder(CTextDoc& doc, const std::string& path) {
    const bool saved = doc.OnSaveDocument(path);
    if (saved) {
        AddToRecent(doc.PathName());
        NoteTagsSaved(doc.PathName());
    }
    UpdateTitles();
    UpdateStatusPanes();
    return saved;
}

void CMainFrame::RefreshCommandState() {
    UpdateTitles();
    UpdateCommands();
    UpdateStatusPanes();
}

} // namespace korv
