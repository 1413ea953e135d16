/*
 * Moves buffered stream pieces from the caller's thread to a worker that checks UTF-8 and splits
 * lines, under one mutex and one condition variable. The caller fills m_filling through Space or
 * Feed, and HandOver queues it on m_full when full or at Finish. Run then takes pieces in order,
 * feeds them outside the lock and returns them to m_free. At most kBuffers buffers ever exist, so
 * a fast sender waits in HandOver, and m_failed stops all further splitting.
 */
#include "document/BackgroundSplitter.h"

#include "document/LineSplitter.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace korv {

BackgroundSplitter::BackgroundSplitter(LineSplitter& splitter, Utf8Validator& utf8)
    : m_splitter(splitter), m_utf8(utf8) {
    try {
        // The lambda captures this, so the object must outlive the thread; the destructor's Stop
        // joins it first.
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread: Started() says so and the caller splits on its own.
    }
}

BackgroundSplitter::~BackgroundSplitter() {
    Stop(true);
}

void BackgroundSplitter::Stop(bool drop) {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        m_dropping = drop;
    }
    m_changed.notify_all();
    m_thread.join();
}

void BackgroundSplitter::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_full.empty() || m_closing; });
        // Without drop, the worker keeps draining m_full after closing and exits only once it is
        // empty.
        if (m_dropping || (m_full.empty() && m_closing))
            return;
        Piece piece = std::move(m_full.front());
        m_full.pop_front();
        const bool failed = m_failed;
        lock.unlock();
        // After a failure, pieces are still recycled unsplit, so a caller waiting in HandOver is
        // woken.
        bool ok = !failed;
        if (ok) {
            m_utf8.Feed(piece.bytes.get(), piece.size);
            ok = m_splitter.Feed(piece.bytes.get(), piece.size);
        }
        lock.lock();
        if (!ok)
            m_failed = true;
        piece.size = 0;
        m_free.push_back(std::move(piece));
        m_changed.notify_all();
    }
}

bool BackgroundSplitter::HandOver() {
    if (m_filling.size == 0)
        return true;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_full.push_back(std::move(m_filling));
    m_filling = Piece();
    m_changed.notify_all();
    // The next buffer: a free one, a new one while fewer than kBuffers exist, else wait for one.
    m_changed.wait(lock, [this] { return !m_free.empty() || m_made < kBuffers || m_failed; });
    if (m_failed)
        return false;
    if (!m_free.empty()) {
        m_filling = std::move(m_free.back());
        m_free.pop_back();
    }
    return true;
}

bool BackgroundSplitter::Fill() {
    if (m_filling.bytes)
        return true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failed)
            return false;
        ++m_made;
    }
    m_filling.bytes.reset(new (std::nothrow) char[kBufferBytes]);
    if (!m_filling.bytes) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failed = true;
        return false;
    }
    return true;
}

std::pair<char*, size_t> BackgroundSplitter::Space() {
    if (!Fill())
        return {nullptr, 0};
    return {m_filling.bytes.get() + m_filling.size, kBufferBytes - m_filling.size};
}

bool BackgroundSplitter::Feed(const char* data, size_t size) {
    // Received straight into the buffer's free room (Space): nothing to copy.
    if (m_filling.bytes && data == m_filling.bytes.get() + m_filling.size &&
        size <= kBufferBytes - m_filling.size) {
        m_filling.size += size;
        if (m_filling.size == kBufferBytes && !HandOver())
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_failed;
    }
    while (size > 0) {
        if (!Fill())
            return false;
        const size_t take = std::min(size, kBufferBytes - m_filling.size);
        std::memcpy(m_filling.bytes.get() + m_filling.size, data, take);
        m_filling.size += take;
        data += take;
        size -= take;
        if (m_filling.size == kBufferBytes && !HandOver())
            return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_failed;
}

bool BackgroundSplitter::Finish() {
    const bool handed = HandOver();
    // A failed hand-over drops what is left; a successful one lets the worker split every queued
    // piece before the join.
    Stop(!handed);
    std::lock_guard<std::mutex> lock(m_mutex);
    return handed && !m_failed;
}

} // namespace korv
