/*
 * Runs a find-in-files search and streams its results as text. FindInFilesSearch builds one
 * regular expression from the request, walks each folder with SearchFolder, and reads each
 * matching file in blocks of whole lines through SearchFile. A block goes to SearchBlock when no
 * match can cross a line end; otherwise it goes to SearchLines. Each hit goes through WriteResult
 * as "path (line): text". FindInFilesRunner owns the worker thread and the OutputChannel. The stop
 * flag is shared: the search checks it between steps, and the channel's Write checks it while
 * waiting on a full backlog.
 */
#include "tools/FindInFiles.h"

#include "platform/Format.h"
#include "platform/Paths.h"
#include "tools/ToolRunner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {
namespace {

// Characters that are not part of a word by the editor's rule, and the line ends.
constexpr const char* kNotWordBreak = "[^ \\t\\n\\r!-/:-@\\[-^`{-~]";

// Whether a regular expression can only match within one line, whatever text follows the line:
// then a whole block of lines can be searched at once with the same results as line by line.
// Anything that could match or look at a line end (negated classes, \s, \D, lookarounds, \z,
// options) makes the search go line by line.
bool StaysOnOneLine(const std::string& pattern) {
    if (pattern.find_first_of("\n\r") != std::string::npos)
        return false;
    if (pattern.find("[^") != std::string::npos || pattern.find("(?") != std::string::npos ||
        pattern.find("[:") != std::string::npos)
        return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '\\')
            continue;
        if (i + 1 >= pattern.size())
            return false;
        const char next = pattern[i + 1];
        const bool alnum =
            (next >= '0' && next <= '9') || (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
        // Letter and digit escapes such as \s, \D, \n and \z may match or test a line end, so they
        // force line-by-line search; \d, \w, \b and \B cannot. Escaped punctuation such as \.
        // stays on one line.
        if (alnum && std::strchr("dwbB", next) == nullptr)
            return false;
        // Skips the escaped character, so "\\\\d" is read as an escaped backslash followed by a
        // plain "d".
        ++i;
    }
    return true;
}

struct Entry {
    std::string name;
    bool folder = false;
};

} // namespace

std::string FindInFilesPattern(const FindInFilesRequest& request) {
    std::string pattern;
    if (request.useRegex) {
        pattern = request.text;
    } else {
        for (char c : request.text) {
            // std::strchr also finds the terminating NUL, so a NUL character would be escaped
            // without the second test. Example: "a.b" becomes "a\.b".
            if (std::strchr("^.*+|?()[]${}\\", c) && c != '\0')
                pattern += '\\';
            pattern += c;
        }
    }
    if (request.wholeWord)
        pattern = std::string("(?<!") + kNotWordBreak + ")(?:" + pattern + ")(?!" + kNotWordBreak + ")";
    return pattern;
}

