// Autosave file names: the file's name between two "#" in its own folder ("#notes.txt#" beside
// "notes.txt"); for an untitled document its title, marked the same way, in the temporary folder.
// When that name holds another session's autosave file, the next free one of "#notes.txt#2#",
// "#notes.txt#3#", ... is used, so that no session writes over work it did not save.
#pragma once

#include <string>

namespace korv {

// `title` is used for an untitled document (empty path); a trailing " *" is left out.
std::string AutosavePathFor(const std::string& path, const std::string& title);
// The `number`th autosave name of a file: 1 gives "#name#", n > 1 gives "#name#n#".
std::string AutosavePathFor(const std::string& path, const std::string& title, int number);
// The highest number AutosavePathFor is asked for.
inline constexpr int kMaxAutosaveNumber = 99;
// The first of a file's autosave names that exists on disk, or "" when there is none.
std::string ExistingAutosaveFor(const std::string& path);
// A name (without folder) longer than 3 characters that begins and ends with "#".
bool IsAutosaveFileName(const std::string& path);

} // namespace korv
