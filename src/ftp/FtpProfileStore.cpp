/*
 * Stores the tree of FTP profiles in registry sub-keys. Load walks them recursively through
 * ReadNode; Save deletes the whole key, rewrites every node through WriteNode under numbered
 * sub-keys and then notifies the listeners. Passwords go through PasswordCipher with the profile
 * key on the way in and out. Listeners live in one process-wide map guarded by a mutex, and
 * TrustCertificate is a load, change and save of the whole tree.
 */
#include "ftp/FtpProfileStore.h"

#include "ftp/FtpUrl.h"
#include "platform/PasswordCipher.h"
#include "settings/SettingsKeys.h"

#include <map>
#include <mutex>

namespace korv {
namespace {

// Sub-keys are numbered so that the stored order is the tree's order.
std::string EntryKeyName(size_t index) {
    char name[16];
    // Index 3 gives "0003"; the zero padding keeps every name the same width below 10000 entries.
    std::snprintf(name, sizeof name, "%04zu", index);
    return name;
}

void LoadChildren(const RegistryKey& key, std::vector<FtpProfileNode>& out) {
    // Sub-keys that ReadNode refuses are left out without a word.
    for (const std::string& sub : key.SubKeyNames()) {
        FtpProfileNode node;
        if (FtpProfileStore::ReadNode(key.SubKey(sub), node))
            out.push_back(std::move(node));
    }
}

bool SaveChildren(const RegistryKey& key, const std::vector<FtpProfileNode>& nodes) {
    bool ok = true;
    for (size_t i = 0; i < nodes.size(); ++i)
        ok = FtpProfileStore::WriteNode(key.SubKey(EntryKeyName(i)), nodes[i]) && ok;
    return ok;
}

void CollectNames(const std::vector<FtpProfileNode>& nodes, std::vector<std::string>& out) {
    for (const FtpProfileNode& node : nodes) {
        // Headings add only their children's names, depth first.
        if (node.heading)
            CollectNames(node.children, out);
        else
            out.push_back(node.name);
    }
}

// Writable twin of Find, for TrustCertificate: the first profile of that name, depth first.
FtpProfileNode* FindMutable(std::vector<FtpProfileNode>& tree, const std::string& name) {
    for (FtpProfileNode& node : tree) {
        if (node.heading) {
            if (FtpProfileNode* found = FindMutable(node.children, name))
                return found;
        } else if (node.name == name) {
            return &node;
        }
    }
    return nullptr;
}

struct ChangeListeners {
    std::mutex lock;
    // Ids only grow, so a removed id is never handed out again.
    int nextId = 1;
    std::map<int, std::function<void()>> listeners;
};

ChangeListeners& Listeners() {
    static ChangeListeners listeners;
    return listeners;
}

} // namespace

std::string EncipherProfilePassword(const std::string& plain) {
    return PasswordCipher(PasswordCipher::kProfileKey).Encipher(plain);
}

std::string DecipherProfilePassword(const std::string& stored) {
    return PasswordCipher(PasswordCipher::kProfileKey).Decipher(stored);
}

RegistryKey FtpProfileStore::DefaultKey() {
    return RegistryKey(AppRegistry(), std::string(kAppKey) + "\\FTP\\Profiles");
}

std::vector<FtpProfileNode> FtpProfileStore::Load() const {
    std::vector<FtpProfileNode> tree;
    LoadChildren(m_key, tree);
    return tree;
}

bool FtpProfileStore::Save(const std::vector<FtpProfileNode>& tree) const {
    // Deleting first keeps entries dropped from the tree from lingering; if Create fails nothing
    // is stored, yet the listeners still hear of it.
    m_key.Delete();
    const bool saved = m_key.Create() && SaveChildren(m_key, tree);
    // Even a partial save changed what is stored.
    BroadcastChange();
    return saved;
}

bool FtpProfileStore::TrustCertificate(const std::string& profileName, const std::string& fingerprint) const {
    std::vector<FtpProfileNode> tree = Load();
    FtpProfileNode* node = FindMutable(tree, profileName);
    // With no profile of that name nothing is written and no listener is told.
    if (!node)
        return false;
    node->profile.trustedCertificate = fingerprint;
    return Save(tree);
}

int FtpProfileStore::AddChangeListener(std::function<void()> listener) {
    ChangeListeners& all = Listeners();
    std::lock_guard<std::mutex> lock(all.lock);
    const int id = all.nextId++;
    all.listeners.emplace(id, std::move(listener));
    return id;
}

void FtpProfileStore::RemoveChangeListener(int id) {
    ChangeListeners& all = Listeners();
    std::lock_guard<std::mutex> lock(all.lock);
    all.listeners.erase(id);
}

void FtpProfileStore::BroadcastChange() {
    // Called without the lock: a listener may add or remove listeners (a dialog closing).
    std::vector<std::pair<int, std::function<void()>>> copy;
    {
        ChangeListeners& all = Listeners();
        std::lock_guard<std::mutex> lock(all.lock);
        copy.assign(all.listeners.begin(), all.listeners.end());
    }
    for (auto& [id, listener] : copy) {
        // Each listener is checked again right before its call, so one removed by an earlier
        // listener of the same broadcast is skipped; one added meanwhile waits for the next
        // broadcast.
        bool live;
        {
            ChangeListeners& all = Listeners();
            std::lock_guard<std::mutex> lock(all.lock);
            live = all.listeners.count(id) != 0;
        }
        if (live)
            listener();
    }
}

bool FtpProfileStore::ReadNode(const RegistryKey& key, FtpProfileNode& node) {
    // Name and Heading are required; the results of the other reads are not checked.
    if (!key.ReadText("Name", node.name) || !key.ReadFlag("Heading", node.heading))
        return false;
    if (node.heading) {
        key.ReadFlag("Expanded", node.expanded);
        LoadChildren(key, node.children);
        return true;
    }
    FtpProfile& p = node.profile;
    p.name = node.name;
    key.ReadText("Host", p.host);
    key.ReadText("User", p.user);
    key.ReadText("Account", p.account);
    key.ReadFlag("Anonymous", p.anonymous);
    key.ReadText("Remote Directory", p.remoteDirectory);
    key.ReadText("Comment", p.comment);
    key.ReadInt("Host Type", p.hostType);
    key.ReadFlag("PASV", p.passive);
    key.ReadFlag("Hide Dots", p.hideDots);
    key.ReadInt("Transfer Type", p.transferType);
    key.ReadInt("Port", p.port);
    key.ReadInt("TLS", p.tls);
    key.ReadText("TLS Trusted", p.trustedCertificate);
    // Written as bytes so that a zero byte in the enciphered form cannot end it; a string value
    // (the older form) ends at its first zero byte.
    std::string stored;
    // The byte form is tried first, and the string form only when that read fails; with neither,
    // stored stays empty and the profile gets no password.
    if (!key.ReadBinary("Password", stored) && key.ReadText("Password", stored))
        stored = stored.substr(0, stored.find('\0'));
    // An anonymous profile never gets a password, even if one is stored.
    if (!p.anonymous && !stored.empty())
        p.password = DecipherProfilePassword(stored);
    return true;
}

bool FtpProfileStore::WriteNode(const RegistryKey& key, const FtpProfileNode& node) {
    if (!key.Create() || !key.WriteText("Name", node.name) || !key.WriteFlag("Heading", node.heading))
        return false;
    if (node.heading)
        return key.WriteFlag("Expanded", node.expanded) && SaveChildren(key, node.children);
    const FtpProfile& p = node.profile;
    // Anonymous profiles and empty passwords are stored as an empty byte value.
    const std::string password =
        !p.anonymous && !p.password.empty() ? EncipherProfilePassword(p.password) : std::string();
    // The chain stops at the first failed write, leaving later values unwritten.
    bool ok = key.WriteText("Host", p.host) && key.WriteText("User", p.user) &&
              key.WriteBinary("Password", password) && key.WriteText("Account", p.account) &&
              key.WriteFlag("Anonymous", p.anonymous) &&
              key.WriteText("Remote Directory", p.remoteDirectory) && key.WriteText("Comment", p.comment) &&
              key.WriteInt("Host Type", p.hostType) && key.WriteFlag("PASV", p.passive) &&
              key.WriteFlag("Hide Dots", p.hideDots) && key.WriteInt("Transfer Type", p.transferType);
    if (!ok)
        return false;
    // Values that plain profiles do without stay absent, so older readers see what they know.
    if (p.port != 0 && !key.WriteInt("Port", p.port))
        return false;
    if (p.tls != 0 && !key.WriteNumber("TLS", static_cast<uint32_t>(p.tls)))
        return false;
    if (!p.trustedCertificate.empty() && !key.WriteText("TLS Trusted", p.trustedCertificate))
        return false;
    return true;
}

const FtpProfileNode* FtpProfileStore::Find(const std::vector<FtpProfileNode>& tree,
                                            const std::string& name) {
    // When names repeat, the first match in depth-first order wins.
    for (const FtpProfileNode& node : tree) {
        if (node.heading) {
            if (const FtpProfileNode* found = Find(node.children, name))
                return found;
        } else if (node.name == name) {
            return &node;
        }
    }
    return nullptr;
}

const FtpProfileNode* FtpProfileStore::FindSite(const std::vector<FtpProfileNode>& tree,
                                                const std::string& site, const std::string& user) {
    for (const FtpProfileNode& node : tree) {
        if (node.heading) {
            if (const FtpProfileNode* found = FindSite(node.children, site, user))
                return found;
        } else if (FtpSiteName(node.profile) == site &&
                   (node.profile.anonymous ? std::string("anonymous") : node.profile.user) == user) {
            return &node;
        }
    }
    return nullptr;
}

std::vector<std::string> FtpProfileStore::ProfileNames(const std::vector<FtpProfileNode>& tree) {
    std::vector<std::string> names;
    CollectNames(tree, names);
    return names;
}

} // namespace korv
