// What a shell command prints, for tests that ask an outside program (xdg-mime, the desktop database):
// its standard output with the trailing line ends removed; empty when it could not run.
#pragma once

#include <cstdio>
#include <string>

namespace korv::test {

inline std::string ShellOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace korv::test
