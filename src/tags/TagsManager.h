// The tags of every open project: their settings, databases and updates, each project known by
// an id so that a result arriving after its project closed is dropped. Decides when an update may
// run a program and when an automatic update is due.
//
// Automatic updates: when a project's tags are enabled, opening it reads the tags file that is
// there (no program runs). With "auto" on, the generator runs again once a file of the project
// folder has been saved since the last update, no sooner than "period" seconds after the last
// update started, and only after "kbd-delay" seconds without typing.
#pragma once

#include "platform/Dispatcher.h"
#include "project/ProjectCommands.h"
#include "tags/TagsUpdater.h"
#include "tools/ToolArgs.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace korv {

class TagsManager {
public:
    using Clock = std::chrono::steady_clock;

    explicit TagsManager(Dispatcher& dispatcher = MainDispatcher());
    // Stops every update (each generator is ended) and drops every database.
    ~TagsManager();
    TagsManager(const TagsManager&) = delete;
    TagsManager& operator=(const TagsManager&) = delete;

    // Main thread callbacks. `replacing` runs before a project's database is replaced or
    // dropped (the tree forgets its items), `changed` after a new one is in place.
    std::function<void(uint64_t id)> replacing;
    std::function<void(uint64_t id)> changed;
    // A failed update, to be shown; the old database stays.
    std::function<void(uint64_t id, const std::string& message)> failed;
    // The languages of file extensions, taken when an update starts.
    std::function<TagLanguageMap()> languages;
    // The values of the placeholders in the arguments (as tools expand them); by default the
    // project's file and folder only.
    std::function<PlaceholderValues(const std::string& projectPath)> placeholders;

    // The tags preferences: a project whose program and arguments are these may update
    // automatically without having been updated by hand. `currentPreferences`, when set, is
    // asked each time instead (the preferences may change while projects are open).
    TagsSettings preferences;
    std::function<TagsSettings()> currentPreferences;

    uint64_t Open(const std::string& projectPath, const std::string& title, const TagsSettings& settings);
    // Ends the project's update and drops its database (after `replacing`).
    void Close(uint64_t id);
    void CloseAll();
    void SetSettings(uint64_t id, const TagsSettings& settings);

    enum class UpdateKind {
        ByHand,    // the "update tags" command: runs the generator
        OnOpen,    // reads the tags file only
        Automatic, // runs the generator if the project's command may run by itself
    };
    enum class StartResult { Started, Running, Disabled, NotAllowed, NoProject };
    StartResult Update(uint64_t id, UpdateKind kind);

    // What an automatic update is timed by.
    void NoteTyping(Clock::time_point when) { m_lastKey = when; }
    void NoteSaved(const std::string& path);
    // Starts the automatic updates that are due; answers how many started.
    int Tick(Clock::time_point now);

    struct ProjectInfo {
        std::string path, folder, title;
        TagsSettings settings;
        bool running = false;
        bool savedSinceUpdate = false;
        Clock::time_point lastUpdate{};
    };
    const ProjectInfo* Info(uint64_t id) const;
    const TagsDatabase* Database(uint64_t id) const;
    bool IsRunning(uint64_t id) const;
    // The id of the open project with this file, or 0.
    uint64_t IdOf(const std::string& projectPath) const;
    std::vector<uint64_t> Ids() const;
    // Whether an automatic update of the project may run its program.
    bool MayRunByItself(uint64_t id) const;

private:
    struct Project {
        ProjectInfo info;
        std::unique_ptr<TagsDatabase> database;
        std::unique_ptr<TagsUpdater> updater;
    };
    void Arrived(TagsUpdateResult result);
    std::string CommandKey(const Project& project) const;

    Dispatcher& m_dispatcher;
    std::map<uint64_t, Project> m_projects;
    uint64_t m_nextId = 1;
    std::set<std::string> m_trusted; // project file and command updated by hand
    Clock::time_point m_lastKey{};
};

} // namespace korv
