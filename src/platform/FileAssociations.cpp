/*
 * Associates file extensions with the editor on a freedesktop desktop. An extension's MIME type
 * comes from m_globs; when none is known, MadeFileType makes one up and it is declared in a
 * shared-mime-info package, followed by a run of update-mime-database. Add lists the type in the
 * editor's own desktop entry, stores in m_store under m_keyPath what it created and the user's
 * previous default, and then makes the editor the default; when a step fails, the earlier steps
 * are undone. Remove reads that record back to restore the default and delete what Add created,
 * and both call Reload so m_globs sees the change.
 */
#include "platform/FileAssociations.h"

#include "platform/DesktopEntry.h"
#include "platform/Format.h"
#include "platform/MimeApps.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/RegistryKey.h"
#include "platform/XdgFolders.h"
#include "platform/XmlEscape.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace korv {

namespace {

// The mark of a desktop entry the editor wrote for its associations.
constexpr char kOwnMark[] = "X-Korvanel-Associations";

// Splits a ";"-separated list and drops empty items: "a;b;" and "a;;b" both give a and b.
std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> items;
    std::stringstream parts(list);
    std::string item;
    while (std::getline(parts, item, ';'))
        if (!item.empty())
            items.push_back(item);
    return items;
}

// Runs a program with its output discarded; true when it ran and exited with 0.
bool RunQuietly(const std::vector<std::string>& words) {
    // argv points into `words`, which outlives both the exec in the child and the wait in the
    // parent. The list ends with nullptr, as execvp expects.
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // In the child only standard output and error go to /dev/null; if it cannot be opened, the
        // output is left as it is.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. The parent then sees exit code 127 and reports failure.
        _exit(127);
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other error counts as failure.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// Compares byte by byte, ignoring case as tolower sees it, so ".MD" matches ".md". The cast to
// unsigned char keeps tolower defined for bytes above 127.
bool SameFileName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string MadeFileType(const std::string& extension) {
    std::string name;
    // Leading dots are skipped. For an empty or all-dot extension, min turns npos into the size
    // and the name is empty. Examples: ".MD" gives "text/x-mdfile", ".c#" gives "text/x-c-file"
    // and ".." gives "text/x-file".
    for (char c : extension.substr(std::min(extension.find_first_not_of('.'), extension.size()))) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        const bool allowed =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        name += allowed ? c : '-';
    }
    return "text/x-" + name + "file";
}

FileAssociations::FileAssociations(std::string programPath, std::string appName, Registry& store,
                                   std::string keyPath)
    : m_programPath(std::move(programPath)), m_appName(std::move(appName)), m_store(store),
      m_keyPath(std::move(keyPath)) {
    m_globs.Load();
}

void FileAssociations::Reload() {
    m_globs.Load();
}

std::string FileAssociations::DesktopEntryPath() const {
    return XdgDataHome() + "/applications/" + DesktopId();
}

std::string FileAssociations::RecordKey(const std::string& type) const {
    // Each type has its own record under m_keyPath, for example m_keyPath\text/x-mdfile.
    return m_keyPath + "\\" + type;
}

std::string FileAssociations::PackagePath(const std::string& type) const {
    // The part after the slash names the package: "text/x-mdfile" gives "<appName>-x-mdfile.xml".
    // A type without a slash is used whole, because npos + 1 wraps to 0.
    std::string name = type.substr(type.find('/') + 1);
    return XdgDataHome() + "/mime/packages/" + m_appName + "-" + name + ".xml";
}

std::string FileAssociations::TypeFor(const std::string& extension) const {
    std::string type = m_globs.TypeOf(extension);
    return type.empty() ? MadeFileType(extension) : type;
}

AssociationRecord FileAssociations::Read(const std::string& extension) const {
    AssociationRecord record;
    record.extension = extension;
    // Only a type that is already known counts here; unlike TypeFor, no type is made up. An
    // unknown extension therefore answers a record with just the extension set.
    record.fileType = m_globs.TypeOf(extension);
    if (record.fileType.empty())
        return record;
    const std::string id = DefaultApplication(record.fileType);
    if (id.empty())
        return record;
    std::string text;
    // The program is the file name from the Exec line of the default application's desktop entry.
    // An unreadable entry, or one without Exec, leaves it empty.
    if (ReadWholeFile(FindDesktopEntry(id), text)) {
        const auto keys = ReadDesktopEntry(text);
        if (auto exec = keys.find("Exec"); exec != keys.end())
            record.program = DesktopExecProgramName(exec->second);
    }
    return record;
}

