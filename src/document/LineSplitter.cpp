#include "document/LineSplitter.h"

#include "document/LineBuffer.h"
#include "document/LineEnd.h"

#include <cstring>
#include <new>

namespace korv {

LineSplitter::LineSplitter(LineBuffer& buffer) : m_buffer(buffer) {
    m_buffer.Clear();
}

void LineSplitter::NoteKind(LineEndKind kind) {
    if (m_fileType == kLineEndNone)
        m_fileType = kind;
    else if (m_fileType != kind)
        m_fileType = kLineEndBinary;
}

// A line is the carried-over start (from earlier pieces) followed by `data`.
bool LineSplitter::Emit(const char* data, size_t size, LineEndKind kind) {
    int added;
    if (m_carry.empty()) {
        added = m_buffer.AppendLine(data, size, kind);
    } else {
        try {
            m_carry.append(data, size);
        } catch (const std::bad_alloc&) {
            m_failed = true;
            return false;
        }
        added = m_buffer.AppendLine(m_carry, kind);
        m_carry.clear();
        // A long line carried over must not keep its copy for the rest of the file.
        if (m_carry.capacity() > (size_t(1) << 20))
            std::string().swap(m_carry);
    }
    m_lineOpen = false;
    if (kind != kLineEndNone)
        NoteKind(kind);
    if (added < 0)
        m_failed = true;
    return added >= 0;
}

bool LineSplitter::Feed(const char* data, size_t size) {
    if (m_failed)
        return false;
    if (size == 0)
        return true;
    const char* p = data;
    const char* const end = data + size;
    if (m_pendingCR) {
        m_pendingCR = false;
        const bool dos = *p == '\n';
        if (!Emit(nullptr, 0, dos ? kLineEndDos : kLineEndMac))
            return false;
        if (dos)
            ++p;
    }
    // Text whose lines end in "\n" alone, the usual kind here, goes in by runs of whole lines up
    // to the first "\r"; from there on, line by line.
    const char* firstCR = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
    const char* const plainEnd = firstCR ? firstCR : end;
    while (p < end) {
        if (p < plainEnd && !m_lineOpen && m_carry.empty()) {
            const void* lastLF = ::memrchr(p, '\n', static_cast<size_t>(plainEnd - p));
            if (lastLF) {
                const char* next = static_cast<const char*>(lastLF) + 1;
                if (!m_buffer.AppendUnixLines(p, static_cast<size_t>(next - p))) {
                    m_failed = true;
                    return false;
                }
                NoteKind(kLineEndUnix);
                m_lastWasEnd = true;
                p = next;
                continue;
            }
        }
        // Lines are short and "\r" is rare: find the "\n" first, then look for a "\r" before it.
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* stop = lf ? lf : end;
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p)));
        if (cr) {
            if (cr + 1 == end) {
                // The "\r" is the piece's last byte: its kind waits for the next piece.
                if (cr > p || m_lineOpen) {
                    try {
                        m_carry.append(p, static_cast<size_t>(cr - p));
                    } catch (const std::bad_alloc&) {
                        m_failed = true;
                        return false;
                    }
                }
                m_pendingCR = true;
                m_lastWasEnd = true;
                return true;
            }
            const bool dos = cr + 1 == lf;
            if (!Emit(p, static_cast<size_t>(cr - p), dos ? kLineEndDos : kLineEndMac))
                return false;
            p = dos ? lf + 1 : cr + 1;
            m_lastWasEnd = true;
            continue;
        }
        if (!lf) {
            try {
                m_carry.append(p, static_cast<size_t>(end - p));
            } catch (const std::bad_alloc&) {
                m_failed = true;
                return false;
            }
            m_lineOpen = true;
            m_lastWasEnd = false;
            return true;
        }
        if (!Emit(p, static_cast<size_t>(lf - p), kLineEndUnix))
            return false;
        p = lf + 1;
        m_lastWasEnd = true;
    }
    return true;
}

bool LineSplitter::Finish() {
    if (m_failed)
        return false;
    if (m_pendingCR) {
        m_pendingCR = false;
        if (!Emit(nullptr, 0, kLineEndMac))
            return false;
    }
    if (m_lineOpen || !m_carry.empty()) {
        if (!Emit(nullptr, 0, kLineEndNone))
            return false;
    } else if (m_lastWasEnd) {
        if (!Emit(nullptr, 0, kLineEndNone))
            return false;
    }
    m_lastWasEnd = false;
    // A file with no line end at all (or an empty one) is a UNIX file on this platform, as a new
    // document is: a line the user adds to it ends as every other file here does.
    if (m_fileType == kLineEndNone)
        m_fileType = kLineEndUnix;
    return true;
}

int SplitIntoLines(LineBuffer& buffer, const char* data, size_t size) {
    LineSplitter splitter(buffer);
    if (!splitter.Feed(data, size) || !splitter.Finish())
        return -1;
    return splitter.FileType();
}

} // namespace korv
