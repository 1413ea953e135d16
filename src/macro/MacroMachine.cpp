#include "macro/MacroMachine.h"

#include "macro/MacroEval.h"
#include "platform/Format.h"

#include <cstring>
#include <span>
#include <utility>

namespace korv {

// The machine runs its own form of the program: one step per instruction, same indexes, so every
// jump target stays as it is. Where a common run of instructions starts (a variable read, a store,
// an operator with a constant or a variable operand, a comparison and its JZ), the step at its
// first index does the whole run at once and goes on after it; the instructions inside the run
// keep steps of their own for jumps that land there.
struct MacroMachine::Step {
    enum Code : uint8_t {
        Load,
        Index,
        Call,
        CallBuiltin,
        Ret,
        Eval,
        Jmp,
        Jz,
        Jnz,
        Je,
        Jne,
        PushFrm,
        PopFrm,
        Push,
        Pop,
        LoadVar,   // INDEX X = area [n]; Load A|R = (X)
        StoreVar,  // INDEX X = area [n]; Load (X) = A
        EvalImm,   // Load R = #c; Eval op
        EvalImmJz, // Load R = #c; Eval op; JZ t
        EvalVar,   // INDEX X = area [n]; Load R = (X); Eval op
        EvalJz,    // Eval op; JZ t
    };
    Code code = Ret;
    uint8_t area = 0; // MacroOperand of a fused INDEX
    MacroOperand reg = MacroOperand::A;
    MacroOperator op = MacroOperator::Plus;
    int32_t index = 0;
    int32_t target = 0;
    int32_t next = 0;
    const MacroValue* imm = nullptr;
};

namespace {

// Integer operators without building a value; false for the ones left to MacroEval.
inline bool FastInt(MacroOperator op, int32_t x, int32_t y, int32_t& out) {
    switch (op) {
    case MacroOperator::Plus:
        out = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y));
        return true;
    case MacroOperator::Minus:
        out = static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y));
        return true;
    case MacroOperator::Star:
        out = static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(y));
        return true;
    case MacroOperator::Less:
        out = x < y;
        return true;
    case MacroOperator::LessEqual:
        out = x <= y;
        return true;
    case MacroOperator::Greater:
        out = x > y;
        return true;
    case MacroOperator::GreaterEqual:
        out = x >= y;
        return true;
    case MacroOperator::Equal:
        out = x == y;
        return true;
    case MacroOperator::NotEqual:
        out = x != y;
        return true;
    default:
        return false;
    }
}

bool IsVariableArea(MacroOperand area) {
    return area == MacroOperand::Global || area == MacroOperand::Local || area == MacroOperand::Argument;
}

} // namespace

MacroMachine::MacroMachine(const MacroProgram& program, MacroBuiltinHost* host, MacroLimits limits)
    : m_program(program), m_host(host), m_limits(limits) {
    m_memory.limit = limits.maxMemory;
    m_globals.resize(program.globals > 0 ? static_cast<size_t>(program.globals) : 0);
    Translate();
}

MacroMachine::~MacroMachine() {
    // Arrays may hold references into each other's boxes: drop every value before the memory.
    m_a = MacroValue();
    m_r = MacroValue();
    m_x = MacroValue();
    m_stack.clear();
    m_slots.clear();
    m_globals.clear();
}

const MacroValue& MacroMachine::Global(size_t index) const {
    static const MacroValue kUndefined;
    return index < m_globals.size() ? m_globals[index] : kUndefined;
}

