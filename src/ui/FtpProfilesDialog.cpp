/*
 * Edits the tree of FTP site profiles and headings held by the profile store, beside a form
 * showing the selected profile's fields. Profile data lives in m_profiles, keyed by tree item. The
 * form is written back to the item it was showing whenever the selection changes, before an item
 * is added, and before saving. Each item keeps its accepted name under kNameRole, so an in-place
 * rename that is empty or already used reverts to it. OK gathers the tree into nodes and saves
 * them, and the dialog closes only if the save succeeds.
 */
#include "ui/FtpProfilesDialog.h"

#include "platform/Format.h"
#include "platform/Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

namespace korv {
namespace {

// Items carrying true under this role are headings; items without it read as false and count as
// profiles.
constexpr int kHeadingRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1; // the name before an edit, to go back to

// Null-safe, so callers can pass the tree's current item even when nothing is selected.
bool IsHeading(const QTreeWidgetItem* item) {
    return item && item->data(0, kHeadingRole).toBool();
}

} // namespace

FtpProfilesDialog::FtpProfilesDialog(RegistryKey profiles, QWidget* parent)
    : QDialog(parent), m_key(std::move(profiles)) {
    setWindowTitle("FTP Profiles");
    m_tree = new QTreeWidget;
    m_tree->setHeaderHidden(true);
    // F2 or a click on the already-selected item starts an in-place rename, which reaches Rename
    // through itemChanged.
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_host = new QLineEdit;
    m_port = new QSpinBox;
    m_port->setRange(0, 65535);
    // Port 0 is the spin box's minimum, so it is shown as "(default)" rather than as a number.
    m_port->setSpecialValueText("(default)");
    m_user = new QLineEdit;
    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText("asked for when empty");
    m_account = new QLineEdit;
    m_anonymous = new QCheckBox("&Anonymous login");
    m_directory = new QLineEdit;
    m_comment = new QLineEdit;
    m_hostType = new QSpinBox;
    m_hostType->setRange(0, 99);
    m_passive = new QCheckBox("&Passive transfers");
    m_hideDots = new QCheckBox("&Hide files starting with a dot");
    m_transferType = new QComboBox;
    // The combo index is stored directly as transferType: 0 is Binary and 1 is Text.
    m_transferType->addItems({"Binary", "Text (ASCII)"});
    m_tls = new QCheckBox("Encrypt with &TLS (AUTH TLS)");
    m_tls->setToolTip("Explicit FTP over TLS: the password and the files travel encrypted, and a server "
                      "without TLS is refused rather than sent the password in clear");

    m_fields = new QWidget;
    auto* form = new QFormLayout(m_fields);
    form->addRow("Host:", m_host);
    form->addRow("Port:", m_port);
    form->addRow("", m_anonymous);
    form->addRow("User:", m_user);
    form->addRow("Password:", m_password);
    form->addRow("Account:", m_account);
    form->addRow("Remote directory:", m_directory);
    form->addRow("Comment:", m_comment);
    form->addRow("Host type:", m_hostType);
    form->addRow("Transfer type:", m_transferType);
    form->addRow("", m_passive);
    form->addRow("", m_hideDots);
    form->addRow("", m_tls);

    auto* newProfile = new QPushButton("New &Profile");
    auto* newHeading = new QPushButton("New H&eading");
    auto* remove = new QPushButton("&Delete");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* side = new QVBoxLayout;
    side->addWidget(newProfile);
    side->addWidget(newHeading);
    side->addWidget(remove);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(m_tree, 1);
    body->addWidget(m_fields, 2);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);
    resize(720, 420);

