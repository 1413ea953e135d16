/*
 * Fills the Project toolbar's two combo boxes from the open projects and turns a user's pick into
 * a signal. The project box stores each project's path as the entry's data and looks the project
 * up again by that path when one is activated. The configuration box emits the chosen
 * configuration's name as text. Each Refresh rebuilds its box from scratch with signals blocked.
 */
#include "ui/ProjectCombos.h"

#include "project/ProjectSet.h"
#include "ui/QtText.h"

#include <QSignalBlocker>

namespace korv {

ProjectCombo::ProjectCombo(ProjectSet& projects, QWidget* parent) : QComboBox(parent), m_projects(projects) {
    setObjectName("projectCombo");
    setToolTip("Project selector");
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setMinimumContentsLength(12);
    connect(this, &QComboBox::activated, this, [this](int index) {
        // The entry names its project by path: the list may have changed under an open popup.
        if (CProjectDoc* project = m_projects.Find(itemData(index).toString().toStdString()))
            emit ProjectChosen(project);
    });
    Refresh();
}

void ProjectCombo::Refresh() {
    // Blocked so that clear() and setCurrentIndex() emit no index-change signals to other
    // listeners while the box is refilled.
    const QSignalBlocker blocker(this);
    clear();
    int current = -1;
    for (const auto& project : m_projects.Projects()) {
        // Projects without a path are left out, because the path is the only key Find can use to
        // look the entry up again.
        if (project->Path().empty())
            continue;
        // count() here is the index the next addItem takes, so current becomes the active
        // project's row; with no active project listed it stays -1 and no entry is shown.
        if (project.get() == m_projects.Active())
            current = count();
        addItem(Q(project->Name()), QString::fromStdString(project->Path()));
        // Two projects may share a name: the path tells them apart.
        setItemData(count() - 1, Q(project->Path()), Qt::ToolTipRole);
    }
    setCurrentIndex(current);
    setEnabled(count() > 0);
}

ConfigCombo::ConfigCombo(ProjectSet& projects, QWidget* parent) : QComboBox(parent), m_projects(projects) {
    setObjectName("configCombo");
    setToolTip("Configuration selector");
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setMinimumContentsLength(12);
    connect(this, &QComboBox::activated, this,
            [this](int index) { emit ConfigurationChosen(itemText(index).toStdString()); });
    Refresh();
}

void ConfigCombo::Refresh() {
    const QSignalBlocker blocker(this);
    clear();
    CProjectDoc* active = m_projects.Active();
    int current = -1;
    if (active) {
        for (const std::string& name : active->configurations) {
            // Only the first entry that matches the active name is chosen; an empty active name
            // chooses none and leaves the index at -1.
            if (!active->activeConfiguration.empty() && name == active->activeConfiguration && current < 0)
                current = count();
            addItem(Q(name));
        }
    }
    setCurrentIndex(current);
    setEnabled(count() > 0);
}

} // namespace korv
