/*
 * Asks the user whether to trust a TLS certificate that an FTP profile does not trust, and records
 * the answer on the profile. FtpCertificateQuestion builds the prompt from the site name and the
 * certificate's problem, subject, issuer and displayed fingerprint. AskToTrustFtpCertificate shows
 * it with Yes, No and Cancel, and for Yes also stores the fingerprint through the profile store.
 */
#include "ftp/FtpCertificateTrust.h"

#include "ftp/FtpProfileStore.h"
#include "ftp/FtpUrl.h"
#include "platform/Format.h"
#include "platform/Prompter.h"

namespace korv {

std::string FtpCertificateQuestion(const std::string& site, const TlsCertificate& certificate) {
    return StrFormat("The certificate of '%s' is not trusted: %s.\n\n"
                     "Subject: %s\nIssuer: %s\nSHA-256 fingerprint:\n%s\n\n"
                     "Only trust it if you know this is the server's own certificate.\n"
                     "Yes: always trust this certificate for this profile.\n"
                     "No: connect this time only.\n"
                     "Cancel: do not connect.",
                     site.c_str(), certificate.problem.c_str(), certificate.subject.c_str(),
                     certificate.issuer.c_str(), TlsFingerprintForDisplay(certificate.fingerprint).c_str());
}

bool AskToTrustFtpCertificate(FtpProfile& profile, const TlsCertificate& certificate,
                              const RegistryKey& profiles) {
    // A certificate without a fingerprint cannot be recorded, so it is refused without asking.
    if (certificate.fingerprint.empty())
        return false;
    PromptRequest request;
    request.text = FtpCertificateQuestion(FtpSiteName(profile), certificate);
    request.caption = "Untrusted certificate";
    request.buttons = PromptButtons::YesNoCancel;
    request.icon = PromptIcon::Warning;
    request.defaultButton = 2;
    const PromptAnswer answer = CurrentPrompter().Ask(request);
    // Cancel, or any answer other than Yes or No, refuses the connection.
    if (answer != PromptAnswer::Yes && answer != PromptAnswer::No)
        return false;
    // Yes and No both put the fingerprint on the profile in memory. Only Yes, and only for a named
    // profile, writes it to the store as well.
    profile.trustedCertificate = certificate.fingerprint;
    if (answer == PromptAnswer::Yes && !profile.name.empty())
        FtpProfileStore(profiles).TrustCertificate(profile.name, certificate.fingerprint);
    return true;
}

} // namespace korv
