// Posting work to the main thread. Worker threads never touch documents or windows: they post
// a closure that the main thread runs. The Qt layer runs posts from its event loop; tests use a
// QueueDispatcher and drain it themselves.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace korv {

class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    // Thread-safe; the closure runs later on the main thread.
    virtual void Post(std::function<void()> work) = 0;
};

// The program's dispatcher; a QueueDispatcher until the application installs its own.
Dispatcher& MainDispatcher();
void SetMainDispatcher(Dispatcher* dispatcher);

class QueueDispatcher : public Dispatcher {
public:
    void Post(std::function<void()> work) override;
    // Runs every posted closure, including those posted while draining; answers how many ran.
    int Drain();
    size_t Pending() const;

private:
    mutable std::mutex m_lock;
    std::deque<std::function<void()>> m_queue;
};

} // namespace korv
