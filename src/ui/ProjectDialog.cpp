#include "ui/ProjectDialog.h"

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
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korv {
namespace {

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S(const QString& text) {
    return text.toUtf8().toStdString();
}

} // namespace

ProjectDialog::ProjectDialog(const std::string& projectName, ProjectSettings settings, QWidget* parent)
    : QDialog(parent), m_settings(std::move(settings)) {
    setWindowTitle(Q("Project '" + projectName + "'"));
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages);

    // Commands: the list, edited on the tools page.
    auto* commands = new QWidget(m_pages);
    auto* commandLayout = new QVBoxLayout(commands);
    m_commandList = new QListWidget(commands);
    commandLayout->addWidget(m_commandList);
    auto* edit = new QPushButton("&Edit Commands...", commands);
    commandLayout->addWidget(edit);
    connect(edit, &QPushButton::clicked, this, &ProjectDialog::EditCommands);
    m_pages->addTab(commands, "Commands");
    for (const CToolsCmd& command : m_settings.commands)
        m_commandList->addItem(Q(command.menu));

    // Environment: name and value.
    auto* environment = new QWidget(m_pages);
    auto* environmentLayout = new QVBoxLayout(environment);
    m_environment = new QTableWidget(0, 2, environment);
    m_environment->setHorizontalHeaderLabels({"Name", "Value"});
    m_environment->horizontalHeader()->setStretchLastSection(true);
    for (const auto& [name, value] : m_settings.environment) {
        const int row = m_environment->rowCount();
        m_environment->insertRow(row);
        m_environment->setItem(row, 0, new QTableWidgetItem(Q(name)));
        m_environment->setItem(row, 1, new QTableWidgetItem(Q(value)));
    }
    environmentLayout->addWidget(m_environment);
    auto* environmentButtons = new QHBoxLayout();
    auto* addVariable = new QPushButton("&Add", environment);
    auto* removeVariable = new QPushButton("&Remove", environment);
    environmentButtons->addWidget(addVariable);
    environmentButtons->addWidget(removeVariable);
    environmentButtons->addStretch();
    environmentLayout->addLayout(environmentButtons);
    connect(addVariable, &QPushButton::clicked, this, [this] {
        const int row = m_environment->rowCount();
        m_environment->insertRow(row);
        m_environment->setItem(row, 0, new QTableWidgetItem());
        m_environment->setItem(row, 1, new QTableWidgetItem());
        m_environment->editItem(m_environment->item(row, 0));
    });
    connect(removeVariable, &QPushButton::clicked, this, [this] {
        if (m_environment->currentRow() >= 0)
            m_environment->removeRow(m_environment->currentRow());
    });
    m_pages->addTab(environment, "Environment");

    // Configuration: the names (edited in place) and the active one.
    auto* configuration = new QWidget(m_pages);
    auto* configurationLayout = new QVBoxLayout(configuration);
    m_configurations = new QListWidget(configuration);
    for (const std::string& name : m_settings.configurations) {
        auto* item = new QListWidgetItem(Q(name), m_configurations);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    configurationLayout->addWidget(m_configurations);
    auto* configurationButtons = new QHBoxLayout();
    auto* addConfiguration = new QPushButton("A&dd", configuration);
    auto* removeConfiguration = new QPushButton("Re&move", configuration);
    configurationButtons->addWidget(addConfiguration);
    configurationButtons->addWidget(removeConfiguration);
    configurationButtons->addStretch();
    configurationLayout->addLayout(configurationButtons);
    auto* activeForm = new QFormLayout();
    m_active = new QComboBox(configuration);
    activeForm->addRow("Ac&tive configuration:", m_active);
    configurationLayout->addLayout(activeForm);
    connect(addConfiguration, &QPushButton::clicked, this, [this] {
        auto* item = new QListWidgetItem("New configuration", m_configurations);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_configurations->editItem(item);
        RefreshActive();
    });
    connect(removeConfiguration, &QPushButton::clicked, this, [this] {
        delete m_configurations->currentItem();
        RefreshActive();
    });
    connect(m_configurations, &QListWidget::itemChanged, this, [this] { RefreshActive(); });
    m_pages->addTab(configuration, "Configuration");
    RefreshActive();
    m_active->setCurrentText(Q(m_settings.activeConfiguration));

    // Tags.
    auto* tags = new QWidget(m_pages);
    auto* tagsForm = new QFormLayout(tags);
    m_tagsEnabled = new QCheckBox("&Generate tags for this project", tags);
    m_tagsEnabled->setChecked(m_settings.tags.enabled);
    m_tagsProgram = new QLineEdit(Q(m_settings.tags.program), tags);
    m_tagsArgs = new QLineEdit(Q(m_settings.tags.args), tags);
    m_tagsAuto = new QCheckBox("&Update automatically", tags);
    m_tagsAuto->setChecked(m_settings.tags.autoUpdate);
    m_tagsPeriod = new QSpinBox(tags);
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
    m_pages->addTab(tags, "Tags");

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void ProjectDialog::EditCommands() {
    ToolsDialog tools(m_settings.commands, this);
    tools.setWindowTitle("Project commands");
    if (tools.exec() != QDialog::Accepted)
        return;
    m_settings.commands = tools.Tools();
    m_commandList->clear();
    for (const CToolsCmd& command : m_settings.commands)
        m_commandList->addItem(Q(command.menu));
}

void ProjectDialog::RefreshActive() {
    const QString current = m_active->currentText();
    m_active->clear();
    m_active->addItem(QString());
    for (int i = 0; i < m_configurations->count(); ++i)
        m_active->addItem(m_configurations->item(i)->text());
    m_active->setCurrentText(current);
}

ProjectSettings ProjectDialog::Settings() const {
    ProjectSettings settings = m_settings;
    settings.environment.clear();
    for (int row = 0; row < m_environment->rowCount(); ++row) {
        const QTableWidgetItem* name = m_environment->item(row, 0);
        const QTableWidgetItem* value = m_environment->item(row, 1);
        if (name && value && !name->text().isEmpty() && !value->text().isEmpty())
            settings.environment[S(name->text())] = S(value->text());
    }
    settings.configurations.clear();
    for (int i = 0; i < m_configurations->count(); ++i)
        settings.configurations.push_back(S(m_configurations->item(i)->text()));
    settings.activeConfiguration.clear();
    for (const std::string& name : settings.configurations)
        if (name == S(m_active->currentText()))
            settings.activeConfiguration = name;
    settings.tags.enabled = m_tagsEnabled->isChecked();
    settings.tags.program = S(m_tagsProgram->text());
    settings.tags.args = S(m_tagsArgs->text());
    settings.tags.autoUpdate = m_tagsAuto->isChecked();
    settings.tags.period = m_tagsPeriod->value();
    settings.tags.kbdDelay = m_tagsDelay->value();
    return settings;
}

} // namespace korv
