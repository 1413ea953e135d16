/*
 * Keeps the editor's macros: it maps macro names to command identifiers stored in the registry,
 * compiles macro files into programs cached by path, modification time and size, and runs them on
 * MacroMachine instances. Nested runs go through RunHost, which answers RunMacro by calling back
 * into RunMacro. The nested runs are tied together by m_runDepth, the shared stop and exit flags,
 * and the Active stack of machines. While a run lasts, a pulse thread asks the innermost machine
 * to stop, and Pause turns that stop into a call to the window's pulse. Recording gathers action
 * text in a MacroRecording, writes it through WriteMacroFile on StopRecording, and then gives the
 * new macro an identifier.
 */
#include "macro/MacroManager.h"

#include "document/EditAction.h"
#include "edit/MacroText.h"
#include "macro/CCompiler.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/RuntimeFolder.h"
#include "platform/Sound.h"
#include "platform/XdgFolders.h"
#include "settings/SettingsKeys.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace korv {

namespace {

// Writes the file through a temporary file in the same folder and a rename, so a failure leaves
// the old file whole. False with the reason in `why`.
bool WriteMacroFile(const std::string& path, const std::string& text, std::string& why) {
    std::error_code code;
    std::filesystem::create_directories(FolderPart(path), code);
    if (code) {
        why = code.message();
        return false;
    }
    std::string temporary = path + ".XXXXXX";
    // mkstemp replaces the six X's with a unique suffix and creates the file exclusively, so an
    // existing file by that name is never reused. It creates the file with mode 0600, so the
    // fchmod below gives the macro the usual 0644 before it replaces the old file.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0644);
    size_t done = 0;
    bool ok = true;
    // A short write is resumed from `done`, and EINTR retries the same write. A write of 0 bytes
    // or any other error ends the loop with ok false.
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    // The data is flushed to disk before the rename, so the final name never points at contents
    // that are still only in memory.
    ok = ok && ::fsync(fd) == 0;
    if (!ok)
        why = std::strerror(errno);
    // A close error is reported only when nothing failed before it, so `why` keeps the first
    // failure.
    if (::close(fd) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    // A rename within one folder replaces the target in one step: readers see either the old file
    // or the new one.
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    // On any failure the temporary file is removed; the target file is untouched, since only the
    // rename would change it.
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

// Gives the modification time and size of a file, the pair that RunMacro compares against its
// cache. False when stat fails, for example on a missing file.
bool FileStamp(const std::string& path, struct timespec& modified, off_t& size) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return false;
    modified = status.st_mtim;
    size = status.st_size;
    return true;
}

} // namespace

std::string UserMacroFolder() {
    return JoinPath(JoinPath(XdgDataHome(), "korvanel"), "macros");
}

std::string MacroOutputFolder(std::string* error) {
    const std::string runtime = RuntimeFolder(error);
    if (runtime.empty())
        return {};
    const std::string folder = JoinPath(runtime, "macro-output");
    // EEXIST is accepted so a folder from an earlier run is reused, but only after the checks
    // below. The mode 0700 applies only to a folder made here.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = StrFormat("Cannot create '%s': %s", folder.c_str(), std::strerror(errno));
        return {};
    }
    // lstat does not follow a link, so a symlink fails S_ISDIR. Any group or other permission bit
    // (mode & 077) also refuses the folder.
    struct stat status;
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
        (status.st_mode & 077) != 0) {
        if (error)
            *error = StrFormat("'%s' is not a private folder of this user", folder.c_str());
        return {};
    }
    return folder;
}

// The machines running, innermost last, and the thread that asks the innermost one to pause now
// and then so the window can take input.
struct MacroManager::Active {
    std::mutex mutex;
    std::condition_variable wake;
    // Run pushes and pops under `mutex`, so the back is always the innermost run. The pulse thread
    // and RequestStop read the stack under the same lock.
    std::vector<MacroMachine*> machines;
    std::thread pulse;
    // Set under `mutex` when the outermost run ends, so the pulse loop leaves on its next wake.
    // `wake` cuts the wait short.
    bool ending = false;
};

