// The project settings (`CProjectDlg`): one set of four pages for each open project, chosen with
// the project box: "Commands" (edited on the tools page, with the placeholders' menu),
// "Environment" (name and value), "Configuration" (the names and the active one) and "Tags". OK
// first checks every project's commands ("I cannot find the command ..."), and stays open on the
// project whose user wants to change them; otherwise it hands the edited values back. Nothing
// changes on Cancel.
#pragma once

#include "project/ProjectCommands.h"

#include <QDialog>
#include <QTabWidget>
#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QStackedWidget;
class QTableWidget;

namespace korv {

struct ProjectSettings {
    std::vector<CToolsCmd> commands;
    std::map<std::string, std::string> environment;
    std::vector<std::string> configurations;
    std::string activeConfiguration;
    TagsSettings tags;
};

// One project as the dialog shows it; `folder` places the commands' relative programs.
struct ProjectDialogEntry {
    std::string name;
    std::string folder;
    ProjectSettings settings;
};

class ProjectPages;

class ProjectDialog : public QDialog {
    Q_OBJECT
public:
    // `current`: the project shown first.
    ProjectDialog(const std::vector<ProjectDialogEntry>& projects, int current = 0,
                  QWidget* parent = nullptr);
    ProjectDialog(const std::string& projectName, ProjectSettings settings, QWidget* parent = nullptr);

    int ProjectCount() const { return static_cast<int>(m_projects.size()); }
    void ShowProject(int index);
    int ShownProject() const;
    // The values as edited (read after OK); -1: the project shown.
    ProjectSettings Settings(int project = -1) const;

    // PATH's form, where the commands' programs are looked for by the check.
    std::string searchPath;

    QComboBox* ProjectBox() const { return m_projectBox; }
    // The pages of the project shown.
    QTabWidget* Pages() const;
    QTableWidget* Environment() const;
    QListWidget* Configurations() const;
    QComboBox* ActiveConfiguration() const;

    void accept() override;

private:
    ProjectPages& Shown() const;

    std::vector<ProjectPages*> m_projects;
    std::vector<std::string> m_names;
    std::vector<std::string> m_folders;
    QComboBox* m_projectBox;
    QStackedWidget* m_stack;
};

// The four pages of one project.
class ProjectPages : public QTabWidget {
    Q_OBJECT
public:
    explicit ProjectPages(ProjectSettings settings, QWidget* parent = nullptr);
    ProjectSettings Settings() const;

    QTableWidget* environment;
    QListWidget* configurations;
    QComboBox* active;

private:
    void EditCommands();
    void RefreshActive();

    ProjectSettings m_settings;
    QListWidget* m_commandList;
    QCheckBox* m_tagsEnabled;
    QLineEdit* m_tagsProgram;
    QLineEdit* m_tagsArgs;
    QCheckBox* m_tagsAuto;
    QSpinBox* m_tagsPeriod;
    QSpinBox* m_tagsDelay;
};

} // namespace korv
