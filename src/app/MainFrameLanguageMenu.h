// What the main frame keeps for the language menu (MainFrameLanguageMenu.cpp): the menus built
// so far, by language name, and the one the menu bar shows with its keys.
#pragma once

#include "ui/LanguageMenu.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class QAction;

namespace korv {

struct LanguageMenuState {
    std::map<std::string, std::unique_ptr<LanguageMenu>> built;
    // The language collection's generation they were built under.
    uint64_t generation = 0;
    LanguageMenu* shown = nullptr;
    // The menu bar's entry of the shown menu.
    QAction* shownAction = nullptr;
    LanguageMenu::MacroLookup macroLookup;
    QAction* reloadAction = nullptr;
};

} // namespace korv