// What the runs call: the editor's built-ins, except RunMacro, which nests a run here.
class MacroManager::RunHost : public MacroBuiltinHost {
public:
    explicit RunHost(MacroManager& manager) : m_manager(manager) {}
    // RunMacro is handled by a nested RunMacro on the same manager, so it shares m_runDepth and
    // the stop flags. Every other name goes to m_host.
    void CallBuiltin(MacroBuiltinCall& call) override {
        if (call.name == "RunMacro") {
            if (call.args.empty() || call.args[0].Kind() != MacroKind::String) {
                call.error = "RunMacro needs the name of a macro";
                return;
            }
            const std::string name = call.args[0].AsString();
            MacroRunOutcome outcome = m_manager.RunMacro(name);
            // A missing macro or failed compilation (ran false), or a run that failed, becomes
            // this call's error. After a nested run during which AppExit was asked, the calling
            // run is stopped as well.
            if (!outcome.ran || outcome.end == MacroRunEnd::Failed)
                call.error =
                    outcome.message.empty() ? StrFormat("Macro '%s' failed", name.c_str()) : outcome.message;
            else if (m_manager.m_exitRequested.load())
                call.stop = true;
            return;
        }
        if (!m_manager.m_host) {
            call.error = StrFormat("The built-in function '%s' is not available here", call.name.c_str());
            return;
        }
        m_manager.m_host->CallBuiltin(call);
        // A built-in that sets `stop` is remembered in m_exitRequested. Pause then refuses to
        // resume, and each enclosing RunMacro call stops its caller too.
        if (call.stop)
            m_manager.m_exitRequested.store(true);
    }

private:
    MacroManager& m_manager;
};

// m_options is declared before m_folder, so it is already filled when m_folder reads its two
// folders. m_active is made once here and reused by every run.
MacroManager::MacroManager(MacroManagerOptions options)
    : m_options(std::move(options)), m_folder(m_options.userFolder, m_options.shippedFolder),
      m_registry(m_options.registry), m_active(std::make_unique<Active>()) {}

MacroManager::~MacroManager() = default;

void MacroManager::SetPulse(std::function<void()> pulse, int intervalMs) {
    m_pulse = std::move(pulse);
    // A zero or negative interval falls back to 50 ms. Run starts no pulse thread while the
    // function is empty.
    m_pulseInterval = intervalMs > 0 ? intervalMs : 50;
}

// ---- Command identifiers

void MacroManager::LoadCommandIds() {
    // An entry is kept only when it is a number in kFirstId..kLastId whose id is not yet used, and
    // its name is valid, non-empty and an existing macro. Of two names that differ only in case,
    // the one enumerated first wins. Example: Foo=37005 read before bar=37005 keeps Foo, and bar
    // later gets a free id.
    Registry& store = m_registry ? *m_registry : AppRegistry();
    m_commandIds.clear();
    m_folder.Refresh();
    std::set<int> used;
    for (const RegistryValue& value : store.Values(RegistryHive::CurrentUser, kMacrosKey)) {
        const int id = static_cast<int>(value.number);
        if (value.kind != RegValueKind::Number || id < kFirstId || id > kLastId || used.count(id) ||
            !MacroFolder::ValidName(value.name) || value.name.empty() || !m_folder.Exists(value.name))
            continue;
        if (!m_commandIds.emplace(LowerName(value.name), std::make_pair(value.name, id)).second)
            continue;
        used.insert(id);
    }
    // Macros without a stored identifier get one from the free numbers.
    RefreshCommandIds();
}

bool MacroManager::SaveCommandIds() {
    Registry& store = m_registry ? *m_registry : AppRegistry();
    // The key is deleted and rebuilt inside one transaction, so names no longer in m_commandIds
    // disappear from it. Any failed step returns false, and the transaction's own result is
    // returned.
    return store.RunInTransaction([&] {
        if (!store.DeleteKey(RegistryHive::CurrentUser, kMacrosKey) ||
            !store.CreateKey(RegistryHive::CurrentUser, kMacrosKey))
            return false;
        for (const auto& [key, entry] : m_commandIds)
            if (!store.WriteNumber(RegistryHive::CurrentUser, kMacrosKey, entry.first,
                                   static_cast<uint32_t>(entry.second)))
                return false;
        return true;
    });
}

void MacroManager::RefreshCommandIds() {
    m_folder.Refresh();
    std::set<int> used;
    for (const auto& [key, entry] : m_commandIds)
        used.insert(entry.second);
    // Existing assignments never change. Each macro without one gets the lowest free id, scanning
    // up from kFirstId. Example: with 37000 and 37002 used, two new macros get 37001 and 37003.
    // `next` only grows, so the range is scanned once in all.
    int next = kFirstId;
    for (const MacroFile& file : m_folder.Macros()) {
        const std::string key = LowerName(file.name);
        if (m_commandIds.count(key))
            continue;
        while (next <= kLastId && used.count(next))
            ++next;
        if (next > kLastId)
            break; // every identifier is taken: the rest get none
        m_commandIds.emplace(key, std::make_pair(file.name, next));
        used.insert(next);
    }
}

