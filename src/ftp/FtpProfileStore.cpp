#include "ftp/FtpProfileStore.h"

#include "platform/PasswordCipher.h"
#include "settings/SettingsKeys.h"

namespace korv {
namespace {

// Sub-keys are numbered so that the stored order is the tree's order.
std::string EntryKeyName(size_t index) {
    char name[16];
    std::snprintf(name, sizeof name, "%04zu", index);
    return name;
}

void LoadChildren(const RegistryKey& key, std::vector<FtpProfileNode>& out) {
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
        if (node.heading)
            CollectNames(node.children, out);
        else
            out.push_back(node.name);
    }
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
    m_key.Delete();
    if (!m_key.Create())
        return false;
    return SaveChildren(m_key, tree);
}

bool FtpProfileStore::ReadNode(const RegistryKey& key, FtpProfileNode& node) {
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
    if (!key.ReadBinary("Password", stored) && key.ReadText("Password", stored))
        stored = stored.substr(0, stored.find('\0'));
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
    const std::string password =
        !p.anonymous && !p.password.empty() ? EncipherProfilePassword(p.password) : std::string();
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

std::vector<std::string> FtpProfileStore::ProfileNames(const std::vector<FtpProfileNode>& tree) {
    std::vector<std::string> names;
    CollectNames(tree, names);
    return names;
}

} // namespace korv
