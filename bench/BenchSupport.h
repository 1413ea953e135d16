// What the benchmark programs share: the process's memory figures, medians, a byte comparison of
// two files, and timing a whole child process.
#pragma once

#include "platform/Stopwatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace korv::bench {

// A "VmRSS:"-style field of /proc/self/status, in bytes; -1 when missing.
inline long long StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0)
            return std::stoll(line.substr(length)) * 1024;
    }
    return -1;
}

inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline bool SameBytes(const std::string& a, const std::string& b) {
    std::FILE* fa = std::fopen(a.c_str(), "rb");
    std::FILE* fb = std::fopen(b.c_str(), "rb");
    bool same = fa && fb;
    std::vector<char> x(1 << 20), y(1 << 20);
    while (same) {
        const size_t na = std::fread(x.data(), 1, x.size(), fa);
        const size_t nb = std::fread(y.data(), 1, y.size(), fb);
        same = na == nb && std::memcmp(x.data(), y.data(), na) == 0;
        if (na == 0)
            break;
    }
    if (fa)
        std::fclose(fa);
    if (fb)
        std::fclose(fb);
    return same;
}

struct ProcessRun {
    double seconds = 0;
    long maxRssKb = 0; // peak resident size of the child
    int status = 0;    // as waitpid reports it
};

// Runs a program with its standard streams on /dev/null and waits for it.
inline ProcessRun RunProcess(const std::vector<std::string>& argv) {
    Stopwatch watch;
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    ProcessRun run;
    struct rusage usage {};
    wait4(pid, &run.status, 0, &usage);
    run.seconds = watch.Seconds();
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

} // namespace korv::bench
