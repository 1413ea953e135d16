// The Find in Files dialog: the text, the file types and the main folder (each with its
// history), the additional folders shown with "&More >>", and the four flags. It fills a
// FindInFilesRequest and keeps the histories and flags in the find settings.
#pragma once

#include "tools/FindInFiles.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QWidget;

namespace korv {

class FindSettings;

class FindInFilesDialog : public QDialog {
    Q_OBJECT
public:
    FindInFilesDialog(FindSettings& settings, const std::string& text, const std::string& folder,
                      QWidget* parent = nullptr);

    FindInFilesRequest Request() const;
    QComboBox* TextBox() const { return m_text; }
    QComboBox* TypesBox() const { return m_types; }
    QComboBox* FolderBox() const { return m_folder; }
    QListWidget* AddedFolders() const { return m_added; }
    QPushButton* MoreButton() const { return m_more; }
    QCheckBox* MatchCaseBox() const { return m_matchCase; }
    QCheckBox* WholeWordBox() const { return m_wholeWord; }
    QCheckBox* RegexBox() const { return m_regex; }
    QCheckBox* SubfoldersBox() const { return m_subfolders; }
    void SetMore(bool more);

    // Keeps the texts in the histories and the flags in the settings.
    void accept() override;

private:
    FindSettings& m_settings;
    QComboBox* m_text;
    QComboBox* m_types;
    QComboBox* m_folder;
    QPushButton* m_more;
    QWidget* m_moreArea;
    QListWidget* m_added;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWord;
    QCheckBox* m_regex;
    QCheckBox* m_subfolders;
};

} // namespace korv
