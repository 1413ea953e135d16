// The short help shown by the dialogs' "&Help" buttons.
#pragma once

#include <string>

class QWidget;

namespace korv {

// The help text of a topic ("Autosave Recover", "File History", ...); a general note for others.
std::string HelpText(const std::string& topic);
// Shows it (prints it in a batch run).
void ShowHelpTopic(const std::string& topic, QWidget* parent = nullptr);

} // namespace korv
