/*
 * Adds replacement to the shared search dialog: a replacement history box, a keep-case option and
 * a choice between the selection and the entire file, with Replace and Replace All buttons.
 * LoadChoices fills these from the find settings, TakeChoices writes them back and updates the
 * histories, and UpdateButtons enables the replace buttons only when the base says the find text
 * is ready. Both replace actions first turn the find and replacement texts into the document's
 * bytes, stopping with a message when the encoding cannot hold a character.
 */
#include "ui/ReplaceDialog.h"

#include "edit/FindCommands.h"
#include "search/FindSettings.h"
#include "ui/Cp1252.h"
#include "view/CTextView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korv {

ReplaceDialog::ReplaceDialog(CTextView* view, QWidget* parent, FindSettings* settings)
    : SearchDialogBase("Find & Replace text...", view, parent, settings) {
    QLabel* replaceLabel = MakeHistoryBox("Re&place with", m_replace);
    m_keepCase = new QCheckBox("&Keep case", this);
    Options()->addWidget(m_keepCase);

    auto* replaceIn = new QGroupBox("Replace in", this);
    m_selection = new QRadioButton("&Selection", replaceIn);
    m_entireFile = new QRadioButton("&Entire file", replaceIn);
    auto* replaceInLayout = new QVBoxLayout(replaceIn);
    replaceInLayout->addWidget(m_selection);
    replaceInLayout->addWidget(m_entireFile);

    m_replaceButton = new QPushButton("&Replace", this);
    m_replaceAll = new QPushButton("Replace &All", this);

    auto* grid = new QGridLayout;
    grid->addWidget(FindLabel(), 0, 0);
    grid->addWidget(FindBox(), 0, 1, 1, 2);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(m_replace, 1, 1, 1, 2);
    grid->addLayout(Options(), 2, 0, 2, 2);
    grid->addWidget(Direction(), 2, 2);
    grid->addWidget(replaceIn, 3, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FindButton());
    buttons->addWidget(m_replaceButton);
    buttons->addWidget(m_replaceAll);
    Arrange(grid, buttons);
    // The tab order runs down the left column, then the direction and range choices, then the
    // buttons.
    SetTabChain({FindBox(), m_replace, MatchCase(), WholeWords(), Regex(), m_keepCase, Up(), Down(),
                 m_selection, m_entireFile, FindButton(), m_replaceButton, m_replaceAll});

    connect(m_replaceButton, &QPushButton::clicked, this, [this] { OnReplace(); });
    connect(m_replaceAll, &QPushButton::clicked, this, [this] { OnReplaceAll(); });
    // Keep case changes a plain replacement only.
    connect(Regex(), &QCheckBox::toggled, this, [this](bool on) { m_keepCase->setEnabled(!on); });
    LoadChoices();
    UpdateButtons();
}

ReplaceDialog::~ReplaceDialog() = default;

void ReplaceDialog::Prepare(const std::string& text) {
    SearchDialogBase::Prepare(text);
    // Only a selection that spans more than one line selects "Selection"; a selection within one
    // line is treated as a search text, not a range.
    const bool lines = View() && View()->Selection().start.line != View()->Selection().end.line;
    m_selection->setChecked(lines);
    m_entireFile->setChecked(!lines);
}

void ReplaceDialog::LoadChoices() {
    SearchDialogBase::LoadChoices();
    FindSettings& settings = Settings();
    FillHistoryBox(m_replace, settings.replaceTexts);
    // An empty replace box after filling gets the most recent history entry, the first one in
    // replaceTexts.
    if (m_replace->currentText().isEmpty() && !settings.replaceTexts.empty())
        m_replace->setEditText(QString::fromStdString(settings.replaceTexts.front()));
    m_keepCase->setChecked(settings.keepCase);
    // Keep case stays disabled while regular expressions are on, matching the toggle connected in
    // the constructor.
    m_keepCase->setEnabled(!settings.regex);
    m_selection->setChecked(settings.inSelection);
    m_entireFile->setChecked(!settings.inSelection);
}

void ReplaceDialog::UpdateButtons() {
    SearchDialogBase::UpdateButtons();
    m_replaceButton->setEnabled(Ready());
    m_replaceAll->setEnabled(Ready());
}

int ReplaceDialog::TakeChoices() {
    SearchDialogBase::TakeChoices();
    FindSettings& settings = Settings();
    settings.keepCase = m_keepCase->isChecked();
    settings.inSelection = m_selection->isChecked();
    FindSettings::AddToHistory(settings.replaceTexts, m_replace->currentText().toStdString());
    // The box is refilled so its list shows the history just updated.
    FillHistoryBox(m_replace, settings.replaceTexts);
    return settings.Mask();
}

bool ReplaceDialog::TextsAsBytes(std::string& text, std::string& replacement) {
    if (!FindBytes(text))
        return false;
    char32_t refused = 0;
    // refused receives the character the encoding could not hold, used for the message below.
    std::optional<std::string> bytes = FindTextBytes(m_replace->currentText(), EncodingOf(View()), &refused);
    if (!bytes) {
        // Writing a stand-in would change the text in a way the user did not ask for.
        SetStatusText(QString::fromStdString(RefusedCharMessage(refused, EncodingOf(View()))));
        return false;
    }
    replacement = std::move(*bytes);
    return true;
}

void ReplaceDialog::OnReplace() {
    if (!View())
        return;
    // Unlike Replace All, a single replace takes the mask without storing the choices or adding to
    // the histories.
    const int mask = SearchMask();
    std::string text, replacement;
    if (!TextsAsBytes(text, replacement))
        return;
    SetStatus(ReplaceCurrent(*View(), text, replacement, mask));
}

void ReplaceDialog::OnReplaceAll() {
    if (!View())
        return;
    // The choices and replacement text are saved to the settings and histories before the
    // replacement runs.
    const int mask = TakeChoices();
    std::string text, replacement;
    if (!TextsAsBytes(text, replacement))
        return;
    SetStatus(ReplaceAllCommand(*View(), text, replacement, mask));
}

} // namespace korv
