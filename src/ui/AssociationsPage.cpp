/*
 * Settings page listing file extensions, with a tick for each one that opens in this program. When
 * no FileAssociations is passed in, EditorAssociations supplies one for the program's own
 * executable. Refresh fills the list on first show, pairing every extension of every known
 * language with its current state through AssociationRows. Confirm collects the ticks by row
 * index, asks the plan's question, applies the plan, reports failures and then reloads.
 */
#include "ui/AssociationsPage.h"

#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "settings/SettingsKeys.h"
#include "syntax/CLanguage.h"
#include "syntax/CLanguages.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korv {

namespace {

constexpr char kProgramName[] = "korvanel";

} // namespace

std::unique_ptr<FileAssociations> AssociationsPage::EditorAssociations() {
    return std::make_unique<FileAssociations>(JoinPath(ProgramFolder(), kProgramName), kProgramName,
                                              AppRegistry(), kAssociationsKey);
}

AssociationsPage::AssociationsPage(QWidget* parent, std::unique_ptr<FileAssociations> associations)
    : QWidget(parent), m_associations(associations ? std::move(associations) : EditorAssociations()),
      m_list(new QTreeWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    auto* heading =
        new QLabel(QString::fromStdString(StrFormat(
                       "Files of the ticked kinds open in '%s' when they are opened from the desktop. "
                       "Removing a tick gives them back to the program they had before.",
                       m_associations->AppName().c_str())),
                   this);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({"Extension", "Program"});
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(m_list, 1);
}

void AssociationsPage::showEvent(QShowEvent* event) {
    // Reading every extension's association takes a moment: only a sheet that shows the page
    // pays for it.
    if (!m_loaded)
        Refresh();
    QWidget::showEvent(event);
}

AssociationsPage::~AssociationsPage() = default;

void AssociationsPage::Refresh() {
    m_loaded = true;
    m_associations->Reload();
    std::vector<std::pair<std::string, std::string>> known;
    for (const auto& language : Languages().All())
        for (const std::string& extension : language->Extensions())
            known.emplace_back(extension, language->Name());
    // m_rows keeps the order of the list items, so Confirm and SetTicked can match ticks to rows
    // by index.
    m_rows = AssociationRows(*m_associations, known);
    m_list->clear();
    for (const AssociationRow& row : m_rows) {
        // The line is "%s\t%s": the list shows its two parts in columns.
        const QStringList parts = QString::fromStdString(AssociationLine(row)).split('\t');
        // Each item becomes a top-level item owned by m_list; the clear() above deletes the
        // previous ones.
        auto* item = new QTreeWidgetItem(m_list, parts);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.ticked ? Qt::Checked : Qt::Unchecked);
    }
}

void AssociationsPage::SetTicked(int row, bool ticked) {
    // A row outside the list gives a null item and is ignored.
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

bool AssociationsPage::Confirm() {
    if (!m_loaded)
        return true; // never shown: nothing was changed
    std::vector<bool> ticked;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        ticked.push_back(m_list->topLevelItem(i)->checkState(0) == Qt::Checked);
    const AssociationPlan plan = PlanAssociations(*m_associations, m_rows, ticked);
    // An empty question is taken to mean there is nothing to change, so nothing is asked or
    // applied.
    if (plan.question.empty())
        return true;
    PromptRequest ask;
    ask.text = plan.question;
    ask.buttons = PromptButtons::YesNo;
    ask.icon = PromptIcon::Question;
    // Any answer but Yes returns false, leaving the associations unchanged and the ticks as the
    // user left them.
    if (CurrentPrompter().Ask(ask) != PromptAnswer::Yes)
        return false;
    const std::vector<std::string> failed = ApplyAssociations(*m_associations, plan, m_rows);
    if (!failed.empty()) {
        std::string lines;
        for (const std::string& line : failed)
            lines += (lines.empty() ? "" : "\n") + line;
        CurrentPrompter().Message(StrFormat("These associations could not be changed:\n\n%s", lines.c_str()),
                                  PromptIcon::Warning);
    }
    // Reloading makes the ticks show the stored state afterwards, so rows that failed to change
    // show their old state.
    Refresh();
    return true;
}

} // namespace korv
