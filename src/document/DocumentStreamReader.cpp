/*
 * Loads a document that arrives as a stream of pieces, such as a download. Feed is called for each
 * piece and Finish once at the end, after which TakeBuffer hands over the lines. The first bytes
 * are held until they either match or differ from the encrypted signature. A plain stream is then
 * split piece by piece, on a background thread once kBackgroundAfter bytes have arrived, while an
 * encrypted one is kept whole and read by ReadDocumentBytes in Finish. Any failure switches to the
 * Failed mode, which frees what was read and makes later calls return false.
 */
#include "document/DocumentStreamReader.h"

#include "document/EncryptedFile.h"
#include "document/LineBuffer.h"
#include "platform/Format.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace korv {

// A maxBytes of 0 selects the memory-based limit, which is computed once, here.
DocumentStreamReader::DocumentStreamReader(std::string name, uint64_t maxBytes)
    : m_name(std::move(name)), m_limit(maxBytes ? maxBytes : LargestReadableFile()),
      m_buffer(std::make_unique<LineBuffer>()), m_splitter(*m_buffer) {}

// The background thread is stopped before the splitter and buffer it works on are destroyed.
DocumentStreamReader::~DocumentStreamReader() {
    m_background.reset();
}

bool DocumentStreamReader::Refuse(DocumentReadResult::Status status, std::string text) {
    // The split thread stops before the lines it works on are dropped.
    m_background.reset();
    m_mode = Mode::Failed;
    m_failStatus = status;
    m_failure = std::move(text);
    std::string().swap(m_held);
    // What was read so far is of no use: its memory goes back at once.
    m_buffer->Clear();
    return false;
}

bool DocumentStreamReader::RefuseSplit() {
    return Refuse(DocumentReadResult::OutOfMemory,
                  StrFormat("There is not enough memory to hold \"%s\" (or it has a line longer than 2 GB).",
                            m_name.c_str()));
}

bool DocumentStreamReader::FeedPlain(const char* data, size_t size) {
    // The background thread is tried only once; if it cannot start, this thread does the splitting
    // for the rest of the stream.
    if (!m_backgroundTried && m_total >= kBackgroundAfter) {
        m_backgroundTried = true;
        m_background = std::make_unique<BackgroundSplitter>(m_splitter, m_utf8);
        if (!m_background->Started())
            m_background.reset();
    }
    if (m_background)
        return m_background->Feed(data, size) || RefuseSplit();
    m_utf8.Feed(data, size);
    if (!m_splitter.Feed(data, size))
        return RefuseSplit();
    return true;
}

bool DocumentStreamReader::Feed(const char* data, size_t size) {
    if (m_mode == Mode::Failed)
        return false;
    if (size == 0)
        return true;
    m_total += size;
    // Every byte fed counts toward the limit, so an encrypted stream held whole is bounded the
    // same way as a plain one.
    if (m_total > m_limit)
        return Refuse(DocumentReadResult::TooLarge,
                      StrFormat("\"%s\" is too large to open: this machine has memory for about %s bytes.",
                                m_name.c_str(), GroupDigits(static_cast<long long>(m_limit)).c_str()));
    try {
        switch (m_mode) {
        case Mode::Plain:
            return FeedPlain(data, size);
        case Mode::Encrypted:
            m_held.append(data, size);
            return true;
        case Mode::Deciding:
            break;
        case Mode::Failed:
            return false;
        }
        // The signature decides how the bytes are read; a piece may hold only part of it.
        const size_t signature = kEncryptedSignature.size();
        // Only the bytes still missing from the signature are taken. For example, if the signature
        // were 8 bytes and 3 were already held, at most 5 more would be taken.
        const size_t take = std::min(size, signature - std::min(signature, m_held.size()));
        m_held.append(data, take);
        // Comparing only the held length lets a partial signature wait for the next piece, while
        // any mismatch makes the stream plain.
        if (std::memcmp(m_held.data(), kEncryptedSignature.data(), m_held.size()) == 0) {
            if (m_held.size() < signature)
                return true;
            m_mode = Mode::Encrypted;
            m_held.append(data + take, size - take);
            return true;
        }
        m_mode = Mode::Plain;
        std::string held;
        held.swap(m_held);
        // The held prefix is fed before the rest of this piece so the bytes stay in order; the
        // swap leaves m_held empty.
        return FeedPlain(held.data(), held.size()) && FeedPlain(data + take, size - take);
    } catch (const std::bad_alloc&) {
        return Refuse(DocumentReadResult::OutOfMemory,
                      StrFormat("There is not enough memory to hold \"%s\".", m_name.c_str()));
    }
}

bool DocumentStreamReader::Finish(const DocumentReadOptions& options, DocumentReadResult& result) {
    result = DocumentReadResult();
    if (m_mode == Mode::Failed) {
        result.status = m_failStatus;
        result.message = m_failure;
        return false;
    }
    if (m_mode == Mode::Encrypted || m_mode == Mode::Deciding) {
        // Whole in memory already (an encrypted file, or a few bytes): read as bytes are.
        const bool ok = ReadDocumentBytes(m_name, m_held, *m_buffer, options, result);
        std::string().swap(m_held);
        if (!ok)
            m_failure = result.message;
        return ok;
    }
    // The background thread is finished and joined before the splitter is finished, so every piece
    // has been split first.
    if (m_background) {
        const bool split = m_background->Finish();
        m_background.reset();
        if (!split)
            RefuseSplit();
    }
    // Finishing is skipped after a refusal, which has already cleared the buffer.
    if (m_mode != Mode::Failed && !m_splitter.Finish())
        Refuse(DocumentReadResult::OutOfMemory,
               StrFormat("There is not enough memory to hold \"%s\".", m_name.c_str()));
    if (m_mode == Mode::Failed) {
        result.status = m_failStatus;
        result.message = m_failure;
        return false;
    }
    result.fileType = m_splitter.FileType();
    result.validUtf8 = m_utf8.Finish();
    result.bytes = m_total;
    result.status = DocumentReadResult::Ok;
    return true;
}

// The buffer is moved out and the reader keeps none, so this is meant for use after a successful
// Finish.
std::unique_ptr<LineBuffer> DocumentStreamReader::TakeBuffer() {
    return std::move(m_buffer);
}

} // namespace korv
