/*
 * Sets up a save-mode file dialog for HTML export. It proposes the title plus ".html" in the given
 * folder, adds the suffix when none is typed, and asks before an existing file is replaced.
 */
#include "ui/ExportDialog.h"

#include <QDir>

namespace korv {

ExportDialog::ExportDialog(const QString& title, const QString& folder, QWidget* parent)
    : QFileDialog(parent, "Export") {
    setObjectName("ExportDialog");
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter("HTML file (*.html)");
    setDefaultSuffix("html");
    setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!folder.isEmpty())
        setDirectory(folder);
    selectFile(ProposedName(title));
}

QString ExportDialog::ProposedName(const QString& title) {
    return title + ".html";
}

} // namespace korv
