/*
 * Builds a save dialog that also carries an encryption passphrase, and turns a filter string into
 * Qt name filters. The dialog adds an "Encryption..." button to Qt's own layout, and its title
 * shows whether a passphrase is set. QtNameFilters reads the filter string as alternating name and
 * pattern parts separated by "|", and adds "All files (*)" unless an entry already matches every
 * file.
 */
#include "ui/SaveAsDialog.h"

#include "document/DocumentQuestions.h"

#include <QGridLayout>
#include <QPushButton>

namespace korv {

CSaveAsDlg::CSaveAsDlg(const QString& proposedPath, const QString& passphrase, const QStringList& filters,
                       QWidget* parent)
    : QFileDialog(parent), m_encryption(new QPushButton("&Encryption...", this)) {
    // Only Qt's own dialog has a layout here, so the encryption button needs it; the grid check
    // below skips the button when the layout is not a grid.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    if (!filters.isEmpty())
        setNameFilters(filters);
    if (!proposedPath.isEmpty())
        selectFile(proposedPath);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_encryption, grid->rowCount(), 0, 1, 1);
    connect(m_encryption, &QPushButton::clicked, this, &CSaveAsDlg::AskPassphrase);
    SetPassphrase(passphrase);
}

void CSaveAsDlg::SetPassphrase(const QString& passphrase) {
    m_passphrase = passphrase;
    setWindowTitle(m_passphrase.isEmpty() ? kSaveAsTitle : kSaveAsEncryptedTitle);
}

void CSaveAsDlg::AskPassphrase() {
    std::string passphrase = m_passphrase.toStdString();
    // The current passphrase is offered for editing; a cancelled question leaves both passphrase
    // and title as they were.
    if (CurrentDocumentQuestions().AskEncryptionPassphrase(passphrase))
        SetPassphrase(QString::fromStdString(passphrase));
}

QStringList QtNameFilters(const std::string& filter) {
    QStringList out;
    QStringList parts = QString::fromStdString(filter).split('|');
    // Parts are read two at a time, so a trailing name without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        if (name.isEmpty())
            continue;
        // "*.*" means every file, but here it would leave out names without a dot (README).
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern.trimmed() == "*.*")
                pattern = "*";
        int open = name.indexOf('(');
        // A name's own bracketed list is cut off and rebuilt from the patterns: "Text files
        // (*.txt)|*.txt;*.text" becomes "Text files (*.txt *.text)".
        QString label = open >= 0 ? name.left(open).trimmed() : name.trimmed();
        out << QString("%1 (%2)").arg(label, patterns.join(' '));
    }
    bool hasAll = false;
    // Only an entry whose pattern list is exactly "*" ends in "(*)", including one changed from
    // "*.*" above.
    for (const QString& entry : out)
        hasAll = hasAll || entry.endsWith("(*)");
    if (!hasAll)
        out << "All files (*)";
    return out;
}

} // namespace korv
