/*
 * Shows the key rows in a three-column table under a filter box. Each change to the box hides
 * every row in which no column contains the trimmed text, ignoring case. ShownRows then counts the
 * rows left visible. The rows are copied into the table once, in the order given, so later changes
 * to the vector do not reach the dialog.
 */
#include "ui/KeysDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korv {

KeysDialog::KeysDialog(const std::vector<KeyRow>& rows, QWidget* parent)
    : QDialog(parent), m_filter(new QLineEdit(this)), m_table(new QTreeWidget(this)) {
    setWindowTitle("Keys");
    setObjectName("KeysDialog");
    m_filter->setPlaceholderText("Show only the keys whose row contains...");
    m_filter->setClearButtonEnabled(true);
    m_table->setColumnCount(3);
    m_table->setHeaderLabels({"Key", "Command", "Does"});
    m_table->setRootIsDecorated(false);
    m_table->setUniformRowHeights(true);
    for (const KeyRow& row : rows) {
        // Each item is parented to the table, which owns it. The description is also its tooltip,
        // so a long one cut off by the stretched column can still be read.
        auto* item = new QTreeWidgetItem(m_table, {row.keys, row.command, row.description});
        item->setToolTip(2, row.description);
    }
    m_table->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_table->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_filter);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(820, 520);
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString wanted = text.trimmed();
        for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = m_table->topLevelItem(i);
            // A blank filter shows every row, because `shown` starts true and the column loop
            // never runs. Example: "sel" keeps a row whose command is "SelectAll" and hides one
            // with no "sel" in any column.
            bool shown = wanted.isEmpty();
            for (int column = 0; column < 3 && !shown; ++column)
                shown = item->text(column).contains(wanted, Qt::CaseInsensitive);
            item->setHidden(!shown);
        }
    });
}

// Counts the rows the filter has not hidden, so the answer follows the last text typed.
int KeysDialog::ShownRows() const {
    int shown = 0;
    for (int i = 0; i < m_table->topLevelItemCount(); ++i)
        if (!m_table->topLevelItem(i)->isHidden())
            ++shown;
    return shown;
}

} // namespace korv