// A linear search over the values; an unknown id gives an empty name.
std::string MacroManager::NameFromId(int id) const {
    for (const auto& [key, entry] : m_commandIds)
        if (entry.second == id)
            return entry.first;
    return {};
}

// The lookup ignores case through LowerName. 0 lies outside kFirstId..kLastId, so it never
// collides with a real id.
int MacroManager::IdFromName(const std::string& name) const {
    auto it = m_commandIds.find(LowerName(name));
    return it == m_commandIds.end() ? 0 : it->second.second;
}

// Pairs come in the order of the lower-case keys, with each name as first spelled.
std::vector<std::pair<std::string, int>> MacroManager::CommandIds() const {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& [key, entry] : m_commandIds)
        out.push_back(entry);
    return out;
}

// ---- Compiling

std::string MacroManager::OutputFolder(std::string* error) {
    // A folder given in the options is used as it is, without MacroOutputFolder's ownership and
    // mode checks.
    return m_options.outputFolder.empty() ? MacroOutputFolder(error) : m_options.outputFolder;
}

std::shared_ptr<MacroProgram> MacroManager::CompileMacro(const std::string& request, bool* exitOnFailure) {
    // "::" is split off first, so it never becomes part of the path.
    std::string path = request;
    std::string errorFile;
    bool exit = false;
    // Example: "a::e.txt" gives path a, error file e.txt and exit false. "a::e.txt::" gives e.txt
    // with exit true. "a::" gives an empty error file and exit true. With no "::" at all, exit
    // stays false.
    if (const size_t colons = request.find("::"); colons != std::string::npos) {
        path = request.substr(0, colons);
        errorFile = request.substr(colons + 2);
        const size_t more = errorFile.find("::");
        if (more != std::string::npos) {
            errorFile.resize(more);
            exit = true;
        }
        exit = exit || errorFile.empty();
    }
    if (exitOnFailure)
        *exitOnFailure = exit;
    // A last path part with no dot gets kMacroExtension. A dot anywhere in that part counts as an
    // extension.
    if (FileNamePart(path).find('.') == std::string::npos)
        path += kMacroExtension;

    // The outputs go to the user's private folder, never beside the source: the old ones are
    // removed first so nothing planted there is written through.
    std::string stem = FileNamePart(path);
    // rfind now always finds a dot, so the stem is the name before its last dot: "x.y.z" gives
    // "x.y".
    stem = stem.substr(0, stem.rfind('.'));
    std::string listing, map;
    std::string why;
    const std::string outputs = OutputFolder(&why);
    // When no output folder can be made, listing and map stay empty: the compiler gets no listing
    // path and no map is written.
    if (!outputs.empty()) {
        listing = JoinPath(outputs, stem + ".lst");
        map = JoinPath(outputs, stem + ".map");
        ::unlink(listing.c_str());
        ::unlink(map.c_str());
    }
    CCompilerOptions options;
    options.pane = m_pane;
    options.preprocessor.macroFolder = m_folder.UserFolder();
    CCompiler compiler(path, listing, errorFile, options);
    // Counted before Compile, so a failed compilation counts too.
    ++m_compilations;
    std::unique_ptr<MacroProgram> program = compiler.Compile();
    if (program && !map.empty())
        compiler.WriteMapFile(map);
    return std::shared_ptr<MacroProgram>(std::move(program));
}

// ---- Running

