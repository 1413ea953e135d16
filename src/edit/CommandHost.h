// What the editing commands need from the application: the find and replace dialogs, opening a
// file, cancelling what is in progress, the status bar. The application installs its host;
// without one these commands do nothing.
#pragma once

#include <string>

namespace korv {

class CTextView;

class CommandHost {
public:
    virtual ~CommandHost() = default;
    virtual void ShowFindDialog(CTextView& view) { (void)view; }
    virtual void ShowReplaceDialog(CTextView& view) { (void)view; }
    // Opens (or activates) the file in an editor window; false when it could not be opened.
    virtual bool OpenFile(const std::string& path) {
        (void)path;
        return false;
    }
    // Stops what is in progress (a running macro).
    virtual void CancelOperation() {}
    virtual void SetStatusText(const std::string& text) { (void)text; }
};

// nullptr when none is installed.
CommandHost* CurrentCommandHost();
void SetCommandHost(CommandHost* host);

} // namespace korv
