/*
 * Lets the user pick remote files over FTP for opening or saving. A profile is connected, the
 * current directory is listed, and the chosen names are joined with that directory into m_chosen
 * before the dialog accepts. An FtpSession from the session pool does the work and reports through
 * OnFtpNotify, OnFtpProgress and OnFtpSocketError. These only post to the event loop, where
 * HandleNotify updates the status, directory and list and starts the next request, such as a
 * listing after a directory change. Ready waits for the session to go idle before each new
 * command. Recent profiles, the name filter and the window rectangle are kept in the key's
 * "Recent" subkey.
 */
#include "ui/FtpFileDialog.h"

#include "ftp/FtpCertificateTrust.h"
#include "ftp/FtpDialogTexts.h"
#include "ftp/FtpSession.h"
#include "ftp/FtpSessionPool.h"
#include "ftp/FtpUrl.h"
#include "ftp/SocketErrors.h"
#include "platform/Format.h"
#include "platform/Prompter.h"
#include "settings/SettingsKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace korv {
namespace {

// Converts through fromStdString, so the bytes are read as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Rows hold the index into the full DirList, not their row number, because FillList skips entries
// and the two can differ.
constexpr int kEntryRole = Qt::UserRole; // index into the session's listing
// At most this many profile names are saved as recent and read back.
constexpr size_t kRecentProfiles = 10;

// The column titles: the first character gives the alignment.
const char* const kColumns[] = {"<Name", ">Size", "<Date", "<Type", "<Attributes"};

// '>' right-aligns, '^' centres, and any other mark left-aligns; every column is centred
// vertically.
Qt::Alignment AlignmentOf(char mark) {
    switch (mark) {
    case '>':
        return Qt::AlignRight | Qt::AlignVCenter;
    case '^':
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QString EntryDate(const FtpDirEntry& entry) {
    // The listing's times are local clock readings counted as if they were UTC.
    return QDateTime::fromSecsSinceEpoch(entry.time, QTimeZone::utc()).toString("yyyy-MM-dd HH:mm");
}

// A remote entry's details, its permission bits editable.
class EntryPropertiesDialog : public QDialog {
public:
    // Row r is owner, group or others and column c is read, write or execute. The box at (r, c)
    // stands for bit 8-(r*3+c), so owner read is bit 8 (octal 400) and others execute is bit 0. A
    // negative mode means the attributes gave no permissions: every box is then cleared and
    // disabled.
    EntryPropertiesDialog(const FtpDirEntry& entry, int mode, QWidget* parent) : QDialog(parent) {
        setWindowTitle(Q(entry.name) + " Properties");
        auto* form = new QFormLayout;
        form->addRow("Size:", new QLabel(QString::number(entry.size) + " bytes"));
        form->addRow("Modified:", new QLabel(EntryDate(entry)));
        form->addRow("Link to:", new QLabel(Q(entry.linkTarget)));
        auto* grid = new QGridLayout;
        const char* who[] = {"Owner", "Group", "Others"};
        const char* what[] = {"Read", "Write", "Execute"};
        for (int r = 0; r < 3; ++r) {
            grid->addWidget(new QLabel(who[r]), r + 1, 0);
            for (int c = 0; c < 3; ++c) {
                if (r == 0)
                    grid->addWidget(new QLabel(what[c]), 0, c + 1);
                auto* box = new QCheckBox;
                box->setObjectName(QString("bit%1").arg(8 - (r * 3 + c)));
                box->setChecked(mode >= 0 && (mode & (1 << (8 - (r * 3 + c)))));
                box->setEnabled(mode >= 0);
                // Boxes are pushed in bit order from 8 down to 0, so index i holds bit 8-i; Mode
                // relies on this order.
                m_bits.push_back(box);
                grid->addWidget(box, r + 1, c + 1);
            }
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addLayout(grid);
        layout->addWidget(buttons);
    }
    // Rebuilds the permission bits from the boxes; for example, rw-r--r-- gives octal 644 (decimal
    // 420).
    int Mode() const {
        int mode = 0;
        for (size_t i = 0; i < m_bits.size(); ++i)
            if (m_bits[i]->isChecked())
                mode |= 1 << (8 - i);
        return mode;
    }

private:
    std::vector<QCheckBox*> m_bits;
};

} // namespace

RegistryKey FtpFileDialog::DefaultKey() {
    return RegistryKey(AppRegistry(), std::string(kAppKey) + "\\FTP\\Dialog");
}

FtpFileDialog::FtpFileDialog(Mode mode, const FtpSettings& settings, RegistryKey key, RegistryKey profiles,
                             QWidget* parent)
    : QDialog(parent), m_mode(mode), m_settings(settings), m_key(std::move(key)),
      m_profilesKey(std::move(profiles)) {
    setWindowTitle(mode == Mode::Open ? "FTP Open" : "FTP Save as");
    // The default asker shows a masked input box and answers false on Cancel. The password is
    // always overwritten with the box's text.
    passwordAsker = [this](const std::string& prompt, std::string& password) {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, windowTitle(), Q(prompt), QLineEdit::Password, QString(), &ok);
        password = text.toStdString();
        return ok;
    };

    m_profileBox = new QComboBox;
    m_profileBox->setEditable(false);
    m_profileBox->setMinimumContentsLength(24);
    m_connect = new QPushButton("&Connect");
    m_status = new QLabel("Not connected");
    m_status->setObjectName("status");
    m_directory = new QLineEdit;
    m_list = new QTreeWidget;
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSortingEnabled(false);
    m_list->setColumnCount(5);
    QStringList titles;
    for (const char* column : kColumns)
        titles << QString(column + 1);
    m_list->setHeaderLabels(titles);
    for (int i = 0; i < 5; ++i)
        m_list->headerItem()->setTextAlignment(i, AlignmentOf(kColumns[i][0]));
    m_fileName = new QLineEdit;
    m_newDir = new QPushButton("&New Directory");
    m_delete = new QPushButton("&Delete");
    m_properties = new QPushButton("P&roperties");
    m_ok = new QPushButton(mode == Mode::Open ? "&Open" : "&Save");
    m_ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel");

    auto* top = new QHBoxLayout;
    auto* profileLabel = new QLabel("&Profile:");
    profileLabel->setBuddy(m_profileBox);
    top->addWidget(profileLabel);
    top->addWidget(m_profileBox, 1);
    top->addWidget(m_connect);
    auto* dirRow = new QHBoxLayout;
    auto* dirLabel = new QLabel("&Directory:");
    dirLabel->setBuddy(m_directory);
    dirRow->addWidget(dirLabel);
    dirRow->addWidget(m_directory, 1);
    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel("File &name:");
    nameLabel->setBuddy(m_fileName);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_fileName, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_newDir);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_properties);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_status);
    layout->addLayout(dirRow);
    layout->addWidget(m_list, 1);
    layout->addLayout(nameRow);
    layout->addLayout(buttons);
    resize(640, 440);

    // A single button connects or disconnects, depending on the current state; UpdateButtons keeps
    // its label in step.
    connect(m_connect, &QPushButton::clicked, this, [this] {
        if (IsConnected())
            Disconnect();
        else
            ConnectTo(m_profileBox->currentText().toStdString());
    });
    connect(m_newDir, &QPushButton::clicked, this, &FtpFileDialog::NewDirectory);
    connect(m_delete, &QPushButton::clicked, this, &FtpFileDialog::DeleteSelected);
    connect(m_properties, &QPushButton::clicked, this, &FtpFileDialog::ShowProperties);
    connect(m_ok, &QPushButton::clicked, this, &FtpFileDialog::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        // OnOk acts on whichever widget has focus, so the list takes focus first to make the
        // double-click open or enter the clicked entry.
        m_list->setFocus();
        OnOk();
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Selected files, but not directories, are copied into the name box joined by spaces. A
        // selection of directories only leaves the box unchanged.
        const auto selected = m_list->selectedItems();
        QStringList files;
        for (QTreeWidgetItem* item : selected)
            if (item->text(3) != "Directory")
                files << item->text(0);
        if (!files.isEmpty())
            m_fileName->setText(files.join(' '));
        UpdateButtons();
    });
    LoadRecent();
    UpdateButtons();
    // Saved profiles may come from a store that another window writes at any time: the changes
    // are heard here and taken in from the event loop.
    QPointer<FtpFileDialog> self(this);
    m_profileListener = FtpProfileStore::AddChangeListener([self] {
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->ReloadProfiles();
        });
    });
}

