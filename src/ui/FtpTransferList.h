// The transfer list: the queued FTP downloads and uploads, one running at a time on a session
// of its own, each row showing its site, remote path, size, direction and status (with the
// progress while it runs). The pop-up menu clears the finished rows.
#pragma once

#include "ftp/FtpNotify.h"
#include "ftp/FtpProfileStore.h"
#include "ftp/FtpSession.h"
#include "ftp/FtpSettings.h"

#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace korv {

class FtpTransferList : public QWidget, public FtpNotifyTarget {
    Q_OBJECT
public:
    // Told when a transfer has ended: whether it succeeded, the item (a download's bytes in
    // `data`) and the message for a failure.
    using Done = std::function<void(bool ok, FtpTransferItem& item, const std::string& error)>;

    explicit FtpTransferList(QWidget* parent = nullptr);
    ~FtpTransferList() override;

    void SetSettings(const FtpSettings& settings) { m_settings = settings; }
    // Where a certificate the user trusts for good is kept (the program's profiles by default).
    void SetProfilesKey(RegistryKey key) { m_profilesKey = std::move(key); }
    // Queues a transfer ("Waiting"); it starts when those before it have ended. Its row id.
    int Add(FtpTransferItem item, Done done);
    // Queues a transfer and waits for its end, the window still painting; for saves that must
    // be done or failed when they return.
    bool RunAndWait(FtpTransferItem& item, std::string* error);

    QTreeWidget* List() const { return m_list; }
    // The status text of a row, "" when there is no such row.
    std::string StatusOf(int id) const;
    bool Idle() const { return !m_session; }
    // Removes the finished rows.
    void Clear();

    void OnFtpNotify(int code, intptr_t userValue) override;
    void OnFtpProgress(int64_t bytes, intptr_t userValue) override;
    void OnFtpSocketError(int code, intptr_t userValue) override;

signals:
    void StatusChanged(int id, const QString& status);
    void Finished(int id, bool ok);

private:
    void HandleNotify(int code, intptr_t userValue);
    void HandleProgress(int64_t bytes, intptr_t userValue);
    void HandleSocketError(int code, intptr_t userValue);
    struct Row {
        int id = 0;
        FtpTransferItem item;
        Done done;
        QTreeWidgetItem* widget = nullptr;
        std::string status;
        bool finished = false;
        bool failed = false;
        std::string errorText;
        // The certificate FTP over TLS refused (the user is asked about it when the row ends).
        TlsCertificate rejected;
    };

    Row* Find(int id);
    const Row* Find(int id) const;
    void SetStatus(Row& row, const std::string& status);
    void StartNext();
    void Finish();

    FtpSettings m_settings;
    RegistryKey m_profilesKey = FtpProfileStore::DefaultKey();
    std::deque<Row> m_rows;
    int m_nextId = 1;
    int m_running = 0;
    std::shared_ptr<FtpSession> m_session;
    QTreeWidget* m_list;
};

} // namespace korv
