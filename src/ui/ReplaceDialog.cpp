#include "ui/ReplaceDialog.h"

#include "document/CTextDoc.h"
#include "ui/Cp1252.h"
#include "ui/FindDialog.h"
#include "view/CTextView.h"
#include "view/FindCommands.h"
#include "view/FindFromCursor.h"
#include "view/FindOptions.h"
#include "view/FindSettings.h"
#include "view/FindTexts.h"
#include "view/ViewActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korv {

ReplaceDialog::ReplaceDialog(CTextView* view, QWidget* parent, FindSettings* settings)
    : QDialog(parent), m_view(view), m_settings(settings ? *settings : AppFindSettings()) {
    setWindowTitle("Find & Replace text...");
    setModal(false);

    auto makeBox = [this](const char* label, QComboBox*& box) {
        box = new QComboBox(this);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumContentsLength(30);
        auto* text = new QLabel(label, this);
        text->setBuddy(box);
        return text;
    };
    QLabel* findLabel = makeBox("Fi&nd what", m_find);
    QLabel* replaceLabel = makeBox("Re&place with", m_replace);

    m_matchCase = new QCheckBox("Match &case", this);
    m_wholeWords = new QCheckBox("&Whole words", this);
    m_regex = new QCheckBox("Regular e&xpression", this);
    m_keepCase = new QCheckBox("&Keep case", this);

    auto* direction = new QGroupBox("Direction", this);
    m_up = new QRadioButton("&Up", direction);
    m_down = new QRadioButton("&Down", direction);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);

    auto* replaceIn = new QGroupBox("Replace in", this);
    m_selection = new QRadioButton("&Selection", replaceIn);
    m_entireFile = new QRadioButton("&Entire file", replaceIn);
    auto* replaceInLayout = new QVBoxLayout(replaceIn);
    replaceInLayout->addWidget(m_selection);
    replaceInLayout->addWidget(m_entireFile);

    m_findButton = new QPushButton("&Find", this);
    m_findButton->setDefault(true);
    m_replaceButton = new QPushButton("&Replace", this);
    m_replaceAll = new QPushButton("Replace &All", this);
    auto* close = new QPushButton("Close", this);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);

    auto* grid = new QGridLayout;
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_find, 0, 1, 1, 2);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(m_replace, 1, 1, 1, 2);
    auto* options = new QVBoxLayout;
    options->addWidget(m_matchCase);
    options->addWidget(m_wholeWords);
    options->addWidget(m_regex);
    options->addWidget(m_keepCase);
    grid->addLayout(options, 2, 0, 2, 2);
    grid->addWidget(direction, 2, 2);
    grid->addWidget(replaceIn, 3, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_findButton);
    buttons->addWidget(m_replaceButton);
    buttons->addWidget(m_replaceAll);
    buttons->addWidget(close);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_status);

    connect(m_findButton, &QPushButton::clicked, this, [this] { OnFind(); });
    connect(m_replaceButton, &QPushButton::clicked, this, [this] { OnReplace(); });
    connect(m_replaceAll, &QPushButton::clicked, this, [this] { OnReplaceAll(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_find, &QComboBox::editTextChanged, this, [this] { UpdateButtons(); });
    // Keep case changes a plain replacement only.
    connect(m_regex, &QCheckBox::toggled, this, [this](bool on) { m_keepCase->setEnabled(!on); });
    LoadChoices();
    UpdateButtons();
}

ReplaceDialog::~ReplaceDialog() = default;

void ReplaceDialog::SetView(CTextView* view) {
    m_view = view;
    UpdateButtons();
}

void ReplaceDialog::Prepare(const std::string& text) {
    LoadChoices();
    if (!text.empty())
        m_find->setEditText(FromCp1252(text));
    const bool lines = m_view && m_view->Selection().start.line != m_view->Selection().end.line;
    m_selection->setChecked(lines);
    m_entireFile->setChecked(!lines);
    m_find->lineEdit()->selectAll();
    m_find->setFocus();
    m_status->clear();
}

void ReplaceDialog::LoadChoices() {
    FillHistoryBox(m_find, m_settings.findTexts);
    FillHistoryBox(m_replace, m_settings.replaceTexts);
    if (m_find->currentText().isEmpty() && !m_settings.findTexts.empty())
        m_find->setEditText(FromCp1252(m_settings.findTexts.front()));
    if (m_replace->currentText().isEmpty() && !m_settings.replaceTexts.empty())
        m_replace->setEditText(FromCp1252(m_settings.replaceTexts.front()));
    m_matchCase->setChecked(!m_settings.ignoreCase);
    m_wholeWords->setChecked(m_settings.wholeWord);
    m_regex->setChecked(m_settings.regex);
    m_keepCase->setChecked(m_settings.keepCase);
    m_keepCase->setEnabled(!m_settings.regex);
    m_down->setChecked(m_settings.down);
    m_up->setChecked(!m_settings.down);
    m_selection->setChecked(m_settings.inSelection);
    m_entireFile->setChecked(!m_settings.inSelection);
}

void ReplaceDialog::UpdateButtons() {
    const bool ready = m_view && !m_find->currentText().isEmpty();
    m_findButton->setEnabled(ready);
    m_replaceButton->setEnabled(ready);
    m_replaceAll->setEnabled(ready);
}

int ReplaceDialog::TakeChoices() {
    m_settings.ignoreCase = !m_matchCase->isChecked();
    m_settings.wholeWord = m_wholeWords->isChecked();
    m_settings.regex = m_regex->isChecked();
    m_settings.keepCase = m_keepCase->isChecked();
    m_settings.down = m_down->isChecked();
    m_settings.inSelection = m_selection->isChecked();
    FindSettings::AddToHistory(m_settings.findTexts, FindTextBytes(m_find->currentText()));
    FindSettings::AddToHistory(m_settings.replaceTexts, FindTextBytes(m_replace->currentText()));
    FillHistoryBox(m_find, m_settings.findTexts);
    FillHistoryBox(m_replace, m_settings.replaceTexts);
    return m_settings.Mask();
}

int ReplaceDialog::OnFind() {
    if (!m_view)
        return kNotFound;
    const std::string text = FindTextBytes(m_find->currentText());
    const int mask = TakeChoices() & ~kFindInSelection;
    int result = kNotFound;
    auto action = std::make_unique<FindTextAction>(text, mask, &result);
    action->SetTargetView(m_view);
    m_view->Document().Execute(std::move(action));
    if (result == kNotFound)
        m_status->setText(FromCp1252(CannotFindText(text)));
    else if (result == kFoundAfterWrap)
        m_status->setText(WrapText(mask & kFindDown));
    else
        m_status->clear();
    return result;
}

void ReplaceDialog::OnReplace() {
    if (!m_view)
        return;
    const std::string text = FindTextBytes(m_find->currentText());
    const std::string replacement = FindTextBytes(m_replace->currentText());
    const int mask = TakeChoices() & ~kFindInSelection;
    m_status->setText(FromCp1252(ReplaceCurrent(*m_view, text, replacement, mask)));
}

void ReplaceDialog::OnReplaceAll() {
    if (!m_view)
        return;
    const std::string text = FindTextBytes(m_find->currentText());
    const std::string replacement = FindTextBytes(m_replace->currentText());
    const int mask = TakeChoices();
    m_status->setText(FromCp1252(ReplaceAllCommand(*m_view, text, replacement, mask)));
}

QString ReplaceDialog::StatusText() const {
    return m_status->text();
}

} // namespace korv