FtpFileDialog::~FtpFileDialog() {
    // The listener is removed before the session is closed, so no reload can be queued while the
    // dialog is being torn down.
    FtpProfileStore::RemoveChangeListener(m_profileListener);
    Disconnect();
}

void FtpFileDialog::ReloadProfiles() {
    // Entries no longer in the store are dropped and new ones are added at the end. The existing
    // order, recent first, is kept, and the previous choice is selected again when it still
    // exists.
    const std::vector<std::string> names =
        FtpProfileStore::ProfileNames(FtpProfileStore(m_profilesKey).Load());
    const QString current = m_profileBox->currentText();
    // The loop walks backwards so that removing an item never shifts an index not yet visited.
    for (int i = m_profileBox->count() - 1; i >= 0; --i) {
        if (std::find(names.begin(), names.end(), m_profileBox->itemText(i).toStdString()) == names.end())
            m_profileBox->removeItem(i);
    }
    for (const std::string& name : names) {
        if (m_profileBox->findText(Q(name)) < 0)
            m_profileBox->addItem(Q(name));
    }
    const int index = m_profileBox->findText(current);
    if (index >= 0)
        m_profileBox->setCurrentIndex(index);
}

bool FtpFileDialog::IsConnected() const {
    // A session still resolving, connecting or logging in does not count as connected.
    return m_session && m_session->LoggedIn();
}