void MacroMachine::Translate() {
    const std::vector<MacroInstruction>& code = m_program.code;
    const size_t n = code.size();
    m_steps.resize(n);
    auto isLoad = [&](size_t i, MacroOperand to, MacroOperand from) {
        return i < n && code[i].opcode == MacroOpcode::Load && code[i].first == to && code[i].second == from;
    };
    auto isEval = [&](size_t i) { return i < n && code[i].opcode == MacroOpcode::Eval; };
    auto isJz = [&](size_t i) { return i < n && code[i].opcode == MacroOpcode::Jz; };
    for (size_t i = 0; i < n; ++i) {
        const MacroInstruction& in = code[i];
        Step& s = m_steps[i];
        s.next = static_cast<int32_t>(i + 1);
        s.reg = in.first;
        s.op = in.op;
        s.target = in.a;
        s.index = in.a;
        switch (in.opcode) {
        case MacroOpcode::Load:
            s.code = Step::Load;
            s.imm = &in.value;
            if (in.first == MacroOperand::R && in.second == MacroOperand::Immediate && isEval(i + 1)) {
                s.op = code[i + 1].op;
                if (isJz(i + 2)) {
                    s.code = Step::EvalImmJz;
                    s.target = code[i + 2].a;
                    s.next = static_cast<int32_t>(i + 3);
                } else {
                    s.code = Step::EvalImm;
                    s.next = static_cast<int32_t>(i + 2);
                }
            }
            break;
        case MacroOpcode::Index:
            s.code = Step::Index;
            s.area = static_cast<uint8_t>(in.first);
            s.reg = in.second;
            if (IsVariableArea(in.first) && in.second == MacroOperand::Immediate) {
                if (isLoad(i + 1, MacroOperand::R, MacroOperand::AtX) && isEval(i + 2)) {
                    s.code = Step::EvalVar;
                    s.op = code[i + 2].op;
                    s.next = static_cast<int32_t>(i + 3);
                } else if (isLoad(i + 1, MacroOperand::A, MacroOperand::AtX) ||
                           isLoad(i + 1, MacroOperand::R, MacroOperand::AtX)) {
                    s.code = Step::LoadVar;
                    s.reg = code[i + 1].first;
                    s.next = static_cast<int32_t>(i + 2);
                } else if (isLoad(i + 1, MacroOperand::AtX, MacroOperand::A)) {
                    s.code = Step::StoreVar;
                    s.next = static_cast<int32_t>(i + 2);
                }
            }
            break;
        case MacroOpcode::Call:
            s.code = in.builtin ? Step::CallBuiltin : Step::Call;
            break;
        case MacroOpcode::Ret:
            s.code = Step::Ret;
            break;
        case MacroOpcode::Eval:
            s.code = Step::Eval;
            if (isJz(i + 1)) {
                s.code = Step::EvalJz;
                s.target = code[i + 1].a;
                s.next = static_cast<int32_t>(i + 2);
            }
            break;
        case MacroOpcode::Jmp:
            s.code = Step::Jmp;
            break;
        case MacroOpcode::Jz:
            s.code = Step::Jz;
            break;
        case MacroOpcode::Jnz:
            s.code = Step::Jnz;
            break;
        case MacroOpcode::Je:
            s.code = Step::Je;
            s.imm = &in.value;
            break;
        case MacroOpcode::Jne:
            s.code = Step::Jne;
            s.imm = &in.value;
            break;
        case MacroOpcode::PushFrm:
            s.code = Step::PushFrm;
            s.target = in.b;
            break;
        case MacroOpcode::PopFrm:
            s.code = Step::PopFrm;
            break;
        case MacroOpcode::Push:
            s.code = Step::Push;
            break;
        case MacroOpcode::Pop:
            s.code = Step::Pop;
            break;
        }
    }
}

MacroValue MacroMachine::AreaRef(uint8_t area, int64_t index) const {
    if (index < 0)
        return MacroValue();
    switch (static_cast<MacroOperand>(area)) {
    case MacroOperand::Global:
        if (index < static_cast<int64_t>(m_globals.size()))
            return MacroValue::GlobalRef(static_cast<uint32_t>(index));
        break;
    case MacroOperand::Local:
    case MacroOperand::Argument: {
        if (m_frames.empty())
            break;
        const Frame& f = m_frames.back();
        const bool local = static_cast<MacroOperand>(area) == MacroOperand::Local;
        if (index >= (local ? f.locals : f.args))
            break;
        const uint32_t slot = f.base + static_cast<uint32_t>(index) + (local ? f.args : 0);
        return MacroValue::FrameRef(slot, static_cast<uint32_t>(m_frames.size() - 1), f.serial);
    }
    default:
        break;
    }
    return MacroValue();
}

MacroValue* MacroMachine::Resolve(const MacroValue& ref) {
    if (ref.Kind() != MacroKind::Reference)
        return nullptr;
    const uint32_t index = ref.RefIndex();
    switch (ref.Area()) {
    case MacroArea::Global:
        return index < m_globals.size() ? &m_globals[index] : nullptr;
    case MacroArea::Frame: {
        const uint32_t depth = ref.RefDepth();
        if (depth < m_frames.size() && m_frames[depth].serial == ref.RefSerial() && index < m_slots.size())
            return &m_slots[index];
        return nullptr;
    }
    case MacroArea::Element: {
        MacroArrayBox* box = ref.RefBox();
        return index < box->items.size() ? &box->items[index] : nullptr;
    }
    case MacroArea::None:
        break;
    }
    return nullptr;
}

