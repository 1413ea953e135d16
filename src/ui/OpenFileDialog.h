// The Open dialog: the file types of the languages, opening on the type chosen last time (kept in
// "Extention" of "Settings\\FileOpen"), else on the active document's language, else on all files,
// so that a folder never looks emptier than it is.
#pragma once

#include <QFileDialog>
#include <string>

namespace korv {

class CLanguage;

class OpenFileDialog : public QFileDialog {
    Q_OBJECT
public:
    // `filter`: the languages' file filter ("Name (*.a;*.b)|*.a;*.b|...||"); `active`: the
    // active document's language, or nullptr.
    OpenFileDialog(const std::string& filter, const CLanguage* active, QWidget* parent = nullptr);
    // Keeps the file type chosen for the next time (the caller does so when the dialog is
    // accepted).
    void RememberFileType();
};

// The name of a Qt name filter without its patterns: "C files (*.c *.i)" gives "C files".
QString FilterLabel(const QString& nameFilter);
// The file type a file dialog starts on when none was chosen: the language's ("C files"), else
// the one that shows every file; empty when there is neither.
QString DefaultFileType(const QStringList& filters, const CLanguage* language);

} // namespace korv
