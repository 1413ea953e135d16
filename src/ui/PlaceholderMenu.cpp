/*
 * Builds the placeholder button's menu from a fixed table, in which a pair of null entries marks a
 * separator, and wires each action to type its placeholder into the field.
 */
#include "ui/PlaceholderMenu.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>

namespace korv {

PlaceholderButton::PlaceholderButton(QLineEdit* field, QWidget* parent) : QToolButton(parent) {
    setText(">");
    setToolTip("Insert a placeholder");
    setObjectName("placeholderButton");
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    // Menu order: the document's four, the folder and configuration, the project's four.
    static const char* const kEntries[][2] = {
        {"File path", "%p"},
        {"File folder", "%f"},
        {"File name", "%n"},
        {"File extension", "%e"},
        {nullptr, nullptr},
        {"Current folder", "%c"},
        {"Current configuration", "%C"},
        {nullptr, nullptr},
        {"Project path", "%P"},
        {"Project folder", "%F"},
        {"Project name", "%N"},
        {"Project extension", "%E"},
    };
    // A guarded pointer: if the field is destroyed first, a chosen action does nothing and
    // Inserted is not emitted.
    QPointer<QLineEdit> target(field);
    for (const auto& entry : kEntries) {
        if (!entry[0]) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry[0]);
        const QString text = entry[1];
        connect(action, &QAction::triggered, this, [this, target, text] {
            if (!target)
                return;
            // QLineEdit::insert replaces any selected text; focus then goes back to the field for
            // further typing.
            target->insert(text);
            target->setFocus();
            emit Inserted();
        });
    }
    setMenu(menu);
}

} // namespace korv
