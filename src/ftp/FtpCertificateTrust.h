// The user's word on a server certificate that the trusted certificates do not vouch for: it is
// shown (subject, issuer, SHA-256 fingerprint, what is wrong with it) and the user trusts it for
// this connection, for good (kept with the profile), or not at all. Nothing is trusted silently.
#pragma once

#include "ftp/FtpProfile.h"
#include "ftp/TlsChannel.h"
#include "platform/RegistryKey.h"

#include <string>

namespace korv {

// The question put to the user.
std::string FtpCertificateQuestion(const std::string& site, const TlsCertificate& certificate);

// Asks through the program's prompter (Cancel is the default answer, so a batch run trusts
// nothing). True when the user trusts it: `profile` then accepts that certificate, and with
// "always" the stored profile of the same name (under `profiles`) keeps it too.
bool AskToTrustFtpCertificate(FtpProfile& profile, const TlsCertificate& certificate,
                              const RegistryKey& profiles);

} // namespace korv
