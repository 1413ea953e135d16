// Help > Keys: the keys of the editor in a table (key, command, what it does) that narrows to
// the rows containing the typed text.
#pragma once

#include <QDialog>
#include <vector>

class QLineEdit;
class QTreeWidget;

namespace korv {

struct KeyRow {
    QString keys;
    QString command;
    QString description;
};

class KeysDialog : public QDialog {
    Q_OBJECT
public:
    explicit KeysDialog(const std::vector<KeyRow>& rows, QWidget* parent = nullptr);
    QLineEdit* FilterBox() const { return m_filter; }
    QTreeWidget* Table() const { return m_table; }
    int ShownRows() const;

private:
    QLineEdit* m_filter;
    QTreeWidget* m_table;
};

} // namespace korv
