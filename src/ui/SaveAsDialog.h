// The Save As dialog (`CSaveAsDlg`): the file dialog with an extra button that opens the
// encryption passphrase dialog. The title reads "Save As (encrypted)" while the chosen
// passphrase is non-empty, "Save As" otherwise; the document takes the passphrase on OK.
#pragma once

#include <QFileDialog>

class QPushButton;

namespace korv {

class CSaveAsDlg : public QFileDialog {
    Q_OBJECT
public:
    CSaveAsDlg(const QString& proposedPath, const QString& passphrase, const QStringList& filters,
               QWidget* parent = nullptr);
    const QString& Passphrase() const { return m_passphrase; }
    void SetPassphrase(const QString& passphrase);
    QPushButton* EncryptionButton() const { return m_encryption; }

private:
    void AskPassphrase();

    QString m_passphrase;
    QPushButton* m_encryption;
};

// "Name files (*.a;*.b)|*.a;*.b|..." as Qt name filters ("Name files (*.a *.b)"), with "*.*"
// as "*" (every name, with a dot or not) and "All files (*)" added when missing.
QStringList QtNameFilters(const std::string& filter);

} // namespace korv