// A slot holding a reference (a variable declared with "&") stands for the slot it links to.
MacroValue* MacroMachine::Follow(MacroValue* slot) {
    for (int hops = 0; slot && slot->Kind() == MacroKind::Reference; ++hops) {
        if (hops == 16)
            return nullptr; // a reference bound to itself, or a chain too long to be meant
        slot = Resolve(*slot);
    }
    return slot;
}

void MacroMachine::LoadFromX(MacroValue& to) {
    MacroValue* slot = Follow(Resolve(m_x));
    if (!slot) {
        to = MacroValue();
    } else if (&to != slot) {
        to = *slot;
    }
}

bool MacroMachine::StoreAtX(const MacroValue& value) {
    MacroValue* slot = Resolve(m_x);
    if (!slot)
        return true; // the shared empty slot: the value goes nowhere
    if (value.Kind() != MacroKind::Reference)
        slot = Follow(slot); // storing a link binds the slot itself; any other value goes through
    if (slot && slot != &value) {
        MacroValue copy(value); // copied first: the slot may own what `value` lives in
        *slot = std::move(copy);
    }
    return !m_memory.Exceeded();
}

bool MacroMachine::IndexValue(const MacroValue& v, int64_t& index) const {
    if (!v.IsNumber())
        return false;
    index = v.Kind() == MacroKind::Real ? static_cast<int64_t>(v.AsInt()) : v.AsInt();
    return true;
}

bool MacroMachine::IndexElement(int64_t index) {
    MacroValue* slot = Follow(Resolve(m_x));
    if (!slot || index < 0) {
        m_x = MacroValue(); // a negative index reads UNDEFINED and stores nowhere
        return true;
    }
    if (slot->Kind() == MacroKind::Undefined)
        *slot = MacroValue::EmptyArray(&m_memory);
    MacroArrayBox* box = slot->Array();
    if (!box) {
        m_x = MacroValue();
        return true;
    }
    if (static_cast<uint64_t>(index) >= m_limits.maxElements) {
        Fail(StrFormat("Array index %lld is beyond the limit of %zu elements", static_cast<long long>(index),
                       m_limits.maxElements));
        return false;
    }
    if (static_cast<size_t>(index) >= box->items.size()) {
        const size_t wanted = static_cast<size_t>(index) + 1;
        if (m_memory.used + wanted * sizeof(MacroValue) > m_memory.limit) {
            Fail(StrFormat("The macro needs more than %zu MB of memory", m_memory.limit >> 20));
            return false;
        }
        box->Resize(wanted);
    }
    m_x = MacroValue::ElementRef(box, static_cast<uint32_t>(index));
    return true;
}

bool MacroMachine::PushValue(MacroValue v) {
    if (m_stack.size() >= m_limits.maxStack) {
        Fail(StrFormat("The value stack holds more than %zu values", m_limits.maxStack));
        return false;
    }
    m_stack.push_back(std::move(v));
    return true;
}

bool MacroMachine::PushFrame(int32_t args, int32_t locals) {
    if (m_frames.size() >= m_limits.maxDepth) {
        Fail(StrFormat("The calls nest deeper than %zu (a method that calls itself without end?)",
                       m_limits.maxDepth));
        return false;
    }
    const uint32_t n = args > 0 ? static_cast<uint32_t>(args) : 0;
    const uint32_t m = locals > 0 ? static_cast<uint32_t>(locals) : 0;
    if (m > m_limits.maxStack || m_slots.size() + n + m > m_limits.maxStack * 4) {
        Fail(StrFormat("The calls hold more than %zu local values", m_limits.maxStack * 4));
        return false;
    }
    Frame f{static_cast<uint32_t>(m_slots.size()), n, m, m_nextSerial++};
    m_slots.resize(m_slots.size() + n + m);
    // The first pushed argument is slot 0; missing ones stay UNDEFINED.
    for (uint32_t i = n; i-- > 0;) {
        if (m_stack.empty())
            break;
        m_slots[f.base + i] = std::move(m_stack.back());
        m_stack.pop_back();
    }
    m_frames.push_back(f);
    return true;
}

