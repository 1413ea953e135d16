/*
 * Keeps the file history in memory as owned entries, most recent first, and moves it to and from
 * the settings store. Load reads the "File%d" sub-keys in number order, dropping entries without a
 * path and repeated paths. Save deletes the key and rewrites it from File0 in one transaction. Add
 * moves an entry to the head or creates one there. Passwords pass through a cipher keyed with the
 * profile key in both directions. BookmarkText and BookmarkLines convert line numbers to and from
 * the stored comma list.
 */
#include "document/FileList.h"

#include "platform/PasswordCipher.h"
#include "platform/RegistryKey.h"
#include "platform/Trace.h"
#include "settings/Preferences.h"

#include <algorithm>
#include <climits>
#include <set>
#include <strings.h>

namespace korv {
namespace {

// Save writes no "Format" value for an entry of this file type.
constexpr int kDosFormat = 1;

// The number of a "File%d" sub-key, or -1 for a name of another form.
long long EntryNumber(const std::string& name) {
    // The prefix matches in any case and must be followed by at least one digit: "file12" gives
    // 12, while "File" and "File1a" give -1.
    if (name.size() < 5 || strncasecmp(name.c_str(), "File", 4) != 0)
        return -1;
    long long number = 0;
    for (size_t i = 4; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        // Clamped at INT_MAX, so a long run of digits cannot overflow.
        number = std::min(number * 10 + (name[i] - '0'), static_cast<long long>(INT_MAX));
    }
    return number;
}

} // namespace

CFileList::CFileList(Registry* store, const CPreferences* preferences)
    : m_store(store), m_preferences(preferences) {}

Registry& CFileList::Store() const {
    return m_store ? *m_store : AppRegistry();
}

const CPreferences& CFileList::Preferences() const {
    return m_preferences ? *m_preferences : Prefs();
}

bool CFileList::Load(const std::string& keyPath) {
    // The path is kept even when the key is missing, so a later Save writes there.
    m_keyPath = keyPath;
    m_entries.clear();
    RegistryKey key(Store(), m_keyPath);
    if (!key.Exists())
        return false;
    std::vector<std::pair<long long, std::string>> numbered;
    for (const std::string& name : key.SubKeyNames()) {
        long long number = EntryNumber(name);
        if (number >= 0)
            numbered.emplace_back(number, name);
    }
    // Stable, so names with the same number ("File1", "File01") keep the order the store gave
    // them; the first of these with a new path is the one kept.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Save enciphers with the same profile key, so the stored password round-trips.
    PasswordCipher cipher(PasswordCipher::kProfileKey);
    std::set<std::string> seen;
    for (const auto& [number, name] : numbered) {
        RegistryKey sub = key.SubKey(name);
        auto entry = std::make_unique<FileListEntry>();
        // An entry without a path, or a second one for a path, would only shadow the first.
        if (!sub.ReadText("Path", entry->path) || entry->path.empty() || !seen.insert(entry->path).second)
            continue;
        sub.ReadText("Language", entry->language);
        sub.ReadInt("TabSize", entry->tabSize);
        sub.ReadInt("Format", entry->format);
        sub.ReadText("Bookmarks", entry->bookmarks);
        sub.ReadText("Host", entry->host);
        sub.ReadText("User", entry->user);
        std::string stored;
        if (sub.ReadText("Password", stored))
            entry->password = cipher.Decipher(stored);
        sub.ReadInt("Transfer Type", entry->transferType);
        m_entries.push_back(std::move(entry));
    }
    return true;
}

bool CFileList::Save() {
    Registry& store = Store();
    RegistryKey key(store, m_keyPath);
    const int tabSize = Preferences().TabSize();
    // A negative list size counts as 0: the key is then deleted and nothing is rewritten.
    const size_t limit = static_cast<size_t>(std::max(Preferences().FileListSize(), 0));
    PasswordCipher cipher(PasswordCipher::kProfileKey);
    bool ok = store.RunInTransaction([&] {
        // Deleting first drops sub-keys beyond the new count and renumbers the rest from File0; a
        // failure here ends the transaction with false.
        if (!key.Delete())
            return false;
        for (size_t i = 0; i < m_entries.size() && i < limit; ++i) {
            const FileListEntry& entry = *m_entries[i];
            RegistryKey sub = key.SubKey("File" + std::to_string(i));
            // Tab size and format are written only when they differ from the preferences' tab size
            // and the DOS type, so an entry that matches these stores neither.
            bool written = sub.WriteText("Path", entry.path) && sub.WriteText("Language", entry.language) &&
                           (entry.tabSize == tabSize || sub.WriteInt("TabSize", entry.tabSize)) &&
                           (entry.format == kDosFormat || sub.WriteInt("Format", entry.format)) &&
                           sub.WriteText("Bookmarks", entry.bookmarks);
            // The connection is written only for a remote file; a local entry stores no host, user
            // or password.
            if (written && !entry.host.empty())
                written = sub.WriteText("Host", entry.host) && sub.WriteText("User", entry.user) &&
                          sub.WriteText("Password", cipher.Encipher(entry.password)) &&
                          sub.WriteInt("Transfer Type", entry.transferType);
            if (!written)
                return false;
        }
        return true;
    });
    // The store's own error goes to the trace; the caller gets only false.
    if (!ok)
        Trace("CFileList::Save failed: %s\n", store.LastError().c_str());
    return ok;
}

FileListEntry* CFileList::Add(const FileListSource& document) {
    if (document.path.empty())
        return nullptr;
    std::unique_ptr<FileListEntry> entry;
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const auto& existing) { return existing->path == document.path; });
    // An existing entry is taken out and reused, so its format and bookmarks survive the move to
    // the head.
    if (found != m_entries.end()) {
        entry = std::move(*found);
        m_entries.erase(found);
    } else {
        entry = std::make_unique<FileListEntry>();
    }
    entry->path = document.path;
    entry->language = document.language;
    entry->tabSize = document.tabSize;
    // A local document leaves any connection the entry already had.
    if (!document.host.empty()) {
        entry->host = document.host;
        entry->user = document.user;
        entry->password = document.password;
        entry->transferType = document.transferType;
    }
    Trace("CFileList::Add ('%s')\n", entry->path.c_str());
    // The returned pointer stays valid while the entry is in the list, because only the owning
    // unique_ptrs move when the list reorders.
    m_entries.insert(m_entries.begin(), std::move(entry));
    return m_entries.front().get();
}

