/*
 * Picks the per-user folder for runtime files. It tries KORVANEL_RUNTIME_DIR first, made absolute,
 * then "korvanel" under XDG_RUNTIME_DIR when that is an absolute path to a folder, and otherwise
 * "korvanel-<euid>" in the temp folder. The folder is returned only if SafeFolder accepts it.
 */
#include "platform/RuntimeFolder.h"

#include "platform/Format.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {
namespace {

bool SafeFolder(const std::string& path, std::string* error) {
    // An existing folder is accepted here and checked below like a new one. Mode 0700 applies only
    // on creation.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = StrFormat("cannot create %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat info;
    // lstat does not follow links, so a symbolic link at the path fails as not a folder.
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        if (error)
            *error = StrFormat("%s is not a folder", path.c_str());
        return false;
    }
    // The folder must belong to the effective user, and neither group nor others may write to it.
    if (info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        if (error)
            *error = StrFormat("%s belongs to another user or can be written by others", path.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string RuntimeFolder(std::string* error) {
    const char* named = std::getenv("KORVANEL_RUNTIME_DIR");
    std::string folder;
    if (named && *named) {
        folder = AbsolutePath(named);
    } else {
        const char* xdg = std::getenv("XDG_RUNTIME_DIR");
        if (xdg && xdg[0] == '/' && IsDirectory(xdg))
            folder = JoinPath(xdg, "korvanel");
        else
            folder = JoinPath(TempFolder(), StrFormat("korvanel-%u", static_cast<unsigned>(geteuid())));
    }
    // Returns an empty string on failure, with error set by SafeFolder.
    return SafeFolder(folder, error) ? folder : std::string();
}

} // namespace korv
