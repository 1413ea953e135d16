// Starts a program the way the editor runs every outside program (tools, the tags generator):
// standard input from /dev/null, standard output and error into one close-on-exec pipe, no other
// descriptor of the editor inherited, default signal handling, idle priority, in a given folder.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace korv {

struct SpawnedChild {
    enum class Failure { None, Pipe, Start };
    Failure failure = Failure::None;
    int error = 0;   // errno of the failure
    pid_t pid = 0;   // the running program
    int output = -1; // the reading end of its output pipe (close-on-exec); the caller closes it
};

// `argv` starts with argv[0]; `folder` "" runs in the editor's current folder; `envp` nullptr
// hands the editor's own environment on.
SpawnedChild SpawnWithOutputPipe(const std::string& program, const std::vector<std::string>& argv,
                                 const std::string& folder, char* const* envp = nullptr);

} // namespace korv
