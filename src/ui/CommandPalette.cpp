/*
 * Builds a dialog that lists palette entries in a three-column tree and narrows it as the user
 * types. Each row stores its entry's index in m_entries, so hiding rows never loses the link back
 * to the entry. The filter box keeps the keyboard focus, and an event filter passes the arrow and
 * page keys on to the list. Enter or a double click picks the current row. ApplyFilter runs at
 * construction and on every text change, and makes the first shown enabled row current, or none.
 * ChooseCurrent records the chosen entry and then accepts the dialog.
 */
#include "ui/CommandPalette.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korv {

CommandPalette::CommandPalette(std::vector<PaletteEntry> entries, QWidget* parent)
    : QDialog(parent), m_entries(std::move(entries)), m_filter(new QLineEdit(this)),
      m_list(new QTreeWidget(this)) {
    setWindowTitle("Commands");
    setObjectName("CommandPalette");
    m_filter->setPlaceholderText("Type part of a command's name or description");
    m_filter->setClearButtonEnabled(true);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({"Command", "Description", "Key"});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setFocusPolicy(Qt::NoFocus); // typing stays in the filter box
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const PaletteEntry& entry = m_entries[i];
        auto* item = new QTreeWidgetItem(m_list, {entry.name, entry.prompt, entry.keys});
        // Stores the entry's index so that ApplyFilter and ChooseCurrent can find the entry from
        // the row alone.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        item->setToolTip(1, entry.prompt);
        // A row without ItemIsEnabled is greyed, is never made current by ApplyFilter, and is
        // refused by ChooseCurrent.
        if (!entry.enabled)
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_filter);
    layout->addWidget(m_list);
    resize(760, 420);

    m_filter->installEventFilter(this);
    connect(m_filter, &QLineEdit::textChanged, this, &CommandPalette::ApplyFilter);
    connect(m_filter, &QLineEdit::returnPressed, this, &CommandPalette::ChooseCurrent);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        m_list->setCurrentItem(item);
        ChooseCurrent();
    });
    // An empty filter shows every row and makes the first enabled one current before the dialog
    // opens.
    ApplyFilter(QString());
    m_filter->setFocus();
}

bool CommandPalette::Matches(const PaletteEntry& entry, const QString& filter) {
    // Each word on its own, so that "toggle case" finds SelectionToggleCase.
    for (const QString& word : filter.split(' ', Qt::SkipEmptyParts))
        if (!entry.name.contains(word, Qt::CaseInsensitive) &&
            !entry.prompt.contains(word, Qt::CaseInsensitive))
            return false;
    // Also reached with no words at all, because an empty or all-space filter splits into nothing,
    // so such a filter matches every entry.
    return true;
}

void CommandPalette::ApplyFilter(const QString& filter) {
    QTreeWidgetItem* first = nullptr;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        const bool shown = Matches(m_entries[item->data(0, Qt::UserRole).toInt()], filter);
        item->setHidden(!shown);
        // Hidden and disabled rows are shown or skipped as they come, and only the first row that
        // is both shown and enabled becomes current.
        if (shown && !first && (item->flags() & Qt::ItemIsEnabled))
            first = item;
    }
    // When nothing is left, the current item is cleared, so Enter then beeps in ChooseCurrent.
    m_list->setCurrentItem(first);
    if (first)
        m_list->scrollToItem(first);
}

QStringList CommandPalette::ShownNames() const {
    QStringList names;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (!m_list->topLevelItem(i)->isHidden())
            names << m_list->topLevelItem(i)->text(0);
    return names;
}

void CommandPalette::ChooseCurrent() {
    QTreeWidgetItem* item = m_list->currentItem();
    // Beeps instead of accepting when no row is current, when the current row was filtered out, or
    // when it is disabled.
    if (!item || item->isHidden() || !(item->flags() & Qt::ItemIsEnabled)) {
        QApplication::beep();
        return;
    }
    // Points into m_entries, which is not changed after construction, so Chosen stays valid as
    // long as the dialog exists.
    m_chosen = &m_entries[item->data(0, Qt::UserRole).toInt()];
    accept();
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event) {
    // Up, Down and the page keys move through the list while the filter keeps the focus.
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Sends the key to the list so that its current row moves, and returning true keeps
            // the filter box from handling the key as well.
            QApplication::sendEvent(m_list, key);
            return true;
        default:
            break;
        }
    }
    // Every other key, and every event for other objects, goes on as usual.
    return QDialog::eventFilter(watched, event);
}

} // namespace korv
