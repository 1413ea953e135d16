#include "macro/MacroMachine.h"

#include "macro/MacroEval.h"
#include "platform/Format.h"

#include <algorithm>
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
        LoadVar,       // INDEX X = v; Load A|R = (X)
        StoreVar,      // INDEX X = v; Load (X) = A
        EvalImm,       // Load R = #c; Eval op
        EvalImmJz,     // Load R = #c; Eval op; JZ t
        EvalVar,       // INDEX X = v; Load R = (X); Eval op
        EvalJz,        // Eval op; JZ t
        VarImm,        // INDEX X = v; Load A = (X); Load R = #c; Eval op
        TestVarImmJz,  // INDEX X = v; Load A = (X); Load R = #c; Eval op; JZ t
        UpdateVar,     // INDEX X = v; Load A = (X); Load R = #c; Eval op; Load (X) = A
        VarOpVarStore, // INDEX X = v; Load A = (X); INDEX X = w; Load R = (X); Eval op; INDEX X = u; ...
        PushCall,      // Push A; PushFrm (n, m); Call t
        PopFrmPush,    // PopFrm; Push A
        PopFrmEval,    // PopFrm; Load R = A; Pop A; Eval op
        // Integer forms of the commonest runs, taken through `dispatch` only; when the values are
        // not plain integers in existing slots they go on as the general step of their `code`.
        AddVarImm,       // UpdateVar with Plus and an INT constant (i++)
        LessVarImmJz,    // TestVarImmJz with Less and an INT constant (i < n)
        AddVarVarStore,  // VarOpVarStore with Plus (s = s + i)
        AddVarImmLessJz, // AddVarImm going on to a LessVarImmJz of the same variable (i++; i < n)
        IntVarImm,       // VarImm with Plus or Minus and an INT constant (n - 1)
        End,             // past the last instruction
        CodeCount,
    };
    Code code = Ret;
    uint8_t dispatch = Ret; // the label that runs the step: `code`, or one of its integer forms
    int32_t immInt = 0;     // the INT constant of an integer form
    uint8_t area = 0;       // MacroOperand of the (first) fused INDEX
    uint8_t area2 = 0;
    uint8_t area3 = 0;
    bool needX = true; // a later instruction may read the X the run leaves
    MacroOperand reg = MacroOperand::A;
    MacroOperator op = MacroOperator::Plus;
    int32_t index = 0;
    int32_t index2 = 0;
    int32_t index3 = 0;
    int32_t target = 0;
    int32_t next = 0;
    const MacroValue* imm = nullptr;
    bool toTest = false; // UpdateVar: the next step is a TestVarImmJz (a for loop's step and test)
    // The integer forms leave A and R as the instructions would only where a later instruction
    // may read them: on the way on (`next`) and on the way to the jump target.
    bool regsAtNext = true;
    bool regsAtTarget = true;
    bool rAtNext = true; // IntVarImm: R may be read on the way on
    // AddVarImmLessJz: the test's constant and ways on.
    int32_t immInt2 = 0;
    int32_t next2 = 0;
    int32_t target2 = 0;
    uint32_t layout = 0; // PushFrm, PushCall: the shape of the frame it makes (m_layouts)
    const void* const* frameLabels = nullptr; // and that shape's dispatch table
};

namespace {

// Integer operators without building a value; false for the ones left to MacroEval.
// Conditional branches rather than a jump table: each call site learns its own operator.
[[gnu::always_inline]] inline bool FastInt(MacroOperator op, int32_t x, int32_t y, int32_t& out) {
    using Op = MacroOperator;
    if (op == Op::Plus) {
        out = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y));
    } else if (op == Op::Minus) {
        out = static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y));
    } else if (op == Op::Less) {
        out = x < y;
    } else if (op == Op::Star) {
        out = static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(y));
    } else if (op == Op::LessEqual) {
        out = x <= y;
    } else if (op == Op::Greater) {
        out = x > y;
    } else if (op == Op::GreaterEqual) {
        out = x >= y;
    } else if (op == Op::Equal) {
        out = x == y;
    } else if (op == Op::NotEqual) {
        out = x != y;
    } else {
        return false;
    }
    return true;
}

int32_t WrapAdd(int32_t x, int32_t y) {
    return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y));
}

// Adds `d` to the INT in the slot and answers the sum in `v`; false when the slot holds no INT.
[[gnu::always_inline]] inline bool AddToInt(MacroValue* x, int32_t d, int32_t& v) {
    if (x->Kind() != MacroKind::Int)
        return false;
    v = WrapAdd(x->IntValue(), d);
    x->SetInt(v);
    return true;
}

bool IsVariableArea(MacroOperand area) {
    return area == MacroOperand::Global || area == MacroOperand::Local || area == MacroOperand::Argument;
}

} // namespace

