// What the FTP tests share: sessions with short time-outs, and a target that records what a
// session tells it.
#pragma once

#include "ftp/FtpNotify.h"
#include "ftp/FtpSession.h"
#include "ftp/FtpSessionPool.h"
#include "platform/Dispatcher.h"

#include <memory>
#include <string>
#include <vector>

namespace korv::test {

inline FtpSettings ShortFtpSettings() {
    FtpSettings settings;
    settings.retries = 1;
    settings.intervalMs = 50;
    settings.timeoutMs = 3000;
    return settings;
}

inline FtpProfile LoopbackProfile(const std::string& host, int port, const std::string& user,
                                  const std::string& password, bool passive = false) {
    FtpProfile profile;
    profile.host = host;
    profile.port = port;
    profile.user = user;
    profile.password = password;
    profile.anonymous = user.empty();
    profile.passive = passive;
    return profile;
}

struct RecordingTarget : FtpNotifyTarget {
    std::vector<int> codes;
    std::vector<int> socketErrors;
    std::vector<int64_t> progress;
    void OnFtpNotify(int code, intptr_t) override { codes.push_back(code); }
    void OnFtpProgress(int64_t bytes, intptr_t) override { progress.push_back(bytes); }
    void OnFtpSocketError(int code, intptr_t) override { socketErrors.push_back(code); }
    bool Saw(int code) const {
        for (int c : codes) {
            if (c == code)
                return true;
        }
        return false;
    }
};

// Waits for the session's operation to end, then runs what it posted.
inline bool FinishAndDrain(FtpSession& session, int waitMs = 20000) {
    const bool idle = session.WaitIdle(waitMs);
    static_cast<QueueDispatcher&>(MainDispatcher()).Drain();
    return idle;
}

} // namespace korv::test
