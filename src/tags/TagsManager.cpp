/*
 * Keeps the open projects in a map keyed by ids counted up from 1, each with its settings, its
 * database and its own TagsUpdater, and decides whether and when an update may start. Update
 * checks the project, the folder lock and trust, then builds a TagsUpdateRequest and hands it to
 * the project's updater. The result comes back on the main thread through Arrived, which swaps in
 * the new database between the replacing and changed callbacks. NoteSaved and NoteTyping record
 * the events that Tick weighs when it starts automatic updates.
 */
#include "tags/TagsManager.h"

#include "platform/RuntimeFolder.h"
#include "platform/Trace.h"

#include <cstdlib>

namespace korv {

namespace {

// Gives the folder the tags belong to: "/p/a.kproj" gives "/p", "/a.kproj" gives "/", and a bare
// "a.kproj" gives ".". The result is never empty, which NoteSaved's use of folder.back() relies
// on.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

TagsManager::TagsManager(Dispatcher& dispatcher) : m_dispatcher(dispatcher) {}

// Shuts every updater down so no worker thread outlives the manager; unlike Close, this does not
// call replacing.
TagsManager::~TagsManager() {
    for (auto& [id, project] : m_projects)
        project.updater->Shutdown();
}

uint64_t TagsManager::Open(const std::string& projectPath, const std::string& title,
                           const TagsSettings& settings) {
    // Ids are never reused, so 0 never names a project, and a late result of a closed project
    // cannot land on a newer one.
    const uint64_t id = m_nextId++;
    Project& project = m_projects[id];
    project.info.path = projectPath;
    project.info.folder = FolderOf(projectPath);
    project.info.title = title;
    project.info.settings = settings;
    project.updater = std::make_unique<TagsUpdater>(m_dispatcher);
    return id;
}

void TagsManager::Close(uint64_t id) {
    const auto it = m_projects.find(id);
    if (it == m_projects.end())
        return;
    // The worker is stopped and joined, and its pending result dropped, before the erase destroys
    // the updater.
    it->second.updater->Shutdown();
    if (replacing)
        replacing(id);
    m_projects.erase(it);
}

void TagsManager::CloseAll() {
    // Close erases from the map, so the first entry is taken afresh each round instead of
    // iterating.
    while (!m_projects.empty())
        Close(m_projects.begin()->first);
}

void TagsManager::SetSettings(uint64_t id, const TagsSettings& settings) {
    if (const auto it = m_projects.find(id); it != m_projects.end())
        it->second.info.settings = settings;
}

// Changing the program or the arguments yields a new key, so such a project needs a by-hand update
// again before it may run automatically.
std::string TagsManager::CommandKey(const Project& project) const {
    return project.info.path + '\n' + project.info.settings.program + '\n' + project.info.settings.args;
}

bool TagsManager::MayRunByItself(uint64_t id) const {
    const auto it = m_projects.find(id);
    if (it == m_projects.end())
        return false;
    const TagsSettings& settings = it->second.info.settings;
    const TagsSettings trusted = currentPreferences ? currentPreferences() : preferences;
    if (settings.program == trusted.program && settings.args == trusted.args)
        return true;
    return m_trusted.count(CommandKey(it->second)) > 0;
}

TagsManager::StartResult TagsManager::Update(uint64_t id, UpdateKind kind) {
    const auto it = m_projects.find(id);
    if (it == m_projects.end())
        return StartResult::NoProject;
    Project& project = it->second;
    if (!project.info.settings.enabled)
        return StartResult::Disabled;
    // One tags file is never written or read by two updates at once: projects in one folder
    // share it.
    for (const auto& [otherId, other] : m_projects)
        if (other.updater->IsRunning() && other.info.folder == project.info.folder)
            return StartResult::Running;
    // Only automatic updates need trust: OnOpen runs no program, and ByHand is the user's own
    // choice, which the next step records.
    if (kind == UpdateKind::Automatic && !MayRunByItself(id))
        return StartResult::NotAllowed;
    if (kind == UpdateKind::ByHand)
        m_trusted.insert(CommandKey(project));

    TagsUpdateRequest request;
    request.projectId = id;
    request.folder = project.info.folder;
    // Only OnOpen merely reads the existing tags file; ByHand and Automatic run the generator
    // first.
    request.regenerate = kind != UpdateKind::OnOpen;
    PlaceholderValues values;
    if (placeholders) {
        values = placeholders(project.info.path);
    } else {
        values.projectPath = project.info.path;
        values.currentFolder = project.info.folder;
    }
    request.argv = BuildArgumentWords(project.info.settings.args, values);
    request.argv.insert(request.argv.begin(), project.info.settings.program);
    // An unset PATH is searched as an empty string; a program not found leaves request.program
    // empty, and the worker reports ENOENT.
    const char* path = std::getenv("PATH");
    request.program = FindProgram(project.info.settings.program, path ? path : "", project.info.folder);
    request.commandLine = DisplayCommandLine(request.argv);
    if (languages)
        request.languages = languages();
    if (TraceEnabled()) {
        const std::string folder = RuntimeFolder();
        if (!folder.empty())
            request.dumpPath = folder + "/Korvanel-tags-dump.txt";
    }
    // Tick counts its period from when this update began, and only saves made from now on make the
    // next one due.
    project.info.lastUpdate = Clock::now();
    project.info.savedSinceUpdate = false;
    // The callback captures this; it is safe only because Close and the destructor stop each
    // updater, after which finish skips it.
    project.updater->Start(std::move(request),
                           [this](TagsUpdateResult result) { Arrived(std::move(result)); });
    project.info.running = true;
    return StartResult::Started;
}

// Runs on the main thread. A failure keeps the old database and only reports it through failed.
void TagsManager::Arrived(TagsUpdateResult result) {
    const auto it = m_projects.find(result.projectId);
    if (it == m_projects.end())
        return; // its project was closed meanwhile
    Project& project = it->second;
    project.info.running = false;
    if (!result.error.empty()) {
        if (failed)
            failed(result.projectId, result.error);
        return;
    }
    if (!result.database)
        return; // no tags file: nothing new, and nothing to say
    // replacing runs while the old database still exists, before the move frees it.
    if (replacing)
        replacing(result.projectId);
    project.database = std::move(result.database);
    if (changed)
        changed(result.projectId);
}

// Matches on a path-component boundary: with folder "/a/b", "/a/b/x.c" matches, but "/a/bc/x.c"
// and "/a/b" itself do not. With folder "/", any longer path matches.
void TagsManager::NoteSaved(const std::string& path) {
    for (auto& [id, project] : m_projects) {
        const std::string& folder = project.info.folder;
        if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            (folder.back() == '/' || path[folder.size()] == '/'))
            project.info.savedSinceUpdate = true;
    }
}

int TagsManager::Tick(Clock::time_point now) {
    int started = 0;
    for (auto& [id, project] : m_projects) {
        const TagsSettings& settings = project.info.settings;
        if (!settings.enabled || !settings.autoUpdate || !project.info.savedSinceUpdate ||
            project.updater->IsRunning())
            continue;
        // A period of 0 becomes 1 second and a kbdDelay of -5 becomes 0. A project never updated
        // has lastUpdate at the clock's epoch, so its period has long passed.
        const auto period = std::chrono::seconds(std::max(1, settings.period));
        const auto delay = std::chrono::seconds(std::max(0, settings.kbdDelay));
        if (now - project.info.lastUpdate < period || now - m_lastKey < delay)
            continue;
        // Any result other than Started clears the flag, so a refused update is not retried on
        // every tick.
        if (Update(id, UpdateKind::Automatic) == StartResult::Started)
            ++started;
        else
            project.info.savedSinceUpdate = false; // not allowed: asked again after the next save
    }
    return started;
}

const TagsManager::ProjectInfo* TagsManager::Info(uint64_t id) const {
    const auto it = m_projects.find(id);
    return it == m_projects.end() ? nullptr : &it->second.info;
}

const TagsDatabase* TagsManager::Database(uint64_t id) const {
    const auto it = m_projects.find(id);
    return it == m_projects.end() ? nullptr : it->second.database.get();
}

bool TagsManager::IsRunning(uint64_t id) const {
    const auto it = m_projects.find(id);
    return it != m_projects.end() && it->second.updater->IsRunning();
}

uint64_t TagsManager::IdOf(const std::string& projectPath) const {
    for (const auto& [id, project] : m_projects)
        if (project.info.path == projectPath)
            return id;
    return 0;
}

std::vector<uint64_t> TagsManager::Ids() const {
    std::vector<uint64_t> ids;
    for (const auto& [id, project] : m_projects)
        ids.push_back(id);
    return ids;
}

} // namespace korv
