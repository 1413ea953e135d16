/*
 * Builds the find dialog on SearchDialogBase's shared widgets. The text box, options and direction
 * sit in a grid beside a column holding Find and an added Mark all button. Button state is
 * extended so Mark all follows the same Ready() rule as the base's buttons.
 */
#include "ui/FindDialog.h"

#include "edit/FindCommands.h"
#include "search/FindTexts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korv {

FindDialog::FindDialog(CTextView* view, QWidget* parent, FindSettings* settings)
    : SearchDialogBase("Find text...", view, parent, settings) {
    m_markAll = new QPushButton("&Mark all", this);

    auto* grid = new QGridLayout;
    grid->addWidget(FindLabel(), 0, 0);
    grid->addWidget(FindBox(), 0, 1, 1, 2);
    grid->addLayout(Options(), 1, 0, 1, 2);
    grid->addWidget(Direction(), 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FindButton());
    buttons->addWidget(m_markAll);
    Arrange(grid, buttons);

    connect(m_markAll, &QPushButton::clicked, this, [this] { OnMarkAll(); });
    LoadChoices();
    UpdateButtons();
}

FindDialog::~FindDialog() = default;

// The base updates its own buttons first; Mark all is then enabled under the same condition.
void FindDialog::UpdateButtons() {
    SearchDialogBase::UpdateButtons();
    m_markAll->setEnabled(Ready());
}

// Answers 0 with no view, or when FindBytes cannot produce the bytes to search for. A run that
// marks nothing puts the cannot-find message in the dialog's status; any match clears it.
int FindDialog::OnMarkAll() {
    if (!View())
        return 0;
    const int mask = SearchMask();
    std::string text;
    if (!FindBytes(text))
        return 0;
    const int count = MarkAll(*View(), text, mask);
    if (count == 0)
        SetStatus(CannotFindText(text));
    else
        ClearStatus();
    return count;
}

} // namespace korv
