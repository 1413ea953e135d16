#include "document/AutosaveName.h"

#include "platform/Format.h"
#include "platform/Paths.h"

#include <sys/stat.h>

namespace korv {

// An untitled document's autosave file is "#"-marked too, so that it never replaces a file of
// the user's that happens to bear the title in the shared temporary folder.
std::string AutosavePathFor(const std::string& path, const std::string& title) {
    if (path.empty()) {
        std::string name = title;
        if (name.ends_with(" *"))
            name.erase(name.size() - 2);
        return JoinPath(TempFolder(), "#" + name + "#");
    }
    return JoinPath(FolderPart(path), "#" + FileNamePart(path) + "#");
}

std::string AutosavePathFor(const std::string& path, const std::string& title, int number) {
    std::string first = AutosavePathFor(path, title);
    if (number <= 1)
        return first;
    return first + StrFormat("%d#", number);
}

std::string ExistingAutosaveFor(const std::string& path) {
    for (int number = 1; number <= kMaxAutosaveNumber; ++number) {
        std::string candidate = AutosavePathFor(path, std::string(), number);
        struct stat info;
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return candidate;
    }
    return std::string();
}

bool IsAutosaveFileName(const std::string& path) {
    const std::string name = FileNamePart(path);
    return name.size() > 3 && name.front() == '#' && name.back() == '#';
}

} // namespace korv
