// The FTP Open and FTP Save as dialogs: pick a site profile, connect, browse the remote
// directories and choose file names; new directory, delete and properties (chmod through SITE)
// on the listed entries. The session's notifications drive the status line and the messages.
#pragma once

#include "ftp/FtpNotify.h"
#include "ftp/FtpProfileStore.h"
#include "ftp/FtpSettings.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace korv {

class FtpSession;

class FtpFileDialog : public QDialog, public FtpNotifyTarget {
    Q_OBJECT
public:
    enum class Mode { Open, Save };
    // `key`: the dialog's own registry key (its "Recent" sub-key keeps the profiles used);
    // `profiles`: where the site profiles are.
    FtpFileDialog(Mode mode, const FtpSettings& settings, RegistryKey key, RegistryKey profiles,
                  QWidget* parent = nullptr);
    ~FtpFileDialog() override;

    // The dialog's registry key in the program's store.
    static RegistryKey DefaultKey();

    // Asks for a password the profile does not keep; false: cancelled. Tests replace it.
    std::function<bool(const std::string& prompt, std::string& password)> passwordAsker;

    // Connects with the profile of that name (it is selected in the combo box first).
    void ConnectTo(const std::string& profileName);
    // Reads the profiles again (another window changed them): names gone leave the list, new
    // ones join it, the selection stays when it can.
    void ReloadProfiles();
    void Disconnect();
    bool IsConnected() const;
    // The profile the session uses, and the remote paths chosen (after Accepted).
    const FtpProfile& Profile() const { return m_profile; }
    const std::vector<std::string>& ChosenPaths() const { return m_chosen; }
    std::string CurrentDirectory() const { return m_currentDirectory; }
    std::string StatusText() const;

    // The operations of the buttons (the selected entries of the list).
    void NewDirectory();
    void DeleteSelected();
    void ShowProperties();
    // The OK button: what it does depends on the field with the focus (see the .cpp).
    void OnOk();

    QComboBox* ProfileBox() const { return m_profileBox; }
    QLineEdit* DirectoryField() const { return m_directory; }
    QLineEdit* FileNameField() const { return m_fileName; }
    QTreeWidget* List() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }

    void OnFtpNotify(int code, intptr_t userValue) override;
    void OnFtpProgress(int64_t bytes, intptr_t userValue) override;
    void OnFtpSocketError(int code, intptr_t userValue) override;

signals:
    // After every notification has been handled (tests wait on it).
    void Notified(int code);

protected:
    void done(int result) override;

private:
    void ConnectWith(const FtpProfile& profile);
    // FTP over TLS did not start: says why, or asks about the certificate and connects again.
    void HandleTlsFailure();
    void HandleNotify(int code, intptr_t userValue);
    void HandleProgress(int64_t bytes, intptr_t userValue);
    void HandleSocketError(int code, intptr_t userValue);
    void SetStatus(const QString& text);
    void ToNotConnected();
    bool Ready();
    void RequestList();
    void FillList();
    void EnterDirectory(const std::string& path);
    void ChooseNames(const std::vector<std::string>& names);
    std::string JoinPath(const std::string& name) const;
    void LoadRecent();
    void SaveRecent();
    void Warn(const std::string& text);
    void UpdateButtons();

    Mode m_mode;
    FtpSettings m_settings;
    RegistryKey m_key;
    RegistryKey m_profilesKey;
    std::shared_ptr<FtpSession> m_session;
    FtpProfile m_profile;
    std::string m_currentDirectory;
    std::string m_filter;
    std::vector<std::string> m_chosen;
    bool m_listAfterIdle = false;
    int m_profileListener = 0;

    QComboBox* m_profileBox;
    QPushButton* m_connect;
    QLabel* m_status;
    QLineEdit* m_directory;
    QTreeWidget* m_list;
    QLineEdit* m_fileName;
    QPushButton* m_newDir;
    QPushButton* m_delete;
    QPushButton* m_properties;
    QPushButton* m_ok;
};

} // namespace korv
