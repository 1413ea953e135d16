// The file history: for every file the user has edited, the language, tab size, file type and
// bookmarks of the last edit, and the connection of a file opened from an FTP server. Most
// recently used first; kept in the settings store as one "File%d" sub-key per entry.
#pragma once

#include "platform/Registry.h"
#include "settings/SettingsKeys.h"

#include <memory>
#include <string>
#include <vector>

namespace korv {

class CPreferences;

struct FileListEntry {
    std::string path;
    std::string language;  // empty for none
    int tabSize = 0;       // 0: not recorded
    int format = 4;        // the file type; 4: not recorded
    std::string bookmarks; // zero-based line numbers, ascending, separated by ","
    std::string host;      // empty for a local file
    std::string user;
    std::string password; // plain in memory, enciphered in the store
    int transferType = 0;
};

// What the history takes from a document that has just been opened.
struct FileListSource {
    std::string path; // empty: an untitled document, which is not recorded
    std::string language;
    int tabSize = 0;
    // The connection of a document opened from an FTP server; host empty for a local file.
    std::string host;
    std::string user;
    std::string password;
    int transferType = 0;
};

class CFileList {
public:
    // nullptr: the program's store and preferences.
    explicit CFileList(Registry* store = nullptr, const CPreferences* preferences = nullptr);

    // Replaces the list with the entries stored under the key (remembered for Save), in the
    // order of the numbers in their names. Answers whether the key exists.
    bool Load(const std::string& keyPath = kFilesKey);
    // Rewrites the key with the first FileListSize entries, as one transaction: when any write
    // fails the stored history stays as it was and the answer is false. Entries beyond the size
    // stay in memory.
    bool Save();

    // Puts the document's entry at the head (made anew, or taken from where it was) with the
    // document's path, language, tab size and connection. nullptr for an untitled document.
    FileListEntry* Add(const FileListSource& document);
    // The entry with exactly this path (case counts), or nullptr.
    FileListEntry* Find(const std::string& path) const;
    void SetBookmarks(FileListEntry* entry, const std::string& bookmarks);

    const std::vector<std::unique_ptr<FileListEntry>>& Entries() const { return m_entries; }
    const std::string& KeyPath() const { return m_keyPath; }

private:
    Registry& Store() const;
    const CPreferences& Preferences() const;

    Registry* m_store;
    const CPreferences* m_preferences;
    std::string m_keyPath = kFilesKey;
    std::vector<std::unique_ptr<FileListEntry>> m_entries;
};

// The bookmark text of a set of lines: ascending, without repeats, "%d" joined by ",".
std::string BookmarkText(std::vector<int> lines);
// The lines of a bookmark text; anything that is not a line number is passed over.
std::vector<int> BookmarkLines(const std::string& text);

} // namespace korv
