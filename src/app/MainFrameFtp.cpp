// The main frame and files on FTP servers: an "ftp://" URL or the "//host/path" of a history
// entry with its site opens through an FTP session; the window waits for the download (every
// wait of it is bounded by the FTP time-out) with the busy cursor.
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "document/CTextDoc.h"
#include "document/FileHistory.h"
#include "document/FileList.h"
#include "document/FtpConnection.h"
#include "ftp/FtpDocumentConnection.h"
#include "ftp/FtpSettings.h"
#include "ftp/FtpUrl.h"
#include "platform/Prompter.h"
#include "settings/Preferences.h"

#include <QApplication>
#include <QCursor>

namespace korv {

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
    const std::string documentPath = FtpDocumentPath(FtpSiteName(profile), remotePath);
    for (const auto& doc : m_documents) {
        if (doc->PathName() == documentPath) {
            Activate(FirstChildOf(*doc));
            return doc.get();
        }
    }
    auto doc = std::make_unique<CTextDoc>();
    doc->GetUndoManager().SetCapacity(Prefs().UndoMax());
    std::string error;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const bool opened = OpenFtpDocument(*doc, profile, remotePath, FtpSettings::From(Prefs()), &error);
    QApplication::restoreOverrideCursor();
    if (!opened) {
        CurrentPrompter().Message(error, PromptIcon::Warning);
        UpdateCommands();
        return nullptr;
    }
    CTextDoc* raw = doc.get();
    m_documents.push_back(std::move(doc));
    AddToRecent(raw->PathName());
    AddChild(*raw);
    return raw;
}

} // namespace korv
