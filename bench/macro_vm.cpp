// The macro machine against Lua 5.4 on the same algorithms, in the same run: a recursive fib(30)
// and a loop of thirty million integer additions. Each side is timed around the computation
// only, in CPU time (Korvanel: the compiled program's run; Lua: os.clock() inside the script), the results
// are checked to agree, and the median ratio of seven runs each is printed. Target: Korvanel at most 2
// times Lua's time.
//
// Run: build-rel/bench_macro_vm [path to lua5.4]   (default "lua5.4" on the PATH)
//      build-rel/bench_macro_vm --small [fib|add] [--listing]   fib(25) and three million additions
//      (or the one named), once each and without Lua (for valgrind --tool=callgrind)
#include "macro/CCompiler.h"
#include "macro/MacroFileSource.h"
#include "macro/MacroMachine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    const char* macro;    // leaves its answer in the global `r`
    const char* small;    // the same on a smaller input
    const char* lua;      // prints "<answer> <seconds>"
    long long luaModulus; // Lua's integers are 64-bit: compare modulo 2^32 where ours wrap
};

const Case kCases[] = {
    {"fib(30)",
     "int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
     "int r;\nmacro bench() { r = fib(30); }\n",
     "int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
     "int r;\nmacro bench() { r = fib(25); }\n",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "local t = os.clock() local r = fib(30) print(r, os.clock() - t)\n",
     0},
    {"30M additions",
     "int r;\nmacro bench() { int s = 0; int i; for (i = 0; i < 30000000; i++) s = s + i; r = s; }\n",
     "int r;\nmacro bench() { int s = 0; int i; for (i = 0; i < 3000000; i++) s = s + i; r = s; }\n",
     "local t = os.clock() local s = 0 for i = 0, 29999999 do s = s + i end print(s, os.clock() - t)\n",
     1ll << 32},
};

// CPU time of this thread: the machine is shared, and Lua's os.clock() counts CPU time too.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool RunLua(const std::string& lua, const std::string& script, long long& answer, double& seconds) {
    char path[] = "/tmp/korv-bench-XXXXXX.lua";
    const int fd = mkstemps(path, 4);
    if (fd < 0)
        return false;
    FILE* f = fdopen(fd, "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    const std::string command = lua + " " + path;
    FILE* p = popen(command.c_str(), "r");
    bool ok = false;
    if (p) {
        ok = std::fscanf(p, "%lld %lf", &answer, &seconds) == 2;
        ok = pclose(p) == 0 && ok;
    }
    std::remove(path);
    return ok;
}

std::unique_ptr<korv::MacroProgram> Compile(const char* name, const char* macro, int& r) {
    korv::MemoryMacroFiles files;
    files.Add("/bench.pmac", macro);
    korv::CCompilerOptions options;
    options.preprocessor.files = &files;
    korv::CCompiler compiler("/bench.pmac", "", "", options);
    std::unique_ptr<korv::MacroProgram> program = compiler.Compile();
    if (!program)
        std::fprintf(stderr, "%s: the macro did not compile\n", name);
    else
        r = compiler.GlobalIndex("r");
    return program;
}

// One run of each smaller case, for instruction counts.
int RunSmall(const std::string& only, bool listing) {
    for (const Case& c : kCases) {
        if (!only.empty() && (only == "fib") != (c.name[0] == 'f'))
            continue;
        int r = 0;
        const std::unique_ptr<korv::MacroProgram> program = Compile(c.name, c.small, r);
        if (!program)
            return 1;
        if (listing)
            std::printf("%s:\n%s", c.name, program->Listing().c_str());
        korv::MacroMachine machine(*program);
        const korv::MacroRunResult run = machine.Run();
        if (run.end != korv::MacroRunEnd::Finished) {
            std::fprintf(stderr, "%s: %s\n", c.name, run.message.c_str());
            return 1;
        }
        std::printf("%s, smaller: %d in %llu steps\n", c.name, machine.Global(static_cast<size_t>(r)).AsInt(),
                    static_cast<unsigned long long>(run.steps));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--small") {
        std::string only;
        bool listing = false;
        for (int i = 2; i < argc; ++i) {
            if (std::string(argv[i]) == "--listing")
                listing = true;
            else
                only = argv[i];
        }
        return RunSmall(only, listing);
    }
    const std::string lua = argc > 1 ? argv[1] : "lua5.4";
    const int repeats = 7;
    bool allWithin = true;
    // Each repeat runs our side and then Lua's, so that the two sides of a ratio see the same load;
    // the median of those ratios is the figure, the best times are printed beside it.
    std::printf("%-15s %12s %12s %10s %10s\n", "case", "Korvanel s", "Lua 5.4 s", "best/best", "median");
    for (const Case& c : kCases) {
        int r = 0;
        const std::unique_ptr<korv::MacroProgram> program = Compile(c.name, c.macro, r);
        if (!program)
            return 1;
        double best = 1e30, luaBest = 1e30;
        std::vector<double> ratios;
        for (int i = 0; i < repeats; ++i) {
            korv::MacroMachine machine(*program);
            const double start = CpuSeconds();
            const korv::MacroRunResult run = machine.Run();
            const double ours = CpuSeconds() - start;
            if (run.end != korv::MacroRunEnd::Finished) {
                std::fprintf(stderr, "%s: %s\n", c.name, run.message.c_str());
                return 1;
            }
            best = std::min(best, ours);
            long long theirs = 0;
            double seconds = 0;
            if (!RunLua(lua, c.lua, theirs, seconds)) {
                std::printf("%-15s %12.3f %12s  (could not run '%s': apt-get install lua5.4)\n", c.name, best,
                            "-", lua.c_str());
                break;
            }
            if (c.luaModulus)
                theirs = static_cast<int32_t>(static_cast<uint32_t>(theirs % c.luaModulus));
            const long long answer = machine.Global(static_cast<size_t>(r)).AsInt();
            if (theirs != answer) {
                std::fprintf(stderr, "%s: Korvanel computed %lld, Lua %lld\n", c.name, answer, theirs);
                return 1;
            }
            luaBest = std::min(luaBest, seconds);
            ratios.push_back(ours / seconds);
        }
        if (ratios.empty())
            continue;
        std::sort(ratios.begin(), ratios.end());
        const double median = ratios[ratios.size() / 2];
        allWithin = allWithin && median <= 2.0;
        std::printf("%-15s %12.3f %12.3f %10.2f %10.2f   (ratios %.2f-%.2f)\n", c.name, best, luaBest,
                    best / luaBest, median, ratios.front(), ratios.back());
    }
    std::printf("target: at most 2.00 - %s\n", allWithin ? "met" : "NOT met");
    return 0;
}
