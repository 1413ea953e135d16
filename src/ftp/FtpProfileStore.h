// The user's FTP site profiles: a tree of headings and profiles kept under "FTP\Profiles" of the
// application's key, each entry a sub-key, with the profile's password enciphered.
#pragma once

#include "ftp/FtpProfile.h"
#include "platform/RegistryKey.h"

#include <functional>
#include <string>
#include <vector>

namespace korv {

struct FtpProfileNode {
    std::string name;
    bool heading = false;
    bool expanded = false; // a heading's branch was open
    FtpProfile profile;    // a profile's settings (its name is `name`)
    std::vector<FtpProfileNode> children;
};

class FtpProfileStore {
public:
    // The key of the tree: "<application key>\FTP\Profiles".
    static RegistryKey DefaultKey();

    explicit FtpProfileStore(RegistryKey key) : m_key(std::move(key)) {}

    // The whole tree; entries without a "Name" (or a "Heading") are skipped.
    std::vector<FtpProfileNode> Load() const;
    // Replaces the stored tree and tells the listeners (see AddChangeListener); false when a
    // write failed (the entries before it are kept).
    bool Save(const std::vector<FtpProfileNode>& tree) const;
    // Remembers a server certificate the user chose to trust for the profile of that name.
    bool TrustCertificate(const std::string& profileName, const std::string& fingerprint) const;

    // "FTPPROFILE_CHANGE": whoever shows profiles hears when any of the program's windows
    // changed them, and reads them again. Listeners run on the thread that saved (the main one).
    static constexpr const char* kChangeBroadcast = "Korvanel-FTPPROFILE_CHANGE";
    static int AddChangeListener(std::function<void()> listener);
    static void RemoveChangeListener(int id);
    static void BroadcastChange();

    // The profile of that name anywhere in the tree (headings do not count).
    static const FtpProfileNode* Find(const std::vector<FtpProfileNode>& tree, const std::string& name);
    // The first profile for that site (host and port as FtpSiteName gives them) and user; a
    // document reopened from its address or the file history takes its TLS settings from it.
    static const FtpProfileNode* FindSite(const std::vector<FtpProfileNode>& tree, const std::string& site,
                                          const std::string& user);
    // Every profile's name, depth first, in stored order.
    static std::vector<std::string> ProfileNames(const std::vector<FtpProfileNode>& tree);

    // One entry, as a sub-key holds it.
    static bool ReadNode(const RegistryKey& key, FtpProfileNode& node);
    static bool WriteNode(const RegistryKey& key, const FtpProfileNode& node);

private:
    RegistryKey m_key;
};

// The salted cipher of the stored "Password" value.
std::string EncipherProfilePassword(const std::string& plain);
std::string DecipherProfilePassword(const std::string& stored);

} // namespace korv
