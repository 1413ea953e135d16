/*
 * Implements the controls, history and search step that the find and replace dialogs share. The
 * constructor builds the controls, and the derived dialog places them through Arrange. Prepare and
 * LoadChoices copy the settings into the controls. OnFind does the reverse through TakeChoices,
 * then converts the find box's text to the document's bytes and runs a FindTextAction through the
 * document. The outcome goes on the status line. m_view and the m_settings reference are the state
 * every step reads.
 */
#include "ui/SearchDialogBase.h"

#include "document/CTextDoc.h"
#include "edit/FindCommands.h"
#include "edit/ViewActions.h"
#include "search/FindInDocument.h"
#include "search/FindOptions.h"
#include "search/FindSettings.h"
#include "search/FindTexts.h"
#include "ui/Cp1252.h"
#include "view/CTextView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korv {

// Without a view, find texts are taken as UTF-8.
TextEncoding EncodingOf(const CTextView* view) {
    return view ? view->Document().Encoding() : TextEncoding::Utf8;
}

// Answers nullopt when Utf8ToBytes rejects a character; `refused` is passed straight through to
// it.
std::optional<std::string> FindTextBytes(const QString& text, TextEncoding encoding, char32_t* refused) {
    std::string bytes;
    if (!Utf8ToBytes(text.toStdString(), encoding, bytes, refused))
        return std::nullopt;
    return bytes;
}

// The edited text is saved because clear() wipes it. Signals are blocked so editTextChanged, which
// drives UpdateButtons for the find box, does not fire for the emptied intermediate state.
void FillHistoryBox(QComboBox* box, const std::vector<std::string>& history) {
    const QString current = box->currentText();
    box->blockSignals(true);
    box->clear();
    for (const std::string& entry : history)
        box->addItem(QString::fromStdString(entry));
    box->setEditText(current);
    box->blockSignals(false);
}

SearchDialogBase::SearchDialogBase(const char* title, CTextView* view, QWidget* parent,
                                   FindSettings* settings)
    : QDialog(parent), m_view(view), m_settings(settings ? *settings : AppFindSettings()) {
    setWindowTitle(title);
    setModal(false);

    m_findLabel = MakeHistoryBox("Fi&nd what", m_find);

    m_matchCase = new QCheckBox("Match &case", this);
    m_wholeWords = new QCheckBox("&Whole words", this);
    m_regex = new QCheckBox("Regular e&xpression", this);
    // This layout has no parent widget yet; the derived dialog puts it into its grid.
    m_options = new QVBoxLayout;
    m_options->addWidget(m_matchCase);
    m_options->addWidget(m_wholeWords);
    m_options->addWidget(m_regex);

    m_direction = new QGroupBox("Direction", this);
    m_up = new QRadioButton("&Up", m_direction);
    m_down = new QRadioButton("&Down", m_direction);
    auto* directionLayout = new QHBoxLayout(m_direction);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);

    m_findButton = new QPushButton("&Find", this);
    // As the default button, Enter in the find box runs OnFind.
    m_findButton->setDefault(true);
    m_status = new QLabel(this);
    // Plain text, so a searched text that looks like markup is shown as typed.
    m_status->setTextFormat(Qt::PlainText);

    connect(m_findButton, &QPushButton::clicked, this, [this] { OnFind(); });
    connect(m_find, &QComboBox::editTextChanged, this, [this] { UpdateButtons(); });
}

SearchDialogBase::~SearchDialogBase() = default;

// NoInsert keeps Enter from adding entries; the list changes only through FillHistoryBox.
QLabel* SearchDialogBase::MakeHistoryBox(const char* label, QComboBox*& box) {
    box = new QComboBox(this);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(30);
    auto* text = new QLabel(label, this);
    text->setBuddy(box);
    return text;
}

void SearchDialogBase::Arrange(QGridLayout* grid, QVBoxLayout* buttons) {
    // m_close exists only from here on, so a SetTabChain call made before Arrange leaves Close out
    // of the chain.
    m_close = new QPushButton("Close", this);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_close);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_status);
}

