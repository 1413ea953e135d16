/*
 * Shows the file history in a three-column tree with one row per CFileList entry. Each row keeps
 * its entry's index under Qt::UserRole, so a selection maps back to the list whatever the row
 * holds. Fill builds the rows once, from the constructor. OnOpen gathers the selected paths into
 * m_toOpen and closes the dialog. OnTouch stamps the selected local files with the current time
 * and refreshes only their date cells. The window geometry is read from the registry on
 * construction and written back in the destructor.
 */
#include "ui/FileHistoryDialog.h"

#include "document/FileList.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Trace.h"
#include "settings/SettingsKeys.h"
#include "ui/HelpTopics.h"
#include "ui/QtText.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <fcntl.h>
#include <sys/stat.h>

namespace korv {
namespace {

// The geometry is stored under its own "HistoryDlg" subkey of the shared window-placement key, as
// one binary value.
const std::string kPlacementKey = std::string(kWindowPlacementKey) + "\\HistoryDlg";
constexpr char kPlacementValue[] = "Geometry";

} // namespace

FileHistoryDialog::FileHistoryDialog(CFileList& history, QWidget* parent)
    : QDialog(parent), m_history(history), m_list(new QTreeWidget(this)),
      m_open(new QPushButton("&Open", this)), m_touch(new QPushButton("&Touch", this)),
      m_done(new QPushButton("Done", this)) {
    setWindowTitle("File History");
    auto* layout = new QHBoxLayout(this);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({"Name", "Folder", "Modified"});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorting stays off so rows keep the history's order and row 0 is the first entry.
    m_list->setSortingEnabled(false);
    m_list->setUniformRowHeights(true);
    layout->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    auto* help = new QPushButton("&Help", this);
    for (QPushButton* button : {m_open, m_touch, m_done, help})
        buttons->addWidget(button);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_open->setDefault(true);
    connect(m_open, &QPushButton::clicked, this, &FileHistoryDialog::OnOpen);
    connect(m_touch, &QPushButton::clicked, this, &FileHistoryDialog::OnTouch);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic("File History", this); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &FileHistoryDialog::OnOpen);
    Fill();
    // Without a saved geometry (first run, or a failed read) the window opens at 720 by 420.
    std::string geometry;
    if (AppRegistry().ReadBinary(RegistryHive::CurrentUser, kPlacementKey, kPlacementValue, geometry))
        restoreGeometry(QByteArray::fromStdString(geometry));
    else
        resize(720, 420);
}

// Runs however the dialog ends, so the last size and position are kept after Done, Open or closing
// the window alike.
FileHistoryDialog::~FileHistoryDialog() {
    AppRegistry().WriteBinary(RegistryHive::CurrentUser, kPlacementKey, kPlacementValue,
                              saveGeometry().toStdString());
}

// An FTP path is never looked up locally, since it names a file on a server. A local date and time
// are each written in the locale's short format and joined by one space.
QString FileHistoryDialog::DateText(const std::string& path, bool ftp) {
    if (ftp)
        return "? (FTP file)";
    QFileInfo info(Q(path));
    if (!info.exists())
        return "Does not exist";
    QDateTime time = info.lastModified();
    QLocale locale;
    return QString("%1 %2").arg(locale.toString(time.date(), QLocale::ShortFormat),
                                locale.toString(time.time(), QLocale::ShortFormat));
}

void FileHistoryDialog::Fill() {
    m_list->clear();
    QFileIconProvider icons;
    const auto& entries = m_history.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const FileListEntry& entry = *entries[i];
        // A non-empty host marks a server file, whose folder column reads "host:folder".
        bool ftp = !entry.host.empty();
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, Q(FileNamePart(entry.path)));
        item->setText(1, Q(ftp ? entry.host + ":" + FolderPart(entry.path) : FolderPart(entry.path)));
        item->setText(2, DateText(entry.path, ftp));
        // The entry's position in Entries() is the key that SelectedEntries and OnTouch read back.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        item->setToolTip(0, Q(entry.path));
        QFileInfo info(Q(entry.path));
        // Only an existing local file gets its own type icon; missing and FTP files get the
        // generic file icon.
        item->setIcon(0, !ftp && info.exists() ? icons.icon(info) : icons.icon(QFileIconProvider::File));
    }
    for (int column = 0; column < 3; ++column)
        m_list->resizeColumnToContents(column);
    // Making the first row current lets Open act at once when the history is not empty.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

std::vector<int> FileHistoryDialog::SelectedEntries() const {
    // Indices come out in row order, which is the history's order, so files open in that order.
    std::vector<int> out;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        if (item->isSelected())
            out.push_back(item->data(0, Qt::UserRole).toInt());
    }
    return out;
}

void FileHistoryDialog::OnOpen() {
    const auto& entries = m_history.Entries();
    // Cleared first, so reopening the dialog never carries over earlier choices; with nothing
    // selected the dialog still closes with an empty list.
    m_toOpen.clear();
    for (int index : SelectedEntries()) {
        const std::string& path = entries[static_cast<size_t>(index)]->path;
        Trace("Open file '%s'\n", path.c_str());
        m_toOpen.push_back(path);
    }
    accept();
}

void FileHistoryDialog::OnTouch() {
    const auto& entries = m_history.Entries();
    for (int index : SelectedEntries()) {
        // Indices are taken straight from the rows, which Fill built from this same list, so they
        // stay in range.
        const FileListEntry& entry = *entries[static_cast<size_t>(index)];
        Trace("Touch file '%s'\n", entry.path.c_str());
        if (!entry.host.empty())
            continue; // a file on a server keeps its time
        // Only an existing file is touched: a missing one is not created.
        if (utimensat(AT_FDCWD, entry.path.c_str(), nullptr, 0) != 0)
            Trace("Could not touch '%s'\n", entry.path.c_str());
        // Whether the touch worked or not, the matching row's date is read again, so it shows the
        // file's real state, for example "Does not exist".
        for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = m_list->topLevelItem(row);
            if (item->data(0, Qt::UserRole).toInt() == index)
                item->setText(2, DateText(entry.path, false));
        }
    }
}

} // namespace korv
