/*
 * Holds the process-wide dispatcher. MainDispatcher answers the installed one or, while none is
 * set, a built-in QueueDispatcher. QueueDispatcher keeps posted closures in a deque guarded by a
 * mutex until Drain runs them in posting order.
 */
#include "platform/Dispatcher.h"

namespace korv {
namespace {

QueueDispatcher g_queueDispatcher;
Dispatcher* g_dispatcher = nullptr;

} // namespace

Dispatcher& MainDispatcher() {
    return g_dispatcher ? *g_dispatcher : g_queueDispatcher;
}

void SetMainDispatcher(Dispatcher* dispatcher) {
    // Passing nullptr falls back to the built-in queue. The pointer is only stored here.
    g_dispatcher = dispatcher;
}

void QueueDispatcher::Post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_queue.push_back(std::move(work));
}

int QueueDispatcher::Drain() {
    int ran = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_queue.empty())
                return ran;
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // The closure runs with the lock released, so it can Post more work without deadlock, and
        // the same loop picks that work up.
        work();
        ++ran;
    }
}

size_t QueueDispatcher::Pending() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.size();
}

} // namespace korv