std::string FtpFileDialog::StatusText() const {
    return m_status->text().toStdString();
}

void FtpFileDialog::SetStatus(const QString& text) {
    m_status->setText(text);
}

void FtpFileDialog::Warn(const std::string& text) {
    CurrentPrompter().Message(text, PromptIcon::Warning);
}

void FtpFileDialog::UpdateButtons() {
    const bool connected = IsConnected();
    const bool selected = !m_list->selectedItems().isEmpty();
    m_connect->setText(connected ? "Dis&connect" : "&Connect");
    m_newDir->setEnabled(connected);
    m_delete->setEnabled(connected && selected);
    // Delete needs at least one selected row; Properties needs exactly one.
    m_properties->setEnabled(connected && m_list->selectedItems().size() == 1);
    m_directory->setEnabled(connected);
}

// ---- Connecting -------------------------------------------------------------------------------

void FtpFileDialog::ConnectTo(const std::string& profileName) {
    // Any current session is closed first, even when the profile then turns out to be missing.
    Disconnect();
    const std::vector<FtpProfileNode> tree = FtpProfileStore(m_profilesKey).Load();
    const FtpProfileNode* node = FtpProfileStore::Find(tree, profileName);
    // A profile that vanished from the store is reported and dropped from the list, and no session
    // is started.
    if (!node) {
        Warn(StrFormat("Cannot find the profile '%s'\n(I'll remove it from the list)", profileName.c_str()));
        const int index = m_profileBox->findText(Q(profileName));
        if (index >= 0)
            m_profileBox->removeItem(index);
        return;
    }
    FtpProfile profile = node->profile;
    // The password is asked for only when the profile is not anonymous and has none stored. Cancel
    // stops before a session is created, and the typed password goes only into this local copy.
    if (!profile.anonymous && profile.password.empty()) {
        std::string password;
        if (!passwordAsker(StrFormat("Enter password (%s@%s)...", profile.user.c_str(), profile.host.c_str()),
                           password))
            return;
        profile.password = password;
    }
    // The profile used goes first in the recent list.
    const int index = m_profileBox->findText(Q(profileName));
    if (index >= 0)
        m_profileBox->removeItem(index);
    // Putting the profile at index 0 makes SaveRecent write it as Profile0.
    m_profileBox->insertItem(0, Q(profileName));
    m_profileBox->setCurrentIndex(0);
    ConnectWith(profile);
}

void FtpFileDialog::ConnectWith(const FtpProfile& profile) {
    // The profile is kept because later messages, FillList's hideDots and the TLS retry all read
    // it.
    m_profile = profile;
    m_session = FtpSessions().Create(m_settings);
    // The dialog is the session's notice target, with user value 0. A failure to start is reported
    // and the session is torn down at once.
    if (!m_session->Connect(profile, this, 0)) {
        Warn(StrFormat("FTP Error:\n'%s'", m_session->ErrorText().c_str()));
        Disconnect();
    }
}

