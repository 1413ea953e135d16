#include "app/AppCommandHost.h"

#include "app/MainFrame.h"

namespace korv {

void AppCommandHost::ShowFindDialog(CTextView& view) {
    m_frame.ShowFindDialog(view);
}

void AppCommandHost::ShowReplaceDialog(CTextView& view) {
    m_frame.ShowReplaceDialog(view);
}

bool AppCommandHost::OpenFile(const std::string& path) {
    return m_frame.OpenDocument(path) != nullptr;
}

void AppCommandHost::CancelOperation() {
    // Nothing runs in the background yet: the macro manager will take the stop request here.
}

void AppCommandHost::SetStatusText(const std::string& text) {
    m_frame.ShowStatus(text);
}

} // namespace korv
