/*
 * Catches fatal signals and writes a crash report: the signal, the faulting address, a
 * frame-pointer walk of the stack with each frame's module, and a backtrace with function names.
 * Install does beforehand what may allocate or load code (the probe pipe, a first dladdr and
 * backtrace, the program's symbol table, an alternate stack), and the Set methods copy the
 * program, version, report path and dialog program into fixed buffers. On a signal OnFatalSignal
 * fills the shared CrashContext through WalkCrashFrames and UnwindCrashFunctions, formats it into
 * g_report, writes it to standard error and the report file, runs the dialog program and exits
 * with kCrashExitCode.
 */
#include "platform/CrashReport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

namespace korv {
namespace {

// Everything the handler needs is prepared beforehand in fixed buffers.
constexpr size_t kPathCapacity = 4096;
// Replaced from /proc/self/exe by Install and by a non-empty SetProgram path.
char g_program[kPathCapacity] = "korvanel";
char g_version[64] = "";
char g_reportFile[kPathCapacity] = "";
char g_dialogProgram[kPathCapacity] = "";
// The report is built here, not on the handler's 64 KiB alternate stack; a longer report is cut at
// 65535 characters.
char g_report[65536];
CrashContext g_context;
// The two ends of the pipe SafeRead copies through; both stay -1 when pipe2 failed, and SafeRead
// then refuses every read.
int g_probe[2] = {-1, -1};
std::atomic<bool> g_installed{false};
// Counts entries into the handler; only the first writes a report.
std::atomic<int> g_crashing{0};

void CopyInto(char* dest, size_t capacity, const std::string& text) {
    // Text longer than capacity-1 is cut, and the copy is always NUL-terminated.
    size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

class Writer {
public:
    // Writes into the caller's buffer without allocating; characters past capacity-1 are dropped,
    // so Length never exceeds capacity-1.
    Writer(char* out, size_t capacity) : m_out(out), m_capacity(capacity) {
        if (m_capacity > 0)
            m_out[0] = '\0';
    }
    // Stops at the NUL, after `max` characters or at a null pointer, whichever comes first.
    void Text(const char* text, size_t max = static_cast<size_t>(-1)) {
        for (size_t i = 0; text && text[i] && i < max; ++i)
            Char(text[i]);
    }
    // At least `digits` hexadecimal digits, padded with `pad`.
    void Hex(uintptr_t value, int digits, char pad, bool upper) {
        char buffer[2 * sizeof(uintptr_t)];
        int n = 0;
        // Digits are collected lowest first and written back reversed, and the do loop gives "0"
        // for zero: 0x1A with 8 digits, pad '0' and upper case gives "0000001A"; with 1 digit in
        // lower case, "1a".
        do {
            int digit = static_cast<int>(value & 0xF);
            buffer[n++] = static_cast<char>(digit < 10 ? '0' + digit : (upper ? 'A' : 'a') + digit - 10);
            value >>= 4;
        } while (value != 0);
        for (int i = n; i < digits; ++i)
            Char(pad);
        while (n > 0)
            Char(buffer[--n]);
    }
    size_t Length() const { return m_length; }

private:
    void Char(char c) {
        // Room is kept for the terminator, so the buffer holds a C string after every character.
        if (m_length + 1 < m_capacity) {
            m_out[m_length++] = c;
            m_out[m_length] = '\0';
        }
    }
    char* m_out;
    size_t m_capacity;
    size_t m_length = 0;
};

// Reads memory that may not be mapped: the kernel copies it into a pipe or answers EFAULT.
bool SafeRead(uintptr_t address, void* out, size_t length) {
    if (g_probe[1] < 0)
        return false;
    // Writing from the address into the pipe lets the kernel do the reading: an unmapped address
    // fails with EFAULT instead of raising a second signal inside the handler.
    ssize_t written = write(g_probe[1], reinterpret_cast<const void*>(address), length);
    if (written != static_cast<ssize_t>(length)) {
        // A partial copy leaves bytes in the pipe; they are drained, the loop ending when the
        // non-blocking pipe is empty, so the next read starts clean.
        if (written > 0) {
            char drain[64];
            while (read(g_probe[0], drain, sizeof drain) > 0) {
            }
        }
        return false;
    }
    return read(g_probe[0], out, length) == static_cast<ssize_t>(length);
}

const char* ModuleOf(uintptr_t address) {
    Dl_info info;
    // An address in no loaded object has no module, and WalkCrashFrames ends its walk there.
    if (address == 0 || dladdr(reinterpret_cast<void*>(address), &info) == 0 || !info.dli_fname)
        return nullptr;
    return info.dli_fname;
}

// The program's own functions, local ones included (they are not among the exported symbols
// dladdr knows): read from its symbol table when the handler is installed, sorted by address,
// so that the handler only searches memory that is already there.
struct ProgramSymbol {
    uintptr_t start;
    uintptr_t size;
    uint32_t name; // offset into g_symbolNames
};
std::vector<ProgramSymbol>* g_symbols = nullptr;
std::vector<char>* g_symbolNames = nullptr;
uintptr_t g_programBase = 0;
const char* g_programModule = nullptr;

bool ReadAt(int fd, void* out, size_t length, off_t offset) {
    auto* bytes = static_cast<char*>(out);
    while (length > 0) {
        // pread reads at a fixed offset without moving the file position; EINTR retries and an
        // early end of file fails.
        ssize_t n = pread(fd, bytes, length, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        length -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

int FirstModuleBase(struct dl_phdr_info* info, size_t, void* data) {
    *static_cast<uintptr_t*>(data) = static_cast<uintptr_t>(info->dlpi_addr);
    // Returning nonzero ends the iteration after the first module, whose dlpi_addr is the
    // program's load bias.
    return 1; // the first module is the program
}

void LoadProgramSymbols() {
    int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ElfW(Ehdr) header;
    std::vector<ElfW(Shdr)> sections;
    // The file must be ELF of this process's word size, with section headers of the expected size
    // and a bounded, non-zero count.
    bool ok = ReadAt(fd, &header, sizeof header, 0) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
              header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
              header.e_shentsize == sizeof(ElfW(Shdr)) && header.e_shnum > 0 && header.e_shnum < 65280;
    if (ok) {
        sections.resize(header.e_shnum);
        ok = ReadAt(fd, sections.data(), sections.size() * sizeof(ElfW(Shdr)),
                    static_cast<off_t>(header.e_shoff));
    }
    const ElfW(Shdr)* table = nullptr;
    // The last symbol table whose string-table link is in range is the one used.
    for (size_t i = 0; ok && i < sections.size(); ++i)
        if (sections[i].sh_type == SHT_SYMTAB && sections[i].sh_link < sections.size())
            table = &sections[i];
    constexpr uint64_t kMaxTableBytes = 256u << 20;
    // Tables over 256 MiB are not read, which bounds what the install allocates.
    if (!table || table->sh_entsize != sizeof(ElfW(Sym)) || table->sh_size > kMaxTableBytes ||
        sections[table->sh_link].sh_size > kMaxTableBytes) {
        close(fd);
        return;
    }
    const ElfW(Shdr)& strings = sections[table->sh_link];
    std::vector<ElfW(Sym)> raw(table->sh_size / sizeof(ElfW(Sym)));
    // One zero byte after the strings ends every name, so any st_name below sh_size reads as a C
    // string.
    auto* names = new std::vector<char>(strings.sh_size + 1, '\0');
    ok = ReadAt(fd, raw.data(), raw.size() * sizeof(ElfW(Sym)), static_cast<off_t>(table->sh_offset)) &&
         ReadAt(fd, names->data(), strings.sh_size, static_cast<off_t>(strings.sh_offset));
    close(fd);
    if (!ok) {
        delete names;
        return;
    }
    uintptr_t base = 0;
    dl_iterate_phdr(FirstModuleBase, &base);
    auto* symbols = new std::vector<ProgramSymbol>;
    for (const ElfW(Sym) & symbol : raw) {
        // Only functions with an address and a size are kept, and their name offset must lie
        // inside the strings.
        if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0 || symbol.st_size == 0 ||
            symbol.st_name >= strings.sh_size)
            continue;
        // Symbol values are link-time addresses; adding the load bias places each function where
        // it sits in this run.
        symbols->push_back({static_cast<uintptr_t>(symbol.st_value) + base,
                            static_cast<uintptr_t>(symbol.st_size), static_cast<uint32_t>(symbol.st_name)});
    }
    std::sort(symbols->begin(), symbols->end(),
              [](const ProgramSymbol& a, const ProgramSymbol& b) { return a.start < b.start; });
    // The globals are set only once everything was read, and the vectors are never deleted, so the
    // handler can read them at any later time.
    g_programBase = base;
    g_symbolNames = names;
    g_symbols = symbols;
    Dl_info self;
    if (dladdr(reinterpret_cast<void*>(&LoadProgramSymbols), &self) != 0)
        g_programModule = self.dli_fname;
}

// The program's function holding `address`, or nullptr.
const ProgramSymbol* ProgramFunctionOf(uintptr_t address) {
    if (!g_symbols || g_symbols->empty())
        return nullptr;
    const std::vector<ProgramSymbol>& symbols = *g_symbols;
    size_t low = 0, high = symbols.size();
    // Upper-bound search: with starts 100 (size 50) and 200 (size 10), address 205 ends with low 2
    // and matches 200 since 205 < 210; address 220 lies past its end and gives nullptr.
    while (low < high) { // the first symbol starting after the address
        size_t middle = low + (high - low) / 2;
        if (symbols[middle].start <= address)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == 0)
        return nullptr;
    const uintptr_t start = symbols[low - 1].start;
    // Symbols sharing a start are tried from the last one back, as their sizes may differ.
    for (size_t i = low; i > 0 && symbols[i - 1].start == start; --i) // aliases share a start
        if (address < start + symbols[i - 1].size)
            return &symbols[i - 1];
    return nullptr;
}

void NameFunction(uintptr_t address, CrashFunction& out) {
    out = CrashFunction();
    out.address = address;
    Dl_info info;
    // dladdr knows exported symbols only; without one the offset is counted from the module's
    // base.
    if (dladdr(reinterpret_cast<void*>(address), &info) != 0) {
        out.module = info.dli_fname;
        if (info.dli_sname && info.dli_saddr) {
            out.name = info.dli_sname;
            out.offset = address - reinterpret_cast<uintptr_t>(info.dli_saddr);
        } else {
            out.offset = address - reinterpret_cast<uintptr_t>(info.dli_fbase);
        }
    }
    // The program's own table, local functions included, overrides dladdr's answer for addresses
    // inside the program.
    if (const ProgramSymbol* symbol = ProgramFunctionOf(address)) {
        out.module = g_programModule ? g_programModule : out.module;
        out.name = g_symbolNames->data() + symbol->name;
        out.offset = address - symbol->start;
    }
}

void WriteAllTo(int fd, const char* text, size_t length) {
    // EINTR retries; any other failure gives up quietly, as there is nowhere left to report it.
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void ShowDialog() {
    if (!g_dialogProgram[0] || !g_reportFile[0])
        return;
    // The child only calls execv with the prepared buffers; when the dialog program cannot start
    // it leaves with 127 without running exit handlers.
    pid_t child = fork();
    if (child == 0) {
        char option[] = "--crash-report";
        char* argv[] = {g_dialogProgram, option, g_reportFile, nullptr};
        execv(g_dialogProgram, argv);
        _exit(127);
    }
    if (child > 0) {
        int status = 0;
        // The handler waits for the dialog to end, retrying when a signal interrupts the wait.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void OnFatalSignal(int signal, siginfo_t* info, void* rawContext) {
    // A second entry, from a signal raised while reporting or from another thread, exits at once
    // without touching the shared buffers.
    if (g_crashing.fetch_add(1) != 0)
        _exit(kCrashExitCode); // a fault inside the report: end at once
    CrashContext& context = g_context;
    context = CrashContext();
    context.signal = signal;
    uintptr_t pc = 0;
    uintptr_t fp = 0;
    [[maybe_unused]] auto* uc = static_cast<ucontext_t*>(rawContext);
#if defined(__x86_64__)
    pc = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    fp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RBP]);
    // On x86-64, bit 1 of the page-fault error code marks a write access.
    bool write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#elif defined(__aarch64__)
    pc = static_cast<uintptr_t>(uc->uc_mcontext.pc);
    // On AArch64, x29 holds the frame pointer.
    fp = static_cast<uintptr_t>(uc->uc_mcontext.regs[29]);
    bool write = false;
#else
    bool write = false;
#endif
    context.address = pc;
    // Access fields are filled only for SIGSEGV and SIGBUS; other signals print "NA" and a zero
    // access address.
    if ((signal == SIGSEGV || signal == SIGBUS) && info) {
        context.accessViolation = true;
        context.write = write;
        context.accessAddress = reinterpret_cast<uintptr_t>(info->si_addr);
    }
    // The frame walk starts from the interrupted pc and frame pointer; the backtrace starts inside
    // the handler and skips up to pc.
    WalkCrashFrames(pc, fp, context);
    UnwindCrashFunctions(pc, context);
    size_t length = FormatCrashReport(g_report, sizeof g_report, g_program, g_version, context);
    WriteAllTo(STDERR_FILENO, g_report, length);
    if (g_reportFile[0]) {
        // O_NOFOLLOW refuses a symbolic link in place of the report file, and mode 0600 leaves it
        // to its owner; the dialog runs only when the file opened.
        int fd = open(g_reportFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            WriteAllTo(fd, g_report, length);
            close(fd);
            ShowDialog();
        }
    }
    // _exit ends at once, running no exit handlers or destructors.
    _exit(kCrashExitCode);
}

} // namespace

size_t FormatCrashReport(char* out, size_t capacity, const char* program, const char* version,
                         const CrashContext& context) {
    // Lines end in CR LF; the signal and addresses print as hexadecimal padded to eight digits;
    // the answer is the length written, at most capacity-1.
    Writer w(out, capacity);
    w.Text("Program        : ");
    w.Text(program);
    w.Text("\r\nVersion        : ");
    w.Text(version);
    w.Text("\r\n\r\n");
    w.Text("Exception      : ");
    w.Hex(static_cast<uintptr_t>(context.signal), 8, '0', false);
    w.Text("\r\nAddress        : ");
    w.Hex(context.address, 8, '0', false);
    w.Text("\r\nAccess Type    : ");
    w.Text(context.accessViolation ? (context.write ? "write" : "read") : "NA");
    w.Text("\r\nAccess Address : ");
    w.Hex(context.accessViolation ? context.accessAddress : 0, 8, '0', false);
    w.Text("\r\n");
    w.Text("\r\nStack:\r\n");
    // Each frame prints its module, empty when unknown, then its address in upper-case hexadecimal
    // padded with spaces.
    for (int i = 0; i < context.frameCount; ++i) {
        w.Text("Module: '");
        w.Text(context.modules[i] ? context.modules[i] : "", kMaxModuleName);
        w.Text("' address: ");
        w.Hex(context.frames[i], 8, ' ', true);
        w.Text("\r\n");
    }
    if (context.functionCount > 0) {
        // As backtrace_symbols writes them: module(function+0xoffset) [0xaddress].
        w.Text("\r\nFunctions:\r\n");
        for (int i = 0; i < context.functionCount; ++i) {
            const CrashFunction& function = context.functions[i];
            w.Text(function.module ? function.module : "??", kMaxModuleName);
            w.Text("(");
            w.Text(function.name ? function.name : "", 512);
            w.Text("+0x");
            w.Hex(function.offset, 1, '0', false);
            w.Text(") [0x");
            w.Hex(function.address, 1, '0', false);
            w.Text("]\r\n");
        }
    }
    return w.Length();
}

void UnwindCrashFunctions(uintptr_t pc, CrashContext& context) {
    void* frames[kMaxCrashFrames + 8];
    // Eight slots beyond what the report keeps, since the first entries are the handler's own
    // frames.
    int count = backtrace(frames, kMaxCrashFrames + 8);
    int first = 0;
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<uintptr_t>(frames[i]) == pc) {
            // When pc is not found, first stays 0 and every frame is named, the handler's
            // included.
            first = i; // the handler's own frames and the signal trampoline come before it
            break;
        }
    }
    context.functionCount = 0;
    for (int i = first; i < count && context.functionCount < kMaxCrashFrames; ++i)
        NameFunction(reinterpret_cast<uintptr_t>(frames[i]), context.functions[context.functionCount++]);
}

void WalkCrashFrames(uintptr_t pc, uintptr_t fp, CrashContext& context) {
    context.frameCount = 0;
    // The interrupted pc is always the first frame, even when the frame pointer leads nowhere.
    context.frames[0] = pc;
    context.modules[0] = ModuleOf(pc);
    context.frameCount = 1;
    while (context.frameCount < kMaxCrashFrames) {
        // Zero ends the chain, and a misaligned value cannot be a frame record.
        if (fp == 0 || fp % 4 != 0)
            break;
        // A frame record holds the caller's frame pointer, then the return address.
        uintptr_t words[2];
        if (!SafeRead(fp, words, sizeof words))
            break;
        uintptr_t next = words[0];
        uintptr_t ret = words[1];
        const char* module = ModuleOf(ret);
        if (!module)
            break;
        context.frames[context.frameCount] = ret;
        context.modules[context.frameCount] = module;
        ++context.frameCount;
        // Callers' frames sit at higher addresses; a pointer that does not climb could loop or
        // wander.
        if (next <= fp) // frames grow towards higher addresses; anything else is a broken chain
            break;
        fp = next;
    }
}

bool CrashHandler::Install() {
    bool expected = false;
    // A second call does nothing and answers true.
    if (!g_installed.compare_exchange_strong(expected, true))
        return true;
    if (pipe2(g_probe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_probe[0] = g_probe[1] = -1;
    Dl_info warm; // the loader's first dladdr may allocate: not inside the handler
    dladdr(reinterpret_cast<void*>(&CrashHandler::Install), &warm);
    void* unwind[4]; // the first backtrace loads the unwinder: not inside the handler either
    backtrace(unwind, 4);
    LoadProgramSymbols();
    char self[kPathCapacity];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        CopyInto(g_program, sizeof g_program, self);
    }
    // The static alternate stack lets the handler run even when the signal comes from an
    // overflowed stack.
    static char altStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof altStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_ONSTACK runs the handler on that stack; SA_SIGINFO passes the fault address and the
    // register context.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ok = sigaction(signal, &action, nullptr) == 0 && ok;
    return ok;
}

void CrashHandler::SetProgram(const std::string& path, const std::string& version) {
    // An empty path keeps the name read from /proc/self/exe, or the default.
    if (!path.empty())
        CopyInto(g_program, sizeof g_program, path);
    CopyInto(g_version, sizeof g_version, version);
}

void CrashHandler::SetReportFile(const std::string& path) {
    // An empty path turns the file off: the report then goes only to standard error and no dialog
    // runs.
    CopyInto(g_reportFile, sizeof g_reportFile, path);
}

void CrashHandler::SetDialogProgram(const std::string& program) {
    CopyInto(g_dialogProgram, sizeof g_dialogProgram, program);
}

} // namespace korv
