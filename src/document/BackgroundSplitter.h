// Splits a stream's pieces into lines on a thread of its own while the caller receives the next
// ones: each piece is copied into one of a few recycled buffers (the memory is bounded whatever the
// stream's size), handed over in order, checked as UTF-8 and split there. The caller's thread is
// left with the receiving and one copy.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace korv {

class LineSplitter;
class Utf8Validator;

class BackgroundSplitter {
public:
    // The splitter and validator are used by the thread until Finish or destruction.
    BackgroundSplitter(LineSplitter& splitter, Utf8Validator& utf8);
    // Stops the thread, dropping what it has not split yet.
    ~BackgroundSplitter();
    BackgroundSplitter(const BackgroundSplitter&) = delete;
    BackgroundSplitter& operator=(const BackgroundSplitter&) = delete;

    // False when the thread could not be started (the caller then splits as before).
    bool Started() const { return m_thread.joinable(); }
    // Hands the bytes over; waits while every buffer is in use. False once a piece could not be
    // split (the splitter failed) or memory for a buffer ran out.
    bool Feed(const char* data, size_t size);
    // Room at the end of the buffer being filled, for a caller that receives straight into it
    // and then calls Feed with that very pointer (no copy is made then). Empty when no buffer
    // could be had (the caller feeds from its own then).
    std::pair<char*, size_t> Space();
    // Waits until every piece is split and stops the thread; false as for Feed.
    bool Finish();

    static constexpr size_t kBufferBytes = size_t(1) << 20;
    static constexpr size_t kBuffers = 4;

private:
    struct Piece {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
    };
    void Run();
    bool HandOver(); // the buffer being filled goes to the thread
    bool Fill();     // a buffer to fill, new or recycled
    void Stop(bool drop);

    LineSplitter& m_splitter;
    Utf8Validator& m_utf8;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Piece> m_full;  // waiting to be split, in order
    std::vector<Piece> m_free; // split, ready to be filled again
    size_t m_made = 0;         // buffers allocated, at most kBuffers
    Piece m_filling;           // the caller's, not shared
    bool m_closing = false;    // no more pieces will come
    bool m_dropping = false;   // stop without splitting what is left
    bool m_failed = false;
    std::thread m_thread;
};

} // namespace korv