    connect(newProfile, &QPushButton::clicked, this, [this] { AddProfile(); });
    connect(newHeading, &QPushButton::clicked, this, [this] { AddHeading(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // On a failed save Save has already warned, and the dialog stays open with the edits
        // intact.
        if (Save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { ShowFields(current); });
    // m_loading is set while the code sets item texts itself (Load, MakeItem, and Rename
    // reverting), so those changes are not treated as user renames.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (!m_loading)
            Rename(item, item->text(0));
    });
    // Anonymous login disables user and password; StoreFields also drops the password for
    // anonymous profiles.
    connect(m_anonymous, &QCheckBox::toggled, this, [this](bool on) {
        m_user->setEnabled(!on);
        m_password->setEnabled(!on);
    });
    Load();
    // When the tree is empty no current-item signal fires, so this call disables the form;
    // otherwise it shows the first item again.
    ShowFields(m_tree->currentItem());
}

void FtpProfilesDialog::Load() {
    m_loading = true;
    // The lambda is wrapped in std::function so that it can call itself for the children of
    // headings.
    std::function<void(const std::vector<FtpProfileNode>&, QTreeWidgetItem*)> add =
        [&](const std::vector<FtpProfileNode>& nodes, QTreeWidgetItem* parent) {
            for (const FtpProfileNode& node : nodes) {
                auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
                item->setText(0, QString::fromStdString(node.name));
                item->setData(0, kHeadingRole, node.heading);
                // The accepted name, which Rename compares against and reverts to, and which
                // Collect saves.
                item->setData(0, kNameRole, QString::fromStdString(node.name));
                item->setFlags(item->flags() | Qt::ItemIsEditable);
                if (node.heading) {
                    add(node.children, item);
                    item->setExpanded(node.expanded);
                } else {
                    // Only profiles get a map entry; headings carry just a name, their children
                    // and their expanded state.
                    m_profiles[item] = node.profile;
                }
            }
        };
    add(FtpProfileStore(m_key).Load(), nullptr);
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    m_loading = false;
}

void FtpProfilesDialog::StoreFields() {
    // Nothing is written back when no item is shown, when it is a heading, or when its entry is
    // gone.
    if (!m_shown || IsHeading(m_shown) || !m_profiles.count(m_shown))
        return;
    FtpProfile& p = m_profiles[m_shown];
    p.host = m_host->text().trimmed().toStdString();
    p.port = m_port->value();
    p.user = m_user->text().toStdString();
    // An anonymous profile always stores an empty password, whatever the disabled field still
    // holds.
    p.password = m_anonymous->isChecked() ? std::string() : m_password->text().toStdString();
    p.account = m_account->text().toStdString();
    p.anonymous = m_anonymous->isChecked();
    p.remoteDirectory = m_directory->text().toStdString();
    p.comment = m_comment->text().toStdString();
    p.hostType = m_hostType->value();
    p.passive = m_passive->isChecked();
    p.hideDots = m_hideDots->isChecked();
    p.transferType = m_transferType->currentIndex();
    p.tls = m_tls->isChecked() ? 1 : 0;
}

void FtpProfilesDialog::ShowFields(QTreeWidgetItem* item) {
    StoreFields();
    m_shown = item;
    const bool profile = item && !IsHeading(item);
    m_fields->setEnabled(profile);
    // Headings and an empty selection show a default profile in the disabled form.
    const FtpProfile p = profile ? m_profiles[item] : FtpProfile();
    m_host->setText(QString::fromStdString(p.host));
    m_port->setValue(p.port);
    m_user->setText(QString::fromStdString(p.user));
    m_password->setText(QString::fromStdString(p.password));
    m_account->setText(QString::fromStdString(p.account));
    m_anonymous->setChecked(p.anonymous);
    m_directory->setText(QString::fromStdString(p.remoteDirectory));
    m_comment->setText(QString::fromStdString(p.comment));
    m_hostType->setValue(p.hostType);
    m_passive->setChecked(p.passive);
    m_hideDots->setChecked(p.hideDots);
    // Any stored value other than 1 is shown as Binary.
    m_transferType->setCurrentIndex(p.transferType == 1 ? 1 : 0);
    m_tls->setChecked(p.tls != 0);
}

// Checks accepted names across the whole tree, nested items included, so headings and profiles
// share one set of names.
bool FtpProfilesDialog::NameTaken(const QString& name, const QTreeWidgetItem* except) const {
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (*it != except && (*it)->data(0, kNameRole).toString() == name)
            return true;
    return false;
}

QString FtpProfilesDialog::UniqueName(const QString& base) const {
    QString name = base;
    // If "(new profile)" is taken the loop tries "(new profile)1", then "(new profile)2", and so
    // on until one is free.
    for (int n = 1; NameTaken(name, nullptr); ++n)
        name = QString::fromStdString(StrFormat("%s%d", base.toStdString().c_str(), n));
    return name;
}

QTreeWidgetItem* FtpProfilesDialog::MakeItem(const QString& base, bool heading) {
    // The form is stored before the new item becomes current; otherwise edits to the shown profile
    // could be lost.
    StoreFields();
    QTreeWidgetItem* current = m_tree->currentItem();
    // A new item goes inside a selected heading, beside a selected profile under the same parent,
    // or at the top level when nothing is selected.
    QTreeWidgetItem* parent = IsHeading(current) ? current : current ? current->parent() : nullptr;
    const QString name = UniqueName(base);
    m_loading = true;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, name);
    item->setData(0, kHeadingRole, heading);
    item->setData(0, kNameRole, name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_loading = false;
    // An item that did not end up in the tree is reported and deleted, and callers get null.
    if (!item->treeWidget()) {
        CurrentPrompter().Message(StrFormat("Could not add '%s'", name.toStdString().c_str()),
                                  PromptIcon::Warning);
        delete item;
        return nullptr;
    }
    if (parent)
        parent->setExpanded(true);
    if (!heading)
        m_profiles[item] = FtpProfile();
    // Making the item current fires currentItemChanged, which shows the new blank profile in the
    // form.
    m_tree->setCurrentItem(item);
    return item;
}

QTreeWidgetItem* FtpProfilesDialog::AddProfile() {
    return MakeItem("(new profile)", false);
}

QTreeWidgetItem* FtpProfilesDialog::AddHeading() {
    return MakeItem("(new header)", true);
}

bool FtpProfilesDialog::Rename(QTreeWidgetItem* item, const QString& name) {
    const QString old = item->data(0, kNameRole).toString();
    if (name == old)
        return true;
    m_loading = true;
    bool ok = true;
    // A blank or whitespace-only name reverts without a message; a duplicate reverts after a
    // warning.
    if (name.trimmed().isEmpty()) {
        ok = false;
    } else if (NameTaken(name, item)) {
        CurrentPrompter().Message(
            StrFormat("A profile called '%s' already exists.  Please use a different name.",
                      name.toStdString().c_str()),
            PromptIcon::Warning);
        ok = false;
    }
    if (ok) {
        item->setData(0, kNameRole, name);
        item->setText(0, name);
    } else {
        // Restores the accepted name in place of the rejected text.
        item->setText(0, old);
    }
    m_loading = false;
    return ok;
}

bool FtpProfilesDialog::DeleteSelected() {
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return false;
    const bool children = IsHeading(item) && item->childCount() > 0;
    PromptRequest ask;
    ask.text = StrFormat("Do you want to delete '%s'%s?", item->text(0).toStdString().c_str(),
                         children ? " and all its children" : "");
    ask.buttons = PromptButtons::YesNo;
    ask.icon = PromptIcon::Question;
    if (CurrentPrompter().Ask(ask) != PromptAnswer::Yes)
        return false;
    // Cleared first so that the ShowFields call after the delete does not store the form into a
    // freed item.
    m_shown = nullptr;
    // Removes the entries of the item and of all its descendants, so no map key outlives its item.
    std::function<void(QTreeWidgetItem*)> forget = [&](QTreeWidgetItem* entry) {
        m_profiles.erase(entry);
        for (int i = 0; i < entry->childCount(); ++i)
            forget(entry->child(i));
    };
    forget(item);
    delete item;
    // Qt has already moved the current item away from the deleted one; the form now shows that
    // item, or is disabled.
    ShowFields(m_tree->currentItem());
    return true;
}

void FtpProfilesDialog::keyPressEvent(QKeyEvent* event) {
    // Delete acts only while the tree has focus, so it still edits text in the form fields.
    if (event->key() == Qt::Key_Delete && m_tree->hasFocus()) {
        DeleteSelected();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FtpProfilesDialog::Collect(QTreeWidgetItem* item, std::vector<FtpProfileNode>& out) const {
    FtpProfileNode node;
    // Saves the accepted name rather than the displayed text, which could still be mid-edit.
    node.name = item->data(0, kNameRole).toString().toStdString();
    node.heading = IsHeading(item);
    if (node.heading) {
        node.expanded = item->isExpanded();
        for (int i = 0; i < item->childCount(); ++i)
            Collect(item->child(i), node.children);
    } else {
        const auto found = m_profiles.find(item);
        if (found != m_profiles.end())
            node.profile = found->second;
        // The profile's own name field is overwritten with its tree name, so the two always match
        // in the store.
        node.profile.name = node.name;
    }
    out.push_back(std::move(node));
}

std::vector<FtpProfileNode> FtpProfilesDialog::Nodes() const {
    // Writes the form's pending edits into m_profiles first, so the saved nodes include them.
    const_cast<FtpProfilesDialog*>(this)->StoreFields();
    std::vector<FtpProfileNode> nodes;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        Collect(m_tree->topLevelItem(i), nodes);
    return nodes;
}

bool FtpProfilesDialog::Save() {
    if (!FtpProfileStore(m_key).Save(Nodes())) {
        CurrentPrompter().Message("The FTP profiles could not be saved.", PromptIcon::Warning);
        return false;
    }
    return true;
}

} // namespace korv