MacroMachine::MacroMachine(const MacroProgram& program, MacroBuiltinHost* host, MacroLimits limits)
    : m_program(program), m_host(host), m_limits(limits) {
    m_memory.limit = limits.maxMemory;
    m_globals.resize(program.globals > 0 ? static_cast<size_t>(program.globals) : 0);
    m_areaBase[static_cast<uint8_t>(MacroOperand::Global)] = m_globals.data();
    m_areaCount[static_cast<uint8_t>(MacroOperand::Global)] = static_cast<uint32_t>(m_globals.size());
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
    m_steps.resize(n + 1); // and one past the end, where the run finishes
    auto isLoad = [&](size_t i, MacroOperand to, MacroOperand from) {
        return i < n && code[i].opcode == MacroOpcode::Load && code[i].first == to && code[i].second == from;
    };
    auto isEval = [&](size_t i) { return i < n && code[i].opcode == MacroOpcode::Eval; };
    auto isJz = [&](size_t i) { return i < n && code[i].opcode == MacroOpcode::Jz; };
    auto isVar = [&](size_t i) {
        return i < n && code[i].opcode == MacroOpcode::Index && IsVariableArea(code[i].first) &&
               code[i].second == MacroOperand::Immediate;
    };
    // Whether the instruction at i sets X before anything reads it.
    auto setsX = [&](size_t i) {
        if (i < n && code[i].opcode == MacroOpcode::Jmp && code[i].a >= 0)
            i = static_cast<size_t>(code[i].a);
        return i < n && code[i].opcode == MacroOpcode::Index && IsVariableArea(code[i].first) &&
               code[i].second != MacroOperand::X;
    };
    for (size_t i = 0; i < n; ++i) {
        const MacroInstruction& in = code[i];
        Step& s = m_steps[i];
        s.next = static_cast<int32_t>(i + 1);
        s.reg = in.first;
        s.op = in.op;
        s.target = in.a;
        s.index = in.a;
        s.area = static_cast<uint8_t>(in.first);
        auto fuse = [&](Step::Code c, size_t length) {
            s.code = c;
            s.next = static_cast<int32_t>(i + length);
            s.needX = !setsX(i + length);
            // A JMP right after the run is taken at once (a loop's jump back to its test).
            if (i + length < n && code[i + length].opcode == MacroOpcode::Jmp && code[i + length].a >= 0)
                s.next = code[i + length].a;
        };
        switch (in.opcode) {
        case MacroOpcode::Load:
            s.code = Step::Load;
            s.imm = &in.value;
            if (in.first == MacroOperand::R && in.second == MacroOperand::Immediate && isEval(i + 1)) {
                s.op = code[i + 1].op;
                if (isJz(i + 2)) {
                    fuse(Step::EvalImmJz, 3);
                    s.target = code[i + 2].a;
                } else {
                    fuse(Step::EvalImm, 2);
                }
            }
            break;
        case MacroOpcode::Index:
            s.code = Step::Index;
            s.reg = in.second;
            if (!isVar(i))
                break;
            if (isLoad(i + 1, MacroOperand::A, MacroOperand::AtX) && isVar(i + 2) &&
                isLoad(i + 3, MacroOperand::R, MacroOperand::AtX) && isEval(i + 4) && isVar(i + 5) &&
                isLoad(i + 6, MacroOperand::AtX, MacroOperand::A)) {
                fuse(Step::VarOpVarStore, 7);
                s.area2 = static_cast<uint8_t>(code[i + 2].first);
                s.index2 = code[i + 2].a;
                s.op = code[i + 4].op;
                s.area3 = static_cast<uint8_t>(code[i + 5].first);
                s.index3 = code[i + 5].a;
            } else if (isLoad(i + 1, MacroOperand::A, MacroOperand::AtX) &&
                       isLoad(i + 2, MacroOperand::R, MacroOperand::Immediate) && isEval(i + 3)) {
                s.imm = &code[i + 2].value;
                s.op = code[i + 3].op;
                if (isJz(i + 4)) {
                    fuse(Step::TestVarImmJz, 5);
                    s.target = code[i + 4].a;
                } else if (isLoad(i + 4, MacroOperand::AtX, MacroOperand::A)) {
                    fuse(Step::UpdateVar, 5);
                } else {
                    fuse(Step::VarImm, 4);
                }
            } else if (isLoad(i + 1, MacroOperand::R, MacroOperand::AtX) && isEval(i + 2)) {
                fuse(Step::EvalVar, 3);
                s.op = code[i + 2].op;
            } else if (isLoad(i + 1, MacroOperand::A, MacroOperand::AtX) ||
                       isLoad(i + 1, MacroOperand::R, MacroOperand::AtX)) {
                fuse(Step::LoadVar, 2);
                s.reg = code[i + 1].first;
            } else if (isLoad(i + 1, MacroOperand::AtX, MacroOperand::A)) {
                fuse(Step::StoreVar, 2);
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
                fuse(Step::EvalJz, 2);
                s.needX = true; // Eval leaves X alone
                s.target = code[i + 1].a;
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
            if (i + 1 < n && code[i + 1].opcode == MacroOpcode::Push &&
                code[i + 1].first == MacroOperand::A) {
                s.code = Step::PopFrmPush;
                s.next = static_cast<int32_t>(i + 2);
            } else if (isLoad(i + 1, MacroOperand::R, MacroOperand::A) && i + 2 < n &&
                       code[i + 2].opcode == MacroOpcode::Pop && code[i + 2].first == MacroOperand::A &&
                       isEval(i + 3)) {
                s.code = Step::PopFrmEval;
                s.op = code[i + 3].op;
                s.next = static_cast<int32_t>(i + 4);
            }
            break;
        case MacroOpcode::Push:
            s.code = Step::Push;
            if (in.first == MacroOperand::A && i + 2 < n && code[i + 1].opcode == MacroOpcode::PushFrm &&
                code[i + 2].opcode == MacroOpcode::Call && !code[i + 2].builtin) {
                s.code = Step::PushCall;
                s.index = code[i + 1].a;
                s.index2 = code[i + 1].b;
                s.target = code[i + 2].a;
                s.next = static_cast<int32_t>(i + 3); // the return address
            }
            break;
        case MacroOpcode::Pop:
            s.code = Step::Pop;
            break;
        }
    }
    m_steps[n].code = Step::End;
    for (Step& s : m_steps) {
        // Every way past the end goes to the end step, so the run loop tests only for targets
        // before the program.
        if (s.next > static_cast<int32_t>(n))
            s.next = static_cast<int32_t>(n);
        if (s.code != Step::PushFrm && s.target > static_cast<int32_t>(n)) // PushFrm keeps its locals there
            s.target = static_cast<int32_t>(n);
        s.toTest = s.code == Step::UpdateVar && s.next >= 0 && static_cast<size_t>(s.next) < n &&
                   m_steps[static_cast<size_t>(s.next)].code == Step::TestVarImmJz;
        s.dispatch = s.code;
        const bool intImm = s.imm && s.imm->Kind() == MacroKind::Int;
        if (intImm)
            s.immInt = s.imm->IntValue();
        if (s.code == Step::UpdateVar && s.op == MacroOperator::Plus && intImm)
            s.dispatch = Step::AddVarImm;
        else if (s.code == Step::TestVarImmJz && s.op == MacroOperator::Less && intImm)
            s.dispatch = Step::LessVarImmJz;
        else if (s.code == Step::VarOpVarStore && s.op == MacroOperator::Plus)
            s.dispatch = Step::AddVarVarStore;
        else if (s.code == Step::VarImm && intImm &&
                 (s.op == MacroOperator::Plus || s.op == MacroOperator::Minus))
            s.dispatch = Step::IntVarImm;
    }

    // Which registers a step must leave behind: only those some later instruction may read.
    for (size_t i = 0; i < n; ++i) {
        Step& s = m_steps[i];
        if (s.code < Step::LoadVar || s.code == Step::PushCall || s.code >= Step::PopFrmPush)
            continue;
        const bool jumps =
            s.code == Step::EvalImmJz || s.code == Step::EvalJz || s.code == Step::TestVarImmJz;
        const auto next = static_cast<size_t>(s.next);
        const auto target = static_cast<size_t>(s.target);
        if (s.code != Step::EvalJz) // Eval leaves X alone
            s.needX = !Dead(MacroOperand::X, next) || (jumps && !Dead(MacroOperand::X, target));
        s.rAtNext = !Dead(MacroOperand::R, next);
        s.regsAtNext = s.rAtNext || !Dead(MacroOperand::A, next);
        s.regsAtTarget = jumps && (!Dead(MacroOperand::A, target) || !Dead(MacroOperand::R, target));
    }
    // The frame shapes that the program makes.
    m_layouts.assign(1, {0u, 0u});
    for (Step& s : m_steps) {
        if (s.code == Step::PushFrm)
            s.layout = LayoutOf(s.index, s.target);
        else if (s.code == Step::PushCall)
            s.layout = LayoutOf(s.index, s.index2);
    }
    // A loop's step and test at once: i++ going on to i < n.
    for (size_t i = 0; i < n; ++i) {
        Step& s = m_steps[i];
        if (s.dispatch != Step::AddVarImm || !s.toTest)
            continue;
        const Step& t = m_steps[static_cast<size_t>(s.next)];
        if (t.dispatch != Step::LessVarImmJz || t.area != s.area || t.index != s.index)
            continue;
        s.dispatch = Step::AddVarImmLessJz;
        s.immInt2 = t.immInt;
        s.next2 = t.next;
        s.target2 = t.target;
        s.needX = t.needX;
        s.regsAtNext = t.regsAtNext;
        s.regsAtTarget = t.regsAtTarget;
    }
}

uint32_t MacroMachine::LayoutOf(int32_t args, int32_t locals) {
    // Each shape costs a table of one entry per step: a program with many shapes gives the rare
    // ones none, and their frames run every step in its checked form.
    constexpr size_t kMaxLayouts = 32;
    const std::pair<uint32_t, uint32_t> shape(args > 0 ? static_cast<uint32_t>(args) : 0u,
                                              locals > 0 ? static_cast<uint32_t>(locals) : 0u);
    for (size_t i = 0; i < m_layouts.size(); ++i)
        if (m_layouts[i] == shape)
            return static_cast<uint32_t>(i);
    if (m_layouts.size() == kMaxLayouts)
        return 0;
    m_layouts.push_back(shape);
    return static_cast<uint32_t>(m_layouts.size() - 1);
}

// Whether the step's unchecked form may run in a frame of the shape: every slot it names exists.
bool MacroMachine::Fits(const Step& s, uint32_t layout) const {
    const uint32_t args = m_layouts[layout].first, locals = m_layouts[layout].second;
    const auto fits = [&](uint8_t area, int32_t index) {
        if (index < 0)
            return false;
        const auto i = static_cast<uint32_t>(index);
        switch (static_cast<MacroOperand>(area)) {
        case MacroOperand::Global:
            return i < m_globals.size();
        case MacroOperand::Argument:
            return i < args;
        case MacroOperand::Local:
            return i < locals;
        default:
            return false;
        }
    };
    switch (s.dispatch) {
    case Step::AddVarVarStore:
        return fits(s.area, s.index) && fits(s.area2, s.index2) && fits(s.area3, s.index3);
    case Step::AddVarImm:
    case Step::LessVarImmJz:
    case Step::AddVarImmLessJz:
    case Step::IntVarImm:
        return fits(s.area, s.index);
    default:
        return true; // the general forms check every slot they touch
    }
}

void MacroMachine::BuildLabels(const void* const* labels) {
    const size_t stride = m_steps.size();
    if (m_labels.size() != m_layouts.size() * stride) {
        m_labels.resize(m_layouts.size() * stride);
        for (size_t l = 0; l < m_layouts.size(); ++l)
            for (size_t i = 0; i < stride; ++i) {
                const Step& s = m_steps[i];
                m_labels[l * stride + i] = labels[Fits(s, static_cast<uint32_t>(l)) ? s.dispatch : s.code];
            }
        for (Step& s : m_steps)
            s.frameLabels = m_labels.data() + s.layout * stride;
    }
    m_topLabels = m_frames.empty() ? m_labels.data() : m_frames.back().labels;
}

// Whether every way on from instruction `i` sets the register before reading it (or never reads
// it). A call to code of the program is followed into it; built-ins, returns and long ways count
// as reading: the register stays as the listing leaves it.
bool MacroMachine::Dead(MacroOperand reg, size_t i) const {
    int budget = 32; // instructions looked at, all ways together
    return Dead(reg, i, budget);
}

bool MacroMachine::Dead(MacroOperand reg, size_t i, int& budget) const {
    const std::vector<MacroInstruction>& code = m_program.code;
    const auto reads = [reg](MacroOperand operand) {
        return operand == reg || (operand == MacroOperand::AtX && reg == MacroOperand::X);
    };
    while (budget > 0) {
        --budget; // before any way on is followed: a jump to itself must end too
        if (i >= code.size())
            return reg != MacroOperand::A; // A is what the run leaves for its caller
        const MacroInstruction& in = code[i];
        switch (in.opcode) {
        case MacroOpcode::Load:
            if (reads(in.second) || (in.first == MacroOperand::AtX && reg == MacroOperand::X))
                return false;
            if (in.first == reg)
                return true;
            break;
        case MacroOpcode::Index:
            if (reads(in.second) || (in.first == MacroOperand::AtX && reg == MacroOperand::X))
                return false;
            if (reg == MacroOperand::X)
                return true;
            break;
        case MacroOpcode::Eval:
            if (reg != MacroOperand::X)
                return false;
            break;
        case MacroOpcode::Jz:
        case MacroOpcode::Jnz:
        case MacroOpcode::Je:
        case MacroOpcode::Jne:
            if (reg == MacroOperand::A || in.a < 0 || !Dead(reg, static_cast<size_t>(in.a), budget))
                return false;
            break;
        case MacroOpcode::Jmp:
            if (in.a < 0)
                return false;
            i = static_cast<size_t>(in.a);
            continue;
        case MacroOpcode::Push:
            if (in.first == reg)
                return false;
            break;
        case MacroOpcode::Pop: // sets nothing when the stack is empty
        case MacroOpcode::PushFrm:
        case MacroOpcode::PopFrm:
            break;
        case MacroOpcode::Call:
            if (in.builtin || in.a < 0)
                return false;
            i = static_cast<size_t>(in.a);
            continue;
        case MacroOpcode::Ret:
            return false;
        }
        ++i;
    }
    return false;
}

[[gnu::always_inline]] inline void MacroMachine::RefreshFrame() {
    if (m_frames.empty()) {
        m_areaBase[kLocalArea] = m_areaBase[kArgumentArea] = nullptr;
        m_areaCount[kLocalArea] = m_areaCount[kArgumentArea] = 0;
        m_topLabels = m_labels.data();
        return;
    }
    const Frame& f = m_frames.back();
    m_topLabels = f.labels;
    m_topDepth = static_cast<uint32_t>(m_frames.size() - 1);
    m_topSerial = f.serial;
    m_areaBase[kArgumentArea] = m_slots.data() + f.base;
    m_areaCount[kArgumentArea] = f.args;
    m_areaBase[kLocalArea] = m_slots.data() + f.base + f.args;
    m_areaCount[kLocalArea] = f.locals;
}

void MacroMachine::SetXSlow(uint8_t area, int32_t index) {
    const uint32_t i = static_cast<uint32_t>(index);
    switch (static_cast<MacroOperand>(area)) {
    case MacroOperand::Global:
        if (i < m_globals.size()) {
            m_x.SetRef(MacroArea::Global, i, 0, 0);
            return;
        }
        break;
    case MacroOperand::Local:
    case MacroOperand::Argument: {
        const bool local = static_cast<MacroOperand>(area) == MacroOperand::Local;
        if (m_frames.empty() || i >= m_areaCount[area])
            break;
        const Frame& f = m_frames.back();
        m_x.SetRef(MacroArea::Frame, f.base + i + (local ? f.args : 0),
                   static_cast<uint32_t>(m_frames.size() - 1), f.serial);
        return;
    }
    default:
        break;
    }
    m_x = MacroValue();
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
            Fail(MemoryMessage());
            return false;
        }
        box->Resize(wanted);
    }
    m_x = MacroValue::ElementRef(box, static_cast<uint32_t>(index));
    return true;
}

