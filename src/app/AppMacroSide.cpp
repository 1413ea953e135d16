#include "app/AppMacroSide.h"

#include "app/MainFrame.h"
#include "document/CTextDoc.h"
#include "platform/Format.h"
#include "platform/Prompter.h"

#include "ui/BatchMode.h"

#include <QTimer>
#include <sys/stat.h>

namespace korv {

namespace {

bool SameFile(const std::string& a, const std::string& b) {
    struct stat one, two;
    if (::stat(a.c_str(), &one) != 0 || ::stat(b.c_str(), &two) != 0)
        return false;
    return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

} // namespace

CTextView* AppMacroSide::ActiveView() {
    return m_frame.ActiveView();
}

bool AppMacroSide::SaveAs(CTextDoc& doc, const std::string& path) {
    return m_frame.SaveDocumentUnder(doc, path);
}

bool AppMacroSide::Export(CTextDoc& doc, const std::string& path, const std::string& format) {
    // An export over the file of an open document would replace its text on disk.
    for (CTextDoc* open : m_frame.Documents()) {
        if (!open->PathName().empty() && SameFile(open->PathName(), path)) {
            CurrentPrompter().Message(
                StrFormat("Couldn't export to '%s': it is the file of an open document. Choose another name.",
                          path.c_str()),
                PromptIcon::Warning);
            return false;
        }
    }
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
