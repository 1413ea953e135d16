/*
 * Pure string helpers for project paths. NormaliseProjectPath cleans a path in a fixed order of
 * passes, ProjectFolder gives the folder ending in "/", and the relative-path helpers build on it.
 */
#include "project/ProjectPaths.h"

#include "platform/Paths.h"

namespace korv {

std::string NormaliseProjectPath(const std::string& path) {
    if (path.empty())
        return path;
    // A leading "//" names a network location and is kept; elsewhere doubled "/" collapse.
    std::string out;
    size_t at = 0;
    if (path.size() >= 3 && path.compare(0, 2, "//") == 0) {
        out = "//";
        at = 2;
    }
    const size_t kept = out.size();
    for (; at < path.size(); ++at)
        if (!(path[at] == '/' && out.size() > kept && out.back() == '/'))
            out += path[at];
    for (size_t found; (found = out.find("/./")) != std::string::npos;)
        out.erase(found, 2);
    if (out.size() > 2 && out.compare(0, 2, "./") == 0)
        out.erase(0, 2);
    // Each pass removes a component and its "/../": in "/x/a/../b" it is found at 4 and the
    // previous "/" at 2, and five characters are erased to give "/x/b".
    for (size_t found; (found = out.find("/../")) != std::string::npos;) {
        const size_t previous = found == 0 ? std::string::npos : out.rfind('/', found - 1);
        const size_t start = previous == std::string::npos ? 0 : previous;
        // "/a/../b" keeps its leading "/"; "a/../b" loses "a/../".
        const size_t keep = previous == std::string::npos ? 0 : 1;
        out.erase(start + keep, found + 4 - start - keep);
    }
    return out;
}

std::string ProjectFolder(const std::string& projectPath) {
    std::string folder = FolderPart(projectPath);
    if (folder.empty())
        return folder;
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::string FileTitle(const std::string& path) {
    const std::string name = FileNamePart(path);
    const std::string extension = Extension(path);
    // Removes as many trailing characters as Extension returns.
    return name.substr(0, name.size() - extension.size());
}

std::string PathBelowProject(const std::string& projectPath, const std::string& path) {
    const std::string folder = ProjectFolder(projectPath);
    // The folder ends in "/", so "/p2/x" is not below "/p/"; the folder itself, being no longer,
    // gives "".
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return {};
    std::string rest = path.substr(folder.size());
    if (!rest.empty() && rest[0] == '/')
        rest.erase(0, 1);
    return rest;
}

std::string ResolveProjectRelative(const std::string& projectPath, const std::string& relative) {
    std::string rest = relative;
    if (rest.compare(0, 2, "./") == 0)
        rest.erase(0, 2);
    return NormaliseProjectPath(ProjectFolder(projectPath) + rest);
}

} // namespace korv
