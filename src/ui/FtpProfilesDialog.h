// The profile editor: the tree of FTP site profiles and the headings that group them, the
// fields of the selected profile, new entries, renaming in place and deleting with a question.
#pragma once

#include "ftp/FtpProfileStore.h"

#include <QDialog>
#include <map>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace korv {

class FtpProfilesDialog : public QDialog {
    Q_OBJECT
public:
    FtpProfilesDialog(RegistryKey profiles, QWidget* parent = nullptr);

    QTreeWidget* Tree() const { return m_tree; }
    // New entries below the selected heading (or beside the selected profile).
    QTreeWidgetItem* AddProfile();
    QTreeWidgetItem* AddHeading();
    // Renames with the uniqueness check; false (old name kept) when another entry has the name.
    bool Rename(QTreeWidgetItem* item, const QString& name);
    // Asks, then deletes the selected entry; false when nothing was deleted.
    bool DeleteSelected();
    // The fields of the selected profile.
    FtpProfile& ProfileOf(QTreeWidgetItem* item) { return m_profiles[item]; }
    void ShowFields(QTreeWidgetItem* item);
    // The tree as it stands, and its saving (the OK button).
    std::vector<FtpProfileNode> Nodes() const;
    bool Save();

    QLineEdit* HostField() const { return m_host; }
    QLineEdit* UserField() const { return m_user; }
    QLineEdit* PasswordField() const { return m_password; }
    QSpinBox* PortField() const { return m_port; }
    QCheckBox* TlsBox() const { return m_tls; }
    QCheckBox* AnonymousBox() const { return m_anonymous; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Load();
    void StoreFields();
    QTreeWidgetItem* MakeItem(const QString& base, bool heading);
    QString UniqueName(const QString& base) const;
    bool NameTaken(const QString& name, const QTreeWidgetItem* except) const;
    void Collect(QTreeWidgetItem* item, std::vector<FtpProfileNode>& out) const;

    RegistryKey m_key;
    std::map<QTreeWidgetItem*, FtpProfile> m_profiles;
    QTreeWidgetItem* m_shown = nullptr;
    bool m_loading = false;

    QTreeWidget* m_tree;
    QWidget* m_fields;
    QLineEdit* m_host;
    QSpinBox* m_port;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_account;
    QCheckBox* m_anonymous;
    QLineEdit* m_directory;
    QLineEdit* m_comment;
    QSpinBox* m_hostType;
    QCheckBox* m_passive;
    QCheckBox* m_hideDots;
    QComboBox* m_transferType;
    QCheckBox* m_tls;
};

} // namespace korv
