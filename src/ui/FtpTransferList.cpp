/*
 * Queues FTP downloads and uploads as rows of a tree widget and runs them one at a time, each on a
 * new session from the session pool. Add appends a row marked "Waiting" and schedules StartNext
 * from the event loop. StartNext hands the first waiting row's item to a session, with this list
 * as notify target and the row id as user value. The session's callbacks are reposted to the event
 * loop and matched back to their row by that id, updating its status text and emitting
 * StatusChanged. Finish tears the session down, may ask to trust a refused certificate and rerun
 * the row, otherwise calls the row's Done callback, emits Finished and starts the next row; a set
 * m_session is what marks a transfer as running.
 */
#include "ui/FtpTransferList.h"

#include "ftp/FtpCertificateTrust.h"
#include "ftp/FtpDialogTexts.h"
#include "ftp/FtpDocumentConnection.h"
#include "ftp/FtpSessionPool.h"
#include "ftp/FtpUrl.h"
#include "ftp/SocketErrors.h"
#include "platform/Format.h"

#include <QAction>
#include <QEventLoop>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korv {
namespace {

// The column titles: the first character may give the alignment ("<", ">", "^").
const char* const kColumns[] = {"Host", "Remote", ">Size", "^Direction", "Status"};

// Any title without '>' or '^' is left aligned, so "Host" and a "<" title align alike; every case
// is vertically centred.
Qt::Alignment AlignmentOf(const char* title) {
    switch (title[0]) {
    case '>':
        return Qt::AlignRight | Qt::AlignVCenter;
    case '^':
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Drops one leading marker character, so ">Size" becomes "Size" while "Host" stays whole.
QString TitleOf(const char* title) {
    return QString(title[0] == '<' || title[0] == '>' || title[0] == '^' ? title + 1 : title);
}

const char* DirectionName(FtpTransferItem::Direction direction) {
    switch (direction) {
    case FtpTransferItem::kDownload:
        return "Download";
    case FtpTransferItem::kUpload:
        return "Upload";
    }
    // Reached only for a direction value outside the two handled enumerators.
    return "Unknown";
}

} // namespace

FtpTransferList::FtpTransferList(QWidget* parent) : QWidget(parent) {
    setWindowTitle("FTP Transfers");
    m_list = new QTreeWidget;
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(5);
    QStringList titles;
    for (const char* column : kColumns)
        titles << TitleOf(column);
    m_list->setHeaderLabels(titles);
    // The headings take their alignment from the same table as each row's cells in Add, so a
    // heading lines up with its column.
    for (int c = 0; c < 5; ++c)
        m_list->headerItem()->setTextAlignment(c, AlignmentOf(kColumns[c]));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built on the stack at each right-click and lives only while exec runs; Clear
    // removes only finished rows, so waiting and running ones stay.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction("&Clear", this, &FtpTransferList::Clear);
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
}

// A transfer still running is aborted and its session removed from the pool; no row's Done
// callback runs from here.
FtpTransferList::~FtpTransferList() {
    if (m_session) {
        m_session->Abort();
        FtpSessions().Destroy(m_session->Id());
    }
}

// Linear search by id; null for an id never issued or already removed by Clear.
FtpTransferList::Row* FtpTransferList::Find(int id) {
    for (Row& row : m_rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

const FtpTransferList::Row* FtpTransferList::Find(int id) const {
    return const_cast<FtpTransferList*>(this)->Find(id);
}

std::string FtpTransferList::StatusOf(int id) const {
    const Row* row = Find(id);
    return row ? row->status : std::string();
}

int FtpTransferList::Add(FtpTransferItem item, Done done) {
    Row row;
    // Ids start at 1 and only grow, so 0, the value of m_running when nothing runs, never names a
    // row.
    row.id = m_nextId++;
    row.done = std::move(done);
    row.widget = new QTreeWidgetItem(m_list);
    row.widget->setText(0, QString::fromStdString(FtpSiteName(item.profile)));
    row.widget->setText(1, QString::fromStdString(item.remotePath));
    // An upload's size is its data's byte count, a download's is item.length; a negative length
    // leaves the size cell blank.
    const int64_t size =
        item.direction == FtpTransferItem::kUpload ? static_cast<int64_t>(item.data.size()) : item.length;
    row.widget->setText(2, size >= 0 ? QString::number(size) : QString());
    row.widget->setText(3, DirectionName(item.direction));
    for (int c = 0; c < 5; ++c)
        row.widget->setTextAlignment(c, AlignmentOf(kColumns[c]));
    row.item = std::move(item);
    // A deque's push_back keeps references to earlier rows valid, so Row pointers held elsewhere
    // survive a new Add.
    m_rows.push_back(std::move(row));
    // Set after the push, because `row` has been moved into the deque and only m_rows.back() is
    // the live row.
    SetStatus(m_rows.back(), "Waiting");
    const int id = m_rows.back().id;
    // Started from the event loop, so that whoever queued it sees it waiting first.
    QTimer::singleShot(0, this, [this] { StartNext(); });
    return id;
}

bool FtpTransferList::RunAndWait(FtpTransferItem& item, std::string* error) {
    QEventLoop loop;
    bool finished = false, ok = false;
    std::string failure;
    // Add takes its own copy of the item; the callback writes the finished item and the result
    // back into this frame's locals and the caller's item.
    Add(item, [&](bool success, FtpTransferItem& done, const std::string& text) {
        finished = true;
        ok = success;
        failure = text;
        item = std::move(done);
        loop.quit();
    });
    // Skipped when the callback has already run, since a quit before exec would not end a loop
    // started afterwards; user input is held back while the window still repaints.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!ok && error)
        *error = failure;
    return ok;
}

void FtpTransferList::SetStatus(Row& row, const std::string& status) {
    row.status = status;
    if (row.widget)
        row.widget->setText(4, QString::fromStdString(status));
    emit StatusChanged(row.id, QString::fromStdString(status));
}

// An existing session means a transfer is running, which keeps transfers to one at a time. Rows
// are scanned in queue order and only the first unfinished "Waiting" row starts; rows showing
// progress or "Error!!!" are passed over.
void FtpTransferList::StartNext() {
    if (m_session)
        return;
    for (Row& row : m_rows) {
        if (row.finished || row.status != "Waiting")
            continue;
        m_running = row.id;
        FtpProfile& profile = row.item.profile;
        // Only for a TLS profile without a trusted certificate that has a name to look up in the
        // stored tree.
        if (profile.tls != 0 && profile.trustedCertificate.empty() && !profile.name.empty()) {
            // A document keeps the profile it was opened with: a certificate trusted for good
            // since then is in the stored profile.
            const std::vector<FtpProfileNode> tree = FtpProfileStore(m_profilesKey).Load();
            const FtpProfileNode* stored = FtpProfileStore::Find(tree, profile.name);
            // The host must match too, so a stored profile of the same name pointing elsewhere
            // lends no certificate.
            if (stored && stored->profile.host == profile.host)
                profile.trustedCertificate = stored->profile.trustedCertificate;
        }
        m_session = FtpSessions().Create(m_settings);
        FtpTransferItem item = row.item;
        // Only transferType 1 clears binary; any other value, including 0, transfers binary.
        item.binary = item.profile.transferType != 1;
        // On an immediate refusal the session is destroyed here first, so Finish skips its
        // teardown, leaves ok false and finishes the row as an error.
        if (!m_session->Transfer(std::move(item), this, row.id)) {
            row.errorText = m_session->ErrorText();
            row.failed = true;
            FtpSessions().Destroy(m_session->Id());
            m_session.reset();
            SetStatus(row, "Error!!!");
            Finish();
        }
        return;
    }
}

// Notifications for a row that is not the running one, or arriving after the session is gone, are
// dropped. Failure codes only record the error and status; the row ends when kFtpTransferFinished
// calls Finish.
void FtpTransferList::HandleNotify(int code, intptr_t userValue) {
    Row* row = Find(static_cast<int>(userValue));
    if (!row || !m_session || row->id != m_running)
        return;
    switch (code) {
    case kFtpConnecting:
        SetStatus(*row, "Connecting...");
        break;
    case kFtpLoggedIn:
        SetStatus(*row, "Connected");
        break;
    case kFtpCwdKnown:
        SetStatus(*row, "Changed directory");
        break;
    case kFtpTransferCompleted:
        SetStatus(*row, "Completed");
        break;
    case kFtpTlsFailed:
        row->failed = true;
        row->errorText = FtpTlsFailedText(FtpSiteName(row->item.profile), m_session->ErrorText());
        // Kept so Finish can ask the user about the refused certificate.
        row->rejected = m_session->RejectedCertificate();
        SetStatus(*row, "Error!!!");
        break;
    case kFtpSiteNotFound:
    case kFtpLoginFailed:
    case kFtpUploadFailed:
    case kFtpDownloadFailed:
    case kFtpChangeDirFailed:
        row->failed = true;
        row->errorText = m_session->ErrorText();
        SetStatus(*row, "Error!!!");
        break;
    case kFtpTransferFinished:
        Finish();
        break;
    default:
        break;
    }
}

// Example: size 2000 and 500 bytes give "25% (500 bytes)"; with an unknown or zero size only the
// byte count shows. Rows already finished or failed keep their text.
void FtpTransferList::HandleProgress(int64_t bytes, intptr_t userValue) {
    Row* row = Find(static_cast<int>(userValue));
    if (!row || row->finished || row->failed)
        return;
    const int64_t size = row->item.direction == FtpTransferItem::kUpload
                             ? static_cast<int64_t>(row->item.data.size())
                             : row->item.length;
    if (size > 0)
        SetStatus(*row, StrFormat("%d%% (%lld bytes)", static_cast<int>(bytes * 100 / size),
                                  static_cast<long long>(bytes)));
    else
        SetStatus(*row, StrFormat("%lld bytes transfered", static_cast<long long>(bytes)));
}

void FtpTransferList::HandleSocketError(int code, intptr_t userValue) {
    Row* row = Find(static_cast<int>(userValue));
    // Like HandleNotify, only the running row takes a socket error; the row ends on the later
    // finish notification, not here.
    if (!row || row->id != m_running)
        return;
    row->failed = true;
    row->errorText = SocketErrorText(code);
    SetStatus(*row, "Error!!!");
}

// m_running is cleared first so late notifications for this row are ignored. ok needs the
// session's success and no failure recorded on the row; the item taken from the session carries
// the result.
void FtpTransferList::Finish() {
    Row* row = Find(m_running);
    m_running = 0;
    FtpTransferItem item;
    bool ok = false;
    if (m_session) {
        // Waits at most the configured timeout plus one second for the session to go idle before
        // closing it.
        m_session->WaitIdle(m_settings.timeoutMs + 1000);
        ok = m_session->TransferSucceeded() && row && !row->failed;
        item = m_session->TakeTransferItem();
        if (row && !ok && row->errorText.empty())
            row->errorText = m_session->ErrorText();
        m_session->Close();
        m_session->FinishOperation();
        FtpSessions().Destroy(m_session->Id());
        m_session.reset();
    }
    // Only a failure that left a refused certificate, recognised by its non-empty fingerprint,
    // leads to the question.
    if (row && !ok && !row->rejected.fingerprint.empty()) {
        // The user's word on the certificate; trusted, the same row runs again.
        const TlsCertificate rejected = std::move(row->rejected);
        row->rejected = TlsCertificate();
        const int id = row->id;
        FtpProfile profile = row->item.profile;
        const bool trusted = AskToTrustFtpCertificate(profile, rejected, m_profilesKey);
        row = Find(id); // the question ran an event loop
        // Trusted, the row takes the profile copy given to the question and goes back to
        // "Waiting"; finished is still false, so StartNext picks it again.
        if (trusted && row) {
            row->item.profile = profile;
            row->failed = false;
            row->errorText.clear();
            SetStatus(*row, "Waiting");
            QTimer::singleShot(0, this, [this] { StartNext(); });
            return;
        }
    }
    if (row) {
        row->finished = true;
        // The final status is made to agree with ok, e.g. a row left at a progress text ends as
        // "Error!!!".
        if (!ok && row->status != "Error!!!")
            SetStatus(*row, "Error!!!");
        else if (ok && row->status != "Completed")
            SetStatus(*row, "Completed");
        // A successful download's size cell shows the byte count the session received.
        if (row->item.direction == FtpTransferItem::kDownload && ok)
            row->widget->setText(2, QString::number(item.received));
        const std::string error =
            ok ? std::string()
               : FtpTransferErrorText(row->item.direction == FtpTransferItem::kDownload,
                                      FtpSiteName(row->item.profile), row->item.remotePath, row->errorText);
        const int id = row->id;
        // Moved out so the callback can run only once for this row.
        Done done = std::move(row->done);
        // Keep only what the row shows: the bytes (or the lines read from them) are the
        // caller's now.
        row->item.data.clear();
        row->item.receive = nullptr;
        if (done)
            done(ok, item, error);
        emit Finished(id, ok);
    }
    // Scheduled on every path, also after a failure with no row, so the queue keeps moving.
    QTimer::singleShot(0, this, [this] { StartNext(); });
}

// Deletes the tree items of finished rows with the rows; waiting and running rows stay.
void FtpTransferList::Clear() {
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (it->finished) {
            delete it->widget;
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
}

// The session calls these with its target locked: the work waits for the event loop, where it
// may close the session or show a message.
void FtpTransferList::OnFtpNotify(int code, intptr_t userValue) {
    // The code and value are captured by copy because the handler runs later from the event loop.
    QTimer::singleShot(0, this, [this, code, userValue] { HandleNotify(code, userValue); });
}

void FtpTransferList::OnFtpProgress(int64_t bytes, intptr_t userValue) {
    // Same deferral as notifications; the handler looks the row up by id again when it runs.
    QTimer::singleShot(0, this, [this, bytes, userValue] { HandleProgress(bytes, userValue); });
}

void FtpTransferList::OnFtpSocketError(int code, intptr_t userValue) {
    // Deferred like the other callbacks; the handler ignores the error unless the row is still
    // running.
    QTimer::singleShot(0, this, [this, code, userValue] { HandleSocketError(code, userValue); });
}

} // namespace korv