[[gnu::always_inline]] inline bool MacroMachine::PushValue(MacroValue v) {
    if (m_stack.size() >= m_limits.maxStack) {
        Fail(StrFormat("The value stack holds more than %zu values", m_limits.maxStack));
        return false;
    }
    m_stack.push_back(std::move(v));
    return true;
}

bool MacroMachine::PushFrame(int32_t args, int32_t locals, const void* const* labels) {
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
    Frame f{static_cast<uint32_t>(m_slots.size()), n, m, m_nextSerial++, labels};
    // The first pushed argument is slot 0; the top of the stack is the last argument, and missing
    // ones (the first when the stack runs short) stay UNDEFINED, as do the locals.
    const size_t have = std::min<size_t>(n, m_stack.size());
    m_slots.resize(f.base + n + m);
    MacroValue* slots = m_slots.data() + f.base + (n - have);
    MacroValue* from = m_stack.data() + (m_stack.size() - have);
    for (size_t i = 0; i < have; ++i)
        slots[i] = std::move(from[i]);
    m_stack.resize(m_stack.size() - have);
    m_frames.push_back(f);
    RefreshFrame();
    return true;
}

[[gnu::always_inline]] inline bool MacroMachine::PushCallFrame(uint32_t n, uint32_t m,
                                                               const void* const* labels) {
    // The last argument is A, the others the top n - 1 values of the stack; as in PushFrame, the
    // first ones stay UNDEFINED when the stack runs short.
    if (m_frames.size() >= m_limits.maxDepth || m > m_limits.maxStack ||
        m_slots.size() + n + m > m_limits.maxStack * 4 || m_stack.size() >= m_limits.maxStack) [[unlikely]]
        return PushValue(m_a) && PushFrame(static_cast<int32_t>(n), static_cast<int32_t>(m), labels);
    const size_t base = m_slots.size();
    MacroValue* slots = m_slots.PushUndefined(n + m);
    if (n > 1) {
        const size_t have = std::min<size_t>(n - 1, m_stack.size());
        MacroValue* from = m_stack.data() + (m_stack.size() - have);
        for (size_t i = 0; i < have; ++i)
            slots[n - 1 - have + i] = std::move(from[i]);
        m_stack.PopTo(m_stack.size() - have);
    }
    slots[n - 1].AssignFrom(m_a);
    m_frames.push_back(Frame{static_cast<uint32_t>(base), n, m, m_nextSerial++, labels});
    m_topLabels = labels;
    m_topDepth = static_cast<uint32_t>(m_frames.size() - 1);
    m_topSerial = m_frames.back().serial;
    m_areaBase[kArgumentArea] = slots;
    m_areaCount[kArgumentArea] = n;
    m_areaBase[kLocalArea] = slots + n;
    m_areaCount[kLocalArea] = m;
    return true;
}

