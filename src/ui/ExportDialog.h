// The save dialog of File > Export: HTML files only, the proposed name being the document's
// title with ".html", and a question before an existing file is replaced.
#pragma once

#include <QFileDialog>

namespace korv {

class ExportDialog : public QFileDialog {
    Q_OBJECT
public:
    // `folder` may be empty (the current folder).
    ExportDialog(const QString& title, const QString& folder, QWidget* parent = nullptr);
    // The proposed file name: "main.c" gives "main.c.html".
    static QString ProposedName(const QString& title);
};

} // namespace korv
