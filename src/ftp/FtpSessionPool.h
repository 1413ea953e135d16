// The program's FTP sessions, numbered from 1 as they are made. Closing the pool interrupts every
// session still blocked in a call and waits (a bounded time) for its thread; a thread that does
// not end keeps its own session alive, so nothing is freed under it.
#pragma once

#include "ftp/FtpSession.h"

#include <memory>
#include <mutex>
#include <vector>

namespace korv {

class FtpSessionPool {
public:
    FtpSessionPool() = default;
    ~FtpSessionPool();
    FtpSessionPool(const FtpSessionPool&) = delete;
    FtpSessionPool& operator=(const FtpSessionPool&) = delete;

    std::shared_ptr<FtpSession> Create(const FtpSettings& settings);
    std::shared_ptr<FtpSession> Find(int id) const;
    // Forgets the session's target and takes it out of the pool: it is destroyed now, or when
    // its running thread ends.
    void Destroy(int id);
    // Interrupts and removes every session; waits up to `waitMs` for their threads.
    void CloseAll(int waitMs = 5000);
    size_t Count() const;

private:
    mutable std::mutex m_lock;
    int m_nextId = 1;
    std::vector<std::shared_ptr<FtpSession>> m_sessions;
};

// The program's pool.
FtpSessionPool& FtpSessions();

} // namespace korv