MacroRunOutcome MacroManager::RunMacro(const std::string& name) {
    MacroRunOutcome outcome;
    std::string error;
    // The stamp is taken before compiling, so the cache compares against the file as it was when
    // compiled.
    std::string path = m_folder.Resolve(name, &error);
    struct timespec modified {};
    off_t size = 0;
    if (!path.empty() && !FileStamp(path, modified, size)) {
        // A macro added or renamed since the folders were last listed.
        m_folder.Refresh();
        path = m_folder.Resolve(name, &error);
    }
    // An error from Resolve, when there is one, is preferred to the generic message.
    if (path.empty() || !FileStamp(path, modified, size)) {
        PlaySound(SoundId::Refusal);
        outcome.message = error.empty() ? StrFormat("There is no macro '%s'", name.c_str()) : error;
        return outcome;
    }
    auto it = m_compiled.find(path);
    // A changed file is compiled again; a run still using the old program keeps its own share.
    if (it != m_compiled.end() &&
        (it->second.modified.tv_sec != modified.tv_sec || it->second.modified.tv_nsec != modified.tv_nsec ||
         it->second.size != size)) {
        m_compiled.erase(it);
        it = m_compiled.end();
    }
    std::shared_ptr<MacroProgram> program;
    if (it != m_compiled.end()) {
        program = it->second.program;
    } else {
        // The resolved path carries no "::", so this compile never asks for AppExit on failure.
        program = CompileMacro(path);
        if (!program) {
            PlaySound(SoundId::Refusal);
            outcome.compileFailed = true;
            outcome.message = StrFormat("Macro '%s' did not compile", name.c_str());
            return outcome;
        }
        program->name = name;
        // The stored stamp is the one taken before compiling. A file changed during the compile
        // differs from it at the next run and is compiled again.
        m_compiled[path] = Cached{program, modified, size};
    }
    return Run(std::move(program));
}

MacroRunOutcome MacroManager::RunMacroFile(const std::string& request) {
    MacroRunOutcome outcome;
    // No cache here: each call compiles afresh, and the outcome tells the caller whether the
    // request asked for AppExit.
    std::shared_ptr<MacroProgram> program = CompileMacro(request, &outcome.exitOnFailure);
    if (!program) {
        PlaySound(SoundId::Refusal);
        outcome.compileFailed = true;
        outcome.message =
            StrFormat("Macro '%s' did not compile", request.substr(0, request.find("::")).c_str());
        return outcome;
    }
    return Run(std::move(program));
}

MacroRunOutcome MacroManager::Run(std::shared_ptr<MacroProgram> program) {
    MacroRunOutcome outcome;
    if (m_runDepth >= kMaxRunDepth) {
        // The whole run ends: every machine stops and the outermost reports why.
        m_abortMessage = StrFormat("Macros call each other more than %d deep", kMaxRunDepth);
        RequestStop();
        outcome.end = MacroRunEnd::Failed;
        outcome.message = m_abortMessage;
        return outcome;
    }
    // Only the outermost run clears the flags and the abort message, so a stop or abort raised in
    // a nested run carries up through every level.
    const bool outermost = m_runDepth == 0;
    if (outermost) {
        m_stopRequested.store(false);
        m_exitRequested.store(false);
        m_abortMessage.clear();
    }
    RunHost host(*this);
    // The program lives at least as long as this call through the shared_ptr held here, even if
    // its cache entry is replaced during the run.
    MacroMachine machine(*program, &host);
    machine.SetPauseHook([this] { return Pause(); });
    {
        // A stop requested before this nested machine was pushed is passed on at once, so a new
        // inner run does not miss it.
        std::lock_guard<std::mutex> lock(m_active->mutex);
        m_active->machines.push_back(&machine);
        if (m_stopRequested.load())
            machine.RequestStop();
    }
    // One pulse thread serves the whole nest: the outermost run starts it and joins it, and nested
    // runs only join the stack it reads.
    if (outermost && m_pulse) {
        m_active->ending = false;
        m_active->pulse = std::thread([this] {
            Active& active = *m_active;
            std::unique_lock<std::mutex> lock(active.mutex);
            while (!active.ending) {
                // Whether the wait times out or wakes early, a live nest gets a stop request on
                // its innermost machine, which Pause turns into a pause.
                active.wake.wait_for(lock, std::chrono::milliseconds(m_pulseInterval));
                if (!active.ending && !active.machines.empty())
                    active.machines.back()->RequestStop();
            }
        });
    }
    ++m_runDepth;
    // m_runDepth counts this run while the machine works, so IsRecording is false and RequestStop
    // reaches the machines.
    MacroRunResult result = machine.Run();
    --m_runDepth;
    {
        std::lock_guard<std::mutex> lock(m_active->mutex);
        // Popped under the lock, so the pulse thread never stops a machine whose frame is gone.
        m_active->machines.pop_back();
        if (outermost)
            m_active->ending = true;
    }
    // `ending` was set under the lock, and notify_all wakes the waiting thread so join does not
    // wait out the interval.
    if (outermost && m_active->pulse.joinable()) {
        m_active->wake.notify_all();
        m_active->pulse.join();
    }
    outcome.ran = true;
    outcome.end = result.end;
    outcome.message = result.message;
    // A depth abort raised anywhere inside replaces whatever the outermost machine reported.
    if (outermost && !m_abortMessage.empty()) {
        outcome.end = MacroRunEnd::Failed;
        outcome.message = m_abortMessage;
    }
    return outcome;
}

