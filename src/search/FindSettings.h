// The program's find settings: the option flags, the histories of searched and replacement
// texts (shared with find in files) and the count of the last replace-all; kept in the settings
// store under the "Search" key.
#pragma once

#include "search/FindOptions.h"

#include <string>
#include <vector>

namespace korv {

class Registry;

class FindSettings {
public:
    // At most this many entries of each history are written to the store (and kept in memory).
    static constexpr int kMaxHistory = 20;

    // One byte each, as the flags travel in the option mask.
    bool wholeWord = false;
    bool ignoreCase = true;
    bool keepCase = false;
    bool regex = false;
    bool down = true;
    bool subFolders = false;
    bool addFolders = false;
    bool inSelection = false;

    // Most recent first. The find and replace texts are UTF-8, as the user typed them, whatever
    // the encoding of the document they were used on (converted for a document at each use).
    std::vector<std::string> findTexts;
    std::vector<std::string> replaceTexts;
    std::vector<std::string> fileTypes;
    std::vector<std::string> folders;
    std::vector<std::string> addedFolders;

    int replaceCount = 0;
    bool lastSearchSucceeded = false;

    int Mask() const;
    void SetMask(int mask);
    // -1 becomes the settings' own mask; any other mask is returned as it is.
    int Resolve(int mask) const { return mask == kFindUseSettings ? Mask() : mask; }

    // Puts the text first in the history, taking out an equal entry further down; an empty text
    // is not kept.
    static void AddToHistory(std::vector<std::string>& history, const std::string& text);
    // The most recent find text, or "".
    std::string CurrentFindText() const { return findTexts.empty() ? std::string() : findTexts.front(); }

    // Reads the values under `keyPath` of the current user's hive; a missing value keeps its
    // current setting, and each history list is read from number 1 until a number is missing.
    void Load(Registry& store, const std::string& keyPath);
    // Writes the values and the histories (at most kMaxHistory entries each, older numbered
    // entries removed) as one transaction. False when the store failed (nothing was changed).
    bool Save(Registry& store, const std::string& keyPath) const;
    // The program's store under "Software\\Marrowby Software\\Korvanel\\Search".
    void Load();
    bool Save() const;
};

// The single instance for the whole program (main thread).
FindSettings& AppFindSettings();

} // namespace korv
