// The editor's file associations on a freedesktop system: which program opens files of an
// extension (its MIME type's default application), and making the editor that program and
// undoing it. What the editor changes is only ever in the user's folders: its desktop entry,
// MIME types of its own for extensions the system has none for, and the user's default
// applications; it remembers what each association replaced (in the settings store) so that
// removing it restores exactly that.
#pragma once

#include "platform/MimeGlobs.h"

#include <string>
#include <vector>

namespace korv {

class Registry;

// One extension's current association.
struct AssociationRecord {
    std::string extension; // ".c", or a whole name ("Makefile")
    std::string fileType;  // its MIME type; "" when the system has none
    std::string program;   // the program name of the default application; "" when none
};

class FileAssociations {
public:
    // `programPath`: the editor's program, which its desktop entry runs; `appName`: the name it
    // is known by (the program file's name). The bookkeeping lives in `store` under `keyPath`.
    FileAssociations(std::string programPath, std::string appName, Registry& store, std::string keyPath);

    const std::string& AppName() const { return m_appName; }
    // "korvanel.desktop".
    std::string DesktopId() const { return m_appName + ".desktop"; }
    // Where the editor's desktop entry is written ($XDG_DATA_HOME/applications).
    std::string DesktopEntryPath() const;

    // Reads the MIME database again (after a change by someone else).
    void Reload();
    AssociationRecord Read(const std::string& extension) const;
    // The MIME type the extension has or would be given when associated.
    std::string TypeFor(const std::string& extension) const;
    // The other extensions and names that share the type (a change of its default changes them
    // too).
    std::vector<std::string> SharingType(const std::string& extension) const;

    // Makes the editor open files of the extension: a MIME type of its own when the system has
    // none (described by `description`), the type in the editor's desktop entry, and only then
    // the type's default application in the user's list, the previous entry remembered. A step
    // that fails undoes the ones before it; false then, and `error` says what failed.
    bool Add(const std::string& extension, const std::string& description, std::string& error);
    // Undoes Add for the extension's type: the user's previous default back (when the editor is
    // still the default), the type out of the desktop entry (the entry removed with the last
    // one), the editor's own MIME type removed. Refuses (false) a type the editor did not
    // associate.
    bool Remove(const std::string& extension, std::string& error);
    // Whether the editor associated the extension's type itself (and can undo it).
    bool Added(const std::string& extension) const;

private:
    std::string RecordKey(const std::string& type) const;
    std::string OwnTypeFor(const std::string& extension) const;
    std::string PackagePath(const std::string& type) const;
    bool WriteDesktopEntry(const std::vector<std::string>& types) const;
    std::vector<std::string> DesktopEntryTypes() const;
    bool SetDesktopEntryType(const std::string& type, bool present) const;
    bool UpdateMimeDatabase() const;

    std::string m_programPath;
    std::string m_appName;
    Registry& m_store;
    std::string m_keyPath;
    MimeGlobs m_globs;
};

// Whether two extensions or names are the same to a pattern that ignores case ("Makefile" and
// "makefile").
bool SameFileName(const std::string& a, const std::string& b);

// The freedesktop MIME type the editor makes for an extension the system has none for:
// "text/x-" and the extension without its leading dots, followed by "file" ("text/x-pmacfile").
std::string MadeFileType(const std::string& extension);

} // namespace korv
