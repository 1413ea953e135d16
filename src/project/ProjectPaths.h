// Path rules of project files on this system: "/" is the only separator, names compare exactly
// (letter case matters), and files inside the project's folder are stored relative to it.
#pragma once

#include <string>

namespace korv {

// Doubled "/" collapsed (a leading "//" kept), "/./" made "/", a leading "./" dropped, and each
// "/../" removed together with the component before it.
std::string NormaliseProjectPath(const std::string& path);
// The folder of a project file with its final "/" ("/home/u/p/" for "/home/u/p/Demo.prj").
std::string ProjectFolder(const std::string& projectPath);
// The file name without its extension ("Demo" for "/p/Demo.prj").
std::string FileTitle(const std::string& path);
// The remainder of `path` below the project's folder (exact comparison), or "" when the file
// lies elsewhere.
std::string PathBelowProject(const std::string& projectPath, const std::string& path);
// A stored relative name made absolute against the project's folder.
std::string ResolveProjectRelative(const std::string& projectPath, const std::string& relative);

} // namespace korv
