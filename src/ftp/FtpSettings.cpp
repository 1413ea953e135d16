/*
 * Copies the FTP preferences into an FtpSettings value, multiplying the interval and the timeout
 * by 1000 to get milliseconds; the other values are taken as they are.
 */
#include "ftp/FtpSettings.h"

#include "settings/Preferences.h"

namespace korv {

FtpSettings FtpSettings::From(const CPreferences& preferences) {
    FtpSettings s;
    s.retries = preferences.FtpRetries();
    s.intervalMs = preferences.FtpInterval() * 1000;
    s.sendChunk = preferences.FtpTxBufferSize();
    s.receiveChunk = preferences.FtpRxBufferSize();
    s.defaultPort = preferences.FtpPortNo();
    s.anonymousPassword = preferences.FtpAnonymousPassword();
    s.timeoutMs = preferences.FtpTimeout() * 1000;
    return s;
}

} // namespace korv
