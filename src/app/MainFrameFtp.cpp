// The main frame and files on FTP servers: an "ftp://" URL or the "//host/path" of a history
// entry with its site opens through an FTP session; the window waits for the download (every
// wait of it is bounded by the FTP time-out) with the busy cursor. The File menu's FTP commands
// browse a site of a profile, and every transfer shows in the transfer list.
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "document/CTextDoc.h"
#include "document/DocumentStreamReader.h"
#include "document/FileHistory.h"
#include "document/FileList.h"
#include "document/FtpConnection.h"
#include "ftp/FtpDocumentConnection.h"
#include "ftp/FtpProfileStore.h"
#include "ftp/FtpSettings.h"
#include "ftp/FtpUrl.h"
#include "platform/Prompter.h"
#include "settings/Preferences.h"
#include "ui/BatchMode.h"
#include "ui/FtpFileDialog.h"
#include "ui/FtpProfilesDialog.h"
#include "ui/FtpTransferList.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>

namespace korv {
namespace {

// The name a document is offered under on a site: its file's name, or its title when untitled.
std::string OfferedName(const CTextDoc& doc) {
    const std::string& path = doc.PathName();
    if (!path.empty())
        return path.substr(path.find_last_of("/\\") + 1);
    std::string title = doc.Title();
    while (!title.empty() && (title.back() == '*' || title.back() == ' '))
        title.pop_back();
    return title;
}

} // namespace

CTextDoc* CMainFrame::OpenFtpPath(const std::string& path, bool& handled) {
    handled = false;
    FtpProfile profile;
    std::string remotePath;
    if (!ParseFtpUrl(path, profile, remotePath)) {
        // "//host/path" is a local path too: it is a server's only when the history says so.
        const FileListEntry* entry = path.rfind("//", 0) == 0 ? FileHistory().Find(path) : nullptr;
        if (!entry || entry->host.empty())
            return nullptr;
        remotePath = FtpRemotePathOf(path, entry->host);
        if (remotePath.empty())
            return nullptr;
        ParseFtpSiteName(entry->host, profile.host, profile.port);
        profile.name = entry->host;
        profile.user = entry->user;
        profile.password = entry->password;
        profile.anonymous = entry->user.empty() || entry->user == "anonymous";
        profile.transferType = entry->transferType;
    }
    handled = true;
    return OpenFtpFile(profile, remotePath);
}

CTextDoc* CMainFrame::OpenFtpFile(const FtpProfile& given, const std::string& remotePath) {
    FtpProfile profile = given;
    // An address, a history entry or a project item does not say whether the site wants TLS: a profile of the
    // same site and user does, so a file opened over TLS never comes back in clear.
    const std::vector<FtpProfileNode> tree = FtpProfileStore(FtpProfileStore::DefaultKey()).Load();
    if (const FtpProfileNode* stored = FtpProfileStore::FindSite(
            tree, FtpSiteName(profile), profile.anonymous ? std::string("anonymous") : profile.user)) {
        profile.name = stored->name;
        profile.tls = stored->profile.tls;
        profile.trustedCertificate = stored->profile.trustedCertificate;
        profile.passive = stored->profile.passive;
    }
    return OpenAndShow(FtpDocumentPath(FtpSiteName(profile), remotePath), [&](CTextDoc& doc) {
        std::string error;
        if (m_ftpTransfers)
            m_ftpTransfers->SetSettings(FtpSettings::From(Prefs()));
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        const bool opened = OpenFtpDocument(doc, profile, remotePath, FtpSettings::From(Prefs()), &error);
        QApplication::restoreOverrideCursor();
        if (!opened)
            CurrentPrompter().Message(error, PromptIcon::Warning);
        return opened;
    });
}

// ---- The File menu's FTP commands ------------------------------------------------------------

void CMainFrame::CreateFtpCommands() {
    m_ftpOpenAction = new QAction("FTP O&pen...", this);
    m_ftpOpenAction->setStatusTip("Opens files of an FTP site: connect with a profile and browse it");
    connect(m_ftpOpenAction, &QAction::triggered, this, &CMainFrame::OnFtpOpen);
    m_ftpSaveAsAction = new QAction("FTP Sa&ve As...", this);
    m_ftpSaveAsAction->setStatusTip("Saves the active document as a file of an FTP site");
    connect(m_ftpSaveAsAction, &QAction::triggered, this, &CMainFrame::OnFtpSaveAs);
    m_ftpProfilesAction = new QAction("FTP Pro&files...", this);
    m_ftpProfilesAction->setStatusTip("Adds, edits and removes the FTP site profiles");
    connect(m_ftpProfilesAction, &QAction::triggered, this, &CMainFrame::OnFtpProfiles);
    m_ftpTransfersAction = new QAction("FTP &Transfers", this);
    m_ftpTransfersAction->setStatusTip("Shows the FTP downloads and uploads and how far they are");
    connect(m_ftpTransfersAction, &QAction::triggered, this, &CMainFrame::ShowFtpTransfers);
    QMenu* ftp = m_fileMenu->addMenu("&FTP");
    ftp->addAction(m_ftpOpenAction);
    ftp->addAction(m_ftpSaveAsAction);
    ftp->addSeparator();
    ftp->addAction(m_ftpProfilesAction);
    ftp->addAction(m_ftpTransfersAction);
    connect(ftp, &QMenu::aboutToShow, this,
            [this] { m_ftpSaveAsAction->setEnabled(ActiveDocument() != nullptr); });

    m_ftpTransfers = new FtpTransferList;
    m_ftpTransfers->setObjectName("ftpTransfers");
    m_ftpTransferDock = new QDockWidget("FTP Transfers", this);
    m_ftpTransferDock->setObjectName("ftpTransferDock");
    m_ftpTransferDock->setWidget(m_ftpTransfers);
    addDockWidget(Qt::BottomDockWidgetArea, m_ftpTransferDock);
    m_ftpTransferDock->hide();
    // A new transfer shows the list.
    connect(m_ftpTransfers, &FtpTransferList::StatusChanged, this, [this](int, const QString& status) {
        if (status == "Waiting" && !IsBatchRun())
            m_ftpTransferDock->show();
    });
    SetFtpTransferRunner([this](FtpTransferItem& item, std::string* error) {
        return m_ftpTransfers->RunAndWait(item, error);
    });
}

void CMainFrame::ShowFtpTransfers() {
    m_ftpTransferDock->show();
    m_ftpTransferDock->raise();
}

void CMainFrame::OnFtpProfiles() {
    if (IsBatchRun()) {
        BatchNote("FTP Profiles", "FTP Profiles", "Cancel");
        return;
    }
    FtpProfilesDialog dialog(FtpProfileStore::DefaultKey(), this);
    dialog.exec();
}

void CMainFrame::OnFtpOpen() {
    if (IsBatchRun()) {
        BatchNote("FTP Open", "FTP Open", "Cancel");
        return;
    }
    FtpFileDialog dialog(FtpFileDialog::Mode::Open, FtpSettings::From(Prefs()), FtpFileDialog::DefaultKey(),
                         FtpProfileStore::DefaultKey(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    DownloadFtpFiles(dialog.Profile(), dialog.ChosenPaths());
}

void CMainFrame::OnFtpSaveAs() {
    CTextDoc* doc = ActiveDocument();
    if (!doc)
        return;
    if (IsBatchRun()) {
        BatchNote("FTP Save as", doc->PathDisplayName(), "Cancel");
        return;
    }
    FtpFileDialog dialog(FtpFileDialog::Mode::Save, FtpSettings::From(Prefs()), FtpFileDialog::DefaultKey(),
                         FtpProfileStore::DefaultKey(), this);
    dialog.FileNameField()->setText(QString::fromStdString(OfferedName(*doc)));
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenPaths().empty())
        return;
    SaveDocumentToFtp(*doc, dialog.Profile(), dialog.ChosenPaths().front());
}

void CMainFrame::DownloadFtpFiles(const FtpProfile& profile, const std::vector<std::string>& remotePaths) {
    m_ftpTransfers->SetSettings(FtpSettings::From(Prefs()));
    for (const std::string& remotePath : remotePaths) {
        FtpTransferItem item;
        item.direction = FtpTransferItem::kDownload;
        item.profile = profile;
        item.remotePath = remotePath;
        // The lines are split as the bytes arrive; they become a document's only when all came.
        auto reader =
            std::make_shared<DocumentStreamReader>(FtpDocumentPath(FtpSiteName(profile), remotePath));
        item.receive = FtpReceiverFor(reader);
        m_ftpTransfers->Add(std::move(item), [this, profile, remotePath, reader](bool ok, FtpTransferItem&,
                                                                                 const std::string& error) {
            if (!ok) {
                CurrentPrompter().Message(error, PromptIcon::Warning);
                return;
            }
            AdoptFtpText(profile, remotePath, *reader);
        });
    }
}

CTextDoc* CMainFrame::AdoptFtpText(const FtpProfile& profile, const std::string& remotePath,
                                   DocumentStreamReader& reader) {
    return OpenAndShow(FtpDocumentPath(FtpSiteName(profile), remotePath), [&](CTextDoc& doc) {
        std::string error;
        auto connection =
            std::make_unique<FtpDocumentConnection>(profile, remotePath, FtpSettings::From(Prefs()));
        if (!doc.LoadFtpText(reader, std::move(connection), &error)) {
            CurrentPrompter().Message(error, PromptIcon::Warning);
            return false;
        }
        return true;
    });
}

bool CMainFrame::SaveDocumentToFtp(CTextDoc& doc, const FtpProfile& profile, const std::string& remotePath) {
    const std::string site = FtpSiteName(profile);
    const std::string path = FtpDocumentPath(site, remotePath);
    m_ftpTransfers->SetSettings(FtpSettings::From(Prefs()));
    bool saved = false;
    if (doc.FtpConnection() && doc.FtpConnection()->Host() == site) {
        saved = doc.OnSaveDocument(path);
    } else {
        // Another site, or a file of this machine: the document takes the new site, and goes
        // back to where it was when the upload fails.
        const std::string oldPath = doc.PathName();
        std::unique_ptr<FtpDocumentConnection> old;
        if (const auto* previous = dynamic_cast<const FtpDocumentConnection*>(doc.FtpConnection()))
            old = std::make_unique<FtpDocumentConnection>(previous->Profile(), previous->RemotePath(),
                                                          FtpSettings::From(Prefs()));
        doc.SetFtpConnection(
            std::make_unique<FtpDocumentConnection>(profile, remotePath, FtpSettings::From(Prefs())));
        saved = doc.OnSaveDocument(path);
        if (!saved) {
            doc.SetFtpConnection(std::move(old));
            if (!doc.FtpConnection())
                doc.SetPathName(oldPath);
        }
    }
    if (saved)
        AddToRecent(doc.PathName());
    UpdateTitles();
    UpdateStatusPanes();
    UpdateCommands();
    return saved;
}

} // namespace korv
