// Autosave file names: the file's name between two "#" in its own folder ("#notes.txt#" beside
// "notes.txt"); for an untitled document its title, marked the same way, in the temporary folder.
#pragma once

#include <string>

namespace korv {

// `title` is used for an untitled document (empty path); a trailing " *" is left out.
std::string AutosavePathFor(const std::string& path, const std::string& title);
// A name (without folder) longer than 3 characters that begins and ends with "#".
bool IsAutosaveFileName(const std::string& path);

} // namespace korv
