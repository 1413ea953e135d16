// The macro built-ins' way into the running editor: the main frame's active view, its saving,
// closing and status, and the macro manager's runner for RunMacro.
// Use: AppMacroSide side(frame); MacroEditorHost host(side); (the manager may set a runner).
#pragma once

#include "macro/MacroAppSide.h"

#include <functional>
#include <string>

namespace korv {

class CMainFrame;

class AppMacroSide : public MacroAppSide {
public:
    using MacroRunner = std::function<void(const std::string& name, MacroBuiltinCall& call)>;

    explicit AppMacroSide(CMainFrame& frame) : m_frame(frame) {}

    // How RunMacro runs a macro by name inside a running one (the manager's nesting rules);
    // without one, the frame's macro request runs it.
    void SetMacroRunner(MacroRunner runner) { m_runner = std::move(runner); }

    CTextView* ActiveView() override;
    bool SaveAs(CTextDoc& doc, const std::string& path) override;
    bool Export(CTextDoc& doc, const std::string& path, const std::string& format) override;
    void RequestClose() override;
    void RunMacro(const std::string& name, MacroBuiltinCall& call) override;
    void ViewStateChanged(CTextView& view) override;

private:
    CMainFrame& m_frame;
    MacroRunner m_runner;
};

} // namespace korv
