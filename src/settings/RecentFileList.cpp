/*
 * Keeps a capped, most-recent-first list of paths in memory and mirrors it to a settings key as
 * numbered values named by the entry pattern. Add and Remove change memory only; Read replaces the
 * memory from the store and Write replaces the store from memory.
 */
#include "settings/RecentFileList.h"

#include "platform/Paths.h"

#include <algorithm>

namespace korv {

// A negative size is clamped to 0, which makes Add ignore every path and Read load nothing.
RecentFileList::RecentFileList(std::string keyPath, std::string entryFormat, int size, int maxDisplayLength,
                               Registry* store)
    : m_keyPath(std::move(keyPath)), m_entryFormat(std::move(entryFormat)), m_size(std::max(0, size)),
      m_maxDisplayLength(maxDisplayLength), m_store(store) {}

Registry& RecentFileList::Store() const {
    return m_store ? *m_store : AppRegistry();
}

void RecentFileList::Add(const std::string& path) {
    if (m_size == 0 || path.empty())
        return;
    // Example with size 4 and entries a,b,c,d: Add(c) gives c,a,b,d, and a following Add(e) gives
    // e,c,a,b, dropping d. Erasing the old copy first keeps each path in the list at most once.
    auto found = std::find(m_entries.begin(), m_entries.end(), path);
    if (found != m_entries.end())
        m_entries.erase(found);
    m_entries.insert(m_entries.begin(), path);
    if (static_cast<int>(m_entries.size()) > m_size)
        m_entries.resize(static_cast<size_t>(m_size));
}

void RecentFileList::Remove(int index) {
    if (index >= 0 && index < static_cast<int>(m_entries.size()))
        m_entries.erase(m_entries.begin() + index);
}

bool RecentFileList::Read() {
    m_entries.clear();
    bool exists = Store().KeyExists(RegistryHive::CurrentUser, m_keyPath);
    // Every number from 1 to the size is tried even when earlier values are missing, so gaps close
    // up; empty and repeated values are skipped.
    for (int i = 0; i < m_size; ++i) {
        std::string path;
        std::string name = m_entryFormat;
        size_t at = name.find("%d");
        if (at != std::string::npos)
            name.replace(at, 2, std::to_string(i + 1));
        if (Store().ReadText(RegistryHive::CurrentUser, m_keyPath, name, path) && !path.empty() &&
            std::find(m_entries.begin(), m_entries.end(), path) == m_entries.end())
            m_entries.push_back(path);
    }
    return exists;
}

bool RecentFileList::Write() const {
    return Store().RunInTransaction([&] {
        // Deleting and recreating the key drops values numbered above the current count, such as a
        // File4 left from a longer list. The loop stops at the first failed write, and that answer
        // is what RunInTransaction receives.
        bool ok = Store().DeleteKey(RegistryHive::CurrentUser, m_keyPath) &&
                  Store().CreateKey(RegistryHive::CurrentUser, m_keyPath);
        for (size_t i = 0; i < m_entries.size() && ok; ++i) {
            std::string name = m_entryFormat;
            size_t at = name.find("%d");
            if (at != std::string::npos)
                name.replace(at, 2, std::to_string(i + 1));
            ok = Store().WriteText(RegistryHive::CurrentUser, m_keyPath, name, m_entries[i]);
        }
        return ok;
    });
}

std::string RecentFileList::DisplayName(int index, const std::string& currentFolder) const {
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return std::string();
    const std::string& path = m_entries[static_cast<size_t>(index)];
    if (!currentFolder.empty() && FolderPart(path) == currentFolder)
        return FileNamePart(path);
    return AbbreviatePath(path, m_maxDisplayLength);
}

std::string AbbreviatePath(const std::string& path, int max) {
    if (static_cast<int>(path.size()) <= max)
        return path;
    std::string name = FileNamePart(path);
    std::string folder = FolderPart(path);
    // Keep the first folder, then as many of the last folders as fit.
    size_t firstEnd = folder.find('/', 1);
    std::string head = firstEnd == std::string::npos ? std::string() : folder.substr(0, firstEnd);
    std::string tail = "/" + name;
    std::string rest = firstEnd == std::string::npos ? std::string() : folder.substr(firstEnd);
    // Example with max 20, name "main.c" and folder part "/home/ann/src/proj": head is "/home",
    // and adding "/proj/main.c" would need 5+4+12=21 characters, so the loop stops and the result
    // is "/home/.../main.c" (16 characters).
    for (;;) {
        size_t cut = rest.find_last_of('/');
        if (cut == std::string::npos || cut == 0)
            break;
        std::string candidate = rest.substr(cut) + tail;
        if (static_cast<int>(head.size() + 4 + candidate.size()) > max)
            break;
        tail = candidate;
        rest = rest.substr(0, cut);
    }
    std::string shortened = head + "/..." + tail;
    // The 4 above is the length of "/...". Because the name is never cut, the result can still
    // exceed max, and a result that is no shorter than the path gives back the path itself.
    return static_cast<int>(shortened.size()) < static_cast<int>(path.size()) ? shortened : path;
}

} // namespace korv
