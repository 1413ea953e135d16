/*
 * Builds a yes-or-no question with a "Don't ask me this again" check box. Yes accepts and No
 * rejects, each setting the answer that Yes() reports; the caller reads DontAskAgain() separately
 * to decide whether to keep the answer as a rule.
 */
#include "ui/RememberedSettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace korv {

RememberedSettingsDialog::RememberedSettingsDialog(const QString& text, QWidget* parent)
    : QDialog(parent), m_dontAsk(new QCheckBox("&Don't ask me this again", this)) {
    setWindowTitle("Korvanel");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    top->addWidget(label, 1);
    layout->addLayout(top);
    layout->addWidget(m_dontAsk);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, this);
    m_yesButton = buttons->button(QDialogButtonBox::Yes);
    m_noButton = buttons->button(QDialogButtonBox::No);
    // Yes is the button Enter presses; closing by Escape leaves m_yes at its initial false, the
    // same as No.
    static_cast<QPushButton*>(m_yesButton)->setDefault(true);
    connect(m_yesButton, &QAbstractButton::clicked, this, [this] {
        m_yes = true;
        accept();
    });
    connect(m_noButton, &QAbstractButton::clicked, this, [this] {
        m_yes = false;
        reject();
    });
    layout->addWidget(buttons);
}

// Read regardless of which answer was given.
bool RememberedSettingsDialog::DontAskAgain() const {
    return m_dontAsk->isChecked();
}

} // namespace korv
