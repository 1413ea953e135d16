/*
 * Builds the project settings dialog: a ProjectPages tab set for each project, stacked and
 * switched by the project box. Each ProjectPages keeps its own copy of the settings, shows them in
 * widgets and builds a fresh ProjectSettings from those widgets on every Settings() call. Commands
 * are the exception: EditCommands replaces the copy's command list itself when the tools dialog is
 * accepted. ProjectDialog::accept checks every project's edited commands before closing and can
 * stay open on the project whose user wants to change them.
 */
#include "ui/ProjectDialog.h"

#include "platform/Prompter.h"
#include "ui/QtText.h"
#include "ui/ToolsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korv {

// The settings are taken by value and kept; Settings() starts from this copy, so values no page
// edits pass through unchanged.
ProjectPages::ProjectPages(ProjectSettings settings, QWidget* parent)
    : QTabWidget(parent), m_settings(std::move(settings)) {

    // Commands: the list, edited on the tools page.
    auto* commands = new QWidget(this);
    auto* commandLayout = new QVBoxLayout(commands);
    m_commandList = new QListWidget(commands);
    commandLayout->addWidget(m_commandList);
    auto* edit = new QPushButton("&Edit Commands...", commands);
    commandLayout->addWidget(edit);
    connect(edit, &QPushButton::clicked, this, &ProjectPages::EditCommands);
    addTab(commands, "Commands");
    // The list shows only each command's menu text; the commands themselves stay in m_settings.
    for (const CToolsCmd& command : m_settings.commands)
        m_commandList->addItem(Q(command.menu));

    // Environment: name and value.
    auto* environmentPage = new QWidget(this);
    auto* environmentLayout = new QVBoxLayout(environmentPage);
    environment = new QTableWidget(0, 2, environmentPage);
    environment->setHorizontalHeaderLabels({"Name", "Value"});
    environment->horizontalHeader()->setStretchLastSection(true);
    // environment is a std::map, so the rows come out sorted by name, one row per variable.
    for (const auto& [name, value] : m_settings.environment) {
        const int row = environment->rowCount();
        environment->insertRow(row);
        environment->setItem(row, 0, new QTableWidgetItem(Q(name)));
        environment->setItem(row, 1, new QTableWidgetItem(Q(value)));
    }
    environmentLayout->addWidget(environment);
    auto* environmentButtons = new QHBoxLayout();
    auto* addVariable = new QPushButton("&Add", environmentPage);
    auto* removeVariable = new QPushButton("&Remove", environmentPage);
    environmentButtons->addWidget(addVariable);
    environmentButtons->addWidget(removeVariable);
    environmentButtons->addStretch();
    environmentLayout->addLayout(environmentButtons);
    // Add appends a row with both cells present, so that Settings() finds items in it, and opens
    // the name cell for editing.
    connect(addVariable, &QPushButton::clicked, this, [this] {
        const int row = environment->rowCount();
        environment->insertRow(row);
        environment->setItem(row, 0, new QTableWidgetItem());
        environment->setItem(row, 1, new QTableWidgetItem());
        environment->editItem(environment->item(row, 0));
    });
    connect(removeVariable, &QPushButton::clicked, this, [this] {
        // currentRow() is -1 when no row is current, and then nothing is removed.
        if (environment->currentRow() >= 0)
            environment->removeRow(environment->currentRow());
    });
    addTab(environmentPage, "Environment");

    // Configuration: the names (edited in place) and the active one.
    auto* configuration = new QWidget(this);
    auto* configurationLayout = new QVBoxLayout(configuration);
    configurations = new QListWidget(configuration);
    for (const std::string& name : m_settings.configurations) {
        auto* item = new QListWidgetItem(Q(name), configurations);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    configurationLayout->addWidget(configurations);
    auto* configurationButtons = new QHBoxLayout();
    auto* addConfiguration = new QPushButton("A&dd", configuration);
    auto* removeConfiguration = new QPushButton("Re&move", configuration);
    configurationButtons->addWidget(addConfiguration);
    configurationButtons->addWidget(removeConfiguration);
    configurationButtons->addStretch();
    configurationLayout->addLayout(configurationButtons);
    auto* activeForm = new QFormLayout();
    active = new QComboBox(configuration);
    activeForm->addRow("Ac&tive configuration:", active);
    configurationLayout->addLayout(activeForm);
    connect(addConfiguration, &QPushButton::clicked, this, [this] {
        // New entries get the same editable flag as loaded ones, and RefreshActive puts the
        // placeholder name into the active box at once.
        auto* item = new QListWidgetItem("New configuration", configurations);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        configurations->editItem(item);
        RefreshActive();
    });
    connect(removeConfiguration, &QPushButton::clicked, this, [this] {
        // currentItem() may be null, and deleting null does nothing. If the removed name was the
        // active one, RefreshActive finds no entry with that text in the rebuilt box.
        delete configurations->currentItem();
        RefreshActive();
    });
    // itemChanged fires on each rename in place, so the active box follows every edit of a name.
    connect(configurations, &QListWidget::itemChanged, this, [this] { RefreshActive(); });
    addTab(configuration, "Configuration");
    // The box has to hold the names before the stored active name can be chosen by text; a stored
    // name missing from the list matches no entry.
    RefreshActive();
    active->setCurrentText(Q(m_settings.activeConfiguration));

    // Tags.
    auto* tags = new QWidget(this);
    auto* tagsForm = new QFormLayout(tags);
    m_tagsEnabled = new QCheckBox("&Generate tags for this project", tags);
    m_tagsEnabled->setChecked(m_settings.tags.enabled);
    m_tagsProgram = new QLineEdit(Q(m_settings.tags.program), tags);
    m_tagsArgs = new QLineEdit(Q(m_settings.tags.args), tags);
    m_tagsAuto = new QCheckBox("&Update automatically", tags);
    m_tagsAuto->setChecked(m_settings.tags.autoUpdate);
    m_tagsPeriod = new QSpinBox(tags);
    // Both spin boxes allow 0 to 1000000.
    m_tagsPeriod->setRange(0, 1000000);
    m_tagsPeriod->setValue(m_settings.tags.period);
    m_tagsDelay = new QSpinBox(tags);
    m_tagsDelay->setRange(0, 1000000);
    m_tagsDelay->setValue(m_settings.tags.kbdDelay);
    tagsForm->addRow(m_tagsEnabled);
    tagsForm->addRow("&Program:", m_tagsProgram);
    tagsForm->addRow("A&rguments:", m_tagsArgs);
    tagsForm->addRow(m_tagsAuto);
    tagsForm->addRow("Perio&d:", m_tagsPeriod);
    tagsForm->addRow("&Keyboard delay:", m_tagsDelay);
    addTab(tags, "Tags");
}

void ProjectPages::EditCommands() {
    // The tools dialog edits its own copy of the commands with checkPrograms off; this project's
    // commands are checked when the dialog's OK is pressed.
    ToolsDialog tools(m_settings.commands, this);
    tools.setWindowTitle("Project commands");
    tools.checkPrograms = false;
    // On Cancel both m_settings.commands and the shown list stay as they were.
    if (tools.exec() != QDialog::Accepted)
        return;
    m_settings.commands = tools.Tools();
    m_commandList->clear();
    for (const CToolsCmd& command : m_settings.commands)
        m_commandList->addItem(Q(command.menu));
}

void ProjectPages::RefreshActive() {
    const QString current = active->currentText();
    active->clear();
    // The leading empty entry lets the user choose no active configuration.
    active->addItem(QString());
    for (int i = 0; i < configurations->count(); ++i)
        active->addItem(configurations->item(i)->text());
    // The previous choice is restored by its text, so renaming the active configuration loses the
    // match with its old name.
    active->setCurrentText(current);
}

ProjectSettings ProjectPages::Settings() const {
    // Starts from the stored copy, so the commands set by EditCommands carry over; every other
    // edited field is then replaced from its widget.
    ProjectSettings settings = m_settings;
    settings.environment.clear();
    for (int row = 0; row < environment->rowCount(); ++row) {
        const QTableWidgetItem* name = environment->item(row, 0);
        const QTableWidgetItem* value = environment->item(row, 1);
        // Rows with an empty name or value are dropped. A repeated name keeps the value of its
        // last row: rows (A, 1) and (A, 2) give A=2.
        if (name && value && !name->text().isEmpty() && !value->text().isEmpty())
            settings.environment[S(name->text())] = S(value->text());
    }
    settings.configurations.clear();
    for (int i = 0; i < configurations->count(); ++i)
        settings.configurations.push_back(S(configurations->item(i)->text()));
    settings.activeConfiguration.clear();
    // The active name is kept only when it matches a listed configuration. With the list {Debug,
    // Release}, choosing "Debug" keeps it; a name no longer listed leaves it empty.
    for (const std::string& name : settings.configurations)
        if (name == S(active->currentText()))
            settings.activeConfiguration = name;
    settings.tags.enabled = m_tagsEnabled->isChecked();
    settings.tags.program = S(m_tagsProgram->text());
    settings.tags.args = S(m_tagsArgs->text());
    settings.tags.autoUpdate = m_tagsAuto->isChecked();
    settings.tags.period = m_tagsPeriod->value();
    settings.tags.kbdDelay = m_tagsDelay->value();
    return settings;
}

// m_projects, m_names and m_folders are filled in step with the stack and the project box, so a
// single index addresses one project in all five.
ProjectDialog::ProjectDialog(const std::vector<ProjectDialogEntry>& projects, int current, QWidget* parent)
    : QDialog(parent), m_projectBox(new QComboBox(this)), m_stack(new QStackedWidget(this)) {
    // A single project is named in the title; more than one gives the plain "Projects".
    setWindowTitle(projects.size() == 1 ? Q("Project '" + projects.front().name + "'") : QString("Projects"));
    auto* layout = new QVBoxLayout(this);
    auto* chooser = new QFormLayout();
    chooser->addRow("&Project:", m_projectBox);
    layout->addLayout(chooser);
    layout->addWidget(m_stack);
    for (const ProjectDialogEntry& entry : projects) {
        auto* pages = new ProjectPages(entry.settings, m_stack);
        m_stack->addWidget(pages);
        m_projects.push_back(pages);
        m_names.push_back(entry.name);
        m_folders.push_back(entry.folder);
        m_projectBox->addItem(Q(entry.name));
    }
    // With one project there is nothing to choose.
    m_projectBox->setVisible(projects.size() > 1);
    if (QWidget* label = chooser->labelForField(m_projectBox))
        label->setVisible(projects.size() > 1);
    // Choosing in the box switches the stack; ShowProject sets both itself, and ShownProject reads
    // the stack's index.
    connect(m_projectBox, &QComboBox::currentIndexChanged, m_stack, &QStackedWidget::setCurrentIndex);
    // An out-of-range `current` is ignored by ShowProject, so the first project stays shown.
    ShowProject(current);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ProjectDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Delegates with a single entry whose folder is empty.
ProjectDialog::ProjectDialog(const std::string& projectName, ProjectSettings settings, QWidget* parent)
    : ProjectDialog(std::vector<ProjectDialogEntry>{{projectName, std::string(), std::move(settings)}}, 0,
                    parent) {}

void ProjectDialog::ShowProject(int index) {
    // Out-of-range indexes, -1 among them, change nothing.
    if (index < 0 || index >= ProjectCount())
        return;
    m_projectBox->setCurrentIndex(index);
    m_stack->setCurrentIndex(index);
}

int ProjectDialog::ShownProject() const {
    return m_stack->currentIndex();
}

ProjectPages& ProjectDialog::Shown() const {
    // std::max turns the stack's -1 (no page shown) into the first project.
    return *m_projects.at(static_cast<size_t>(std::max(0, ShownProject())));
}

ProjectSettings ProjectDialog::Settings(int project) const {
    // Any negative index means the project shown.
    if (project < 0)
        return Shown().Settings();
    return m_projects.at(static_cast<size_t>(project))->Settings();
}

QTabWidget* ProjectDialog::Pages() const {
    return &Shown();
}

QTableWidget* ProjectDialog::Environment() const {
    return Shown().environment;
}

QListWidget* ProjectDialog::Configurations() const {
    return Shown().configurations;
}

QComboBox* ProjectDialog::ActiveConfiguration() const {
    return Shown().active;
}

void ProjectDialog::accept() {
    // Each project's commands in turn: Yes stays on that project to change them, No goes on.
    for (int i = 0; i < ProjectCount(); ++i) {
        // The check uses the settings as edited, not as they were passed in, together with
        // searchPath and that project's folder.
        const CommandCheck check =
            CheckProjectCommands(m_projects[static_cast<size_t>(i)]->Settings().commands, searchPath,
                                 m_folders[static_cast<size_t>(i)]);
        // A yes shows that project's first tab (Commands) and returns without closing; projects
        // after it are not checked on this press.
        if (AskToChangeCommands(m_names[static_cast<size_t>(i)], check)) {
            ShowProject(i);
            m_projects[static_cast<size_t>(i)]->setCurrentIndex(0);
            return;
        }
    }
    // Closes only when no project was kept open for its commands.
    QDialog::accept();
}

} // namespace korv