[[gnu::always_inline]] inline void MacroMachine::PopFrame() {
    if (m_frames.empty())
        return;
    m_slots.PopTo(m_frames.back().base);
    m_frames.pop_back();
    RefreshFrame();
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
        Fail(MemoryMessage());
        return false;
    }
    return true;
}

std::string MacroMachine::MemoryMessage() const {
    if (m_memory.tooDeep)
        return StrFormat("Values are nested more than %d levels deep", MacroMemory::kMaxNesting);
    return StrFormat("The macro needs more than %zu MB of memory", m_memory.limit >> 20);
}

void MacroMachine::Fail(std::string message) {
    if (!m_failed) {
        m_failed = true;
        m_message = std::move(message);
        m_stop.store(true, std::memory_order_relaxed); // one test in the run loop for both
    }
}

bool MacroMachine::LoadStep(const MacroInstruction& in) {
    MacroValue value;
    switch (in.second) {
    case MacroOperand::Immediate:
        value = in.value;
        break;
    case MacroOperand::AtX:
        LoadFromX(value);
        break;
    case MacroOperand::R:
        value = m_r;
        break;
    case MacroOperand::X:
        value = m_x;
        break;
    default:
        value = m_a;
        break;
    }
    bool ok = true;
    switch (in.first) {
    case MacroOperand::AtX:
        ok = StoreAtX(value);
        break;
    case MacroOperand::R:
        m_r = std::move(value);
        break;
    case MacroOperand::X:
        m_x = std::move(value);
        break;
    default:
        m_a = std::move(value);
        break;
    }
    if (ok && !m_memory.Exceeded())
        return true;
    Fail(MemoryMessage());
    return false;
}

