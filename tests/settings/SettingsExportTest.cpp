/*
 * Round-trips saved preferences and file history through the registry's text form. Values are
 * saved to one in-memory store, exported with ExportRegistryText and imported into an empty store.
 * New CPreferences and CFileList objects then load there and must match the originals.
 */
#include "document/FileList.h"
#include "platform/Registry.h"
#include "platform/RegistryText.h"
#include "settings/Preferences.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

// Preferences and file history saved, exported as text, imported into another store and loaded
// there: nothing changes on the way, the enciphered password included.
TEST(SettingsExport, PreferencesAndHistorySurviveTheTextForm) {
    auto source = Registry::OpenInMemory();
    CPreferences prefs(source.get());
    PreferenceValues& values = prefs.EditValues();
    values.tabSize = 3;
    // Quotes and a trailing backslash exercise the text form's escaping.
    values.backupDir = "/home/me/backups \"old\"\\";
    values.ftpAnonymousPassword = "";
    values.useSyntax = false;
    // A negative sync count is stored as an unsigned number and must come back as -1.
    values.syncLines = -1;
    prefs.SetFont(FontRole::Printer, FontInfo{"DejaVu Sans Mono", -12, 0, 700, 1, 49});
    ColourTable colours = prefs.Colours();
    colours[4] = ColourItem{Rgb(1, 2, 3), Rgb(4, 5, 6), 1, 1, 1};
    prefs.SetColours(colours);
    prefs.SaveScheme("Night");
    prefs.SetCurrentScheme("Night");
    ASSERT_TRUE(prefs.Save());

    CFileList history(source.get(), &prefs);
    FileListSource ftp;
    ftp.path = "/pub/a.c";
    ftp.language = "C/C++";
    ftp.tabSize = 3;
    ftp.host = "ftp.example.org";
    ftp.user = "me";
    // The length argument keeps the embedded NUL; the newline and the 0xFF byte must also survive
    // the text form.
    ftp.password = std::string("pa\0ss\n\xff", 7);
    history.Add(ftp);
    history.SetBookmarks(history.Find("/pub/a.c"), "1,5");
    ASSERT_TRUE(history.Save());

    std::string text = ExportRegistryText(*source);
    auto copy = Registry::OpenInMemory();
    std::string error;
    // On failure the importer's error message is printed.
    ASSERT_TRUE(ImportRegistryText(*copy, text, &error)) << error;

    CPreferences loaded(copy.get());
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.Values(), prefs.Values());
    EXPECT_EQ(loaded.Font(FontRole::Printer), prefs.Font(FontRole::Printer));
    EXPECT_EQ(loaded.Colours(), prefs.Colours());
    // The two built-in schemes plus the saved Night.
    ASSERT_EQ(loaded.Schemes().size(), 3u);
    EXPECT_EQ(loaded.Schemes()[2].items, prefs.Schemes()[2].items);
    EXPECT_EQ(loaded.CurrentScheme(), "Night");

    CFileList loadedHistory(copy.get(), &loaded);
    ASSERT_TRUE(loadedHistory.Load());
    ASSERT_EQ(loadedHistory.Entries().size(), 1u);
    const FileListEntry& entry = *loadedHistory.Entries()[0];
    EXPECT_EQ(entry.password, ftp.password);
    EXPECT_EQ(entry.bookmarks, "1,5");
    EXPECT_EQ(entry.host, "ftp.example.org");
}

} // namespace
} // namespace korv
