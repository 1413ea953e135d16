/*
 * Edits a working copy of the user tools: the list on the left names each entry in menu order, and
 * the form on the right edits the selected one. ShowEntry loads entry m_row into the fields and
 * StoreEntry writes the fields back into it, so every edit, toggle, placeholder insertion and
 * browse is stored at once, and the list label follows. m_loading keeps StoreEntry from running on
 * the signals that loading the fields or rebuilding the list raise. OK reviews the whole copy and
 * closes only when the review leaves nothing to change.
 */
#include "ui/ToolsDialog.h"

#include "platform/Paths.h"
#include "tools/ToolArgs.h"
#include "ui/PlaceholderMenu.h"
#include "ui/QtText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdlib>

namespace korv {
namespace {

bool ProgramExists(const std::string& command) {
    // An unset PATH is searched as empty. FindProgram also gets the current folder, and its empty
    // answer means that the program was not found.
    const char* path = std::getenv("PATH");
    return !FindProgram(command, path ? path : "", CurrentFolder()).empty();
}

// The file dialog for a program (programs and scripts here have no extension to filter on, so it
// lists the files the user may run) and the folder dialog for the initial folder.
QString ChoosePathWithDialogs(QWidget* parent, ToolsDialog::PathKind kind, const QString& current) {
    if (kind == ToolsDialog::PathKind::Folder)
        return QFileDialog::getExistingDirectory(parent, "Initial directory", current);
    QFileDialog dialog(parent, "Program");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
    dialog.setNameFilters({"Programs and scripts (*)", "Shell scripts (*.sh)", "All Files (*)"});
    const QFileInfo info(current);
    // Only an absolute path is preselected; a bare command name is left for the user to find.
    if (!current.isEmpty() && info.isAbsolute())
        dialog.selectFile(current);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().front()
               : QString();
}

// A line edit with a "..." button after it.
QHBoxLayout* WithBrowseButton(QLineEdit* field, QPushButton*& button, const char* tip) {
    auto* row = new QHBoxLayout;
    row->addWidget(field);
    button = new QPushButton("...");
    button->setToolTip(tip);
    button->setMaximumWidth(button->fontMetrics().horizontalAdvance("....") + 16);
    row->addWidget(button);
    return row;
}

} // namespace

ToolsDialog::ToolsDialog(std::vector<CToolsCmd> tools, QWidget* parent)
    : QDialog(parent), m_tools(std::move(tools)), m_pages(new QTabWidget(this)), m_list(new QListWidget),
      m_menu(new QLineEdit), m_cmd(new QLineEdit), m_args(new QLineEdit), m_dir(new QLineEdit),
      m_fileRegex(new QLineEdit), m_lineRegex(new QLineEdit),
      m_useOutput(new QCheckBox("Use &output window")), m_prompt(new QCheckBox("&Prompt for arguments")),
      m_closeOnExit(new QCheckBox("&Close on exit")) {
    setWindowTitle("Customize");
    auto* page = new QWidget;
    auto* pageLayout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    left->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton("&New");
    auto* remove = new QPushButton("&Delete");
    auto* up = new QPushButton("Move &Up");
    auto* down = new QPushButton("Move Do&wn");
    for (QPushButton* button : {add, remove, up, down})
        buttons->addWidget(button);
    left->addLayout(buttons);
    pageLayout->addLayout(left, 1);
    auto* form = new QFormLayout;
    form->addRow("&Menu text:", m_menu);
    auto* cmdLabel = new QLabel("Co&mmand:");
    cmdLabel->setBuddy(m_cmd);
    // WithBrowseButton fills m_browseProgram (and below, m_browseFolder) through its reference
    // argument, so both exist before their clicks are connected further down.
    form->addRow(cmdLabel, WithBrowseButton(m_cmd, m_browseProgram, "Choose the program"));
    // The arguments with the button of the placeholders' menu beside them.
    auto* argsRow = new QHBoxLayout;
    argsRow->addWidget(m_args);
    auto* placeholders = new PlaceholderButton(m_args);
    // Kept for ShowEntry, which enables and disables it along with the fields, so it must be set
    // before the first ShowEntry at the end of the constructor.
    m_placeholders = placeholders;
    argsRow->addWidget(placeholders);
    auto* argsLabel = new QLabel("&Arguments:");
    argsLabel->setBuddy(m_args);
    form->addRow(argsLabel, argsRow);
    auto* dirLabel = new QLabel("&Initial folder:");
    dirLabel->setBuddy(m_dir);
    form->addRow(dirLabel, WithBrowseButton(m_dir, m_browseFolder, "Choose the initial folder"));
    form->addRow("&File expression:", m_fileRegex);
    form->addRow("&Line expression:", m_lineRegex);
    form->addRow(m_useOutput);
    form->addRow(m_prompt);
    form->addRow(m_closeOnExit);
    m_args->setToolTip("Placeholders: %p path, %n name, %e extension, %f folder, %c current folder, "
                       "%P %N %F %E project, %C configuration");
    pageLayout->addLayout(form, 2);
    m_pages->addTab(page, "&Tools Menu Entries");
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &ToolsDialog::AddEntry);
    connect(remove, &QPushButton::clicked, this, &ToolsDialog::RemoveEntry);
    connect(up, &QPushButton::clicked, this, [this] { MoveEntry(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveEntry(1); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // The previous entry is stored first, while m_row still names it; ShowEntry then moves
        // m_row to the new row.
        StoreEntry();
        ShowEntry(row);
    });
    for (QLineEdit* field : {m_menu, m_cmd, m_args, m_dir, m_fileRegex, m_lineRegex})
        connect(field, &QLineEdit::textEdited, this, [this] { StoreEntry(); });
    connect(placeholders, &PlaceholderButton::Inserted, this, [this] { StoreEntry(); });
    choosePath = [this](PathKind kind, const QString& current) {
        return ChoosePathWithDialogs(this, kind, current);
    };
    connect(m_browseProgram, &QPushButton::clicked, this, [this] { Browse(PathKind::Program, m_cmd); });
    connect(m_browseFolder, &QPushButton::clicked, this, [this] { Browse(PathKind::Folder, m_dir); });
    for (QCheckBox* check : {m_useOutput, m_prompt, m_closeOnExit})
        connect(check, &QCheckBox::toggled, this, [this] { StoreEntry(); });
    RefreshList();
    // With entries, selecting row 0 emits currentRowChanged and shows that entry. The explicit
    // ShowEntry also covers an empty list, where no signal fires and the fields must start
    // disabled.
    m_list->setCurrentRow(m_tools.empty() ? -1 : 0);
    ShowEntry(m_list->currentRow());
    resize(720, 360);
}

void ToolsDialog::RefreshList() {
    m_loading = true;
    // Read before clear, which drops the current row. It is restored clamped to the new size: row
    // 3 with 3 entries left comes back as row 2, and with no entries as −1.
    const int row = m_list->currentRow();
    m_list->clear();
    for (const CToolsCmd& tool : m_tools)
        m_list->addItem(Q(tool.Name().empty() ? std::string("(blank)") : tool.Name()));
    m_list->setCurrentRow(std::min(row, static_cast<int>(m_tools.size()) - 1));
    m_loading = false;
}

void ToolsDialog::ShowEntry(int row) {
    m_loading = true;
    m_row = row;
    const bool valid = row >= 0 && row < static_cast<int>(m_tools.size());
    // A row outside the list shows a default entry with every field and button disabled, so
    // nothing can be typed that StoreEntry would not keep.
    const CToolsCmd tool = valid ? m_tools[row] : CToolsCmd();
    m_menu->setText(Q(tool.menu));
    m_cmd->setText(Q(tool.cmd));
    m_args->setText(Q(tool.args));
    m_dir->setText(Q(tool.dir));
    m_fileRegex->setText(Q(tool.fileRegex));
    m_lineRegex->setText(Q(tool.lineRegex));
    m_useOutput->setChecked(tool.useOutputWindow);
    m_prompt->setChecked(tool.promptForArgs);
    m_closeOnExit->setChecked(tool.closeOnExit);
    for (QWidget* field : std::initializer_list<QWidget*>{m_menu, m_cmd, m_args, m_dir, m_fileRegex,
                                                          m_lineRegex, m_useOutput, m_prompt, m_closeOnExit,
                                                          m_placeholders, m_browseProgram, m_browseFolder})
        field->setEnabled(valid);
    m_loading = false;
}

void ToolsDialog::StoreEntry() {
    if (m_loading || m_row < 0 || m_row >= static_cast<int>(m_tools.size()))
        return;
    CToolsCmd& tool = m_tools[m_row];
    tool.menu = m_menu->text().toStdString();
    tool.cmd = m_cmd->text().toStdString();
    tool.args = m_args->text().toStdString();
    tool.dir = m_dir->text().toStdString();
    tool.fileRegex = m_fileRegex->text().toStdString();
    tool.lineRegex = m_lineRegex->text().toStdString();
    tool.useOutputWindow = m_useOutput->isChecked();
    tool.promptForArgs = m_prompt->isChecked();
    tool.closeOnExit = m_closeOnExit->isChecked();
    // The list label follows the menu text as it is typed, and an entry whose Name is empty shows
    // as "(blank)".
    if (QListWidgetItem* item = m_list->item(m_row))
        item->setText(Q(tool.Name().empty() ? std::string("(blank)") : tool.Name()));
}

void ToolsDialog::Browse(PathKind kind, QLineEdit* field) {
    // Without a selected entry or a chooser the button does nothing. An empty answer is taken as
    // cancelled and leaves the field as it was.
    if (m_row < 0 || m_row >= static_cast<int>(m_tools.size()) || !choosePath)
        return;
    const QString chosen = choosePath(kind, field->text());
    if (chosen.isEmpty())
        return;
    // The program is run as named, never split at blanks, so the path goes in as it is.
    field->setText(chosen);
    // setText does not emit textEdited, so the chosen path has to be stored here.
    StoreEntry();
}

void ToolsDialog::AddEntry() {
    // The entry being edited is stored before the list changes. At kMaxTools entries the request
    // is ignored without a message.
    StoreEntry();
    if (static_cast<int>(m_tools.size()) >= CToolsCmds::kMaxTools)
        return;
    CToolsCmd tool;
    tool.menu = "New tool";
    // Compilers' "file:line:" form.
    tool.fileRegex = "^([^:]+):[0-9]+";
    tool.lineRegex = "^[^:]+:([0-9]+)";
    m_tools.push_back(tool);
    RefreshList();
    // Selecting the new last row emits currentRowChanged, which shows the entry. Focusing and
    // selecting its label lets the user type the name straight over it.
    m_list->setCurrentRow(static_cast<int>(m_tools.size()) - 1);
    m_menu->setFocus();
    m_menu->selectAll();
}

void ToolsDialog::RemoveEntry() {
    const int row = m_list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_tools.size()))
        return;
    m_tools.erase(m_tools.begin() + row);
    // Cleared before the list is rebuilt, so that no StoreEntry raised on the way can write the
    // removed entry's field texts into the entry that moved into the erased index.
    m_row = -1;
    RefreshList();
    ShowEntry(m_list->currentRow());
}

void ToolsDialog::MoveEntry(int by) {
    StoreEntry();
    const int row = m_list->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= static_cast<int>(m_tools.size()))
        return;
    std::swap(m_tools[row], m_tools[to]);
    RefreshList();
    // The selection follows the moved entry: row 2 moved by −1 is selected again as row 1. Its
    // edits were stored above, so they travel with it.
    m_list->setCurrentRow(to);
}

void ToolsDialog::accept() {
    StoreEntry();
    const bool change = ReviewToolEntries(
        m_tools, checkPrograms ? &ProgramExists : [](const std::string&) { return true; });
    RefreshList();
    ShowEntry(m_list->currentRow());
    // A true answer keeps the dialog open on the reviewed list, so the user can change it.
    if (!change)
        QDialog::accept();
}

} // namespace korv
