// The Preferences sheet: its thirteen pages, a control for every stored value, the working copy
// that Apply hands back, the page it opens on, and the questions and messages of its pages.
#include "ui/PreferencesSheet.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "settings/Preferences.h"
#include "settings/SettingsKeys.h"
#include "support/QtEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>

namespace korv {
namespace {

TEST(PreferencesSheet, ThirteenPagesInOrderEditingEveryValue) {
    CPreferences prefs;
    PreferencesSheet sheet(prefs);
    EXPECT_EQ(sheet.windowTitle(), "Preferences");
    std::vector<std::string> titles = {
        "General", "Files",  "File Associations", "Saving", "View",  "Style", "Tabbed MDI",
        "Text",    "Editor", "Colours",           "FTP",    "Print", "Tags"};
    ASSERT_EQ(sheet.Pages()->count(), 13);
    // Tab index i must carry titles[i]. The active-page test below relies on this order: index 8
    // is "Editor" and 11 is "Print".
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(sheet.Pages()->tabText(i).toStdString(), titles[static_cast<size_t>(i)]);
    std::vector<std::string> names = PreferencesSheet::EditedValueNames();
    // "UseSyntax" and "SyncLines" come from no field table but must still be edited. Every stored
    // name must be listed by EditedValueNames and must also have a control.
    std::vector<std::string> stored = {"UseSyntax", "SyncLines"};
    for (const PreferenceField& field : PreferenceFields())
        stored.push_back(field.name);
    for (const PreferenceField& field : TagsPreferenceFields())
        stored.push_back(field.name);
    for (const std::string& name : stored) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        EXPECT_NE(sheet.ControlFor(name), nullptr) << name;
    }
    // The three fonts are only required to have controls; they are not looked up in
    // EditedValueNames.
    for (const char* font : {"Font", "Printer Font", "OutputWnd Font"})
        EXPECT_NE(sheet.ControlFor(font), nullptr) << font;
}

TEST(PreferencesSheet, ControlsEditTheCopyAndApplyHandsItBack) {
    CPreferences prefs;
    PreferencesSheet sheet(prefs);
    // 5 is the tab size of a default-constructed CPreferences, as the check on prefs.TabSize()
    // before Apply confirms.
    EXPECT_EQ(qobject_cast<QSpinBox*>(sheet.ControlFor("TabSize"))->value(), 5);
    qobject_cast<QSpinBox*>(sheet.ControlFor("TabSize"))->setValue(8);
    qobject_cast<QCheckBox*>(sheet.ControlFor("SingleInstance"))->setChecked(true);
    qobject_cast<QLineEdit*>(sheet.ControlFor("BackupSuffix"))->setText(".old");
    qobject_cast<QComboBox*>(sheet.ControlFor("MTI location"))->setCurrentIndex(2);
    qobject_cast<QLineEdit*>(sheet.ControlFor("Program"))->setText("uctags");
    qobject_cast<QSpinBox*>(sheet.ControlFor("Period"))->setValue(90);
    auto* colour = qobject_cast<QRadioButton*>(sheet.ControlFor("Print Colour"));
    colour->click();
    // The controls edit the sheet's working copy, and `prefs` keeps its values until Apply writes
    // that copy back.
    EXPECT_EQ(prefs.TabSize(), 5); // nothing changes before Apply
    // The prompter records each message shown while it exists. An empty list proves that Apply
    // raised no notice, since the recent-file count was left alone.
    ScriptedPrompter prompter;
    sheet.Apply();
    EXPECT_TRUE(prompter.Texts().empty()); // the recent-file list kept its size
    EXPECT_EQ(prefs.TabSize(), 8);
    EXPECT_TRUE(prefs.SingleInstance());
    EXPECT_EQ(prefs.BackupSuffix(), ".old");
    EXPECT_EQ(prefs.MtiLocation(), 2);
    EXPECT_EQ(prefs.TagsProgram(), "uctags");
    EXPECT_EQ(prefs.TagsPeriod(), 90);
    EXPECT_TRUE(prefs.PrintColour());
    // Clicking the "Print Colour" radio button leaves pretty print off in the applied preferences.
    EXPECT_FALSE(prefs.PrettyPrint());

    // A second sheet starts from the preferences just applied. Changing only "MRUs" to 9 makes
    // Apply show exactly one notice: the new list size waits for the next start.
    PreferencesSheet again(prefs);
    qobject_cast<QSpinBox*>(again.ControlFor("MRUs"))->setValue(9);
    again.Apply();
    ASSERT_EQ(prompter.Texts().size(), 1u);
    EXPECT_EQ(prompter.Texts()[0],
              "The change to the size of the recent files list\nwill not take effect until the "
              "next time you start Korvanel");
}

TEST(PreferencesSheet, OpensOnTheActivePageAndStoresIt) {
    CPreferences prefs;
    // The page index is stored under the dialog's key before the sheet is built, so the sheet
    // opens on page 8.
    AppRegistry().WriteNumber(RegistryHive::CurrentUser, kPrefsDialogKey, "Active page", 8);
    {
        PreferencesSheet sheet(prefs);
        EXPECT_EQ(sheet.Pages()->currentIndex(), 8);
        sheet.Pages()->setCurrentIndex(11);
    }
    uint32_t page = 0;
    EXPECT_TRUE(AppRegistry().ReadNumber(RegistryHive::CurrentUser, kPrefsDialogKey, "Active page", page));
    EXPECT_EQ(page, 11u);
    // 99 is past the thirteen pages, so the sheet ignores it and opens on page 0.
    AppRegistry().WriteNumber(RegistryHive::CurrentUser, kPrefsDialogKey, "Active page", 99);
    PreferencesSheet sheet(prefs);
    EXPECT_EQ(sheet.Pages()->currentIndex(), 0);
}

TEST(PreferencesSheet, ColourItemsAndSchemes) {
    CPreferences prefs;
    PreferencesSheet sheet(prefs);
    sheet.SelectColourItem(2); // "Keyword"
    sheet.SetItemForeground(Rgb(1, 2, 3));
    sheet.SetItemBackground(Rgb(9, 9, 9));
    // The foreground and background setters act on the selected item, here index 2. The background
    // of 9,9,9 set on item 2 becomes the "current background" that SetAllBackgrounds spreads.
    EXPECT_EQ(sheet.Working().Colours()[2].foreground, Rgb(1, 2, 3));

    ScriptedPrompter prompter;
    prompter.Script(PromptAnswer::No);
    sheet.SetAllBackgrounds();
    // Answering No leaves every other item's background as it was, so item 0 still lacks 9,9,9.
    EXPECT_NE(sheet.Working().Colours()[0].background, Rgb(9, 9, 9));
    prompter.Script(PromptAnswer::Yes);
    sheet.SetAllBackgrounds();
    // The same question was asked twice, once for each call; the check uses the second.
    ASSERT_EQ(prompter.Texts().size(), 2u);
    EXPECT_EQ(prompter.Texts()[1],
              "This will set the background colour of all the\ncolour items to the current "
              "background colour\n\nSet the default background colour?");
    // Answering Yes copies 9,9,9 to all kColourItemCount items.
    for (int i = 0; i < kColourItemCount; ++i)
        EXPECT_EQ(sheet.Working().Colours()[i].background, Rgb(9, 9, 9)) << i;

    ASSERT_TRUE(sheet.SaveSchemeAs("Mine"));
    EXPECT_NE(sheet.Working().FindScheme("Mine"), nullptr);
    prompter.Clear();
    // A built-in scheme is refused without a question, so the cleared prompter stays empty.
    EXPECT_FALSE(sheet.DeleteScheme(kStandardColourSchemeName)); // built in: not even asked
    EXPECT_TRUE(prompter.Texts().empty());
    prompter.Script(PromptAnswer::Yes);
    EXPECT_TRUE(sheet.DeleteScheme("Mine"));
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"Do you really want to delete scheme 'Mine'?"});
    EXPECT_EQ(sheet.Working().FindScheme("Mine"), nullptr);

    sheet.UseScheme(kStandardColourSchemeName);
    // Using the standard scheme replaces item 2's foreground of 1,2,3 with the scheme's own. Apply
    // then records that scheme as the current one.
    EXPECT_EQ(sheet.Working().Colours()[2].foreground, Rgb(0, 0, 255));
    sheet.Apply();
    EXPECT_EQ(prefs.CurrentScheme(), kStandardColourSchemeName);
}

