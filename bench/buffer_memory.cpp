// Memory a loaded file costs: reads a text file in chunks the way the file reader does, splits it
// at its line ends, appends each line to a LineBuffer, then reports the process's resident
// memory (now and at its peak) against the size of the file.
//
//     bench_buffer_memory FILE
#include "BenchSupport.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"
#include "platform/Format.h"
#include "platform/Stopwatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using korv::bench::StatusBytes;

std::string Megabytes(long long bytes) {
    return korv::StrFormat("%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

// Splits the file into lines: "\r\n", a lone "\r" or a lone "\n" ends a line; the text after the
// last line end, if any, is a last line without terminator. A line end may straddle two chunks.
class LineSplitter {
public:
    explicit LineSplitter(korv::LineBuffer& buffer) : m_buffer(buffer) {}

    bool Feed(const char* data, size_t size) {
        size_t start = 0;
        if (m_pendingCR) {
            m_pendingCR = false;
            const bool dos = size > 0 && data[0] == '\n';
            if (!Emit(nullptr, 0, dos ? korv::kLineEndDos : korv::kLineEndMac))
                return false;
            start = dos ? 1 : 0;
        }
        for (size_t i = start; i < size; ++i) {
            const char c = data[i];
            if (c != '\n' && c != '\r')
                continue;
            int kind = korv::kLineEndUnix;
            size_t next = i + 1;
            if (c == '\r') {
                if (i + 1 == size) {
                    m_carry.append(data + start, i - start);
                    m_pendingCR = true;
                    return true;
                }
                kind = data[i + 1] == '\n' ? korv::kLineEndDos : korv::kLineEndMac;
                next = kind == korv::kLineEndDos ? i + 2 : i + 1;
            }
            if (!Emit(data + start, i - start, kind))
                return false;
            start = next;
            i = next - 1;
        }
        m_carry.append(data + start, size - start);
        return true;
    }

    bool Finish() {
        if (m_pendingCR)
            return Emit(nullptr, 0, korv::kLineEndMac);
        if (!m_carry.empty())
            return Emit(nullptr, 0, korv::kLineEndNone);
        return true;
    }

private:
    // A line is the carried-over start (from the previous chunk) followed by `data`.
    bool Emit(const char* data, size_t size, int kind) {
        int added;
        if (m_carry.empty()) {
            added = m_buffer.AppendLine(data, size, kind);
        } else {
            m_carry.append(data ? data : "", size);
            added = m_buffer.AppendLine(m_carry, kind);
            m_carry.clear();
        }
        return added >= 0;
    }

    korv::LineBuffer& m_buffer;
    std::string m_carry;
    bool m_pendingCR = false;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const long long rssBefore = StatusBytes("VmRSS:");
    korv::Stopwatch watch;
    long long fileSize = 0;
    bool ok = true;
    {
        korv::LineBuffer buffer;
        LineSplitter splitter(buffer);
        std::vector<char> chunk(1 << 20);
        size_t got;
        while (ok && (got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
            fileSize += static_cast<long long>(got);
            ok = splitter.Feed(chunk.data(), got);
        }
        ok = ok && splitter.Finish();
        std::fclose(file);
        // The chunk buffer is gone from the figures below only once it is freed.
        std::vector<char>().swap(chunk);
        const double seconds = watch.Seconds();

        const long long rss = StatusBytes("VmRSS:");
        const long long peak = StatusBytes("VmHWM:");
        std::printf("file:          %s\n", argv[1]);
        std::printf("file size:     %s bytes (%s)\n", korv::GroupDigits(fileSize).c_str(),
                    Megabytes(fileSize).c_str());
        std::printf("lines:         %s\n", korv::GroupDigits(buffer.LineCount()).c_str());
        std::printf("longest line:  %d\n", buffer.LongestLine());
        std::printf("load time:     %.3f s\n", seconds);
        std::printf("RSS before:    %s\n", Megabytes(rssBefore).c_str());
        std::printf("RSS (VmRSS):   %s\n", Megabytes(rss).c_str());
        std::printf("peak (VmHWM):  %s\n", Megabytes(peak).c_str());
        long long textBytes = 0;
        for (int line = 0; line < buffer.LineCount(); ++line)
            textBytes += buffer.LineLength(line);
        if (fileSize > 0) {
            std::printf("RSS / size:    %.3f\n", static_cast<double>(rss) / static_cast<double>(fileSize));
            std::printf("peak / size:   %.3f\n", static_cast<double>(peak) / static_cast<double>(fileSize));
            std::printf("bytes per line beyond the text: %.1f\n",
                        static_cast<double>(rss - rssBefore - textBytes) /
                            static_cast<double>(std::max(buffer.LineCount(), 1)));
        }
    }
    if (!ok) {
        std::fprintf(stderr, "the buffer could not hold the file\n");
        return 1;
    }
    return 0;
}
