// The placeholder button of the command fields: a pop-up menu of the ten placeholders a command's
// arguments may hold ("File path" %p ... "Project extension" %E); choosing one types its text at
// the caret of the field.
#pragma once

#include <QToolButton>

class QLineEdit;

namespace korv {

class PlaceholderButton : public QToolButton {
    Q_OBJECT
public:
    explicit PlaceholderButton(QLineEdit* field, QWidget* parent = nullptr);

signals:
    // After a placeholder was typed into the field.
    void Inserted();
};

} // namespace korv