FileListEntry* CFileList::Find(const std::string& path) const {
    for (const auto& entry : m_entries)
        if (entry->path == path)
            return entry.get();
    return nullptr;
}

void CFileList::SetBookmarks(FileListEntry* entry, const std::string& bookmarks) {
    if (entry)
        entry->bookmarks = bookmarks;
}

// Takes the vector by value so it can sort its own copy; negatives are dropped. Example: {5, -1,
// 2, 5} gives "2,5".
std::string BookmarkText(std::vector<int> lines) {
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::string text;
    for (int line : lines) {
        if (line < 0)
            continue;
        if (!text.empty())
            text += ",";
        text += std::to_string(line);
    }
    return text;
}

std::vector<int> BookmarkLines(const std::string& text) {
    std::vector<int> lines;
    size_t start = 0;
    // Runs once past the last comma too, so a trailing field is examined even when it is empty; an
    // empty text yields no lines.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        size_t first = text.find_first_not_of(" \t", start);
        // Spaces and tabs around a field are trimmed; a blank field can put `first` past its
        // comma, which the check below rejects.
        size_t last = text.find_last_not_of(" \t", end == 0 ? 0 : end - 1);
        if (first != std::string::npos && first < end && last != std::string::npos && last >= first) {
            long long value = 0;
            bool digits = true;
            for (size_t i = first; i <= last && digits; ++i) {
                digits = text[i] >= '0' && text[i] <= '9';
                // Capped at INT_MAX + 1, so an oversized number stays above INT_MAX and is refused
                // below rather than wrapping.
                value = std::min(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
            }
            // Example: " 3, x,7 ,-2,3" gives 3 and 7, since "x" and "-2" are not all digits.
            if (digits && value <= INT_MAX)
                lines.push_back(static_cast<int>(value));
        }
        start = end + 1;
    }
    // Sorted and made unique, so a hand-edited text ends up in the same form BookmarkText writes.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

} // namespace korv