void FtpFileDialog::Disconnect() {
    if (!m_session)
        return;
    // Moving the pointer out first leaves m_session null during the teardown, so handlers that run
    // meanwhile return early.
    std::shared_ptr<FtpSession> session = std::move(m_session);
    session->Abort();
    // Waits up to two seconds for the aborted operation to wind down.
    session->WaitIdle(2000);
    // A session busy past that is left to finish alone (the pool keeps it alive).
    if (!session->IsBusy())
        session->Close();
    // Removes the session from the pool by id, whether or not it was closed.
    FtpSessions().Destroy(session->Id());
    if (m_list) {
        // Clears the status, directory, list and current path, and resets the buttons to the
        // not-connected state.
        ToNotConnected();
    }
}

void FtpFileDialog::ToNotConnected() {
    SetStatus("Not connected");
    m_directory->clear();
    m_list->clear();
    m_currentDirectory.clear();
    UpdateButtons();
}

bool FtpFileDialog::Ready() {
    // The thread of the last operation may still be ending after its last notice.
    return m_session && m_session->WaitIdle(m_settings.timeoutMs + 1000);
}

void FtpFileDialog::RequestList() {
    if (!m_session)
        return;
    // A listing is asked for only once the session is idle and still connected.
    if (Ready() && m_session->IsConnected())
        m_session->ListDir();
}

// ---- Notifications ----------------------------------------------------------------------------

void FtpFileDialog::HandleNotify(int code, intptr_t) {
    // Notices posted before a Disconnect arrive with m_session null and are ignored, so no status,
    // button update or Notified signal follows.
    if (!m_session)
        return;
    switch (code) {
    // Code 0 is shown as not connected.
    case 0:
        SetStatus("Not connected");
        break;
    case kFtpResolving:
        SetStatus("Finding FTP site...");
        break;
    case kFtpConnecting:
        SetStatus("Connecting...");
        break;
    case kFtpLoggedIn:
        SetStatus("Connected");
        m_directory->setText(Q(m_session->CurrentDirectory()));
        m_directory->setFocus();
        break;
    case kFtpLoggingIn:
        SetStatus("Logging in...");
        break;
    case kFtpGettingCwd:
        SetStatus("Changing directory...");
        break;
    case kFtpCwdKnown:
        SetStatus("Connected");
        m_currentDirectory = m_session->CurrentDirectory();
        m_directory->setText(Q(m_currentDirectory));
        // Marks that a directory is known, so the kFtpCwdFinished that follows asks for a listing.
        m_listAfterIdle = true;
        break;
    case kFtpChangeDirFailed:
        Warn(StrFormat("Cannot change to directory '%s'\nReply was '%s'",
                       m_directory->text().toUtf8().constData(), m_session->ErrorText().c_str()));
        // After a failed change, the box goes back to the last directory that worked.
        m_directory->setText(Q(m_currentDirectory));
        break;
    case kFtpGettingList:
        SetStatus("Getting directory list...");
        break;
    case kFtpListReceived:
        SetStatus("Connected");
        FillList();
        break;
    case kFtpClosing:
        SetStatus("Closing...");
        break;
    case kFtpClosed:
        SetStatus("Not connected");
        m_directory->clear();
        break;
    case kFtpSiteNotFound:
        Warn(StrFormat("Cannot find site '%s'.  Reply was...\n%s", m_profile.host.c_str(),
                       m_session->ErrorText().c_str()));
        // Site-not-found and login failures end the session; the warning is shown first, while
        // m_session and its error text still exist.
        Disconnect();
        break;
    case kFtpLoginFailed:
        Warn(StrFormat("Login to '%s' failed (user '%s').  Reply was...\n%s", m_profile.host.c_str(),
                       m_profile.anonymous ? "anonymous" : m_profile.user.c_str(),
                       m_session->ErrorText().c_str()));
        Disconnect();
        break;
    case kFtpTlsFailed:
        HandleTlsFailure();
        break;
    case kFtpSiteFailed:
        Warn("Couldn't set permissions");
        break;
    case kFtpMakeDirFailed:
        Warn("Couldn't create directory");
        break;
    case kFtpConnectFinished:
    case kFtpChangeDirFinished:
        // Finishing a connect or a directory change always refreshes the listing and clears the
        // pending flag.
        if (IsConnected())
            RequestList();
        m_listAfterIdle = false;
        break;
    case kFtpSiteFinished:
    case kFtpEditFinished:
    case kFtpCwdFinished:
        // SITE and edit completions always relist. A finished current-directory query relists only
        // if kFtpCwdKnown came first.
        if (IsConnected() && (code != kFtpCwdFinished || m_listAfterIdle))
            RequestList();
        m_listAfterIdle = false;
        break;
    default:
        break;
    }
    // Runs after every handled code, including those that disconnected, so the buttons match the
    // new state before listeners hear the code.
    UpdateButtons();
    emit Notified(code);
}