// Links each neighbouring pair: for {a, b, c}, Tab goes a→b→c and then to Close when it exists.
void SearchDialogBase::SetTabChain(const std::vector<QWidget*>& fields) {
    QWidget* previous = nullptr;
    for (QWidget* field : fields) {
        if (previous)
            setTabOrder(previous, field);
        previous = field;
    }
    if (previous && m_close)
        setTabOrder(previous, m_close);
}

void SearchDialogBase::keyPressEvent(QKeyEvent* event) {
    // Only a plain Esc clears the found ranges; every key still reaches QDialog, which closes the
    // dialog on Esc.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_view)
        m_view->ClearFoundRanges();
    QDialog::keyPressEvent(event);
}

void SearchDialogBase::SetView(CTextView* view) {
    m_view = view;
    UpdateButtons();
}

// LoadChoices runs first, so a non-empty text overrides the history entry it placed. selectAll
// makes typing replace the text.
void SearchDialogBase::Prepare(const std::string& text) {
    LoadChoices();
    if (!text.empty())
        m_find->setEditText(FromDocumentBytes(text, EncodingOf(m_view)));
    m_find->lineEdit()->selectAll();
    m_find->setFocus();
    m_status->clear();
}

void SearchDialogBase::LoadChoices() {
    FillHistoryBox(m_find, m_settings.findTexts);
    if (m_find->currentText().isEmpty() && !m_settings.findTexts.empty())
        m_find->setEditText(QString::fromStdString(m_settings.findTexts.front()));
    m_matchCase->setChecked(!m_settings.ignoreCase);
    m_wholeWords->setChecked(m_settings.wholeWord);
    m_regex->setChecked(m_settings.regex);
    m_down->setChecked(m_settings.down);
    m_up->setChecked(!m_settings.down);
}

bool SearchDialogBase::Ready() const {
    return m_view && !m_find->currentText().isEmpty();
}

void SearchDialogBase::UpdateButtons() {
    m_findButton->setEnabled(Ready());
}

// Besides saving the options, this moves the current text into the history and refills the box so
// its list shows it.
int SearchDialogBase::TakeChoices() {
    m_settings.ignoreCase = !m_matchCase->isChecked();
    m_settings.wholeWord = m_wholeWords->isChecked();
    m_settings.regex = m_regex->isChecked();
    m_settings.down = m_down->isChecked();
    FindSettings::AddToHistory(m_settings.findTexts, m_find->currentText().toStdString());
    FillHistoryBox(m_find, m_settings.findTexts);
    return m_settings.Mask();
}

int SearchDialogBase::SearchMask() {
    return TakeChoices() & ~kFindInSelection;
}

bool SearchDialogBase::FindBytes(std::string& bytes) {
    std::optional<std::string> text = FindTextBytes(m_find->currentText(), EncodingOf(m_view));
    if (!text) {
        // No bytes could be made, so the message quotes the typed UTF-8 text instead.
        SetStatusText(QString::fromStdString(CannotFindText(m_find->currentText().toStdString())));
        return false;
    }
    bytes = std::move(*text);
    return true;
}

void SearchDialogBase::SetStatus(const std::string& bytes) {
    SetStatusText(FromDocumentBytes(bytes, EncodingOf(m_view)));
}

void SearchDialogBase::SetStatusText(const QString& text) {
    m_status->setText(text);
}

void SearchDialogBase::ClearStatus() {
    m_status->clear();
}

int SearchDialogBase::OnFind() {
    if (!m_view)
        return kNotFound;
    // The choices and the text go into the history even when the text cannot be searched for.
    const int mask = SearchMask();
    std::string text;
    if (!FindBytes(text))
        return kNotFound;
    int result = kNotFound;
    // Through the FindText command, so that a macro being recorded repeats it.
    auto action = std::make_unique<FindTextAction>(text, mask, &result);
    action->SetTargetView(m_view);
    m_view->Document().Execute(std::move(action));
    if (result == kNotFound)
        SetStatus(CannotFindText(text));
    else if (result == kFoundAfterWrap)
        SetStatus(WrapText(mask & kFindDown));
    else
        ClearStatus();
    return result;
}

QString SearchDialogBase::StatusText() const {
    return m_status->text();
}

} // namespace korv
