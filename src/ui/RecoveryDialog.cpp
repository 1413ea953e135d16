/*
 * Lays out the autosave recovery question: a warning icon beside the question's two texts, the two
 * likely causes with their notes, then a row of five answer buttons. Each button stores its answer
 * and closes the dialog, rejecting for Cancel and accepting for the rest, so the caller reads
 * Answer() after exec. Button maps an answer back to its button through the order in which the
 * buttons were added.
 */
#include "ui/RecoveryDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace korv {
namespace {

// Every text is plain and word-wrapped; bold is used for the found line and each cause's heading.
QLabel* Text(const std::string& text, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

} // namespace

RecoveryDialog::RecoveryDialog(const RecoveryQuestion& question, QWidget* parent) : QDialog(parent) {
    setWindowTitle(kRecoveryTitle);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(Text(question.found, this, true));
    texts->addWidget(Text(question.opening, this));
    top->addLayout(texts, 1);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addWidget(Text(kRecoveryCause1, this, true));
    layout->addWidget(Text(kRecoveryCause1Note, this));
    layout->addWidget(Text(kRecoveryCause2, this, true));
    layout->addWidget(Text(kRecoveryCause2Note, this));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // This order is both the order on screen and the order of m_buttons, which Button and the
    // default-button line below rely on.
    const RecoveryAnswer answers[] = {RecoveryAnswer::EditAnyway, RecoveryAnswer::Recover,
                                      RecoveryAnswer::DeleteIt, RecoveryAnswer::Help, RecoveryAnswer::Cancel};
    for (RecoveryAnswer answer : answers) {
        auto* button = new QPushButton(kRecoveryButtons[static_cast<int>(answer)], this);
        // With auto-default off, moving focus between buttons does not change which one Enter
        // presses.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, answer] {
            m_answer = answer;
            // Closing the dialog by Escape or the window's close button also calls reject, and
            // m_answer then stays at its initial Cancel.
            if (answer == RecoveryAnswer::Cancel)
                reject();
            else
                accept();
        });
        row->addWidget(button);
        m_buttons.append(button);
    }
    // Recovering is what a crashed session wants; it is the button Enter presses.
    static_cast<QPushButton*>(m_buttons[1])->setDefault(true);
    layout->addLayout(row);
    setMinimumWidth(520);
}

QAbstractButton* RecoveryDialog::Button(RecoveryAnswer answer) const {
    // QList::value returns nullptr when the answer's number is outside the list instead of reading
    // past it.
    return m_buttons.value(static_cast<int>(answer));
}

} // namespace korv