void FtpFileDialog::HandleTlsFailure() {
    // The certificate and the error text are read before Disconnect, which releases the session
    // that holds them.
    const TlsCertificate rejected = m_session->RejectedCertificate();
    const std::string reason = m_session->ErrorText();
    Disconnect();
    FtpProfile profile = m_profile;
    // With no fingerprint there is no certificate to offer for trust, so the failure is only
    // reported.
    if (rejected.fingerprint.empty()) {
        Warn(FtpTlsFailedText(FtpSiteName(profile), reason));
        return;
    }
    // Asked once the failed session is gone; the new one carries the user's answer.
    if (AskToTrustFtpCertificate(profile, rejected, m_profilesKey))
        ConnectWith(profile);
}

// Progress notices are accepted and ignored.
void FtpFileDialog::HandleProgress(int64_t, intptr_t) {}

void FtpFileDialog::HandleSocketError(int code, intptr_t) {
    if (!m_session)
        return;
    // Any socket error is reported and ends the session. Notified(-1) tells listeners that no
    // notice code applies.
    Warn(StrFormat("FTP Error:\n'%s'", SocketErrorText(code).c_str()));
    Disconnect();
    emit Notified(-1);
}

void FtpFileDialog::FillList() {
    // The list is cleared first, so with no session it stays empty.
    m_list->clear();
    if (!m_session)
        return;
    const std::vector<FtpDirEntry> entries = m_session->DirList();
    // The filter's wildcards are converted unanchored here; the match below wraps them in
    // ^(?:...)$, so the whole name must match. For example, "*.txt" matches "a.txt" but not
    // "a.txt.bak".
    QRegularExpression filter;
    if (!m_filter.empty())
        filter = QRegularExpression(QRegularExpression::wildcardToRegularExpression(
            Q(m_filter), QRegularExpression::UnanchoredWildcardConversion));
    for (size_t i = 0; i < entries.size(); ++i) {
        const FtpDirEntry& entry = entries[i];
        if (entry.name == "." || entry.name == "..")
            continue;
        // With the profile's hideDots on, names starting with a dot are hidden.
        if (m_profile.hideDots && !entry.name.empty() && entry.name[0] == '.')
            continue;
        // The filter applies only to files, so directories stay visible for navigation.
        if (!entry.isDirectory && !m_filter.empty() &&
            !QRegularExpression("^(?:" + filter.pattern() + ")$").match(Q(entry.name)).hasMatch())
            continue;
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, Q(entry.name));
        item->setText(1, entry.isDirectory ? QString() : QString::number(entry.size));
        item->setText(2, EntryDate(entry));
        item->setText(3, entry.isDirectory ? "Directory" : entry.isLink ? "Link" : "File");
        item->setText(4, Q(entry.attributes));
        // Stores the position in the full listing, skipped entries included.
        item->setData(0, kEntryRole, static_cast<qulonglong>(i));
        for (int c = 0; c < 5; ++c)
            item->setTextAlignment(c, AlignmentOf(kColumns[c][0]));
    }
    for (int c = 0; c < 5; ++c)
        m_list->resizeColumnToContents(c);
}

// ---- Operations -------------------------------------------------------------------------------

std::string FtpFileDialog::JoinPath(const std::string& name) const {
    // An absolute name is kept as it is. Otherwise, for example, "/pub" and "a.txt" give
    // "/pub/a.txt", "/" and "a" give "/a", and an empty current directory gives "a".
    if (!name.empty() && name[0] == '/')
        return name;
    if (m_currentDirectory.empty() || m_currentDirectory.back() == '/')
        return m_currentDirectory + name;
    return m_currentDirectory + "/" + name;
}

void FtpFileDialog::EnterDirectory(const std::string& path) {
    // The box is updated only when the session accepts the change command; the new listing follows
    // from the notices.
    if (m_session && Ready() && m_session->ChangeDir(path))
        m_directory->setText(Q(path));
}

