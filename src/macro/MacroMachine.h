// The macro machine: registers A, R and X, global slots, a value stack and a stack of call frames,
// running one program until it runs past its end, is stopped, or reaches one of its limits.
// One machine per run; the stop flag may be set from any thread.
#pragma once

#include "macro/MacroBuiltinHost.h"
#include "macro/MacroProgram.h"
#include "macro/MacroValue.h"
#include "macro/MacroValueStack.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korv {

// What a run may take before it is ended with a message.
struct MacroLimits {
    size_t maxDepth = 100000;              // nested calls
    size_t maxStack = 1000000;             // values on the value stack
    size_t maxElements = 16 * 1024 * 1024; // elements of one array
    size_t maxMemory = 256u << 20;         // bytes held by the strings and arrays of the run
    size_t maxString = 64u << 20;          // characters of one string
};

enum class MacroRunEnd {
    Finished, // ran past the last instruction
    Stopped,  // the stop flag was set
    Failed,   // a limit was reached or a built-in reported an error: see the message
};

struct MacroRunResult {
    MacroRunEnd end = MacroRunEnd::Finished;
    std::string message;
    // The jumps back, calls, returns and built-ins the run passed (where it looks at the stop
    // flag): a measure of its work that costs nothing on straight-line code.
    uint64_t steps = 0;
};

class MacroMachine {
public:
    explicit MacroMachine(const MacroProgram& program, MacroBuiltinHost* host = nullptr,
                          MacroLimits limits = {});
    ~MacroMachine();
    MacroMachine(const MacroMachine&) = delete;
    MacroMachine& operator=(const MacroMachine&) = delete;

    MacroRunResult Run();

    // Ends the run; safe from another thread. The flag is looked at after every call, return,
    // built-in and jump back, so even an endless loop ends at once; straight-line code between
    // runs to that point.
    void RequestStop() { m_stop.store(true, std::memory_order_relaxed); }
    std::atomic<bool>& StopFlag() { return m_stop; }
    // Asked when the run stops before its end without failing: true clears the stop and goes on
    // (a pause to let the window take input).
    void SetPauseHook(std::function<bool()> hook) { m_pauseHook = std::move(hook); }

    // What the run left behind, for tests and the built-in layer.
    const MacroValue& A() const { return m_a; }
    const MacroValue& Global(size_t index) const;
    MacroMemory& Memory() { return m_memory; }
    size_t StackSize() const { return m_stack.size(); }
    size_t FrameCount() const { return m_frames.size(); }

private:
    struct alignas(32) Frame {
        uint32_t base;             // first slot in m_slots
        uint32_t args;             // argument slots
        uint32_t locals;           // local slots after them
        uint32_t serial;           // tells a live frame from a later one at the same depth
        const void* const* labels; // the dispatch table of its shape (m_labels)
    };
    struct Step; // the machine's own form of an instruction (MacroMachine.cpp)

    void Translate();
    bool Dead(MacroOperand reg, size_t instruction) const;
    bool Dead(MacroOperand reg, size_t instruction, int& budget) const;
    void RefreshFrame();
    void SetX(uint8_t area, int32_t index) {
        // The top frame's variables, the common case, without looking the frame up.
        const uint32_t i = static_cast<uint32_t>(index);
        if ((area == kArgumentArea || area == kLocalArea) && i < m_areaCount[area])
            m_x.SetRef(MacroArea::Frame, static_cast<uint32_t>(m_areaBase[area] - m_slots.data()) + i,
                       m_topDepth, m_topSerial);
        else
            SetXSlow(area, index);
    }
    void SetXSlow(uint8_t area, int32_t index);
    // A variable's slot, or null when there is none (the shared empty slot).
    MacroValue* FastSlot(uint8_t area, int32_t index) {
        const uint32_t i = static_cast<uint32_t>(index);
        const uint8_t a = area & 7;
        return i < m_areaCount[a] ? m_areaBase[a] + i : nullptr;
    }
    // A variable's slot where the top frame's shape is known to hold it (see m_labels).
    MacroValue* ProvenSlot(uint8_t area, int32_t index) { return m_areaBase[area & 7] + index; }
    MacroValue* Resolve(const MacroValue& ref);
    MacroValue* Follow(MacroValue* slot);
    MacroValue AreaRef(uint8_t area, int64_t index) const;
    bool IndexValue(const MacroValue& v, int64_t& index) const;
    bool StoreAtX(const MacroValue& value);
    void LoadFromX(MacroValue& to);
    bool LoadStep(const MacroInstruction& instruction);
    bool IndexElement(int64_t index);
    bool PushValue(MacroValue v);
    bool PushFrame(int32_t args, int32_t locals, const void* const* labels);
    // Push A; PushFrm (args, locals) with at least one argument, without the general moves.
    bool PushCallFrame(uint32_t args, uint32_t locals, const void* const* labels);
    uint32_t LayoutOf(int32_t args, int32_t locals);
    bool Fits(const Step& step, uint32_t layout) const;
    void BuildLabels(const void* const* labels);
    void PopFrame();
    bool CallBuiltin(const MacroInstruction& instruction);
    void Fail(std::string message);
    std::string MemoryMessage() const;

    const MacroProgram& m_program;
    MacroBuiltinHost* m_host;
    MacroLimits m_limits;
    MacroMemory m_memory;
    std::vector<Step> m_steps;

    MacroValue m_a, m_r, m_x;
    std::vector<MacroValue> m_globals;
    MacroValueStack m_stack;
    MacroValueStack m_slots; // the slots of every frame, innermost last
    std::vector<Frame> m_frames;
    uint32_t m_nextSerial = 1;
    // The variables at hand by operand area (Global, Local, Argument: the globals and the top
    // frame's slots; no slots for the others), so that a variable's slot is one bounds test
    // without a branch on its area.
    static constexpr uint8_t kLocalArea = static_cast<uint8_t>(MacroOperand::Local);
    static constexpr uint8_t kArgumentArea = static_cast<uint8_t>(MacroOperand::Argument);
    MacroValue* m_areaBase[8] = {};
    uint32_t m_areaCount[8] = {};
    // The frame shapes (arguments, locals) that the program's PushFrm instructions make; shape 0
    // is no frame, and stands for any shape beyond the first few.
    std::vector<std::pair<uint32_t, uint32_t>> m_layouts;
    // Where each step runs, one table per shape: the integer forms read and write their slots
    // without a bounds test, so they appear only in the tables of the shapes their slots fit in
    // (and the globals they name exist); elsewhere the step runs its general, checked form.
    std::vector<const void*> m_labels;
    const void* const* m_topLabels = nullptr; // the top frame's table
    uint32_t m_topDepth = 0;                  // the top frame's depth and serial (for X)
    uint32_t m_topSerial = 0;
    std::atomic<bool> m_stop{false};
    std::function<bool()> m_pauseHook;
    bool m_failed = false;
    std::string m_message;
};

// Builds a machine, runs the program and destroys the machine.
MacroRunResult RunMacroProgram(const MacroProgram& program, MacroBuiltinHost* host = nullptr);

} // namespace korv
