// The two combo boxes of the Project toolbar: the project selector (`CProjectCombo`), which
// lists the open projects and makes the chosen one active, and the configuration selector
// (`CConfigCombo`), which lists the active project's configurations and makes the chosen one
// active. Both are refilled from the open projects whenever those change.
#pragma once

#include <QComboBox>
#include <string>

namespace korv {

class CProjectDoc;
class ProjectSet;

class ProjectCombo : public QComboBox {
    Q_OBJECT
public:
    explicit ProjectCombo(ProjectSet& projects, QWidget* parent = nullptr);
    void Refresh();

signals:
    // Only for the user's choice, never for a refill.
    void ProjectChosen(CProjectDoc* project);

private:
    ProjectSet& m_projects;
};

class ConfigCombo : public QComboBox {
    Q_OBJECT
public:
    explicit ConfigCombo(ProjectSet& projects, QWidget* parent = nullptr);
    void Refresh();

signals:
    void ConfigurationChosen(const std::string& name);

private:
    ProjectSet& m_projects;
};

} // namespace korv