void FtpFileDialog::NewDirectory() {
    if (!IsConnected())
        return;
    // The name is derived from the current listing, and no prompt is shown.
    const std::string name = FtpNewDirectoryName(m_session->DirList());
    if (Ready())
        m_session->MakeDir(name);
}

void FtpFileDialog::DeleteSelected() {
    if (!IsConnected())
        return;
    std::vector<std::string> directories, files;
    // Rows are sorted by the Type column: "Directory" rows go into directories, and files and
    // links into files.
    for (QTreeWidgetItem* item : m_list->selectedItems()) {
        if (item->text(3) == "Directory")
            directories.push_back(item->text(0).toStdString());
        else
            files.push_back(item->text(0).toStdString());
    }
    if (directories.empty() && files.empty())
        return;
    PromptRequest ask;
    ask.text = FtpDeleteConfirmation(directories, files);
    ask.buttons = PromptButtons::YesNo;
    ask.icon = PromptIcon::Warning;
    ask.defaultButton = 1;
    // Nothing is removed unless the user answers Yes.
    if (CurrentPrompter().Ask(ask) != PromptAnswer::Yes)
        return;
    if (Ready())
        m_session->Remove(files, directories);
}

void FtpFileDialog::ShowProperties() {
    const auto selected = m_list->selectedItems();
    if (!IsConnected() || selected.size() != 1)
        return;
    const std::vector<FtpDirEntry> entries = m_session->DirList();
    // The row's stored index points into the full listing. The bound check covers a listing that
    // has changed since the rows were filled.
    const size_t index = selected.front()->data(0, kEntryRole).toULongLong();
    if (index >= entries.size())
        return;
    const FtpDirEntry& entry = entries[index];
    const int mode = FtpModeOfAttributes(entry.attributes);
    EntryPropertiesDialog dialog(entry, mode, this);
    // Nothing is sent after Cancel, when the permissions could not be read, or when no bit
    // changed.
    if (dialog.exec() != QDialog::Accepted || mode < 0 || dialog.Mode() == mode)
        return;
    // The mode is written in octal; for example, 420 gives "chmod 644 name".
    m_session->SiteCommand(
        StrFormat("chmod %o %s", static_cast<unsigned>(dialog.Mode()), entry.name.c_str()));
}

void FtpFileDialog::OnOk() {
    if (!IsConnected())
        return;
    // Ok means different things depending on focus: it can change directory, enter or choose from
    // the list, apply a filter, or choose typed names.
    QWidget* focus = focusWidget();
    if (focus == m_directory) {
        const std::string path = m_directory->text().toStdString();
        // An empty path, or the current directory again, does nothing.
        if (!path.empty() && path != m_currentDirectory)
            EnterDirectory(path);
        return;
    }
    if (focus == m_list) {
        const auto selected = m_list->selectedItems();
        // A single directory or link is entered. Several selected rows choose only their plain
        // files.
        if (selected.size() == 1 && selected.front()->text(3) != "File") {
            EnterDirectory(JoinPath(selected.front()->text(0).toStdString()));
            return;
        }
        std::vector<std::string> names;
        for (QTreeWidgetItem* item : selected)
            if (item->text(3) == "File")
                names.push_back(item->text(0).toStdString());
        if (!names.empty())
            ChooseNames(names);
        return;
    }
    const QString text = m_fileName->text().trimmed();
    // A name with '?' or '*' becomes the list filter, which is also saved with the recent
    // profiles.
    if (text.contains('?') || text.contains('*')) {
        m_filter = text.toStdString();
        FillList();
        return;
    }
    if (text.isEmpty())
        return;
    std::vector<std::string> names;
    for (const QString& name : text.split(' ', Qt::SkipEmptyParts))
        names.push_back(name.toStdString());
    // A saved file has one name, spaces and all.
    ChooseNames(m_mode == Mode::Save ? std::vector<std::string>{text.toStdString()} : names);
}

