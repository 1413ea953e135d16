/*
 * Builds a language's drop-down from the tree of its menu file. Build walks the nodes depth-first,
 * making a submenu of each node with children and an action of each leaf. Resolve maps each leaf
 * to a command identifier or a macro. A leaf whose binding parses is appended to m_keys in file
 * order, and FindKey searches those bindings from the end. Triggering an action hands its entry to
 * the runner given at construction. TitleWithMnemonic picks the Alt mark of a menu-bar title.
 */
#include "ui/LanguageMenu.h"

#include "edit/CommandRegistry.h"
#include "edit/KeyBindingText.h"
#include "edit/KeyBindings.h"
#include "syntax/CLanguage.h"
#include "syntax/MenuFile.h"
#include "ui/QtText.h"

#include <QAction>
#include <QMenu>

namespace korv {

LanguageMenu::LanguageMenu(const CLanguage& language, const MacroLookup& macros, Runner run)
    : m_languageName(language.Name()), m_macros(macros), m_run(std::move(run)),
      m_menu(std::make_unique<QMenu>()) {
    if (const MenuFile* file = language.MenuDefinition()) {
        m_menu->setTitle(Q(file->Root().name.empty() ? m_languageName : file->Root().name));
        Build(file->Root(), *m_menu);
    } else {
        m_menu->setTitle(Q(m_languageName));
    }
}

LanguageMenu::~LanguageMenu() = default;

QString LanguageMenu::Title() const {
    return m_menu->title();
}

// A macro name takes precedence: a leaf naming both a macro and a command is resolved only as a
// macro. An unknown macro gives command 0 with an empty macro, which Build treats as no such
// entry. Only positive identifiers count as found.
LanguageEntry LanguageMenu::Resolve(const MenuNode& node) const {
    LanguageEntry entry;
    if (!node.macro.empty()) {
        entry.command = m_macros ? m_macros(node.macro) : 0;
        if (entry.command > 0)
            entry.macro = node.macro;
        else
            entry.command = 0;
        return entry;
    }
    const int id = node.command.empty() ? -1 : Commands().IdFromName(node.command);
    entry.command = id > 0 ? id : 0;
    return entry;
}

void LanguageMenu::Build(const MenuNode& node, QMenu& into) {
    for (const auto& child : node.children) {
        if (!child->children.empty()) {
            QMenu* sub = into.addMenu(Q(child->name.empty() ? m_languageName : child->name));
            Build(*child, *sub);
            continue;
        }
        const LanguageEntry entry = Resolve(*child);
        QString label = Q(child->name);
        QAction* action = into.addAction(label);
        // An unresolved leaf keeps a visible, annotated action but gets no key binding and no
        // triggered connection, so choosing it runs nothing.
        if (entry.command == 0) {
            action->setText(label + (child->macro.empty() ? " (no such command)" : " (no such macro)"));
            action->setData(kCmdNoSuchEntry);
            continue;
        }
        action->setData(entry.command);
        int key = 0;
        int modifiers = 0;
        if (!child->keyBinding.empty() && ParseKeyBindingText(child->keyBinding, &key, &modifiers)) {
            m_keys.push_back({key, modifiers, entry});
            // The key is shown beside the label; the frame translates it (menus never see it as a
            // shortcut of their own, which would clash with the main keys it replaces).
            action->setText(label + "\t" + Q(KeyText(key, modifiers)));
        }
        // The entry is captured by value, and m_menu is the context object, so the connection ends
        // with the menu. `this` is used only to reach m_run.
        QObject::connect(action, &QAction::triggered, m_menu.get(), [this, entry] {
            if (m_run)
                m_run(entry);
        });
    }
}

const LanguageKey* LanguageMenu::FindKey(int key, int modifiers) const {
    auto find = [this](int k, int m) -> const LanguageKey* {
        for (auto it = m_keys.rbegin(); it != m_keys.rend(); ++it)
            if (it->key == k && it->modifiers == m)
                return &*it;
        return nullptr;
    };
    if (const LanguageKey* found = find(key, modifiers))
        return found;
    // Example: Shift+'?' with no binding of its own is retried as '?' without Shift. 'A'-'Z' and
    // digits are excluded, so Shift+A never falls back to A.
    const bool punctuation =
        key > ' ' && key < 127 && !(key >= 'A' && key <= 'Z') && !(key >= '0' && key <= '9');
    if (punctuation && (modifiers & kModShift))
        return find(key, modifiers & ~kModShift);
    return nullptr;
}

QString TitleWithMnemonic(const QString& title, const QString& taken) {
    // First pass: a title that already has a mark ('&' followed by anything but '&') is returned
    // unchanged. Each "&&" pair is stepped over as a plain ampersand.
    for (qsizetype i = 0; i + 1 < title.size(); ++i) {
        if (title[i] != '&')
            continue;
        if (title[i + 1] != '&')
            return title;
        ++i; // "&&" is a plain ampersand
    }
    QString marked = title;
    qsizetype first = -1;
    // Second pass: the mark goes before the first letter or digit whose lower case is not in
    // `taken`. Example: "Lang" with taken "l" gives "L&ang". When all are taken it goes before the
    // first letter or digit, and with none the title is returned unmarked.
    for (qsizetype i = 0; i < marked.size(); ++i) {
        if (marked[i] == '&') {
            ++i; // the second of "&&"
            continue;
        }
        if (!marked[i].isLetterOrNumber())
            continue;
        if (first < 0)
            first = i;
        if (!taken.contains(marked[i].toLower()))
            return marked.insert(i, '&');
    }
    return first < 0 ? marked : marked.insert(first, '&');
}

} // namespace korv
