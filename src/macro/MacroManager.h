// The program's one owner of macros: the folders and the command identifiers menus and keys
// call them by, compiling on demand (again when a file changed), running them (nested runs
// share one stop flag and a depth limit), and recording the user's editing as macro source.
#pragma once

#include "document/ActionRecorder.h"
#include "macro/MacroBuiltinHost.h"
#include "macro/MacroFolder.h"
#include "macro/MacroMachine.h"
#include "macro/MacroProgram.h"
#include "macro/MacroRecording.h"

#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korv {

class MacroOutputPane;
class Registry;

struct MacroManagerOptions {
    std::string userFolder;       // writable, searched first ($XDG_DATA_HOME/korvanel/macros)
    std::string shippedFolder;    // the shipped samples
    std::string outputFolder;     // listings and map files; "" for MacroOutputFolder()
    Registry* registry = nullptr; // nullptr: AppRegistry()
};

// The outcome of a run request.
struct MacroRunOutcome {
    bool ran = false;           // a program was compiled and run
    bool compileFailed = false; // the request named a file that did not compile
    bool exitOnFailure = false; // the request asked for AppExit on a failed compilation
    MacroRunEnd end = MacroRunEnd::Finished;
    std::string message; // why it did not run, or how it ended
};

class MacroManager : public ActionRecorder {
public:
    static constexpr int kFirstId = 37000;
    static constexpr int kLastId = 37999;
    static constexpr int kMaxRunDepth = 16;

    explicit MacroManager(MacroManagerOptions options);
    ~MacroManager() override;
    MacroManager(const MacroManager&) = delete;
    MacroManager& operator=(const MacroManager&) = delete;

    MacroFolder& Folder() { return m_folder; }
    // The built-ins the runs call (not owned); RunMacro is answered here.
    void SetHost(MacroBuiltinHost* host) { m_host = host; }
    // Compilation errors go to this pane (not owned).
    void SetPane(MacroOutputPane* pane) { m_pane = pane; }
    // Called about every `intervalMs` while a run lasts, from inside the run, so the window can
    // take input (Escape) and paint; none by default.
    void SetPulse(std::function<void()> pulse, int intervalMs = 50);

    // Command identifiers.
    void LoadCommandIds();
    bool SaveCommandIds();
    void RefreshCommandIds();
    std::string NameFromId(int id) const;
    int IdFromName(const std::string& name) const; // 0 when it has none
    std::vector<std::pair<std::string, int>> CommandIds() const;

    // Runs the macro of a name (compiled when needed). Errors of the compilation go to the pane.
    MacroRunOutcome RunMacro(const std::string& name);
    // Compiles the file of a request ("PATH", "PATH::ERRORS", "PATH::ERRORS::") afresh and runs it.
    MacroRunOutcome RunMacroFile(const std::string& request);
    // The program of a request, or none; `exitOnFailure` set when the request asks for AppExit
    // after a failed compilation.
    std::shared_ptr<MacroProgram> CompileMacro(const std::string& request, bool* exitOnFailure = nullptr);

    bool IsRunning() const { return m_runDepth > 0; }
    int RunDepth() const { return m_runDepth; }
    // Ends every run in progress after its current instruction.
    void RequestStop();
    bool StopRequested() const { return m_stopRequested.load(); }
    // How many times each file was compiled (tests of the cache).
    int Compilations() const { return m_compilations; }

    // Recording. StartRecording refuses a name that is not valid or (asked through the prompter)
    // an existing macro the user does not want replaced.
    bool StartRecording(const std::string& name, const std::string& description,
                        std::string* error = nullptr);
    // Writes the recording; on failure the recording stays open (to be stopped again) and the
    // message box says why. True when written.
    bool StopRecording();
    // Ends the recording without writing it.
    void DiscardRecording();
    bool RecordingOn() const { return m_recording.has_value(); }
    bool RecordingQuickMacro() const { return m_recording && m_recordName.empty(); }
    const std::string& RecordName() const { return m_recordName; }
    std::string RecordedText() const { return m_recording ? m_recording->Text() : std::string(); }
    // The undo manager's questions: recording is paused while a macro runs.
    bool IsRecording() const override { return m_recording && m_runDepth == 0; }
    void RecordAction(const EditAction& action) override;
    // The text of a run of this macro as a recorded statement, or "" when running it must not be
    // recorded (the macro being recorded calling itself).
    std::string RunMacroText(const std::string& name) const;
    // At exit: a recording still open is offered for saving. False when the user cancels.
    bool OfferRecordingAtExit();

private:
    struct Cached {
        std::shared_ptr<MacroProgram> program;
        struct timespec modified {};
        off_t size = 0;
    };
    class RunHost;
    MacroRunOutcome Run(std::shared_ptr<MacroProgram> program);
    bool Pause();
    std::string OutputFolder(std::string* error);

    MacroManagerOptions m_options;
    MacroFolder m_folder;
    Registry* m_registry;
    MacroBuiltinHost* m_host = nullptr;
    MacroOutputPane* m_pane = nullptr;
    std::function<void()> m_pulse;
    int m_pulseInterval = 50;

    std::map<std::string, std::pair<std::string, int>> m_commandIds; // lower name: (name, id)
    std::map<std::string, Cached> m_compiled;                        // by resolved file
    int m_compilations = 0;

    int m_runDepth = 0;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_exitRequested{false};
    std::string m_abortMessage;
    struct Active;
    std::unique_ptr<Active> m_active; // the machines running, innermost last, and the pulse thread

    std::optional<MacroRecording> m_recording;
    std::string m_recordName;
};

// The per-user folder for listings and map files: "macro-output" in the runtime folder, made with
// mode 0700 and refused when it is a link or not the user's own. "" (with `error`) when none.
std::string MacroOutputFolder(std::string* error = nullptr);
// The user's macro folder, $XDG_DATA_HOME/korvanel/macros.
std::string UserMacroFolder();

} // namespace korv
