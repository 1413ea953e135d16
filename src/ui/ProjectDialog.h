// The project settings (`CProjectDlg`) of one project in four tabs: "Commands" (edited on the
// tools page), "Environment" (name and value), "Configuration" (the names and the active one)
// and "Tags". OK hands the edited values back; nothing changes on Cancel.
#pragma once

#include "project/ProjectCommands.h"

#include <QDialog>
#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTableWidget;
class QTabWidget;

namespace korv {

struct ProjectSettings {
    std::vector<CToolsCmd> commands;
    std::map<std::string, std::string> environment;
    std::vector<std::string> configurations;
    std::string activeConfiguration;
    TagsSettings tags;
};

class ProjectDialog : public QDialog {
    Q_OBJECT
public:
    ProjectDialog(const std::string& projectName, ProjectSettings settings, QWidget* parent = nullptr);
    // The values as edited (read after OK).
    ProjectSettings Settings() const;
    QTabWidget* Pages() const { return m_pages; }
    QTableWidget* Environment() const { return m_environment; }
    QListWidget* Configurations() const { return m_configurations; }
    QComboBox* ActiveConfiguration() const { return m_active; }

private:
    void EditCommands();
    void RefreshActive();

    ProjectSettings m_settings;
    QTabWidget* m_pages;
    QListWidget* m_commandList;
    QTableWidget* m_environment;
    QListWidget* m_configurations;
    QComboBox* m_active;
    QCheckBox* m_tagsEnabled;
    QLineEdit* m_tagsProgram;
    QLineEdit* m_tagsArgs;
    QCheckBox* m_tagsAuto;
    QSpinBox* m_tagsPeriod;
    QSpinBox* m_tagsDelay;
};

} // namespace korv