std::vector<std::string> FileAssociations::SharingType(const std::string& extension) const {
    const std::string type = m_globs.TypeOf(extension);
    std::vector<std::string> others;
    if (type.empty())
        return others;
    for (const std::string& name : m_globs.NamesOf(type))
        if (m_globs.TypeOf(name) == type && !SameFileName(name, extension))
            others.push_back(name);
    return others;
}

bool FileAssociations::Added(const std::string& extension) const {
    const std::string type = m_globs.TypeOf(extension);
    // An association counts as added only when its record exists in m_store; a default set by
    // other means does not count.
    return !type.empty() && RegistryKey(m_store, RecordKey(type)).Exists();
}

std::vector<std::string> FileAssociations::DesktopEntryTypes() const {
    std::string text;
    if (!ReadWholeFile(DesktopEntryPath(), text))
        return {};
    const auto keys = ReadDesktopEntry(text);
    auto types = keys.find("MimeType");
    return types == keys.end() ? std::vector<std::string>() : SplitList(types->second);
}

bool FileAssociations::WriteDesktopEntry(const std::vector<std::string>& types) const {
    std::string list;
    for (const std::string& type : types)
        list += type + ";";
    // Each type is followed by ";", giving for example "text/x-mdfile;text/plain;". %F makes the
    // desktop pass the chosen files, and the mark line is what later calls check to know the file
    // is the editor's.
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Korvanel\n"
                       "GenericName=Text Editor\n"
                       "Comment=Edit program sources and other text files\n"
                       "Exec=" +
                       DesktopExecArgument(m_programPath) +
                       " %F\n"
                       "Icon=korvanel\n"
                       "Terminal=false\n"
                       "Categories=Utility;TextEditor;\n"
                       "MimeType=" +
                       list + "\n" + kOwnMark + "=true\n";
    return WriteFileAtomically(DesktopEntryPath(), text);
}

bool FileAssociations::SetDesktopEntryType(const std::string& type, bool present) const {
    std::string text;
    // A missing file is accepted and starts from an empty list; an existing file without kOwnMark
    // is refused.
    if (ReadWholeFile(DesktopEntryPath(), text) && !ReadDesktopEntry(text).count(kOwnMark))
        return false; // the user's own entry of that name: not the editor's to change
    std::vector<std::string> types = DesktopEntryTypes();
    auto found = std::find(types.begin(), types.end(), type);
    if (present && found == types.end())
        types.push_back(type);
    else if (!present && found != types.end())
        types.erase(found);
    // The entry goes with the last type; otherwise it is written again, as the program may have
    // moved since.
    if (types.empty())
        return std::remove(DesktopEntryPath().c_str()) == 0 || !FileExists(DesktopEntryPath());
    return WriteDesktopEntry(types);
}

bool FileAssociations::UpdateMimeDatabase() const {
    return RunQuietly({"update-mime-database", XdgDataHome() + "/mime"});
}

