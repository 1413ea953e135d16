// Text from a worker thread (a tool's output, find-in-files results) to the main thread. The
// worker's writes are gathered and handed over in batches by one posted closure at a time; when
// the main thread falls behind, the worker waits, so a program that writes without end cannot
// fill the editor's memory or flood its event loop. One channel per run.
#pragma once

#include "platform/Dispatcher.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace korv {

class OutputChannel : public std::enable_shared_from_this<OutputChannel> {
public:
    using TextHandler = std::function<void(const std::string&)>;
    using EndHandler = std::function<void()>;

    // Text waiting for the main thread beyond this makes the worker wait.
    static constexpr size_t kBacklogLimit = 1u << 20;
    // The most text handed to the main thread in one turn of its event loop.
    static constexpr size_t kDeliverLimit = 64u << 10;

    static std::shared_ptr<OutputChannel> Create(Dispatcher& dispatcher, TextHandler text, EndHandler end);

    // ---- Main thread --------------------------------------------------------------------------
    // No handler runs after this; the worker's text is still taken (and dropped) so it never
    // waits on a reader that is gone.
    void Detach();

    // ---- Worker -------------------------------------------------------------------------------
    // Queues text; waits while the backlog is over the limit, unless `cancel` becomes true.
    void Write(std::string_view text, const std::atomic<bool>* cancel = nullptr);
    // The run is over: after the text still queued, the end handler runs (once).
    void End();
    // Runs `work` on the main thread in order with the text (messages the worker has to show).
    void PostMessage(std::function<void()> work);

private:
    OutputChannel(Dispatcher& dispatcher, TextHandler text, EndHandler end);
    void PostLocked();
    void Deliver();

    Dispatcher& m_dispatcher;
    TextHandler m_text; // main thread only
    EndHandler m_end;
    std::mutex m_lock;
    std::condition_variable m_taken;
    std::string m_pending;
    std::vector<std::function<void()>> m_messages;
    bool m_posted = false;
    bool m_ended = false;
    bool m_endDelivered = false;
};

// Holds back a UTF-8 sequence cut by the end of a read so that it reaches the reader whole with
// the next read; one per run.
class Utf8Carry {
public:
    // The text that can be handed on now: the carried bytes, then `chunk` less any incomplete
    // sequence at its end.
    std::string Take(std::string_view chunk);
    // What is left at the end of the run.
    std::string Flush();

private:
    std::string m_carry;
};

} // namespace korv
