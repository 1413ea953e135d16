/*
 * Turns selections and listings into the texts of the FTP dialogs, and reads permission bits from
 * a UNIX attribute column; each function stands alone and none keeps state.
 */
#include "ftp/FtpDialogTexts.h"

#include "platform/Format.h"

#include <algorithm>

namespace korv {

std::string FtpDeleteConfirmation(const std::vector<std::string>& directories,
                                  const std::vector<std::string>& files) {
    std::string text;
    int count = 0;
    for (const std::string& name : directories) {
        // The eleventh name adds "..." and ends the list, so at most ten directories are shown;
        // the same cap holds for files below.
        if (++count > 10) {
            text += "...";
            break;
        }
        if (count == 1)
            text += directories.size() == 1 ? "This will permanently delete the directory...\n"
                                            : "This will permanently delete the directories...\n";
        else
            text += "\n";
        text += "   " + name;
    }
    // Singular or plural follows the full count of directories, not the ten shown: one directory
    // "a" and no files gives "...the directory...\n   a\n\nand all its files and
    // sub-directories.\n\nDelete?".
    if (count > 0)
        text += directories.size() == 1 ? "\n\nand all its files and sub-directories"
                                        : "\n\nand all their files and sub-directories";
    int fileCount = 0;
    for (const std::string& name : files) {
        if (++fileCount > 10) {
            text += "...";
            break;
        }
        // Text already started means directories came first, so the first file opens a "plus the
        // files" part instead of its own heading.
        if (!text.empty())
            text += fileCount == 1 ? ",\nplus the files...\n" : "\n";
        else
            text += "This will permanently delete the files...\n";
        text += "   " + name;
    }
    if (fileCount == 0)
        text += ".";
    text += "\n\nDelete?";
    return text;
}

std::string FtpNewDirectoryName(const std::vector<FtpDirEntry>& entries) {
    auto taken = [&](const std::string& name) {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const FtpDirEntry& e) { return e.name == name; });
    };
    std::string name = "NewDirectory";
    // Each candidate is checked against every entry by exact name: entries "NewDirectory" and
    // "NewDirectory1" give "NewDirectory2".
    for (int n = 1; taken(name); ++n)
        name = "NewDirectory" + std::to_string(n);
    return name;
}

std::string FtpFilesNotFoundText(const std::vector<std::string>& missing) {
    std::string names;
    for (const std::string& name : missing)
        names += (names.empty() ? "" : ", ") + name;
    const char* plural = missing.size() > 1 ? "s" : "";
    return StrFormat("File%s not found...\n\n%s\nPlease check the filename%s", plural, names.c_str(), plural);
}

std::string FtpTlsFailedText(const std::string& site, const std::string& reason) {
    return StrFormat("FTP over TLS with '%s' could not start; nothing was sent in clear.\n%s", site.c_str(),
                     reason.c_str());
}

int FtpModeOfAttributes(const std::string& attributes) {
    if (attributes.size() < 10)
        return -1;
    int mode = 0;
    // Characters 1 to 9 are the three rwx triplets and position i sets bit 8-i, so "-rwxr-x---"
    // gives 0400|0200|0100|040|010 = 0750; a lower-case "s" or "t" counts as set.
    for (int i = 0; i < 9; ++i) {
        // "S" and "T" stand for set-id and sticky bits without the execute bit beneath them.
        const char c = attributes[static_cast<size_t>(i) + 1];
        if (c != '-' && c != 'S' && c != 'T')
            mode |= 1 << (8 - i);
    }
    return mode;
}

} // namespace korv
