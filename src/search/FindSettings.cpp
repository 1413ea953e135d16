/*
 * Converts between the flag fields and the option mask, keeps the most-recent-first histories, and
 * moves both to and from a key of a settings store. Load reads each flag in place, then each
 * history from numbered values until a number is missing, turning find and replace texts that are
 * not valid UTF-8 into UTF-8. Save writes everything in one transaction and deletes numbered
 * values past the new end of each list. The kHistories table ties each value-name format to the
 * list it fills, so Load and Save walk the same five lists the same way. AppFindSettings gives one
 * shared instance, which the argument-less Load and Save tie to the program's store and search
 * key.
 */
#include "search/FindSettings.h"

#include "platform/Cp1252.h"
#include "platform/Format.h"
#include "platform/Registry.h"
#include "platform/RegistryKey.h"
#include "platform/Utf8.h"
#include "settings/SettingsKeys.h"

#include <algorithm>

namespace korv {

namespace {

// A printf-style value name paired with the member list it holds: "Find%d" with n = 3 names
// "Find3", an entry of findTexts.
struct HistoryName {
    const char* format;
    std::vector<std::string> FindSettings::*list;
};

constexpr HistoryName kHistories[] = {
    {"Find%d", &FindSettings::findTexts},          {"Replace%d", &FindSettings::replaceTexts},
    {"FileTypes%d", &FindSettings::fileTypes},     {"Folders%d", &FindSettings::folders},
    {"AddFolders%d", &FindSettings::addedFolders},
};

// Find and replace texts are kept as UTF-8. Older versions stored a text as the bytes of the
// document it was typed for: one that is not valid UTF-8 was Windows-1252 and is read as that.
std::string StoredText(std::string text) {
    if (IsValidUtf8(text))
        return text;
    // Twice the byte count is only an estimate of the UTF-8 size; append grows the string when a
    // character needs more.
    std::string utf8;
    utf8.reserve(text.size() * 2);
    for (const char c : text)
        AppendUtf8(utf8, Cp1252ToUnicode(static_cast<uint8_t>(c)));
    return utf8;
}

} // namespace

// Each true flag adds its bit: ignoreCase and down alone give 0x01 | 0x04 = 0x05.
int FindSettings::Mask() const {
    int mask = 0;
    if (ignoreCase)
        mask |= kFindIgnoreCase;
    if (wholeWord)
        mask |= kFindWholeWord;
    if (down)
        mask |= kFindDown;
    if (regex)
        mask |= kFindRegex;
    if (subFolders)
        mask |= kFindSubFolders;
    if (addFolders)
        mask |= kFindAddFolders;
    if (keepCase)
        mask |= kFindKeepCase;
    if (inSelection)
        mask |= kFindInSelection;
    return mask;
}

// Each flag is true when its bit is nonzero; bits outside these eight, such as kFindUtf8Text, are
// dropped.
void FindSettings::SetMask(int mask) {
    ignoreCase = mask & kFindIgnoreCase;
    wholeWord = mask & kFindWholeWord;
    down = mask & kFindDown;
    regex = mask & kFindRegex;
    subFolders = mask & kFindSubFolders;
    addFolders = mask & kFindAddFolders;
    keepCase = mask & kFindKeepCase;
    inSelection = mask & kFindInSelection;
}

void FindSettings::AddToHistory(std::vector<std::string>& history, const std::string& text) {
    if (text.empty())
        return;
    // Removing first and then inserting moves a repeated text to the front instead of listing it
    // twice: {"b", "a"} plus "a" gives {"a", "b"}.
    std::erase(history, text);
    history.insert(history.begin(), text);
    // The trim comes after the insert, so a full list loses its oldest entry.
    if (history.size() > static_cast<size_t>(kMaxHistory))
        history.resize(kMaxHistory);
}

void FindSettings::Load(Registry& store, const std::string& keyPath) {
    const RegistryKey key(store, keyPath);
    // The store keeps the opposite flag; seeding it from the current value means a missing
    // "MatchCase" leaves ignoreCase as it was.
    bool matchCase = !ignoreCase;
    key.ReadFlag("MatchCase", matchCase);
    ignoreCase = !matchCase;
    key.ReadFlag("WholeWord", wholeWord);
    key.ReadFlag("KeepCase", keepCase);
    key.ReadFlag("Regex", regex);
    key.ReadFlag("Down", down);
    key.ReadFlag("Subfolders", subFolders);
    key.ReadFlag("AddFolders", addFolders);
    for (const HistoryName& history : kHistories) {
        std::vector<std::string> entries;
        // Numbering starts at 1 and stops at the first gap: with Find1, Find2 and Find4 stored,
        // two entries are read.
        for (int n = 1;; ++n) {
            std::string text;
            if (!key.ReadText(StrFormat(history.format, n), text))
                break;
            // A store edited by hand may hold more than is ever written; the rest is ignored.
            if (static_cast<int>(entries.size()) < kMaxHistory)
                entries.push_back(history.list == &FindSettings::findTexts ||
                                          history.list == &FindSettings::replaceTexts
                                      ? StoredText(std::move(text))
                                      : std::move(text));
        }
        // A list that is not in the store at all keeps what the program already has.
        if (!entries.empty())
            this->*history.list = std::move(entries);
    }
}

bool FindSettings::Save(Registry& store, const std::string& keyPath) const {
    const RegistryKey key(store, keyPath);
    return store.RunInTransaction([&] {
        // The && chain stops at the first failed write, and a false ok also keeps the history
        // loops from writing.
        bool ok = key.WriteFlag("MatchCase", !ignoreCase) && key.WriteFlag("WholeWord", wholeWord) &&
                  key.WriteFlag("KeepCase", keepCase) && key.WriteFlag("Regex", regex) &&
                  key.WriteFlag("Down", down) && key.WriteFlag("Subfolders", subFolders) &&
                  key.WriteFlag("AddFolders", addFolders);
        for (const HistoryName& history : kHistories) {
            const std::vector<std::string>& entries = this->*history.list;
            const int count = std::min(static_cast<int>(entries.size()), kMaxHistory);
            for (int n = 1; ok && n <= count; ++n)
                ok = key.WriteText(StrFormat(history.format, n), entries[n - 1]);
            // Older entries past the new end would otherwise come back at the next load.
            for (int n = count + 1; ok; ++n) {
                RegistryValue old;
                // The value is only read to learn whether that number exists: five stored entries
                // and three new ones delete numbers 4 and 5 and stop at 6.
                if (!store.ReadValue(RegistryHive::CurrentUser, keyPath, StrFormat(history.format, n), old))
                    break;
                ok = key.DeleteValue(StrFormat(history.format, n));
            }
        }
        return ok;
    });
}

void FindSettings::Load() {
    Load(AppRegistry(), kSearchKey);
}

bool FindSettings::Save() const {
    return Save(AppRegistry(), kSearchKey);
}

// A function-local static, built on the first call.
FindSettings& AppFindSettings() {
    static FindSettings settings;
    return settings;
}

} // namespace korv
