#include "tools/ChildSpawn.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <unistd.h>

extern char** environ;

namespace korv {

SpawnedChild SpawnWithOutputPipe(const std::string& program, const std::vector<std::string>& argv,
                                 const std::string& folder, char* const* envp) {
    SpawnedChild child;
    int out[2] = {-1, -1};
    // Close-on-exec from the start: a program another thread starts meanwhile never holds the
    // pipe open (its reader would then never see the end).
    if (::pipe2(out, O_CLOEXEC) != 0) {
        child.failure = SpawnedChild::Failure::Pipe;
        child.error = errno;
        return child;
    }
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& word : words)
        args.push_back(word.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    // Whatever else the editor has open, even without close-on-exec, stays the editor's.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The editor's own signal handling (a blocked or ignored SIGPIPE, a quit handler) is not the
    // program's business.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), envp ? envp : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    if (failed != 0) {
        ::close(out[0]);
        child.failure = SpawnedChild::Failure::Start;
        child.error = failed;
        return child;
    }
    // Outside programs never slow the typing down.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), 19);
    child.pid = pid;
    child.output = out[0];
    return child;
}

} // namespace korv
