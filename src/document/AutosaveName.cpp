#include "document/AutosaveName.h"

#include "platform/Paths.h"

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

bool IsAutosaveFileName(const std::string& path) {
    const std::string name = FileNamePart(path);
    return name.size() > 3 && name.front() == '#' && name.back() == '#';
}

} // namespace korv
