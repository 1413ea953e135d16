// Registering the automation server: the activation file that lets a call on the session bus
// start the editor, written at start-up (quietly) and by "-Register", removed by "-Unregister",
// with their messages.
#pragma once

#include <string>

namespace korv {

// Writes the activation file for `program`. Quiet: a failure is one line on standard error
// and nothing is shown; otherwise the outcome is shown. True when the file was written.
bool RegisterAutomation(const std::string& program, bool quiet);
// Removes the activation file; a registration that is not there counts as removed. True when
// it is gone.
bool UnregisterAutomation(bool quiet);

} // namespace korv