MacroRunResult MacroMachine::Run() {
    const std::vector<MacroInstruction>& code = m_program.code;
    const Step* steps = m_steps.data();
    const int64_t n = static_cast<int64_t>(code.size()); // the End step's index
    int64_t pc = 0;
    uint64_t count = 0;
    const size_t maxString = m_limits.maxString;
    MacroValue result;

    auto reg = [&](MacroOperand r) -> MacroValue& {
        return r == MacroOperand::R ? m_r : (r == MacroOperand::X ? m_x : m_a);
    };
    // False when the run failed (the message is set).
    auto eval = [&](MacroOperator op) __attribute__((always_inline))->bool {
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
            Fail(MemoryMessage());
            return false;
        }
        return true;
    };
    // The fused steps read and write variables straight in their slots; a slot holding a link,
    // or one that does not exist, goes the general way through X.
    auto readVar = [&](uint8_t area, int32_t index, MacroValue & to) __attribute__((always_inline)) {
        MacroValue* slot = FastSlot(area, index);
        if (slot && slot->Kind() != MacroKind::Reference) {
            to.AssignFrom(*slot);
            return;
        }
        m_x = AreaRef(area, index);
        LoadFromX(to);
    };
    // False when the run failed.
    auto writeVar = [&](uint8_t area, int32_t index) __attribute__((always_inline))->bool {
        MacroValue* slot = FastSlot(area, index);
        if (slot && slot->Kind() <= MacroKind::Real && m_a.Kind() <= MacroKind::Real) {
            slot->AssignFrom(m_a);
            return true;
        }
        m_x = AreaRef(area, index);
        if (StoreAtX(m_a))
            return true;
        Fail(MemoryMessage());
        return false;
    };

    // Threaded dispatch: each step ends in a jump of its own to the next, which the processor
    // predicts far better than one shared jump. The stop flag is looked at only where the run may
    // come back to code it ran before (a jump back, a call, a return) and after a built-in: a
    // stop still ends any loop at once, and straight-line code has no test to pay. A step that
    // fails ends the run at once.
    static void* const kLabels[] = {
        &&L_Load,
        &&L_Index,
        &&L_Call,
        &&L_CallBuiltin,
        &&L_Ret,
        &&L_Eval,
        &&L_Jmp,
        &&L_Jz,
        &&L_Jnz,
        &&L_Je,
        &&L_Jne,
        &&L_PushFrm,
        &&L_PopFrm,
        &&L_Push,
        &&L_Pop,
        &&L_LoadVar,
        &&L_StoreVar,
        &&L_EvalImm,
        &&L_EvalImmJz,
        &&L_EvalVar,
        &&L_EvalJz,
        &&L_VarImm,
        &&L_TestVarImmJz,
        &&L_UpdateVar,
        &&L_VarOpVarStore,
        &&L_PushCall,
        &&L_PopFrmPush,
        &&L_PopFrmEval,
        &&L_AddVarImm,
        &&L_LessVarImmJz,
        &&L_AddVarVarStore,
        &&L_AddVarImmLessJz,
        &&L_IntVarImm,
        &&L_End,
    };
    static_assert(sizeof(kLabels) / sizeof(kLabels[0]) == Step::CodeCount);
    BuildLabels(kLabels);
    const void* const* labels = m_topLabels;
    const Step* sp = nullptr;
    // Runs the step at pc.
