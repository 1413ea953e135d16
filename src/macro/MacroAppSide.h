// What only the application can do for the macro built-ins: say which view is active, save and
// export through its windows, close the main window, run another macro by name, and show a view's
// changed state. The defaults act on the core objects alone (tests, runs without windows).
#pragma once

#include <string>

namespace korv {

class CTextDoc;
class CTextView;
struct MacroBuiltinCall;

class MacroAppSide {
public:
    virtual ~MacroAppSide() = default;

    // The view the built-ins act on; nullptr when no document is active (the built-ins that need
    // a view then do nothing and answer their empty value).
    virtual CTextView* ActiveView() = 0;

    // FileSaveAs: saves the document under `path` and makes it the document's path. The default
    // writes it through CTextDoc::OnSaveDocument (which tells the user when that fails).
    virtual bool SaveAs(CTextDoc& doc, const std::string& path);
    // Export: writes the whole document in the named format ("HTML") to `path`.
    virtual bool Export(CTextDoc& doc, const std::string& path, const std::string& format);
    // AppExit: asks the main window to close once the running macro has ended (the host has
    // already set the run's stop flag). The default does nothing.
    virtual void RequestClose() {}
    // RunMacro: runs the named macro through the macro manager. The manager may end the calling
    // run by setting `call.error` (a nesting limit) or `call.stop`. The default does nothing.
    virtual void RunMacro(const std::string& name, MacroBuiltinCall& call);
    // SetReadOnly: the document's read-only state (in the editor, not the file's permission).
    virtual void SetReadOnly(CTextDoc& doc, bool on);
    // A built-in changed what the frame shows of the view (word wrap, insert mode, margins,
    // read-only): menus, toolbar and status bar are brought up to date. The default does nothing.
    virtual void ViewStateChanged(CTextView& view) { (void)view; }
};

} // namespace korv
