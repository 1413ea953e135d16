// The language menu: while the active document's language has a menu file, its drop-down stands
// in the menu bar before the Window menu and its key bindings come before the main keys.
#include "app/MainFrameLanguageMenu.h"
#include "app/MainFrame.h"

#include "app/ChildFrame.h"
#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "edit/KeyBindings.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "settings/Preferences.h"
#include "syntax/CLanguage.h"
#include "syntax/CLanguages.h"
#include "ui/KeyMap.h"
#include "ui/TextViewWidget.h"
#include "view/CTextView.h"
#include "view/EditState.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace korv {

void CMainFrame::CreateLanguageMenuCommands() {
    // The macro lookup may have come first.
    if (!m_languageMenus)
        m_languageMenus = std::make_unique<LanguageMenuState>();
    m_languageMenus->generation = Languages().Generation();
    QAction* reload = new QAction("Reload S&yntax Files", this);
    reload->setStatusTip("Reads the syntax files and their menu files again");
    connect(reload, &QAction::triggered, this, &CMainFrame::OnReloadSyntaxFiles);
    m_viewMenu->addAction(reload);
    m_languageMenus->reloadAction = reload;
}

void CMainFrame::RemoveLanguageMenu() {
    LanguageMenuState& state = *m_languageMenus;
    if (state.shownAction)
        menuBar()->removeAction(state.shownAction);
    state.shownAction = nullptr;
    state.shown = nullptr;
}

void CMainFrame::DropLanguageMenus() {
    RemoveLanguageMenu();
    m_languageMenus->built.clear();
    m_languageMenus->generation = Languages().Generation();
}

void CMainFrame::UpdateLanguageMenu() {
    if (!m_languageMenus || !m_windowMenu)
        return;
    LanguageMenuState& state = *m_languageMenus;
    // Menus built from languages that have been read again are gone with them.
    if (state.generation != Languages().Generation())
        DropLanguageMenus();
    const CTextDoc* doc = ActiveDocument();
    const CLanguage* language = doc ? doc->Language() : nullptr;
    LanguageMenu* wanted = nullptr;
    if (language && language->HasMenu()) {
        std::unique_ptr<LanguageMenu>& slot = state.built[language->Name()];
        if (!slot)
            slot = std::make_unique<LanguageMenu>(
                *language, state.macroLookup,
                [this](const LanguageEntry& entry) { RunLanguageEntry(entry); });
        wanted = slot.get();
    }
    if (wanted == state.shown)
        return;
    RemoveLanguageMenu();
    if (wanted) {
        QString taken;
        for (const QAction* top : menuBar()->actions()) {
            const QString text = top->text();
            const qsizetype mark = text.indexOf('&');
            if (mark >= 0 && mark + 1 < text.size())
                taken += text[mark + 1].toLower();
        }
        wanted->Menu()->setTitle(TitleWithMnemonic(wanted->Menu()->title(), taken));
        state.shownAction = menuBar()->insertMenu(m_windowMenu->menuAction(), wanted->Menu());
        state.shown = wanted;
    }
}

QMenu* CMainFrame::LanguageMenuShown() const {
    return m_languageMenus && m_languageMenus->shown ? m_languageMenus->shown->Menu() : nullptr;
}

void CMainFrame::SetMacroLookup(std::function<int(const std::string&)> lookup) {
    if (!m_languageMenus)
        m_languageMenus = std::make_unique<LanguageMenuState>();
    m_languageMenus->macroLookup = std::move(lookup);
    // Entries built without it said "(no such macro)".
    DropLanguageMenus();
    UpdateLanguageMenu();
}

void CMainFrame::RunLanguageEntry(const LanguageEntry& entry) {
    if (!entry.macro.empty()) {
        if (m_macroRunner)
            m_macroRunner(entry.macro);
        else
            ShowStatus(StrFormat("Macro '%s' not run: no macros are available", entry.macro.c_str()));
        return;
    }
    if (entry.command != 0 && entry.command != kCmdNoSuchEntry)
        RunEditCommand(entry.command);
}

bool CMainFrame::LanguageKeyEvent(QObject* watched, QEvent* event) {
    if (!m_languageMenus || !m_languageMenus->shown || m_languageMenus->shown->Keys().empty())
        return false;
    // Keys of this window only: dialogs and open menus keep their own.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    // A quoted key is typed, whatever it is bound to.
    if (auto* textView = qobject_cast<CTextViewWidget*>(widget))
        if (textView->Model() && textView->Model()->EditState().quoteNextKey)
            return false;
    int key = 0;
    int modifiers = 0;
    if (!TranslateKey(*static_cast<QKeyEvent*>(event), &key, &modifiers))
        return false;
    const LanguageKey* binding = m_languageMenus->shown->FindKey(key, modifiers);
    if (!binding)
        return false;
    // The override keeps the main keys' shortcuts from taking the key; the press runs it.
    event->accept();
    if (event->type() == QEvent::KeyPress)
        RunLanguageEntry(binding->entry);
    return true;
}

void CMainFrame::OnReloadSyntaxFiles() {
    // The menu and its keys go first: they come from what is about to be read again.
    DropLanguageMenus();
    std::vector<std::pair<CTextDoc*, std::string>> languages;
    for (CTextDoc* doc : Documents()) {
        languages.emplace_back(doc, doc->Language() ? doc->Language()->Name() : std::string());
        doc->SetLanguage(nullptr);
    }
    Languages().ReadAll(SyntaxFolder());
    const bool useSyntax = Prefs().UseSyntax();
    for (auto& [doc, name] : languages) {
        // A language chosen by hand stays when it is still defined.
        const CLanguage* language = nullptr;
        if (useSyntax && !name.empty())
            language = Languages().FindByName(name);
        if (useSyntax && !language && !doc->PathName().empty()) {
            std::string firstLine(doc->Buffer().LineCount() > 0 ? doc->Buffer().LineText(0)
                                                                : std::string_view());
            language = Languages().ChooseLanguage(doc->PathName(), &firstLine);
        }
        doc->SetLanguage(language);
        doc->RecolourAll();
    }
    for (CChildFrame* child : Children())
        child->View()->viewport()->update();
    UpdateStatusPanes();
    UpdateLanguageMenu();
}

} // namespace korv
