// The editing commands' way into the application: the main frame's find and replace dialogs,
// opening files in editor windows and its status bar. Installed by the application at start-up.
#pragma once

#include "edit/CommandHost.h"

namespace korv {

class CMainFrame;

class AppCommandHost : public CommandHost {
public:
    explicit AppCommandHost(CMainFrame& frame) : m_frame(frame) {}
    void ShowFindDialog(CTextView& view) override;
    void ShowReplaceDialog(CTextView& view) override;
    bool OpenFile(const std::string& path) override;
    void CancelOperation() override;
    void SetStatusText(const std::string& text) override;

private:
    CMainFrame& m_frame;
};

} // namespace korv