bool FileAssociations::Add(const std::string& extension, const std::string& description, std::string& error) {
    std::string type = m_globs.TypeOf(extension);
    bool created = false;
    if (type.empty()) {
        type = MadeFileType(extension);
        // An extension starting with a dot becomes a suffix glob, so ".md" gives "*.md"; anything
        // else is matched as a whole file name.
        const std::string pattern = extension[0] == '.' ? "*" + extension : extension;
        const std::string package =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"" +
            XmlEscape(type) + "\">\n    <comment>" + XmlEscape(description) +
            "</comment>\n    <sub-class-of type=\"text/plain\"/>\n    <glob pattern=\"" + XmlEscape(pattern) +
            "\"/>\n  </mime-type>\n</mime-info>\n";
        if (!WriteFileAtomically(PackagePath(type), package)) {
            error = StrFormat("the file type %s could not be written", type.c_str());
            return false;
        }
        // If the database cannot be rebuilt, the package just written is removed and the database
        // is rebuilt again without it.
        if (!UpdateMimeDatabase()) {
            std::remove(PackagePath(type).c_str());
            UpdateMimeDatabase();
            error = StrFormat("the MIME database could not be updated for %s", type.c_str());
            return false;
        }
        created = true;
    }
    // Undoes the type step when a later step fails: a package this call wrote is removed and the
    // database rebuilt. In every case m_globs is reloaded.
    auto undoType = [&] {
        if (created) {
            std::remove(PackagePath(type).c_str());
            UpdateMimeDatabase();
        }
        Reload();
    };

    const std::vector<std::string> before = DesktopEntryTypes();
    // Remembered so that undoEntry takes the type out of the entry only when this call put it
    // there.
    const bool listed = std::find(before.begin(), before.end(), type) != before.end();
    if (!SetDesktopEntryType(type, true)) {
        undoType();
        error = StrFormat("the desktop entry %s could not be written", DesktopEntryPath().c_str());
        return false;
    }
    auto undoEntry = [&] {
        if (!listed)
            SetDesktopEntryType(type, false);
    };

    const RegistryKey record(m_store, RecordKey(type));
    // An existing record is left unchanged, so a second Add does not overwrite the previous
    // default saved by the first.
    const bool known = record.Exists();
    if (!known) {
        // What the association replaces, to be put back by Remove.
        const std::optional<std::string> previous = UserDefaultEntry(type);
        // The three values are written in one transaction, so Remove never finds a record with
        // only some of them.
        const bool saved = m_store.RunInTransaction([&] {
            return record.Create() && record.WriteFlag("Created", created) &&
                   record.WriteFlag("HadPrevious", previous.has_value()) &&
                   record.WriteText("Previous", previous.value_or(""));
        });
        if (!saved) {
            undoEntry();
            undoType();
            error = "the settings could not be written";
            return false;
        }
    }
    // The editor's desktop id becomes the user's default list for the type. On failure, a record
    // made by this call is deleted, then the entry and type steps are undone, in the reverse order
    // of doing them.
    if (!SetUserDefaultEntry(type, DesktopId() + ";")) {
        if (!known)
            record.Delete();
        undoEntry();
        undoType();
        error = StrFormat("%s could not be written", UserMimeAppsPath().c_str());
        return false;
    }
    // Reloads so that m_globs sees a type made by this call.
    Reload();
    return true;
}

bool FileAssociations::Remove(const std::string& extension, std::string& error) {
    const std::string type = m_globs.TypeOf(extension);
    const RegistryKey record(m_store, RecordKey(type));
    // Only an association with a record can be removed; an extension whose type is unknown is
    // refused as well.
    if (type.empty() || !record.Exists()) {
        error = StrFormat("it was not associated by %s", m_appName.c_str());
        return false;
    }
    bool created = false, hadPrevious = false;
    std::string previous;
    // The return values are not checked, so a missing value leaves false or an empty string.
    record.ReadFlag("Created", created);
    record.ReadFlag("HadPrevious", hadPrevious);
    record.ReadText("Previous", previous);
    // The user may have chosen another program since: that choice stays.
    const std::optional<std::string> now = UserDefaultEntry(type);
    // The previous default comes back only while the editor's id is still first in the user's
    // list. When there was no previous entry, nullopt is passed.
    if (now && SplitList(*now).size() > 0 && SplitList(*now)[0] == DesktopId()) {
        if (!SetUserDefaultEntry(type, hadPrevious ? std::optional<std::string>(previous) : std::nullopt)) {
            error = StrFormat("%s could not be written", UserMimeAppsPath().c_str());
            return false;
        }
    }
    if (!SetDesktopEntryType(type, false)) {
        error = StrFormat("the desktop entry %s could not be written", DesktopEntryPath().c_str());
        return false;
    }
    // The package is deleted only when Add made the type; a type that existed before is left as it
    // is.
    if (created) {
        std::remove(PackagePath(type).c_str());
        UpdateMimeDatabase();
    }
    // The record is deleted last, so a failure above leaves it in place and Remove can be tried
    // again.
    record.Delete();
    Reload();
    return true;
}

} // namespace korv
