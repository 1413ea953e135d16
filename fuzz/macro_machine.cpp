// Fuzzes the macro machine with programs no compiler would write: single instructions and the runs
// the machine fuses (variable reads, updates, tests, calls, frame ends) over any area, index, frame
// shape, value and jump target. The run must end (it is stopped from another thread if it loops)
// without touching memory outside its values, and leave no frame or stack above its limits.
#include "FuzzInput.h"

#include "macro/MacroMachine.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using korv::MacroInstruction;
using korv::MacroOpcode;
using korv::MacroValue;
using I = korv::MacroInstruction;
using O = korv::MacroOperand;
using Op = korv::MacroOperator;

// Operator() indexes this table by a byte modulo its twenty entries, so every operator listed can
// be drawn; a byte of 43, for example, gives 43 % 20 = 3, which is Plus.
constexpr Op kOperators[] = {Op::Star,     Op::Slash,     Op::Minus,     Op::Plus,       Op::Equal,
                             Op::NotEqual, Op::LessEqual, Op::Less,      Op::Greater,    Op::GreaterEqual,
                             Op::Not,      Op::Percent,   Op::ShiftLeft, Op::ShiftRight, Op::BitAnd,
                             Op::BitOr,    Op::BitXor,    Op::Tilde,     Op::LogicalAnd, Op::LogicalOr};

// Builds a program from the input bytes, one pattern per Next() call, and records where each jump
// and call sits so that its target can be fixed once the program's length is known.
class ProgramMaker {
public:
    explicit ProgramMaker(korv::fuzz::FuzzInput& in) : m_in(in) {}

    // The size test runs only before each Next(), and one pattern may add up to eleven
    // instructions, so a program can end a little past 300 instructions.
    std::vector<MacroInstruction> Make() {
        while (!m_in.Done() && m_code.size() < 300)
            Next();
        // Jump and call targets were bytes: now that the length is known, spread them over it
        // and a little beyond at both ends.
        const int n = static_cast<int>(m_code.size());
        for (const size_t i : m_targets) {
            MacroInstruction& in = m_code[i];
            // The target byte is read back through a and mapped to the range -2 to n+1. With n =
            // 10, a byte of 200 gives 200 % 14 - 2 = 2, and a byte of 13 gives 11, one past the
            // end.
            in.SetTarget(static_cast<int32_t>(in.a % (n + 4)) - 2);
        }
        return std::move(m_code);
    }

private:
    O Register() { return static_cast<O>(m_in.Byte() % 3); }     // A, R or X
    O Variable() { return static_cast<O>(5 + m_in.Byte() % 3); } // Global, Local or Argument
    // Gives -2 to 9, so negative indexes and indexes past a few globals or a small frame are both
    // tried.
    int32_t Index() { return static_cast<int32_t>(m_in.Byte() % 12) - 2; }
    Op Operator() { return kOperators[m_in.Byte() % std::size(kOperators)]; }
    // The first byte picks the kind by modulo 6, and in case 3 it also picks the bound and the
    // offset. A byte of 0x87 gives 135 % 6 = 3, with the high bit set and an offset of 7, so the
    // value is INT32_MAX - 7. Cases 4 and 5 both give small ints, so these come up twice as often
    // as the other kinds.
    MacroValue Value() {
        const uint8_t b = m_in.Byte();
        switch (b % 6) {
        case 0:
            // A signed byte over 4 gives reals in quarter steps from -32 to 31.75.
            return MacroValue::Real(static_cast<double>(static_cast<int8_t>(m_in.Byte())) / 4);
        case 1:
            return MacroValue::Char(static_cast<char>(m_in.Byte()));
        case 2:
            return MacroValue::String(m_in.CountedText(8));
        case 3:
            return MacroValue::Int(b & 0x80 ? INT32_MAX - (b & 7) : INT32_MIN + (b & 7));
        default:
            return MacroValue::Int(static_cast<int8_t>(m_in.Byte()));
        }
    }
    void Jump(MacroOpcode kind) {
        // The index is recorded before the push, so it names the jump itself and Make can find it
        // later.
        m_targets.push_back(m_code.size());
        if (kind == MacroOpcode::Je || kind == MacroOpcode::Jne)
            m_code.push_back(I::JumpCompare(kind, m_in.Byte(), Value()));
        else
            m_code.push_back(I::Jump(kind, m_in.Byte()));
    }
    void Call() {
        m_targets.push_back(m_code.size());
        m_code.push_back(I::Call(m_in.Byte()));
    }
    void Next() {
        const uint8_t b = m_in.Byte();
        switch (b % 20) {
        case 0:
            // Modulo 4 also reaches the operand value that follows the three registers.
            m_code.push_back(I::LoadImmediate(static_cast<O>(m_in.Byte() % 4), Value()));
            break;
        case 1:
            m_code.push_back(I::Load(static_cast<O>(m_in.Byte() % 4), static_cast<O>(m_in.Byte() % 4)));
            break;
        case 2:
            m_code.push_back(m_in.Byte() & 1 ? I::Index(O::AtX, Register())
                                             : I::IndexImmediate(O::AtX, Index()));
            break;
        case 3:
            m_code.push_back(I::IndexImmediate(Variable(), Index()));
            break;
        case 4:
            m_code.push_back(I::Eval(Operator()));
            break;
        case 5:
            // Draws one of the five opcodes that come in order from Jmp onward, so this depends on
            // their order in the enum.
            Jump(static_cast<MacroOpcode>(static_cast<uint8_t>(MacroOpcode::Jmp) + m_in.Byte() % 5));
            break;
        case 6:
            m_code.push_back(I::PushFrame(Index(), Index()));
            break;
        case 7:
            m_code.push_back(I::PopFrame());
            break;
        case 8:
            m_code.push_back(m_in.Byte() & 1 ? I::Push(Register()) : I::Pop(Register()));
            break;
        case 9:
            if (m_in.Byte() & 1)
                Call();
            else
                m_code.push_back(I::Ret());
            break;
        case 10: // a variable read or store
            m_code.push_back(I::IndexImmediate(Variable(), Index()));
            // A store takes its value from A, while a read may go to either A or R.
            m_code.push_back(m_in.Byte() & 1 ? I::Load(O::AtX, O::A)
                                             : I::Load(m_in.Byte() & 1 ? O::A : O::R, O::AtX));
            break;
        case 11: // v op c, then a store, a JZ or nothing
        case 12: {
            const O area = Variable();
            const int32_t index = Index();
            m_code.push_back(I::IndexImmediate(area, index));
            m_code.push_back(I::Load(O::A, O::AtX));
            m_code.push_back(I::LoadImmediate(O::R, Value()));
            m_code.push_back(I::Eval(m_in.Byte() & 1 ? Op::Plus : Operator()));
            const uint8_t then = m_in.Byte() % 3;
            if (then == 0)
                m_code.push_back(I::Load(O::AtX, O::A));
            else if (then == 1)
                Jump(MacroOpcode::Jz);
            // After the first test, the same variable is read again and compared below a small
            // constant, and the loop's Jz closes the pattern.
            if (m_in.Byte() & 1) { // i++ going on to i < c
                m_code.push_back(I::IndexImmediate(area, index));
                m_code.push_back(I::Load(O::A, O::AtX));
                m_code.push_back(I::LoadImmediate(O::R, MacroValue::Int(static_cast<int8_t>(m_in.Byte()))));
                m_code.push_back(I::Eval(Op::Less));
                Jump(MacroOpcode::Jz);
            }
            break;
        }
        case 13: // u = v op w
        case 14:
            m_code.push_back(I::IndexImmediate(Variable(), Index()));
            m_code.push_back(I::Load(O::A, O::AtX));
            m_code.push_back(I::IndexImmediate(Variable(), Index()));
            m_code.push_back(I::Load(O::R, O::AtX));
            m_code.push_back(I::Eval(m_in.Byte() & 1 ? Op::Plus : Operator()));
            m_code.push_back(I::IndexImmediate(Variable(), Index()));
            m_code.push_back(I::Load(O::AtX, O::A));
            break;
        case 15: // a call
        case 16:
            m_code.push_back(I::Push(O::A));
            // A value is pushed before the frame, so the call's frame can hold an argument or an
            // index with no matching value.
            m_code.push_back(I::PushFrame(Index(), Index()));
            Call();
            break;
        case 17: // a frame's end
            m_code.push_back(I::PopFrame());
            if (m_in.Byte() & 1) {
                m_code.push_back(I::Push(O::A));
            } else {
                // The value is moved to R and the pushed word is popped into A, so that Eval
                // combines what was left on the stack with the result.
                m_code.push_back(I::Load(O::R, O::A));
                m_code.push_back(I::Pop(O::A));
                m_code.push_back(I::Eval(Operator()));
            }
            break;
        case 18: // c op, maybe with its JZ
            m_code.push_back(I::LoadImmediate(O::R, Value()));
            m_code.push_back(I::Eval(Operator()));
            if (m_in.Byte() & 1)
                Jump(MacroOpcode::Jz);
            break;
        default: // the address of a variable kept in a variable
            m_code.push_back(I::IndexImmediate(Variable(), Index()));
            // Loads X itself, not the variable it points at, and the next store puts that address
            // into another variable.
            m_code.push_back(I::Load(O::A, O::X));
            m_code.push_back(I::IndexImmediate(Variable(), Index()));
            m_code.push_back(I::Load(O::AtX, O::A));
            break;
        }
    }

