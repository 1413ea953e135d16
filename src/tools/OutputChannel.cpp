#include "tools/OutputChannel.h"

#include <chrono>

namespace korv {

std::shared_ptr<OutputChannel> OutputChannel::Create(Dispatcher& dispatcher, TextHandler text,
                                                     EndHandler end) {
    return std::shared_ptr<OutputChannel>(new OutputChannel(dispatcher, std::move(text), std::move(end)));
}

OutputChannel::OutputChannel(Dispatcher& dispatcher, TextHandler text, EndHandler end)
    : m_dispatcher(dispatcher), m_text(std::move(text)), m_end(std::move(end)) {}

void OutputChannel::Detach() {
    m_text = nullptr;
    m_end = nullptr;
}

void OutputChannel::PostLocked() {
    if (m_posted)
        return;
    m_posted = true;
    m_dispatcher.Post([self = shared_from_this()] { self->Deliver(); });
}

void OutputChannel::Write(std::string_view text, const std::atomic<bool>* cancel) {
    if (text.empty())
        return;
    std::unique_lock lock(m_lock);
    while (m_pending.size() >= kBacklogLimit && !(cancel && cancel->load())) {
        m_taken.wait_for(lock, std::chrono::milliseconds(50));
    }
    m_pending.append(text);
    PostLocked();
}

void OutputChannel::End() {
    std::lock_guard lock(m_lock);
    m_ended = true;
    PostLocked();
}

void OutputChannel::PostMessage(std::function<void()> work) {
    std::lock_guard lock(m_lock);
    // Text written before the message is shown before it.
    m_messages.push_back(std::move(work));
    PostLocked();
}

void OutputChannel::Deliver() {
    std::string text;
    std::vector<std::function<void()>> messages;
    bool ended = false;
    {
        std::lock_guard lock(m_lock);
        m_posted = false;
        if (m_pending.size() <= kDeliverLimit) {
            text.swap(m_pending);
        } else {
            // A piece of whole lines at a time, so that the window stays responsive while a
            // large backlog is shown; the rest comes in the next turn of the event loop.
            const size_t end = m_pending.rfind('\n', kDeliverLimit - 1);
            size_t cut = end == std::string::npos ? kDeliverLimit : end + 1;
            while (cut > 1 && (static_cast<unsigned char>(m_pending[cut]) & 0xC0) == 0x80)
                --cut; // never inside a character
            text.assign(m_pending, 0, cut);
            m_pending.erase(0, cut);
            PostLocked();
        }
        if (m_pending.empty()) {
            messages.swap(m_messages);
            ended = m_ended && !m_endDelivered;
            if (ended)
                m_endDelivered = true;
        }
    }
    m_taken.notify_all();
    if (!text.empty() && m_text)
        m_text(text);
    for (auto& message : messages)
        message();
    if (ended && m_end) {
        EndHandler end = m_end; // the handler may detach or replace the channel's owner
        end();
    }
}

namespace {

// How many bytes a sequence starting with `lead` has (1 for a byte that starts none).
size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    return 1;
}

} // namespace

std::string Utf8Carry::Take(std::string_view chunk) {
    std::string text = std::move(m_carry);
    m_carry.clear();
    text.append(chunk);
    // Look back over at most three bytes for the start of a sequence that runs past the end.
    const size_t size = text.size();
    for (size_t back = 1; back <= 3 && back <= size; ++back) {
        const unsigned char c = static_cast<unsigned char>(text[size - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: keep looking for its lead
        if (SequenceLength(c) > back) {
            m_carry = text.substr(size - back);
            text.resize(size - back);
        }
        break;
    }
    return text;
}

std::string Utf8Carry::Flush() {
    std::string rest = std::move(m_carry);
    m_carry.clear();
    return rest;
}

} // namespace korv
