/*
 * Default application actions: saving goes through the document's own save, export hands the
 * document to the shared export routine, read-only is set on the document, and running another
 * macro does nothing.
 */
#include "macro/MacroAppSide.h"

#include "document/CTextDoc.h"
#include "document/HtmlExport.h"
#include "macro/MacroBuiltinHost.h"

namespace korv {

bool MacroAppSide::SaveAs(CTextDoc& doc, const std::string& path) {
    return doc.OnSaveDocument(path);
}

bool MacroAppSide::Export(CTextDoc& doc, const std::string& path, const std::string& format) {
    return korv::Export(doc, path, format, 0, 0, -1, -1);
}

void MacroAppSide::RunMacro(const std::string& name, MacroBuiltinCall& call) {
    (void)name;
    (void)call;
}

void MacroAppSide::SetReadOnly(CTextDoc& doc, bool on) {
    doc.SetReadOnly(on);
}

} // namespace korv
