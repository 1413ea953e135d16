// Find in files: the request, the pattern built from it, and the search of a list of folders
// (and their subfolders) for the lines that match. Files are searched whole with the compiled
// pattern and the matches mapped to lines, with the results of a line-by-line search. The
// process's current folder is never changed; symlinked folders are not followed and only
// regular files are read. FindInFilesRunner runs a search on a worker thread.
#pragma once

#include "platform/Dispatcher.h"
#include "platform/Regex.h"
#include "tools/OutputChannel.h"

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korv {

struct FindInFilesRequest {
    std::string text;
    bool matchCase = false;
    bool wholeWord = false;
    bool useRegex = false;
    bool subfolders = true;
    std::vector<std::string> folders;   // the main folder first
    std::vector<std::string> fileTypes; // "*.c", "*.h"; "*.*" is every file
};

// The regular expression of a request: the text with "^.*+|?()[]${}\" escaped unless it is a
// regular expression, and for whole words bounded by the editor's word rule (a word ends
// where a blank or a punctuation character other than "_" or the line's end comes).
std::string FindInFilesPattern(const FindInFilesRequest& request);
// Splits the file-types text of the dialog ("*.c;*.h *.cpp") into patterns.
std::vector<std::string> SplitFileTypes(const std::string& text);
// A file name against a pattern: wild cards, no case; "*.*" matches every name.
bool FileTypeMatches(const std::string& pattern, const std::string& name);

struct FindInFilesSummary {
    long long matchingLines = 0;
    long long filesSearched = 0;
    long long filesNotOpened = 0;
    bool stopped = false;
    bool badPattern = false;
};

// The whole search, on the calling thread: every text it writes goes to `write` (pane texts
// ending in "\r\n"); `stop` is tested after each matching line, each file and before each
// folder. Relative folders are taken from the current folder, once, at the start.
class FindInFilesSearch {
public:
    using Writer = std::function<void(std::string_view)>;
    FindInFilesSearch(FindInFilesRequest request, Writer write, const std::atomic<bool>* stop = nullptr);
    // The pattern's compile error, or "" (checked before anything is searched).
    const std::string& PatternError() const { return m_patternError; }
    void SetWriter(Writer write) { m_write = std::move(write); }
    FindInFilesSummary Run();

    // A line longer than this is searched whole but written cut to this many bytes.
    static constexpr size_t kMaxResultText = 2048;

private:
    bool Stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    void SearchFolder(const std::string& folder);
    void SearchFile(const std::string& folder, const std::string& name);
    void SearchBlock(const std::string& folder, const std::string& name, const char* data, size_t size,
                     long long& lineNumber, bool more);
    void SearchLines(const std::string& folder, const std::string& name, const char* data, size_t size,
                     long long& lineNumber);
    void WriteResult(const std::string& folder, const std::string& name, long long line,
                     std::string_view text);

    FindInFilesRequest m_request;
    Writer m_write;
    const std::atomic<bool>* m_stop;
    Regex m_regex;
    std::string m_patternError;
    bool m_wholeBlock = false; // matches cannot cross line ends: search blocks whole
    std::set<std::pair<unsigned long, unsigned long>> m_visited; // device and inode of folders
    std::vector<char> m_buffer;
    std::string m_out;
    FindInFilesSummary m_summary;
};

// The find-in-files run of the "Find In Files" pane: one search at a time on a worker thread;
// a new search stops the one running first.
class FindInFilesRunner {
public:
    explicit FindInFilesRunner(Dispatcher& dispatcher = MainDispatcher());
    ~FindInFilesRunner();
    FindInFilesRunner(const FindInFilesRunner&) = delete;
    FindInFilesRunner& operator=(const FindInFilesRunner&) = delete;

    // Main thread. Answers the pattern's error without starting anything when it does not
    // compile; else "" and the search runs, its texts going to `text`, `end` running once at
    // the end. The header line is the caller's to write.
    std::string Start(FindInFilesRequest request, OutputChannel::TextHandler text,
                      OutputChannel::EndHandler end);
    bool IsRunning() const { return m_running; }
    void Stop() { m_stop = true; }
    // Stops, joins, and calls no handler any more.
    void Shutdown();

private:
    Dispatcher& m_dispatcher;
    std::thread m_thread;
    std::shared_ptr<OutputChannel> m_channel;
    std::atomic<bool> m_stop{false};
    bool m_running = false;
};

} // namespace korv
