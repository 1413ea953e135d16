// The Preferences pages of features that arrive in a later version say so, and their settings
// are greyed out; the pages of what is built are not.
#include "settings/Preferences.h"
#include "support/QtEnvironment.h"
#include "ui/PreferencesSheet.h"

#include <QLabel>
#include <QTabWidget>

namespace korv {
namespace {

// Gathers the text of every label on the first tab titled `title`, one label per line, so a page's
// notice can be searched for. A title that matches no tab yields "(no such page)", which holds
// neither wording of the notice, so a misspelt page fails the check.
QString PageText(const PreferencesSheet& sheet, const QString& title) {
    for (int i = 0; i < sheet.Pages()->count(); ++i)
        if (sheet.Pages()->tabText(i) == title) {
            QString text;
            for (QLabel* label : sheet.Pages()->widget(i)->findChildren<QLabel*>())
                text += label->text() + "\n";
            return text;
        }
    return "(no such page)";
}

TEST(PreferencesLater, PagesOfFeaturesNotYetBuiltSaySoAndGreyTheirSettingsOut) {
    CPreferences prefs;
    PreferencesSheet sheet(prefs);
    struct Case {
        const char* page;
        std::vector<const char*> greyed;
        std::vector<const char*> usable;
    };
    const Case cases[] = {
        {"General",
         {"ReloadLastProject", "ReloadFtpFiles", "ProjectAutosort"},
         {"SingleInstance", "DisplayFullPath"}},
        {"FTP", {"FtpPopTransList"}, {"Ftp retries", "Ftp anonymous password", "Ftp timeout"}},
        {"Style", {"Control bar caption"}, {}},
        {"Print", {}, {"Printer Use View Font", "Print Line Nr", "Printer Font", "Print Colour"}},
        {"Tags", {}, {"Enabled", "Program", "Args", "Auto", "Period", "KbdDelay"}},
        {"Editor", {}, {"WordWrap", "LineWrap", "TabSize"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // A page must carry the notice when it has a greyed control or no usable one. "Style" has
        // both, so it needs the notice. "Print", "Tags" and "Editor" have usable controls and none
        // greyed, so they must not have it. The singular and plural wordings both count.
        const bool later = !c.greyed.empty() || c.usable.empty();
        EXPECT_EQ(PageText(sheet, c.page).contains("arrives in a later version") ||
                      PageText(sheet, c.page).contains("arrive in a later version"),
                  later);
        for (const char* name : c.greyed) {
            // ASSERT ends the whole test, not just this page, so a missing control never reaches
            // the isEnabled call.
            ASSERT_NE(sheet.ControlFor(name), nullptr) << name;
            EXPECT_FALSE(sheet.ControlFor(name)->isEnabled()) << name;
        }
        for (const char* name : c.usable) {
            ASSERT_NE(sheet.ControlFor(name), nullptr) << name;
            EXPECT_TRUE(sheet.ControlFor(name)->isEnabled()) << name;
        }
    }
}

} // namespace
} // namespace korv
