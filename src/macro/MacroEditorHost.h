// The built-in functions of the macro language, acting on the editor's active view.
// Use: MacroEditorHost host(side); MacroMachine machine(program, &host); machine.Run();
// (`side` is the application's MacroAppSide and must outlive the host.)
//
// The command built-ins run through RunCommand, the path a key press takes, so undo, recording
// and the find settings see them as they see keys. Lines and columns are one-based in the macro
// and zero-based in the editor; the string functions count bytes, as the columns and the
// language's own string indexing do. With no active view, the built-ins that need one do nothing
// and answer their empty value (false, 0, "", the range (1,1)-(1,1)).
#pragma once

#include "macro/MacroAppSide.h"
#include "macro/MacroBuiltinHost.h"

namespace korv {

class MacroEditorHost final : public MacroBuiltinHost {
public:
    explicit MacroEditorHost(MacroAppSide& side) : m_side(side) {}

    void CallBuiltin(MacroBuiltinCall& call) override;

private:
    void CallNative(MacroBuiltinCall& call);
    void CallCommand(MacroBuiltinCall& call);

    MacroAppSide& m_side;
};

} // namespace korv