// A user scheme may carry a built-in scheme's name: both are listed, and the list's buttons use
// and delete the one chosen, not the first of that name.
TEST(PreferencesSheet, AUserSchemeNamedLikeABuiltInOneIsUsedAndDeletedFromTheList) {
    CPreferences prefs;
    PreferencesSheet sheet(prefs);
    sheet.SelectColourItem(2); // "Keyword"
    sheet.SetItemForeground(Rgb(1, 2, 3));
    // Saving under the built-in name adds a user entry rather than replacing the built-in one. The
    // list then holds three entries, with the new one selected at index 2.
    ASSERT_TRUE(sheet.SaveSchemeAs(kStandardColourSchemeName));
    auto* list = sheet.findChild<QComboBox*>("schemes");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentIndex(), 2); // the scheme just saved
    QPushButton* use = nullptr;
    QPushButton* remove = nullptr;
    // The buttons are found by their captions, & mnemonic markers included.
    for (QPushButton* button : sheet.findChildren<QPushButton*>()) {
        if (button->text() == "U&se")
            use = button;
        if (button->text() == "&Delete")
            remove = button;
    }
    ASSERT_TRUE(use && remove);

    list->setCurrentIndex(1); // the built-in one
    // Delete is disabled while a built-in entry is selected and enabled for a user entry. Use
    // applies whichever entry is selected, so the two identical names give different colours for
    // item 2.
    EXPECT_FALSE(remove->isEnabled());
    use->click();
    EXPECT_EQ(sheet.Working().Colours()[2].foreground, Rgb(0, 0, 255));
    list->setCurrentIndex(2); // the user's
    EXPECT_TRUE(remove->isEnabled());
    use->click();
    EXPECT_EQ(sheet.Working().Colours()[2].foreground, Rgb(1, 2, 3));

    ScriptedPrompter prompter;
    prompter.Script(PromptAnswer::Yes);
    list->setCurrentIndex(2);
    // Delete removes only the selected user entry after asking by name. Two schemes remain, with
    // the built-in one at index 1, and Apply carries that reduced list back.
    remove->click();
    EXPECT_EQ(prompter.Texts(),
              std::vector<std::string>{"Do you really want to delete scheme 'Korvanel Standard'?"});
    ASSERT_EQ(sheet.Working().Schemes().size(), 2u);
    EXPECT_TRUE(sheet.Working().Schemes()[1].builtIn);
    sheet.Apply();
    EXPECT_EQ(prefs.Schemes().size(), 2u);
}

TEST(PreferencesSheet, FontDescriptions) {
    FontInfo font;
    font.name = "Courier New";
    font.height = -13;
    // The description is the font name followed by its size in points. An empty name replaces the
    // whole text with "(system font)".
    EXPECT_EQ(PreferencesSheet::FontDescription(font), "Courier New 10pt");
    font.name.clear();
    EXPECT_EQ(PreferencesSheet::FontDescription(font), "(system font)");
}

} // namespace
} // namespace korv