#define KORV_DISPATCH                                                                                        \
    do {                                                                                                     \
        sp = &steps[pc];                                                                                     \
        goto* labels[pc];                                                                                    \
    } while (0)
    // Runs the step at pc unless the run was stopped.
#define KORV_NEXT                                                                                            \
    do {                                                                                                     \
        if (m_stop.load(std::memory_order_relaxed))                                                          \
            goto done;                                                                                       \
        ++count;                                                                                             \
        KORV_DISPATCH;                                                                                       \
    } while (0)
    // Goes on at `to`, a valid index; a way back looks at the stop flag.
#define KORV_GOTO(to)                                                                                        \
    do {                                                                                                     \
        const int64_t from_ = pc;                                                                            \
        pc = (to);                                                                                           \
        if (pc <= from_)                                                                                     \
            KORV_NEXT;                                                                                       \
        KORV_DISPATCH;                                                                                       \
    } while (0)
    // A jump: a target before the program fails the run, one past its end finishes it.
#define KORV_JUMP(to)                                                                                        \
    do {                                                                                                     \
        const int64_t target_ = (to);                                                                        \
        if (target_ < 0) {                                                                                   \
            Fail(StrFormat("A jump to %lld leaves the program", static_cast<long long>(target_)));           \
            goto done;                                                                                       \
        }                                                                                                    \
        KORV_GOTO(target_);                                                                                  \
    } while (0)
    // Leaves A and R as the fused instructions would.
#define KORV_SET_REGS(a, r)                                                                                  \
    do {                                                                                                     \
        m_r.SetInt(r);                                                                                       \
        m_a.SetInt(a);                                                                                       \
    } while (0)

