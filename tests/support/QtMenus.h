// Finding the main frame's menu items in the Qt tests, by the labels a user reads.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QStringList>

namespace korv::test {

// A label without the key shown after its tab.
inline QString MenuLabel(const QAction* action) {
    return action->text().section('\t', 0, 0);
}

// The first item labelled `text` in the menu or, depth first, in its submenus.
inline QAction* FindMenuItem(QMenu* menu, const QString& text) {
    for (QAction* item : menu->actions()) {
        if (MenuLabel(item) == text)
            return item;
        if (item->menu())
            if (QAction* found = FindMenuItem(item->menu(), text))
                return found;
    }
    return nullptr;
}

// A menu item by its path of labels ("&Edit/Ca&se/&Capitalise").
inline QAction* MenuItemAt(QMenuBar* bar, const QString& path) {
    const QStringList parts = path.split('/');
    QList<QAction*> level = bar->actions();
    for (int i = 0; i < parts.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* action : level)
            if (MenuLabel(action) == parts[i])
                found = action;
        if (!found || i + 1 == parts.size())
            return found;
        if (!found->menu())
            return nullptr;
        level = found->menu()->actions();
    }
    return nullptr;
}

} // namespace korv::test
