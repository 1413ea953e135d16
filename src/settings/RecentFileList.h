// A recent-file list as the File menu shows it: most recent first, a fixed number of entries,
// kept under its own key as numbered values ("File1", "File2", ... or "Project1", ...).
#pragma once

#include "platform/Registry.h"

#include <string>
#include <vector>

namespace korv {

class RecentFileList {
public:
    // `entryFormat` is a printf pattern with one "%d", numbered from 1.
    RecentFileList(std::string keyPath, std::string entryFormat, int size, int maxDisplayLength,
                   Registry* store = nullptr);

    // Puts the path first, taking it out from further down; the oldest drops off.
    void Add(const std::string& path);
    void Remove(int index);
    bool Read();
    // Rewrites the key with the entries in order.
    bool Write() const;

    int Size() const { return m_size; }
    const std::vector<std::string>& Entries() const { return m_entries; }
    // The entry shortened for the menu: the name alone for a file in `currentFolder`, else the
    // path with middle folders replaced by "..." until it fits the display length.
    std::string DisplayName(int index, const std::string& currentFolder) const;

private:
    Registry& Store() const;

    std::string m_keyPath;
    std::string m_entryFormat;
    int m_size;
    int m_maxDisplayLength;
    Registry* m_store;
    std::vector<std::string> m_entries;
};

// Shortens a path to at most `max` characters by replacing folders after the first with "...";
// the file name itself is never cut.
std::string AbbreviatePath(const std::string& path, int max);

} // namespace korv
