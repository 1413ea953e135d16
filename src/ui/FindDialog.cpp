#include "ui/FindDialog.h"

#include "document/CTextDoc.h"
#include "ui/Cp1252.h"
#include "view/CTextView.h"
#include "view/FindCommands.h"
#include "view/FindFromCursor.h"
#include "view/FindOptions.h"
#include "view/FindSettings.h"
#include "view/FindTexts.h"
#include "view/ViewActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korv {

namespace {

QString ToQt(const std::string& text) {
    return FromCp1252(text);
}

} // namespace

std::string FindTextBytes(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            bytes += static_cast<char>(c.unicode());
            continue;
        }
        char byte = '?';
        for (int b = 0x80; b < 0x100; ++b) {
            if (Cp1252Char(static_cast<unsigned char>(b)) == c) {
                byte = static_cast<char>(b);
                break;
            }
        }
        bytes += byte;
    }
    return bytes;
}

void FillHistoryBox(QComboBox* box, const std::vector<std::string>& history) {
    const QString current = box->currentText();
    box->blockSignals(true);
    box->clear();
    for (const std::string& entry : history)
        box->addItem(ToQt(entry));
    box->setEditText(current);
    box->blockSignals(false);
}

FindDialog::FindDialog(CTextView* view, QWidget* parent, FindSettings* settings)
    : QDialog(parent), m_view(view), m_settings(settings ? *settings : AppFindSettings()) {
    setWindowTitle("Find text...");
    setModal(false);

    m_find = new QComboBox(this);
    m_find->setEditable(true);
    m_find->setInsertPolicy(QComboBox::NoInsert);
    m_find->setMinimumContentsLength(30);
    auto* findLabel = new QLabel("Fi&nd what", this);
    findLabel->setBuddy(m_find);

    m_matchCase = new QCheckBox("Match &case", this);
    m_wholeWords = new QCheckBox("&Whole words", this);
    m_regex = new QCheckBox("Regular e&xpression", this);

    auto* direction = new QGroupBox("Direction", this);
    m_up = new QRadioButton("&Up", direction);
    m_down = new QRadioButton("&Down", direction);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);

    m_findButton = new QPushButton("&Find", this);
    m_findButton->setDefault(true);
    m_markAll = new QPushButton("&Mark all", this);
    auto* close = new QPushButton("Close", this);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);

    auto* grid = new QGridLayout;
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_find, 0, 1, 1, 2);
    auto* options = new QVBoxLayout;
    options->addWidget(m_matchCase);
    options->addWidget(m_wholeWords);
    options->addWidget(m_regex);
    grid->addLayout(options, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_findButton);
    buttons->addWidget(m_markAll);
    buttons->addWidget(close);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_status);

    connect(m_findButton, &QPushButton::clicked, this, [this] { OnFind(); });
    connect(m_markAll, &QPushButton::clicked, this, [this] { OnMarkAll(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_find, &QComboBox::editTextChanged, this, [this] { UpdateButtons(); });
    LoadChoices();
    UpdateButtons();
}

FindDialog::~FindDialog() = default;

void FindDialog::SetView(CTextView* view) {
    m_view = view;
    UpdateButtons();
}

void FindDialog::Prepare(const std::string& text) {
    LoadChoices();
    if (!text.empty())
        m_find->setEditText(ToQt(text));
    m_find->lineEdit()->selectAll();
    m_find->setFocus();
    m_status->clear();
}

void FindDialog::LoadChoices() {
    FillHistoryBox(m_find, m_settings.findTexts);
    if (m_find->currentText().isEmpty() && !m_settings.findTexts.empty())
        m_find->setEditText(ToQt(m_settings.findTexts.front()));
    m_matchCase->setChecked(!m_settings.ignoreCase);
    m_wholeWords->setChecked(m_settings.wholeWord);
    m_regex->setChecked(m_settings.regex);
    m_down->setChecked(m_settings.down);
    m_up->setChecked(!m_settings.down);
}

void FindDialog::UpdateButtons() {
    const bool ready = m_view && !m_find->currentText().isEmpty();
    m_findButton->setEnabled(ready);
    m_markAll->setEnabled(ready);
}

int FindDialog::TakeChoices() {
    m_settings.ignoreCase = !m_matchCase->isChecked();
    m_settings.wholeWord = m_wholeWords->isChecked();
    m_settings.regex = m_regex->isChecked();
    m_settings.down = m_down->isChecked();
    FindSettings::AddToHistory(m_settings.findTexts, FindTextBytes(m_find->currentText()));
    FillHistoryBox(m_find, m_settings.findTexts);
    // The replace dialog's own choice is not this dialog's to send.
    return m_settings.Mask() & ~kFindInSelection;
}

int FindDialog::OnFind() {
    if (!m_view)
        return kNotFound;
    const std::string text = FindTextBytes(m_find->currentText());
    const int mask = TakeChoices();
    int result = kNotFound;
    // Through the FindText command, so that a macro being recorded repeats it.
    auto action = std::make_unique<FindTextAction>(text, mask, &result);
    action->SetTargetView(m_view);
    m_view->Document().Execute(std::move(action));
    if (result == kNotFound)
        m_status->setText(ToQt(CannotFindText(text)));
    else if (result == kFoundAfterWrap)
        m_status->setText(WrapText(mask & kFindDown));
    else
        m_status->clear();
    return result;
}

int FindDialog::OnMarkAll() {
    if (!m_view)
        return 0;
    const std::string text = FindTextBytes(m_find->currentText());
    const int count = MarkAll(*m_view, text, TakeChoices());
    if (count == 0)
        m_status->setText(ToQt(CannotFindText(text)));
    else
        m_status->clear();
    return count;
}

QString FindDialog::StatusText() const {
    return m_status->text();
}

} // namespace korv
