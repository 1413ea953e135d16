// The drop-down menu and key bindings of one language, built from its menu file: an entry runs
// an editing command or a macro; one whose command or macro does not exist says so and does
// nothing, and its key binding is dropped.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>

class QAction;
class QMenu;

namespace korv {

class CLanguage;
struct MenuNode;

// The identifier of the entries that run nothing (their command or macro does not exist).
constexpr int kCmdNoSuchEntry = 33247;

// What an entry or a key binding runs: a macro when `macro` is not empty, else the command.
struct LanguageEntry {
    int command = 0;
    std::string macro;
};

struct LanguageKey {
    int key;
    int modifiers;
    LanguageEntry entry;
};

class LanguageMenu {
public:
    // A macro's command identifier by its name, 0 when there is no such macro.
    using MacroLookup = std::function<int(const std::string& name)>;
    using Runner = std::function<void(const LanguageEntry& entry)>;

    // `macros` may be empty: then no macro is found.
    LanguageMenu(const CLanguage& language, const MacroLookup& macros, Runner run);
    ~LanguageMenu();
    LanguageMenu(const LanguageMenu&) = delete;
    LanguageMenu& operator=(const LanguageMenu&) = delete;

    // The drop-down, titled by the menu file's root (the language's name when it has none).
    QMenu* Menu() const { return m_menu.get(); }
    QString Title() const;
    const std::string& LanguageName() const { return m_languageName; }
    // The bindings in file order.
    const std::vector<LanguageKey>& Keys() const { return m_keys; }
    // The binding of the key (a later one of the same key and modifiers wins), or nullptr. A
    // punctuation key is found without the Shift that typing its character may need.
    const LanguageKey* FindKey(int key, int modifiers) const;

private:
    void Build(const MenuNode& node, QMenu& into);
    LanguageEntry Resolve(const MenuNode& node) const;

    std::string m_languageName;
    MacroLookup m_macros;
    Runner m_run;
    std::unique_ptr<QMenu> m_menu;
    std::vector<LanguageKey> m_keys;
};

// A menu-bar title (with Qt's marks: "&&" is an ampersand) given an Alt mnemonic: as it is when
// it has one ("&Lang"); else with the mark before its first letter or digit that no other menu
// of the bar uses (`taken`: their mnemonic characters, lower case), or before the first one
// when all are taken.
QString TitleWithMnemonic(const QString& title, const QString& taken);

} // namespace korv
