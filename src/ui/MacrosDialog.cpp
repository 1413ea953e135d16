/*
 * Lets the user pick a macro from an editable name box or type a new name. Each edit of the name
 * reruns UpdateButtons. That looks the text up in the entries, ignoring case, and enables Run and
 * Edit for a listed name or Record for a new non-blank one, moving the default button with them.
 * Choose accepts the dialog only for an enabled choice; Chosen, Name and Description then report
 * it. MacroFileDescription pulls a description out of a macro file's text.
 */
#include "ui/MacrosDialog.h"

#include "ui/HelpTopics.h"
#include "ui/QtText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korv {

std::string MacroFileDescription(const std::string& text) {
    const size_t macro = text.find("macro");
    if (macro == std::string::npos)
        return {};
    size_t at = text.find('\n', macro);
    if (at == std::string::npos)
        return {};
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string::npos || text.compare(at, 2, "/*") != 0)
        return {};
    const size_t end = text.find("*/", at + 2);
    if (end == std::string::npos)
        return {};
    std::string description = text.substr(at + 2, end - at - 2);
    const size_t first = description.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // first is a non-blank position, so find_last_not_of finds at least that one and the length is
    // at least 1.
    description = description.substr(first, description.find_last_not_of(" \t\r\n") - first + 1);
    // One line in the box: line ends as blanks.
    for (char& c : description)
        if (c == '\n' || c == '\r')
            c = ' ';
    return description;
}

MacrosDialog::MacrosDialog(std::vector<Entry> entries, QWidget* parent)
    : QDialog(parent), m_entries(std::move(entries)), m_name(new QComboBox(this)),
      m_description(new QLineEdit(this)), m_run(new QPushButton("&Run", this)),
      m_close(new QPushButton("Close", this)), m_edit(new QPushButton("&Edit", this)),
      m_record(new QPushButton("&Record", this)), m_help(new QPushButton("&Help", this)) {
    setWindowTitle("Macros");
    setObjectName("MacrosDialog");
    m_name->setEditable(true);
    // NoInsert keeps typed names out of the list, so the combo items stay exactly the entries.
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_name->setMinimumContentsLength(30);
    for (const Entry& entry : m_entries)
        m_name->addItem(Q(entry.name));

    auto* grid = new QGridLayout;
    auto* nameLabel = new QLabel("&Name", this);
    nameLabel->setBuddy(m_name);
    auto* descriptionLabel = new QLabel("&Description", this);
    descriptionLabel->setBuddy(m_description);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(descriptionLabel, 1, 0);
    grid->addWidget(m_description, 1, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_run, m_close, m_edit, m_record, m_help}) {
        // Auto-default is off so the default button does not move as focus passes over the
        // buttons. UpdateButtons sets the default explicitly.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    m_run->setDefault(true);
    auto* layout = new QGridLayout(this);
    layout->addLayout(grid, 0, 0);
    layout->addLayout(buttons, 0, 1);

    connect(m_run, &QPushButton::clicked, this, [this] { Choose(Choice::Run); });
    connect(m_edit, &QPushButton::clicked, this, [this] { Choose(Choice::Edit); });
    connect(m_record, &QPushButton::clicked, this, [this] { Choose(Choice::Record); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, [this] { ShowHelpTopic("Macros", this); });
    // Enter in the name box does what the default button does.
    connect(m_name->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { Choose(m_run->isEnabled() ? Choice::Run : Choice::Record); });
    connect(m_name, &QComboBox::editTextChanged, this, [this] { UpdateButtons(); });
    connect(m_name, &QComboBox::currentIndexChanged, this, [this] { UpdateButtons(); });
    m_name->setFocus();
    // Runs once before any signal, so the enabled states and the description match the first item,
    // which addItem made current.
    UpdateButtons();
}

// The first entry equal to the text, ignoring case, wins. Blank or unlisted text gives -1.
int MacrosDialog::ListedIndex() const {
    const QString typed = m_name->currentText();
    for (int i = 0; i < static_cast<int>(m_entries.size()); ++i)
        if (Q(m_entries[static_cast<size_t>(i)].name).compare(typed, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void MacrosDialog::UpdateButtons() {
    const int listed = ListedIndex();
    const bool typed = !m_name->currentText().trimmed().isEmpty();
    m_run->setEnabled(listed >= 0);
    m_edit->setEnabled(listed >= 0);
    m_record->setEnabled(listed < 0 && typed);
    m_description->setEnabled(listed >= 0 || typed);
    // A listed macro shows its own description; a new name starts with an empty one.
    if (listed != m_shownDescriptionOf) {
        if (listed >= 0)
            m_description->setText(Q(m_entries[static_cast<size_t>(listed)].description));
        else if (m_shownDescriptionOf >= 0)
            m_description->clear();
        m_shownDescriptionOf = listed;
    }
    // Enter runs a listed macro, or records under a new name.
    m_run->setDefault(listed >= 0);
    m_record->setDefault(listed < 0 && typed);
}

// This check is needed because Enter in the name box calls Choose directly, not through a button.
// With a blank name both Run and Record are disabled, so Enter does nothing.
void MacrosDialog::Choose(Choice choice) {
    if ((choice == Choice::Run && !m_run->isEnabled()) || (choice == Choice::Edit && !m_edit->isEnabled()) ||
        (choice == Choice::Record && !m_record->isEnabled()))
        return;
    m_choice = choice;
    accept();
}

// A listed name comes back in the entry's own spelling, so "foo" typed for "Foo" gives "Foo". A
// new name is trimmed.
std::string MacrosDialog::Name() const {
    const int listed = ListedIndex();
    if (listed >= 0)
        return m_entries[static_cast<size_t>(listed)].name;
    return m_name->currentText().trimmed().toStdString();
}

std::string MacrosDialog::Description() const {
    // Returned as typed, without trimming.
    return m_description->text().toStdString();
}

} // namespace korv
