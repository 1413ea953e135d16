/*
 * Gives an editable combo its own Enter and Escape: Enter trims the text, adds it to the top of
 * the list when absent and emits JumpWanted; Escape emits EscapePressed. Other keys keep
 * QComboBox's behaviour.
 */
#include "ui/TagsCombo.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace korv {

TagsCombo::TagsCombo(QWidget* parent) : QComboBox(parent) {
    setObjectName("TagsCombo");
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setToolTip("Tags selector");
    setMinimumContentsLength(20);
}

void TagsCombo::keyPressEvent(QKeyEvent* event) {
    // Enter is consumed even when the trimmed text is empty, in which case nothing is emitted.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QString name = currentText().trimmed();
        if (!name.isEmpty()) {
            // An exact match already in the list is not added again, so the list stays free of
            // duplicates.
            if (findText(name) < 0)
                insertItem(0, name);
            emit JumpWanted(name);
        }
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        emit EscapePressed();
        return;
    }
    QComboBox::keyPressEvent(event);
}

} // namespace korv
