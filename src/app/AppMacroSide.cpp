#include "app/AppMacroSide.h"

#include "app/MainFrame.h"
#include "document/CTextDoc.h"
#include "platform/Format.h"
#include "platform/Prompter.h"

#include "ui/BatchMode.h"

#include <QTimer>

namespace korv {

CTextView* AppMacroSide::ActiveView() {
    return m_frame.ActiveView();
}

bool AppMacroSide::SaveAs(CTextDoc& doc, const std::string& path) {
    return m_frame.SaveDocumentUnder(doc, path);
}

bool AppMacroSide::Export(CTextDoc& doc, const std::string& path, const std::string& format) {
    if (m_frame.RefuseExportOverOpenDocument(path))
        return false;
    const bool written = MacroAppSide::Export(doc, path, format);
    if (written)
        m_frame.ShowStatus(StrFormat("Exported to %s", path.c_str()));
    return written;
}

void AppMacroSide::RequestClose() {
    // After the run: closing now would take the view from under the macro. A batch run ends
    // (with its exit status) when its macro ends.
    QTimer::singleShot(0, &m_frame, [frame = &m_frame] {
        if (!IsBatchRun())
            frame->close();
    });
}

void AppMacroSide::RunMacro(const std::string& name, MacroBuiltinCall& call) {
    if (m_runner)
        m_runner(name, call);
    else
        m_frame.RunMacroRequest(name);
}

void AppMacroSide::ViewStateChanged(CTextView& view) {
    (void)view;
    m_frame.RefreshCommandState();
}

} // namespace korv
