/*
 * Builds the two passphrase dialogs from three shared helpers: masked fields, an OK/Cancel box
 * wired to accept and reject, and a wrapping note. The encryption dialog overrides accept to check
 * its two fields before closing. The decryption dialog takes whatever is typed. Callers read the
 * result through Passphrase after the dialog is accepted.
 */
#include "ui/PassphraseDialogs.h"

#include "document/DocumentQuestions.h"
#include "platform/Prompter.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korv {
namespace {

QLineEdit* SecretField(QWidget* parent) {
    // Password echo masks what is typed; every passphrase field of both dialogs is made here.
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setMinimumWidth(260);
    return field;
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QLabel* Note(const char* text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

EncryptionPassphraseDialog::EncryptionPassphraseDialog(const QString& current, QWidget* parent)
    : QDialog(parent), m_passphrase(SecretField(this)), m_confirmation(SecretField(this)) {
    setWindowTitle(kEncryptionTitle);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Both fields start with the current passphrase, so OK without edits passes that same pair to
    // the check.
    m_passphrase->setText(current);
    m_confirmation->setText(current);
    form->addRow("&Passphrase:", m_passphrase);
    form->addRow("&Confirm passphrase:", m_confirmation);
    layout->addLayout(form);
    layout->addWidget(Note(kEncryptionNote, this));
    layout->addWidget(OkCancel(this));
}

QString EncryptionPassphraseDialog::Passphrase() const {
    return m_passphrase->text();
}

void EncryptionPassphraseDialog::accept() {
    // When PassphrasesAccepted refuses the pair, the dialog stays open and the confirmation field
    // gets focus with its text selected, so the next keystrokes replace it.
    if (!PassphrasesAccepted(m_passphrase->text().toStdString(), m_confirmation->text().toStdString())) {
        CurrentPrompter().Message(kPassphrasesMustMatch, PromptIcon::Warning);
        m_confirmation->setFocus();
        m_confirmation->selectAll();
        return;
    }
    QDialog::accept();
}

DecryptionPassphraseDialog::DecryptionPassphraseDialog(const QString& path, QWidget* parent)
    : QDialog(parent), m_passphrase(SecretField(this)) {
    setWindowTitle(kDecryptionTitle);
    auto* layout = new QVBoxLayout(this);
    // An empty path adds no file line; PlainText keeps a path from being read as rich text.
    if (!path.isEmpty()) {
        auto* file = new QLabel(path, this);
        file->setTextFormat(Qt::PlainText);
        QFont bold = file->font();
        bold.setBold(true);
        file->setFont(bold);
        layout->addWidget(file);
    }
    layout->addWidget(Note(kDecryptionText, this));
    auto* form = new QFormLayout;
    form->addRow("&Passphrase:", m_passphrase);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

QString DecryptionPassphraseDialog::Passphrase() const {
    return m_passphrase->text();
}

} // namespace korv
