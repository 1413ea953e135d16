// The two passphrase dialogs of encrypted files: "Encryption passphrase" (the passphrase twice,
// refused while they differ; both empty means no encryption) and "Decryption passphrase".
#pragma once

#include <QDialog>

class QLineEdit;

namespace korv {

class EncryptionPassphraseDialog : public QDialog {
    Q_OBJECT
public:
    explicit EncryptionPassphraseDialog(const QString& current, QWidget* parent = nullptr);
    QString Passphrase() const;
    QLineEdit* PassphraseField() const { return m_passphrase; }
    QLineEdit* ConfirmationField() const { return m_confirmation; }

public slots:
    void accept() override;

private:
    QLineEdit* m_passphrase;
    QLineEdit* m_confirmation;
};

class DecryptionPassphraseDialog : public QDialog {
    Q_OBJECT
public:
    explicit DecryptionPassphraseDialog(const QString& path, QWidget* parent = nullptr);
    QString Passphrase() const;
    QLineEdit* PassphraseField() const { return m_passphrase; }

private:
    QLineEdit* m_passphrase;
};

} // namespace korv