void MacroMachine::PopFrame() {
    if (m_frames.empty())
        return;
    m_slots.resize(m_frames.back().base);
    m_frames.pop_back();
}

bool MacroMachine::CallBuiltin(const MacroInstruction& instruction) {
    if (!m_host) {
        Fail(StrFormat("The built-in function '%s' is not available here", instruction.name.c_str()));
        return false;
    }
    MacroBuiltinCall call;
    call.id = instruction.a;
    call.name = instruction.name;
    call.memory = &m_memory;
    if (!m_frames.empty()) {
        const Frame& f = m_frames.back();
        call.args = std::span<const MacroValue>(m_slots.data() + f.base, f.args);
    }
    m_host->CallBuiltin(call);
    if (call.hasResult)
        m_a = std::move(call.result);
    if (!call.error.empty()) {
        Fail(call.error);
        return false;
    }
    if (call.stop)
        RequestStop();
    if (m_memory.Exceeded()) {
        Fail(StrFormat("The macro needs more than %zu MB of memory", m_memory.limit >> 20));
        return false;
    }
    return true;
}

void MacroMachine::Fail(std::string message) {
    if (!m_failed) {
        m_failed = true;
        m_message = std::move(message);
    }
}

MacroRunResult MacroMachine::Run() {
    const std::vector<MacroInstruction>& code = m_program.code;
    const Step* steps = m_steps.data();
    const int64_t n = static_cast<int64_t>(m_steps.size());
    int64_t pc = 0;
    uint64_t count = 0;
    const size_t maxString = m_limits.maxString;
    MacroValue result;

    auto reg = [&](MacroOperand r) -> MacroValue& {
        return r == MacroOperand::R ? m_r : (r == MacroOperand::X ? m_x : m_a);
    };
    auto eval = [&](MacroOperator op) -> bool {
        if (m_a.Kind() == MacroKind::Int && m_r.Kind() == MacroKind::Int) {
            int32_t v;
            if (FastInt(op, m_a.IntValue(), m_r.IntValue(), v)) {
                m_a.SetInt(v);
                return true;
            }
        }
        if (!MacroEval(op, m_a, m_r, &m_memory, maxString, result)) {
            Fail(StrFormat("A string would be longer than %zu characters", maxString));
            return false;
        }
        m_a = std::move(result);
        if (m_memory.Exceeded()) {
            Fail(StrFormat("The macro needs more than %zu MB of memory", m_memory.limit >> 20));
            return false;
        }
        return true;
    };
    // A variable's slot for the fused steps: the slot itself when it holds no link, else none.
    auto varSlot = [&](const Step& s) -> MacroValue* {
        m_x = AreaRef(s.area, s.index);
        MacroValue* slot = Resolve(m_x);
        return slot ? Follow(slot) : nullptr;
    };
    auto jumpTo = [&](int64_t target) -> bool {
        if (target < 0) {
            Fail(StrFormat("A jump to %lld leaves the program", static_cast<long long>(target)));
            return false;
        }
        pc = target;
        return true;
    };

    while (pc < n && !m_stop.load(std::memory_order_relaxed) && !m_failed) {
        const Step& s = steps[pc];
        ++count;
        switch (s.code) {
        case Step::Load: {
            const MacroInstruction& in = code[static_cast<size_t>(pc)];
            MacroValue value;
            switch (in.second) {
            case MacroOperand::Immediate:
                value = in.value;
                break;
            case MacroOperand::AtX:
                LoadFromX(value);
                break;
            default:
                value = reg(in.second);
                break;
            }
            if (in.first == MacroOperand::AtX) {
                if (!StoreAtX(value))
                    Fail(StrFormat("The macro needs more than %zu MB of memory", m_memory.limit >> 20));
            } else {
                reg(in.first) = std::move(value);
                if (m_memory.Exceeded())
                    Fail(StrFormat("The macro needs more than %zu MB of memory", m_memory.limit >> 20));
            }
            ++pc;
            break;
        }
        case Step::Index: {
            int64_t index = s.index;
            if (s.reg != MacroOperand::Immediate && !IndexValue(reg(s.reg), index))
                index = -1;
            if (static_cast<MacroOperand>(s.area) == MacroOperand::AtX)
                IndexElement(index);
            else
                m_x = AreaRef(s.area, index);
            ++pc;
            break;
        }
        case Step::LoadVar: {
            MacroValue* slot = varSlot(s);
            MacroValue& to = s.reg == MacroOperand::R ? m_r : m_a;
            if (!slot)
                to = MacroValue();
            else if (slot->Kind() <= MacroKind::Real && to.Kind() <= MacroKind::Real)
                std::memcpy(static_cast<void*>(&to), static_cast<const void*>(slot), sizeof(MacroValue));
            else
                to = *slot;
            pc = s.next;
            break;
        }
        case Step::StoreVar: {
            MacroValue* slot = varSlot(s);
            if (slot && slot->Kind() <= MacroKind::Real && m_a.Kind() <= MacroKind::Real)
                std::memcpy(static_cast<void*>(slot), static_cast<const void*>(&m_a), sizeof(MacroValue));
            else if (!StoreAtX(m_a))
                Fail(StrFormat("The macro needs more than %zu MB of memory", m_memory.limit >> 20));
            pc = s.next;
            break;
        }
        case Step::EvalVar: {
            MacroValue* slot = varSlot(s);
            if (slot)
                m_r = *slot;
            else
                m_r = MacroValue();
            if (eval(s.op))
                pc = s.next;
            break;
        }
        case Step::EvalImm:
        case Step::EvalImmJz: {
            const MacroValue& imm = *s.imm;
            int32_t v;
            if (m_a.Kind() == MacroKind::Int && imm.Kind() == MacroKind::Int &&
                m_r.Kind() <= MacroKind::Real && FastInt(s.op, m_a.IntValue(), imm.IntValue(), v)) {
                m_r.SetInt(imm.IntValue());
                m_a.SetInt(v);
            } else {
                m_r = imm;
                if (!eval(s.op))
                    break;
            }
            if (s.code == Step::EvalImmJz && !m_a.IsTrue())
                jumpTo(s.target);
            else
                pc = s.next;
            break;
        }
        case Step::EvalJz:
            if (!eval(s.op))
                break;
            if (!m_a.IsTrue())
                jumpTo(s.target);
            else
                pc = s.next;
            break;
        case Step::Eval:
            if (eval(s.op))
                ++pc;
            break;
        case Step::Call:
            if (PushValue(MacroValue::Int(static_cast<int32_t>(pc + 1))))
                jumpTo(s.target);
            break;
        case Step::CallBuiltin:
            if (CallBuiltin(code[static_cast<size_t>(pc)]))
                ++pc;
            break;
        case Step::Ret:
            if (m_stack.empty()) {
                pc = n; // nothing to return to: the run is over
            } else {
                const int32_t target = m_stack.back().AsInt();
                m_stack.pop_back();
                jumpTo(target);
            }
            break;
        case Step::Jmp:
            jumpTo(s.target);
            break;
        case Step::Jz:
            if (!m_a.IsTrue())
                jumpTo(s.target);
            else
                ++pc;
            break;
        case Step::Jnz:
            if (m_a.IsTrue())
                jumpTo(s.target);
            else
                ++pc;
            break;
        case Step::Je:
        case Step::Jne:
            if (MacroValuesEqual(m_a, *s.imm) == (s.code == Step::Je))
                jumpTo(s.target);
            else
                ++pc;
            break;
        case Step::PushFrm:
            if (PushFrame(s.index, s.target))
                ++pc;
            break;
        case Step::PopFrm:
            PopFrame();
            ++pc;
            break;
        case Step::Push:
            if (PushValue(reg(s.reg)))
                ++pc;
            break;
        case Step::Pop:
            if (!m_stack.empty()) {
                reg(s.reg) = std::move(m_stack.back());
                m_stack.pop_back();
            }
            ++pc;
            break;
        }
    }

    MacroRunResult run;
    run.steps = count;
    if (m_failed) {
        run.end = MacroRunEnd::Failed;
        run.message = m_message;
    } else if (m_stop.load(std::memory_order_relaxed) && pc < n) {
        run.end = MacroRunEnd::Stopped;
    }
    return run;
}

MacroRunResult RunMacroProgram(const MacroProgram& program, MacroBuiltinHost* host) {
    MacroMachine machine(program, host);
    return machine.Run();
}

std::string MacroProgram::Listing() const {
    std::string out;
    for (size_t i = 0; i < code.size(); ++i)
        out += StrFormat("%5zu  %s\n", i, code[i].Text().c_str());
    return out;
}

} // namespace korv
