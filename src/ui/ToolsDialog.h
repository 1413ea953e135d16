// The customisation dialog's "&Tools Menu Entries" page: the user tools in menu order, each
// with its label, program, arguments, folder, output expressions and the three flags. OK
// checks the entries (blank ones dropped, programs that cannot be found questioned) and keeps
// the dialog open when the user wants to change something.
#pragma once

#include "tools/CToolsCmds.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace korv {

class ToolsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ToolsDialog(std::vector<CToolsCmd> tools, QWidget* parent = nullptr);
    const std::vector<CToolsCmd>& Tools() const { return m_tools; }
    QListWidget* List() const { return m_list; }
    // The fields of the selected entry, for tests and the keyboard alike.
    QLineEdit* MenuField() const { return m_menu; }
    QLineEdit* CommandField() const { return m_cmd; }
    QLineEdit* ArgumentsField() const { return m_args; }
    QLineEdit* FolderField() const { return m_dir; }
    QLineEdit* FileRegexField() const { return m_fileRegex; }
    QLineEdit* LineRegexField() const { return m_lineRegex; }
    QCheckBox* OutputWindowBox() const { return m_useOutput; }
    QCheckBox* PromptBox() const { return m_prompt; }
    QCheckBox* CloseOnExitBox() const { return m_closeOnExit; }
    // The button whose menu types a placeholder into the arguments.
    QToolButton* PlaceholderMenuButton() const { return m_placeholders; }
    // The "..." buttons beside the program and the initial folder.
    QPushButton* ProgramBrowseButton() const { return m_browseProgram; }
    QPushButton* FolderBrowseButton() const { return m_browseFolder; }

    // How a browse button asks for a path: given what the field holds, answers the chosen path or
    // an empty text when the user cancelled. The file and folder dialogs unless a test sets it.
    enum class PathKind { Program, Folder };
    std::function<QString(PathKind, const QString& current)> choosePath;
    void AddEntry();
    void RemoveEntry();
    void MoveEntry(int by);

    // Whether OK questions programs that cannot be found (the project settings check their
    // commands themselves when they are confirmed).
    bool checkPrograms = true;

    void accept() override;

private:
    void ShowEntry(int row);
    void StoreEntry();
    void RefreshList();
    void Browse(PathKind kind, QLineEdit* field);

    std::vector<CToolsCmd> m_tools;
    int m_row = -1;
    bool m_loading = false;
    QTabWidget* m_pages;
    QListWidget* m_list;
    QLineEdit* m_menu;
    QLineEdit* m_cmd;
    QLineEdit* m_args;
    QLineEdit* m_dir;
    QLineEdit* m_fileRegex;
    QLineEdit* m_lineRegex;
    QCheckBox* m_useOutput;
    QCheckBox* m_prompt;
    QCheckBox* m_closeOnExit;
    QToolButton* m_placeholders = nullptr;
    QPushButton* m_browseProgram;
    QPushButton* m_browseFolder;
};

} // namespace korv
