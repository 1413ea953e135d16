// Go to line: asks for a line number between 1 and the document's line count.
#pragma once

#include <QDialog>

class QSpinBox;

namespace korv {

class GotoLineDialog : public QDialog {
    Q_OBJECT
public:
    // `current` and `count` count from 1.
    GotoLineDialog(int current, int count, QWidget* parent = nullptr);
    QSpinBox* LineBox() const { return m_line; }
    // The line chosen, counting from 1.
    int Line() const;

private:
    QSpinBox* m_line;
};

} // namespace korv