bool MacroManager::Pause() {
    // The user's stop and AppExit end the run (both are flagged here before the machines are
    // told); any other stop is the pulse thread's, a pause. (Counting the pulse's requests would
    // not do: one pause can see two of them, and the second's stop would then end the run.)
    if (m_stopRequested.load() || m_exitRequested.load())
        return false;
    // The pulse runs the window's input handling; a stop pressed during it is seen by the check
    // that follows.
    if (m_pulse)
        m_pulse();
    return !m_stopRequested.load() && !m_exitRequested.load();
}

// Does nothing when no run is in progress, so no flag is left set.
void MacroManager::RequestStop() {
    if (m_runDepth == 0)
        return;
    // The flag is set before the machines are told, so Pause reads their stop as an end rather
    // than a pause.
    m_stopRequested.store(true);
    std::lock_guard<std::mutex> lock(m_active->mutex);
    for (MacroMachine* machine : m_active->machines)
        machine->RequestStop();
}

// ---- Recording

bool MacroManager::StartRecording(const std::string& name, const std::string& description,
                                  std::string* error) {
    if (m_recording) {
        if (error)
            *error = "A macro is already being recorded";
        return false;
    }
    if (!MacroFolder::ValidName(name, error))
        return false;
    m_folder.Refresh();
    // An empty name is the quick macro, which is never asked about.
    if (!name.empty() && m_folder.Exists(name)) {
        PromptRequest ask;
        ask.text = StrFormat("The macro '%s' already exists.\nDo you want to replace it?", name.c_str());
        ask.buttons = PromptButtons::YesNo;
        ask.icon = PromptIcon::Question;
        ask.defaultButton = 1;
        if (CurrentPrompter().Ask(ask) != PromptAnswer::Yes) {
            if (error)
                *error = StrFormat("The macro '%s' was kept", name.c_str());
            return false;
        }
    }
    m_recording.emplace(name, description);
    m_recordName = name;
    return true;
}

bool MacroManager::StopRecording() {
    if (!m_recording)
        return false;
    std::string why;
    const std::string path = m_folder.RecordPath(m_recordName, &why);
    // On failure the recording is kept, so nothing recorded is lost and the user can stop again.
    if (path.empty() || !WriteMacroFile(path, m_recording->Text(), why)) {
        CurrentPrompter().Message(
            StrFormat("Problem opening file '%s'.\n\n%s\nThe recording goes on: stop it "
                      "again to save it.",
                      path.empty() ? m_recordName.c_str() : path.c_str(), why.c_str()),
            PromptIcon::Warning);
        return false;
    }
    DiscardRecording();
    // The new file's program, if an older one was cached, is compiled again by its time stamp.
    RefreshCommandIds();
    return true;
}

void MacroManager::DiscardRecording() {
    m_recording.reset();
    m_recordName.clear();
}

// Nothing is recorded while a macro runs (IsRecording checks the depth), and an action whose
// MacroText is empty adds no statement.
void MacroManager::RecordAction(const EditAction& action) {
    if (!IsRecording())
        return;
    const std::string text = action.MacroText();
    if (!text.empty())
        m_recording->Add(text);
}

std::string MacroManager::RunMacroText(const std::string& name) const {
    // A macro calling itself while it is recorded would replay without end.
    if (m_recording && LowerName(name) == LowerName(m_recordName))
        return {};
    return "RunMacro (" + MacroString(name) + ")";
}

// True means exit may go on: nothing was being recorded, or it was saved or discarded. A failed
// save returns false just like Cancel, and the recording is kept.
bool MacroManager::OfferRecordingAtExit() {
    if (!m_recording)
        return true;
    PromptRequest ask;
    ask.text = m_recordName.empty()
                   ? std::string("The quick macro is still being recorded.\nDo you want to save it?")
                   : StrFormat("The macro '%s' is still being recorded.\nDo you want to save it?",
                               m_recordName.c_str());
    ask.buttons = PromptButtons::YesNoCancel;
    ask.icon = PromptIcon::Question;
    switch (CurrentPrompter().Ask(ask)) {
    case PromptAnswer::Yes:
        return StopRecording();
    case PromptAnswer::No:
        DiscardRecording();
        return true;
    default:
        return false;
    }
}

} // namespace korv
