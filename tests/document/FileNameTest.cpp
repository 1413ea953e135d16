// A file's name as the document's title, its autosave file and its backup see it: all three split
// a path the same way, at "/" only.
#include "document/AutosaveName.h"
#include "document/BackupPath.h"
#include "document/CTextDoc.h"
#include "platform/Paths.h"
#include "settings/Preferences.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

TEST(FileNames, TitlesAutosaveAndBackupNamesSplitAtSlashOnly) {
    const struct {
        const char* path;
        const char* name;   // the title, and the name the other two frame
        const char* folder; // where the autosave and backup files go
    } cases[] = {
        {"/src/main.c", "main.c", "/src"},
        {"/main.c", "main.c", "/"},
        {"a:b.c", "a:b.c", ""},
        {"dir/a:b.c", "a:b.c", "dir"},
        {"/home/u/C:\\x\\y.c", "C:\\x\\y.c", "/home/u"},
        {"C:\\x\\y.c", "C:\\x\\y.c", ""},
        {"/d/back\\slash:colon", "back\\slash:colon", "/d"},
        {"/a.b/#notes#", "#notes#", "/a.b"},
    };
    CPreferences preferences; // backups beside the file, named "<name>.bak"
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string name = c.name;
        EXPECT_EQ(FileNamePart(c.path), name);
        CTextDoc doc;
        doc.SetPathName(c.path);
        EXPECT_EQ(doc.Title(), name);
        EXPECT_EQ(AutosavePathFor(c.path, "ignored"), JoinPath(c.folder, "#" + name + "#"));
        EXPECT_EQ(IsAutosaveFileName(c.path), name.size() > 3 && name.front() == '#' && name.back() == '#');
        const std::string backupFolder = *c.folder ? std::string(c.folder) : CurrentFolder();
        EXPECT_EQ(BackupPathFor(c.path, preferences, false),
                  JoinPath(backupFolder, preferences.BackupPrefix() + name + preferences.BackupSuffix()));
    }
}

} // namespace
} // namespace korv
