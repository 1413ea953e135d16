// Path helpers. "/" is the only separator here: "\" and ":" are ordinary characters of a name
// (a file named "a:b.c" is titled "a:b.c").
#pragma once

#include <string>

namespace korv {

// The file name: the part after the last "/" (the whole path when it has none). The one splitter
// for titles, autosave and backup names, extensions and the rest.
std::string FileNamePart(const std::string& path);
// Everything before the last "/" (no trailing separator; "/" for a file in the root, "" for none).
std::string FolderPart(const std::string& path);
// The extension from the last "." of the file name, dot included; the whole file name when it
// has no dot ("Makefile"); "" for an empty path.
std::string ExtensionOrName(const std::string& path);
// The extension with its dot, or "" when the file name has none.
std::string Extension(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);
bool IsAbsolutePath(const std::string& path);
// Made absolute against the current folder, with "." and ".." resolved textually.
std::string AbsolutePath(const std::string& path);
std::string CurrentFolder();

// The folder that holds the running program.
std::string ProgramFolder();
// The shipped data folder: beside the program if it has a "Syntax" folder there, else
// <prefix>/share/korvanel.
std::string DataFolder();
std::string SyntaxFolder();
// TEMP, then TMPDIR, then /tmp.
std::string TempFolder();

bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);

} // namespace korv