    korv::fuzz::FuzzInput& m_in;
    std::vector<MacroInstruction> m_code;
    std::vector<size_t> m_targets;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korv::fuzz::FuzzInput in(data, size);
    korv::MacroProgram program;
    // With 0 to 5 globals and indexes up to 9, many global reads fall outside the area.
    program.globals = in.Byte() % 6;
    program.name = "fuzz";
    program.code = ProgramMaker(in).Make();

    // These limits are small enough that deep calls and stack growth reach them quickly.
    korv::MacroLimits limits;
    limits.maxDepth = 64;
    limits.maxStack = 512;
    limits.maxElements = 4096;
    limits.maxMemory = 4u << 20;
    limits.maxString = 1u << 16;
    korv::MacroMachine machine(program, nullptr, limits);

    // A program that loops is stopped after a moment.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // wait_for with a predicate returns true at once if done was already set before the wait
    // began, so a run that ends quickly is never stopped by mistake.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; }))
            machine.RequestStop();
    });
    const korv::MacroRunResult run = machine.Run();
    {
        // done is set under the mutex before the notify, so the watchdog either sees it in the
        // predicate or is woken by the notify.
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_one();
    // The thread is joined before machine leaves scope, because the lambda holds machine by
    // reference.
    watchdog.join();

    // A run that is stopped must still leave its frames and stack within the limits, and a failed
    // run must carry a message.
    korv::fuzz::Check(run.end != korv::MacroRunEnd::Failed || !run.message.empty());
    korv::fuzz::Check(machine.FrameCount() <= limits.maxDepth);
    korv::fuzz::Check(machine.StackSize() <= limits.maxStack);
    return 0;
}