// In Open mode every name must be in the current rows, so names hidden by the filter count as
// missing. In Save mode only the first name is checked, and replacing a listed file needs a Yes.
// On success the names are joined with the current directory and the dialog accepts.
void FtpFileDialog::ChooseNames(const std::vector<std::string>& names) {
    auto listed = [this](const std::string& name) {
        return !m_list->findItems(Q(name), Qt::MatchExactly, 0).isEmpty();
    };
    if (m_mode == Mode::Open) {
        std::vector<std::string> missing;
        for (const std::string& name : names)
            if (!listed(name))
                missing.push_back(name);
        if (!missing.empty()) {
            Warn(FtpFilesNotFoundText(missing));
            return;
        }
    } else if (listed(names.front())) {
        PromptRequest ask;
        ask.text =
            StrFormat("'%s/%s' already exists.\nDo you want to replace it?",
                      m_currentDirectory == "/" ? "" : m_currentDirectory.c_str(), names.front().c_str());
        ask.buttons = PromptButtons::YesNo;
        ask.icon = PromptIcon::Warning;
        ask.defaultButton = 1;
        if (CurrentPrompter().Ask(ask) != PromptAnswer::Yes)
            return;
    }
    // The paths replace any earlier choice and are what the caller reads after accept.
    m_chosen.clear();
    for (const std::string& name : names)
        m_chosen.push_back(JoinPath(name));
    accept();
}

// ---- Recent profiles --------------------------------------------------------------------------

void FtpFileDialog::LoadRecent() {
    const RegistryKey recent = m_key.SubKey("Recent");
    // Reads Profile0, Profile1 and so on, stopping at the first missing value or at ten.
    for (size_t i = 0; i < kRecentProfiles; ++i) {
        std::string name;
        if (!recent.ReadText(StrFormat("Profile%zu", i), name))
            break;
        m_profileBox->addItem(Q(name));
    }
    // Profiles not used yet follow the recent ones.
    for (const std::string& name : FtpProfileStore::ProfileNames(FtpProfileStore(m_profilesKey).Load()))
        if (m_profileBox->findText(Q(name)) < 0)
            m_profileBox->addItem(Q(name));
    // A missing filter value is treated as no filter.
    recent.ReadText("Filter", m_filter);
    std::string placement;
    // Placement holds four 32-bit values: left, top, right and bottom. It is used only when it is
    // exactly 16 bytes and gives a positive width and height.
    if (recent.ReadBinary("Placement", placement) && placement.size() == 16) {
        int32_t r[4];
        std::memcpy(r, placement.data(), 16);
        if (r[2] > r[0] && r[3] > r[1])
            setGeometry(r[0], r[1], r[2] - r[0], r[3] - r[1]);
    }
}

void FtpFileDialog::SaveRecent() {
    const RegistryKey recent = m_key.SubKey("Recent");
    // Deleting and re-creating the subkey drops ProfileN values beyond the new count.
    recent.Delete();
    recent.Create();
    // The first ten combo entries are saved, so recently used profiles, which ConnectTo moves to
    // the front, win.
    const int count = std::min<int>(m_profileBox->count(), static_cast<int>(kRecentProfiles));
    for (int i = 0; i < count; ++i)
        recent.WriteText(StrFormat("Profile%d", i), m_profileBox->itemText(i).toStdString());
    recent.WriteText("Filter", m_filter);
    const QRect g = geometry();
    // Saved as left, top, right and bottom; for example, a 640 by 440 window at (100, 50) stores
    // 100, 50, 740, 490.
    const int32_t r[4] = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    recent.WriteBinary("Placement", std::string(reinterpret_cast<const char*>(r), 16));
}

void FtpFileDialog::done(int result) {
    // Both accept and reject end here, so the recent list is saved and the session is closed on
    // every exit.
    SaveRecent();
    Disconnect();
    QDialog::done(result);
}

// The session calls these with its target locked: the work waits for the event loop, where it
// may close the session or show a message.
void FtpFileDialog::OnFtpNotify(int code, intptr_t userValue) {
    // `this` is the timer's context, so a call still queued when the dialog is destroyed is
    // dropped.
    QTimer::singleShot(0, this, [this, code, userValue] { HandleNotify(code, userValue); });
}

void FtpFileDialog::OnFtpProgress(int64_t bytes, intptr_t userValue) {
    QTimer::singleShot(0, this, [this, bytes, userValue] { HandleProgress(bytes, userValue); });
}

void FtpFileDialog::OnFtpSocketError(int code, intptr_t userValue) {
    QTimer::singleShot(0, this, [this, code, userValue] { HandleSocketError(code, userValue); });
}

} // namespace korv
