/*
 * Keeps the program's FTP sessions in a locked vector and gives each one a rising id from m_nextId
 * that is never reused. Sessions leave the pool through Destroy or CloseAll, both of which abort a
 * session outside the lock. The shared_ptr a worker thread holds keeps an aborted session alive
 * until its work ends.
 */
#include "ftp/FtpSessionPool.h"

#include "ftp/SocketSession.h"

#include <algorithm>

namespace korv {

FtpSessionPool::~FtpSessionPool() {
    CloseAll();
}

std::shared_ptr<FtpSession> FtpSessionPool::Create(const FtpSettings& settings) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto session = std::make_shared<FtpSession>(m_nextId++, settings);
    m_sessions.push_back(session);
    return session;
}

std::shared_ptr<FtpSession> FtpSessionPool::Find(int id) const {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& session : m_sessions) {
        if (session->Id() == id)
            return session;
    }
    return nullptr;
}

void FtpSessionPool::Destroy(int id) {
    std::shared_ptr<FtpSession> removed;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = std::find_if(m_sessions.begin(), m_sessions.end(),
                               [id](const auto& session) { return session->Id() == id; });
        if (it == m_sessions.end())
            return;
        removed = *it;
        m_sessions.erase(it);
    }
    // Abort runs after the lock is released; dropping `removed` on return frees the session unless
    // a worker thread still holds it.
    removed->Abort();
}

void FtpSessionPool::CloseAll(int waitMs) {
    std::vector<std::shared_ptr<FtpSession>> sessions;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Swapping empties the pool under the lock in one step, so nothing waits on sessions while
        // holding the lock.
        sessions.swap(m_sessions);
    }
    for (const auto& session : sessions) {
        session->Abort();
        session->Interrupt();
    }
    // One deadline covers all sessions: with 5000 ms and three sessions, the waits together last
    // about 5 s at most, and once the deadline passes the later waits get 0.
    const int64_t deadline = SteadyMs() + waitMs;
    for (const auto& session : sessions)
        session->WaitIdle(static_cast<int>(std::max<int64_t>(0, deadline - SteadyMs())));
}

size_t FtpSessionPool::Count() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sessions.size();
}

FtpSessionPool& FtpSessions() {
    // Made on first use; at program exit its destructor runs CloseAll.
    static FtpSessionPool pool;
    return pool;
}

} // namespace korv
