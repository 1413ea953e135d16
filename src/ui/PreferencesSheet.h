// The "Preferences" property sheet: thirteen pages that edit a working copy of the preferences
// (every value, the three fonts, the colour items and the schemes). It opens on the page last
// used ("Active page" of "Prefs Dialog") and stores the page when it closes; Apply() hands the
// edited copy back.
#pragma once

#include "settings/Preferences.h"

#include <QDialog>
#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QFormLayout;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace korv {

class AssociationsPage;

class PreferencesSheet : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesSheet(CPreferences& prefs, QWidget* parent = nullptr);
    ~PreferencesSheet() override;

    // Copies the edited preferences into the program's (the caller saves and applies them).
    // Tells the user when the size of the recent-file list changed.
    void Apply();
    const CPreferences& Working() const { return m_work; }
    QTabWidget* Pages() const { return m_pages; }
    // The control that edits a stored value, by its name ("TabSize"); nullptr when none.
    QWidget* ControlFor(const std::string& valueName) const;

    // OK: confirms the file associations' changes first (AssociationsPage::Confirm).
    void accept() override;
    AssociationsPage* Associations() const { return m_associations; }

    static std::vector<std::string> PageTitles();
    // Every value name that a page edits.
    static std::vector<std::string> EditedValueNames();
    // "(system font)" for a font without a face, else "%s %dpt".
    static std::string FontDescription(const FontInfo& font);

    // The font a font button's dialog chose.
    void ChooseFont(FontRole role, const FontInfo& font);
    // The colour page's operations (its buttons call them).
    void SelectColourItem(int index);
    void SetItemForeground(uint32_t colour);
    void SetItemBackground(uint32_t colour);
    void SetAllBackgrounds();
    // By name: the user's scheme of that name before a built-in one. At: the position in the
    // scheme list (the list box's entries), which tells a user scheme from a built-in namesake.
    bool DeleteScheme(const std::string& name);
    bool DeleteSchemeAt(int index);
    void UseScheme(const std::string& name);
    void UseSchemeAt(int index);
    bool SaveSchemeAs(const std::string& name);

private:
    QWidget* BuildPage(const std::string& title);
    void AddFontRow(QWidget* page, QFormLayout* form, FontRole role, const char* label);
    QWidget* BuildColoursPage(QWidget* page, QFormLayout* form);
    void AddPrintStyle(QFormLayout* form);
    void RefreshColourItem();
    // `select`: the entry to show chosen; -1: the current scheme.
    void RefreshSchemes(int select = -1);
    void UpdateDeleteScheme();

    CPreferences& m_prefs;
    CPreferences m_work;
    QTabWidget* m_pages;
    std::map<std::string, QWidget*> m_controls;
    // The colour page.
    QListWidget* m_items = nullptr;
    QLabel* m_sample = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QCheckBox* m_underline = nullptr;
    QComboBox* m_schemes = nullptr;
    QPushButton* m_deleteScheme = nullptr;
    int m_item = 0;
    AssociationsPage* m_associations = nullptr;
};

} // namespace korv
