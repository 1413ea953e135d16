// Desktop entries (the freedesktop ".desktop" files that name a program for the menus and for
// opening files): the escaping of the program's command line, reading it back, and the values of
// the "[Desktop Entry]" group.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace korv {

// One argument of an "Exec" value: quoted when it holds a reserved character (a blank, a quote,
// "$"...), with the characters the quoting rules name escaped inside the quotes; a "%" doubled
// (so it is no field code); then escaped as a string value ("\\" for a backslash).
std::string DesktopExecArgument(const std::string& argument);
// The words of an "Exec" value as the desktop runs them: string escapes undone, quoted
// arguments unquoted, "%%" as "%"; field codes ("%f", "%U"...) left out.
std::vector<std::string> SplitDesktopExec(const std::string& value);
// The program an "Exec" value runs, as a file name: the first word, after "env" and its variable
// settings when the command starts with them. "" when there is none.
std::string DesktopExecProgramName(const std::string& value);

// The keys of the "[Desktop Entry]" group (localised keys as written, "Name[de]").
std::map<std::string, std::string> ReadDesktopEntry(const std::string& text);

} // namespace korv
