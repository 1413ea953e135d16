// The automation object's identity on the D-Bus session bus, and its activation file: the
// ".service" file in the user's data folder that lets the bus start the editor when a call
// arrives and no editor serves the name (what registering a local server did elsewhere).
#pragma once

#include <string>

namespace korv {

// The well-known name (the application's ProgID), the object and its interface.
inline constexpr const char* kAutomationBusName = "Korvanel.Application";
inline constexpr const char* kAutomationObjectPath = "/Korvanel/Application";
inline constexpr const char* kAutomationInterface = "Korvanel.IKorvanel";
// The switch the activation file starts the editor with: no workspace, no new document.
inline constexpr const char* kAutomationSwitch = "-Automation";

// "$XDG_DATA_HOME/dbus-1/services" (or "~/.local/share/dbus-1/services").
std::string ActivationFolder();
std::string ActivationFilePath();
// The file's text for the program, its path quoted for the bus's command splitting; empty when
// the path cannot be written there (not absolute, a line break, not UTF-8).
std::string ActivationFileText(const std::string& program);
// Writes the file (replacing it in one step); false with the reason in `error`.
bool WriteActivationFile(const std::string& program, std::string* error);
// Removes the file; true when it is gone afterwards, also when it was never there.
bool RemoveActivationFile(std::string* error);

} // namespace korv