resume:
    labels = m_topLabels;
    KORV_NEXT;
    {
        {
        L_End:
            goto done;
        L_Load:
            if (!LoadStep(code[static_cast<size_t>(pc)]))
                goto done;
            ++pc;
            KORV_DISPATCH;
        L_Index : {
            int64_t index = sp->index;
            if (sp->reg != MacroOperand::Immediate && !IndexValue(reg(sp->reg), index))
                index = -1;
            if (static_cast<MacroOperand>(sp->area) == MacroOperand::AtX) {
                if (!IndexElement(index))
                    goto done;
            } else {
                m_x = AreaRef(sp->area, index);
            }
            ++pc;
            KORV_DISPATCH;
        }
        L_LoadVar:
            readVar(sp->area, sp->index, sp->reg == MacroOperand::R ? m_r : m_a);
            if (sp->needX)
                SetX(sp->area, sp->index);
            KORV_GOTO(sp->next);
        L_StoreVar:
            if (!writeVar(sp->area, sp->index))
                goto done;
            if (sp->needX)
                SetX(sp->area, sp->index);
            KORV_GOTO(sp->next);
        L_EvalVar:
            readVar(sp->area, sp->index, m_r);
            if (sp->needX)
                SetX(sp->area, sp->index);
            if (!eval(sp->op))
                goto done;
            KORV_GOTO(sp->next);
        L_VarOpVarStore : {
            // Integers all through: no value is built.
            MacroValue* x = FastSlot(sp->area, sp->index);
            MacroValue* y = FastSlot(sp->area2, sp->index2);
            MacroValue* z = FastSlot(sp->area3, sp->index3);
            int32_t v;
            if (x && y && z && x->Kind() == MacroKind::Int && y->Kind() == MacroKind::Int &&
                z->Kind() <= MacroKind::Real && FastInt(sp->op, x->IntValue(), y->IntValue(), v)) {
                KORV_SET_REGS(v, y->IntValue());
                z->SetInt(v);
                if (sp->needX)
                    SetX(sp->area3, sp->index3);
                KORV_GOTO(sp->next);
            }
            readVar(sp->area, sp->index, m_a);
            readVar(sp->area2, sp->index2, m_r);
            if (!eval(sp->op) || !writeVar(sp->area3, sp->index3))
                goto done;
            if (sp->needX)
                SetX(sp->area3, sp->index3);
            KORV_GOTO(sp->next);
        }
        // The integer forms run only in frames whose shape holds their slots (m_labels); a slot
        // holding anything but the integers they expect sends them to their general form.
        L_AddVarImm : {
            MacroValue* x = ProvenSlot(sp->area, sp->index);
            int32_t v;
            if (!AddToInt(x, sp->immInt, v))
                goto L_UpdateVar;
            if (sp->regsAtNext)
                KORV_SET_REGS(v, sp->immInt);
            if (sp->needX)
                SetX(sp->area, sp->index);
            if (sp->toTest) {
                const int64_t from = pc;
                pc = sp->next;
                if (pc <= from) {
                    if (m_stop.load(std::memory_order_relaxed))
                        goto done;
                    ++count;
                }
                sp = &steps[pc];
                goto L_TestVarImmJz;
            }
            KORV_GOTO(sp->next);
        }
        L_AddVarImmLessJz : {
            // i++ and i < n together; the loop's jump back looks at the stop flag.
            MacroValue* x = ProvenSlot(sp->area, sp->index);
            int32_t v;
            if (!AddToInt(x, sp->immInt, v))
                goto L_UpdateVar;
            const bool less = v < sp->immInt2;
            if (sp->needX)
                SetX(sp->area, sp->index);
            if (less) {
                if (sp->regsAtNext)
                    KORV_SET_REGS(1, sp->immInt2);
                KORV_JUMP(sp->next2);
            }
            if (sp->regsAtTarget)
                KORV_SET_REGS(0, sp->immInt2);
            KORV_JUMP(sp->target2);
        }
        L_LessVarImmJz : {
            const MacroValue* x = ProvenSlot(sp->area, sp->index);
            if (x->Kind() != MacroKind::Int)
                goto L_TestVarImmJz;
            const bool less = x->IntValue() < sp->immInt;
            if (sp->needX)
                SetX(sp->area, sp->index);
            if (less) {
                if (sp->regsAtNext)
                    KORV_SET_REGS(1, sp->immInt);
                KORV_GOTO(sp->next);
            }
            if (sp->regsAtTarget)
                KORV_SET_REGS(0, sp->immInt);
            KORV_JUMP(sp->target);
        }
        L_IntVarImm : {
            const MacroValue* x = ProvenSlot(sp->area, sp->index);
            if (x->Kind() != MacroKind::Int)
                goto L_VarImm;
            m_a.SetInt(
                sp->op == MacroOperator::Plus
                    ? WrapAdd(x->IntValue(), sp->immInt)
                    : WrapAdd(x->IntValue(), static_cast<int32_t>(0u - static_cast<uint32_t>(sp->immInt))));
            if (sp->rAtNext)
                m_r.SetInt(sp->immInt);
            if (sp->needX)
                SetX(sp->area, sp->index);
            KORV_GOTO(sp->next);
        }
        L_AddVarVarStore : {
            MacroValue* x = ProvenSlot(sp->area, sp->index);
            MacroValue* y = ProvenSlot(sp->area2, sp->index2);
            MacroValue* z = ProvenSlot(sp->area3, sp->index3);
            if (x->Kind() != MacroKind::Int || y->Kind() != MacroKind::Int || z->Kind() > MacroKind::Real)
                goto L_VarOpVarStore;
            const int32_t v = WrapAdd(x->IntValue(), y->IntValue());
            if (sp->regsAtNext)
                KORV_SET_REGS(v, y->IntValue());
            z->SetInt(v);
            if (sp->needX)
                SetX(sp->area3, sp->index3);
            KORV_GOTO(sp->next);
        }
        L_TestVarImmJz:
        L_UpdateVar : {
            MacroValue* x = FastSlot(sp->area, sp->index);
            const MacroValue& imm = *sp->imm;
            int32_t v;
            if (x && x->Kind() == MacroKind::Int && imm.Kind() == MacroKind::Int &&
                FastInt(sp->op, x->IntValue(), imm.IntValue(), v)) {
                KORV_SET_REGS(v, imm.IntValue());
                if (sp->code == Step::UpdateVar)
                    x->SetInt(v);
                if (sp->needX)
                    SetX(sp->area, sp->index);
                if (sp->code == Step::TestVarImmJz && v == 0)
                    KORV_JUMP(sp->target);
                if (sp->toTest) {
                    // A loop's step goes straight on to its test, without a dispatch between.
                    const int64_t from = pc;
                    pc = sp->next;
                    if (pc <= from) {
                        if (m_stop.load(std::memory_order_relaxed))
                            goto done;
                        ++count;
                    }
                    sp = &steps[pc];
                    goto L_TestVarImmJz;
                }
                KORV_GOTO(sp->next);
            }
            readVar(sp->area, sp->index, m_a);
            goto withImmediate;
        }
        L_VarImm:
            readVar(sp->area, sp->index, m_a);
        L_EvalImm:
        L_EvalImmJz:
        withImmediate : {
            const MacroValue& imm = *sp->imm;
            int32_t v;
            if (m_a.Kind() == MacroKind::Int && imm.Kind() == MacroKind::Int &&
                FastInt(sp->op, m_a.IntValue(), imm.IntValue(), v)) {
                KORV_SET_REGS(v, imm.IntValue());
            } else {
                m_r = imm;
                if (!eval(sp->op))
                    goto done;
            }
            if (sp->code == Step::UpdateVar && !writeVar(sp->area, sp->index))
                goto done;
            if (sp->needX && sp->code >= Step::VarImm)
                SetX(sp->area, sp->index);
            if ((sp->code == Step::EvalImmJz || sp->code == Step::TestVarImmJz) && !m_a.IsTrue())
                KORV_JUMP(sp->target);
            KORV_GOTO(sp->next);
        }
        L_EvalJz:
            if (!eval(sp->op))
                goto done;
            if (!m_a.IsTrue())
                KORV_JUMP(sp->target);
            KORV_GOTO(sp->next);
        L_Eval:
            if (!eval(sp->op))
                goto done;
            ++pc;
            KORV_DISPATCH;
        L_Call:
            if (!PushValue(MacroValue::Int(static_cast<int32_t>(pc + 1))))
                goto done;
            if (sp->target < 0)
                KORV_JUMP(sp->target);
            pc = sp->target;
            KORV_NEXT;
        L_CallBuiltin:
            if (!CallBuiltin(code[static_cast<size_t>(pc)]))
                goto done;
            ++pc;
            KORV_NEXT; // AppExit stops before the next instruction
        L_Ret:
            if (m_stack.empty()) {
                pc = n; // nothing to return to: the run is over
                goto done;
            } else {
                const MacroValue& top = m_stack.back();
                const int32_t target = top.Kind() == MacroKind::Int ? top.IntValue() : top.AsInt();
                m_stack.pop_back();
                if (target < 0)
                    KORV_JUMP(target);
                pc = target < n ? target : n;
            }
            KORV_NEXT;
        L_Jmp:
            KORV_JUMP(sp->target);
        L_Jz:
            if (!m_a.IsTrue())
                KORV_JUMP(sp->target);
            ++pc;
            KORV_DISPATCH;
        L_Jnz:
            if (m_a.IsTrue())
                KORV_JUMP(sp->target);
            ++pc;
            KORV_DISPATCH;
        L_Je:
        L_Jne:
            if (MacroValuesEqual(m_a, *sp->imm) == (sp->code == Step::Je))
                KORV_JUMP(sp->target);
            ++pc;
            KORV_DISPATCH;
        L_PushFrm:
            if (!PushFrame(sp->index, sp->target, sp->frameLabels))
                goto done;
            labels = m_topLabels;
            ++pc;
            KORV_DISPATCH;
        L_PushCall:
            if (sp->index > 0) {
                if (!PushCallFrame(static_cast<uint32_t>(sp->index),
                                   static_cast<uint32_t>(std::max(sp->index2, 0)), sp->frameLabels))
                    goto done;
                // There is room: the frame took at least A off a stack that was below its limit.
                m_stack.PushInt(sp->next);
            } else if (!(PushValue(m_a) && PushFrame(sp->index, sp->index2, sp->frameLabels) &&
                         PushValue(MacroValue::Int(sp->next)))) {
                goto done;
            }
            labels = m_topLabels;
            if (sp->target < 0)
                KORV_JUMP(sp->target);
            pc = sp->target;
            KORV_NEXT;
        L_PopFrmPush:
            PopFrame();
            labels = m_topLabels;
            if (!PushValue(m_a))
                goto done;
            pc = sp->next;
            KORV_DISPATCH;
        L_PopFrmEval:
            PopFrame();
            labels = m_topLabels;
            m_r.AssignFrom(m_a);
            if (!m_stack.empty()) {
                m_a = std::move(m_stack.back());
                m_stack.pop_back();
            }
            if (!eval(sp->op))
                goto done;
            pc = sp->next;
            KORV_DISPATCH;
        L_PopFrm:
            PopFrame();
            labels = m_topLabels;
            ++pc;
            KORV_DISPATCH;
        L_Push:
            if (!PushValue(reg(sp->reg)))
                goto done;
            ++pc;
            KORV_DISPATCH;
        L_Pop:
            if (!m_stack.empty()) {
                reg(sp->reg) = std::move(m_stack.back());
                m_stack.pop_back();
            }
            ++pc;
            KORV_DISPATCH;
        }
    }
done:
    if (!m_failed && pc < n && m_pauseHook && m_pauseHook()) {
        m_stop.store(false, std::memory_order_relaxed);
        goto resume;
    }
#undef KORV_SET_REGS
#undef KORV_JUMP
#undef KORV_GOTO
#undef KORV_NEXT
#undef KORV_DISPATCH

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