std::vector<std::string> SplitFileTypes(const std::string& text) {
    std::vector<std::string> types;
    std::string current;
    for (char c : text) {
        // Runs of separators give no empty patterns. For example, "*.c;; *.h" gives {"*.c",
        // "*.h"}.
        if (c == ';' || c == ',' || c == ' ' || c == '\t') {
            if (!current.empty())
                types.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        types.push_back(current);
    return types;
}

bool FileTypeMatches(const std::string& pattern, const std::string& name) {
    // fnmatch would not match "*.*" against a name without a dot, such as "Makefile". This
    // shortcut makes it match every name.
    if (pattern == "*.*" || pattern == "*")
        return true;
    return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

FindInFilesSearch::FindInFilesSearch(FindInFilesRequest request, Writer write, const std::atomic<bool>* stop)
    : m_request(std::move(request)), m_write(std::move(write)), m_stop(stop) {
    // Run reports this as badPattern without searching anything.
    if (m_request.text.empty()) {
        m_patternError = "There is nothing to find";
        return;
    }
    m_regex =
        Regex(FindInFilesPattern(m_request), RegexMultiLine | (m_request.matchCase ? 0u : RegexCaseless));
    if (!m_regex.IsCompiled()) {
        m_patternError = m_regex.Error();
        return;
    }
    // Escaped plain text can cross a line only if it contains a line end itself.
    m_wholeBlock = m_request.useRegex ? StaysOnOneLine(m_request.text)
                                      : m_request.text.find_first_of("\n\r") == std::string::npos;
}

FindInFilesSummary FindInFilesSearch::Run() {
    // The summary is reset, so each Run reports only its own counts.
    m_summary = FindInFilesSummary();
    if (!m_patternError.empty()) {
        m_summary.badPattern = true;
        return m_summary;
    }
    const auto started = std::chrono::steady_clock::now();
    // Relative folders are taken from the current folder once; it is never changed.
    std::vector<std::string> folders;
    for (const std::string& folder : m_request.folders)
        if (!folder.empty())
            folders.push_back(IsAbsolutePath(folder) ? folder : AbsolutePath(folder));
    for (const std::string& folder : folders) {
        if (Stopped())
            break;
        if (!IsDirectory(folder)) {
            m_write(StrFormat("Couldn't find folder '%s', so skipping...\r\n", folder.c_str()));
            continue;
        }
        m_write(StrFormat("Searching '%s'...\r\n", folder.c_str()));
        // Trailing slashes are cut so that paths join with one slash. "src//" becomes "src", and
        // "///" becomes "/".
        std::string trimmed = folder;
        while (trimmed.size() > 1 && trimmed.back() == '/')
            trimmed.pop_back();
        SearchFolder(trimmed);
    }
    // A stopped search writes no totals.
    m_summary.stopped = Stopped();
    if (m_summary.stopped) {
        m_write("Stopped\r\n");
        return m_summary;
    }
    const char* text = m_request.text.c_str();
    if (m_summary.matchingLines == 0)
        m_write(StrFormat("Couldn't find '%s'\r\n", text));
    else
        m_write(StrFormat("%lld occurances of '%s' found\r\n", m_summary.matchingLines, text));
    if (m_summary.filesNotOpened > 0)
        m_write(StrFormat("%lld files could not be opened\r\n", m_summary.filesNotOpened));
    m_write(
        StrFormat("Finished (took %s)\r\n", ElapsedText(std::chrono::steady_clock::now() - started).c_str()));
    return m_summary;
}

void FindInFilesSearch::SearchFolder(const std::string& folder) {
    if (Stopped())
        return;
    // A folder that cannot be opened is skipped silently and is not counted in filesNotOpened.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return;
    }
    // Each folder once, whatever leads to it twice (bind mounts, a symlink given as a folder).
    const std::pair<unsigned long, unsigned long> id(status.st_dev, status.st_ino);
    // m_visited outlives a single Run, so a later Run on the same object skips the folders already
    // visited.
    if (!m_visited.insert(id).second) {
        ::close(fd);
        return;
    }
    // On success, fdopendir takes over fd and closedir closes it. Only the failure path has to
    // close fd itself.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<Entry> files;
    std::vector<Entry> folders;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        unsigned char type = entry->d_type;
        // Some file systems leave d_type unset, so the type is read with fstatat without following
        // links. Any other kind of entry becomes 0 and is ignored.
        if (type == DT_UNKNOWN) {
            struct stat child;
            if (::fstatat(fd, name, &child, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(child.st_mode)   ? DT_DIR
                   : S_ISREG(child.st_mode) ? DT_REG
                   : S_ISLNK(child.st_mode) ? DT_LNK
                                            : 0;
        }
        if (type == DT_LNK) {
            // A link to a file is read; a link to a folder is not followed.
            struct stat target;
            // A link to a folder, and a broken link, stay DT_LNK and are dropped below.
            if (::fstatat(fd, name, &target, 0) == 0 && S_ISREG(target.st_mode))
                type = DT_REG;
        }
        if (type == DT_REG)
            files.push_back({name, false});
        else if (type == DT_DIR)
            folders.push_back({name, true});
    }
    ::closedir(dir);
    // Sorting by byte order makes results come in the same order on every run, whatever order
    // readdir gives.
    const auto byName = [](const Entry& a, const Entry& b) { return a.name < b.name; };
    std::sort(files.begin(), files.end(), byName);
    std::sort(folders.begin(), folders.end(), byName);

    // Each file once, however many of the patterns match it.
    std::vector<bool> searched(files.size(), false);
    // Files are searched in the order of the patterns. With "*.h;*.c", all .h files come before
    // any .c file. An empty fileTypes list searches no file.
    for (const std::string& pattern : m_request.fileTypes) {
        for (size_t i = 0; i < files.size(); ++i) {
            if (searched[i] || !FileTypeMatches(pattern, files[i].name))
                continue;
            searched[i] = true;
            SearchFile(folder, files[i].name);
            if (Stopped())
                return;
        }
    }
    // Subfolders come after all of this folder's files, depth first, in sorted order.
    if (!m_request.subfolders)
        return;
    for (const Entry& sub : folders) {
        if (Stopped())
            return;
        // At the root, this avoids a double slash such as "//usr".
        SearchFolder(folder == "/" ? "/" + sub.name : folder + "/" + sub.name);
    }
}

void FindInFilesSearch::SearchFile(const std::string& folder, const std::string& name) {
    const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
    // O_NONBLOCK keeps a FIFO from hanging the open. The fstat test then rejects anything that is
    // not a regular file, since the file may have changed since readdir.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        ++m_summary.filesNotOpened;
        return;
    }
    ++m_summary.filesSearched;
    // Blocks of whole lines; a line longer than the largest block is searched in pieces.
    constexpr size_t kBlock = 1u << 20;
    constexpr size_t kMaxBlock = 64u << 20;
    // The buffer holds the file plus one byte, at least 4096 and at most 1 MiB. A 100000-byte file
    // gets a 100001-byte buffer: the first read leaves it not full and the second read returns 0,
    // so the whole file is one block. m_buffer only grows and is reused across files.
    const size_t wanted =
        std::min<size_t>(std::max<size_t>(static_cast<size_t>(status.st_size) + 1, 4096), kBlock);
    if (m_buffer.size() < wanted)
        m_buffer.resize(wanted);
    size_t filled = 0;
    long long lineNumber = 0;
    bool atEnd = false;
    while (!atEnd && !Stopped()) {
        // The buffer is full only when it holds no newline, so it doubles up to 64 MiB. At that
        // size the whole buffer is searched as one piece, which splits the line.
        if (filled == m_buffer.size())
            m_buffer.resize(std::min(m_buffer.size() * 2, kMaxBlock));
        const ssize_t got = ::read(fd, m_buffer.data() + filled, m_buffer.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        // A read error ends the file like end of file does, with what was read so far still
        // searched.
        if (got <= 0)
            atEnd = true;
        else
            filled += static_cast<size_t>(got);
        if (!atEnd && filled < m_buffer.size())
            continue; // fill the block before searching it
        size_t usable = filled;
        if (!atEnd) {
            // The block is cut after its last newline. The partial line after it is moved to the
            // front and completed by the next read.
            const void* lastEnd = ::memrchr(m_buffer.data(), '\n', filled);
            if (lastEnd)
                usable = static_cast<size_t>(static_cast<const char*>(lastEnd) - m_buffer.data()) + 1;
            else if (m_buffer.size() < kMaxBlock)
                continue; // the line goes on: a bigger block
        }
        const char* data = m_buffer.data();
        // Blocks that contain CR go line by line, where a line's trailing CR is dropped before
        // matching.
        if (m_wholeBlock && !std::memchr(data, '\r', usable))
            SearchBlock(folder, name, data, usable, lineNumber, !atEnd);
        else
            SearchLines(folder, name, data, usable, lineNumber);
        // The tail left after the cut becomes the start of the next block.
        std::memmove(m_buffer.data(), m_buffer.data() + usable, filled - usable);
        filled -= usable;
    }
    ::close(fd);
}

void FindInFilesSearch::SearchBlock(const std::string& folder, const std::string& name, const char* data,
                                    size_t size, long long& lineNumber, bool more) {
    const std::string_view subject(data, size);
    size_t pos = 0;
    size_t counted = 0; // newlines are counted up to here
    // line is the 1-based number of the line that starts at counted.
    long long line = lineNumber + 1;
    while (pos < size) {
        RegexSpan whole;
        const RegexResult result = m_regex.MatchWhole(subject, pos, 0, whole);
        if (result == RegexResult::Stopped) {
            // A limit: the rest line by line, where each line has the limits to itself.
            lineNumber = line - 1;
            SearchLines(folder, name, data + pos, size - pos, lineNumber);
            return;
        }
        if (result != RegexResult::Match)
            break;
        const size_t start = whole.start;
        if (start >= size)
            break; // an empty match after the last line end
        // Only the newlines between the last counted point and the match are counted. If counted
        // is 0 and two newlines come before the match, line becomes lineNumber + 3.
        line += std::count(data + counted, data + start, '\n');
        const void* before = start ? ::memrchr(data, '\n', start) : nullptr;
        const size_t lineStart =
            before ? static_cast<size_t>(static_cast<const char*>(before) - data) + 1 : 0;
        const void* after = std::memchr(data + start, '\n', size - start);
        const size_t lineEnd = after ? static_cast<size_t>(static_cast<const char*>(after) - data) : size;
        WriteResult(folder, name, line, subject.substr(lineStart, lineEnd - lineStart));
        if (Stopped())
            return;
        if (!after) {
            counted = size;
            pos = size;
            break;
        }
        // The search resumes after this line's end, so a line with several matches is written
        // once.
        pos = lineEnd + 1;
        counted = pos;
        ++line;
    }
    // Lines are counted only up to each match, and to the block's end only when the file goes
    // on: a file without matches is never counted.
    if (more)
        line += std::count(data + counted, data + size, '\n');
    // When more is false the last lines are left uncounted, but no further block of this file
    // follows.
    lineNumber = line - 1;
}

void FindInFilesSearch::SearchLines(const std::string& folder, const std::string& name, const char* data,
                                    size_t size, long long& lineNumber) {
    size_t start = 0;
    while (start < size) {
        const void* end = std::memchr(data + start, '\n', size - start);
        // The last piece may have no newline; it runs to size.
        const size_t stop = end ? static_cast<size_t>(static_cast<const char*>(end) - data) : size;
        size_t length = stop - start;
        if (length > 0 && data[start + length - 1] == '\r')
            --length; // CR LF, and a CR at the end of the file
        ++lineNumber;
        const std::string_view line(data + start, length);
        RegexSpan whole;
        if (m_regex.MatchWhole(line, 0, 0, whole) == RegexResult::Match) {
            WriteResult(folder, name, lineNumber, line);
            if (Stopped())
                return;
        }
        start = stop + 1;
    }
}

void FindInFilesSearch::WriteResult(const std::string& folder, const std::string& name, long long line,
                                    std::string_view text) {
    // The line is counted before its text is cut.
    ++m_summary.matchingLines;
    if (text.size() > kMaxResultText)
        text = text.substr(0, kMaxResultText);
    // m_out is reused across results, so its storage is kept.
    m_out.clear();
    m_out.reserve(folder.size() + name.size() + text.size() + 32);
    m_out += folder;
    if (folder != "/")
        m_out += '/';
    m_out += name;
    char number[32];
    // The result has the form "/src/a.c (12): text". The output pane splits this form back into
    // file and line.
    const int written = std::snprintf(number, sizeof number, " (%lld): ", line);
    m_out.append(number, static_cast<size_t>(written));
    m_out += text;
    m_out += "\r\n";
    m_write(m_out);
}

FindInFilesRunner::FindInFilesRunner(Dispatcher& dispatcher) : m_dispatcher(dispatcher) {}

FindInFilesRunner::~FindInFilesRunner() {
    // Joining here is needed because the worker's closure uses this.
    Shutdown();
}

std::string FindInFilesRunner::Start(FindInFilesRequest request, OutputChannel::TextHandler text,
                                     OutputChannel::EndHandler end) {
    // The writer is left null; it is set on the worker thread once the channel exists.
    auto search = std::make_shared<FindInFilesSearch>(std::move(request), nullptr, &m_stop);
    if (!search->PatternError().empty())
        return search->PatternError();
    // A second search stops the first one first; what the first would still say is dropped.
    Shutdown();
    // This is cleared only after Shutdown has joined the old thread. Clearing it earlier could let
    // that thread go on.
    m_stop = false;
    m_running = true;
    // m_running is cleared by the end handler on the main thread, after the last text has been
    // delivered.
    m_channel = OutputChannel::Create(m_dispatcher, std::move(text), [this, end = std::move(end)] {
        m_running = false;
        if (end)
            end();
    });
    // The closure holds its own references to the search and the channel, so both live until the
    // thread ends.
    m_thread = std::thread([this, search, channel = m_channel] {
        // Passing &m_stop lets a Write that is waiting on a full backlog give up when a stop is
        // asked for.
        search->SetWriter([&](std::string_view piece) { channel->Write(piece, &m_stop); });
        search->Run();
        channel->End();
    });
    return std::string();
}

void FindInFilesRunner::Shutdown() {
    // Detaching first means text still queued from the old search reaches no handler. Setting
    // m_stop ends the waits in Write so that join can return.
    if (m_channel)
        m_channel->Detach();
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
}

} // namespace korv
