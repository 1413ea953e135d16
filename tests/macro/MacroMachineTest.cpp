// The macro machine run on programs assembled by hand: instruction texts, operators on every kind
// of value, frames, arrays and references, built-in calls, the stop flag and the limits that end
// a run with a message.
#include "macro/MacroMachine.h"
#include "macro/MacroEval.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace korv {
namespace {

using I = MacroInstruction;
using O = MacroOperand;
using Op = MacroOperator;

// Shorthand for a string value, used throughout the instruction and evaluation tables.
MacroValue Str(const char* s) {
    return MacroValue::String(s);
}

// Joins the kind name and the text so one string checks both. An undefined value reads "UNDEFINED
// Undefined".
std::string Describe(const MacroValue& v) {
    return std::string(MacroKindName(v.Kind())) + " " + v.Text();
}

// Listing forms: immediates carry a '#', chars are quoted, strings are quoted with escapes for
// tabs, quotes and control bytes, and an indirect operand shows as (X). A built-in call lists its
// name, not its number.
TEST(MacroInstructionText, EachInstructionHasItsListingForm) {
    const struct {
        MacroInstruction instruction;
        const char* text;
    } cases[] = {
        {I::LoadImmediate(O::A, MacroValue::Int(3)), "Load    A = #3"},
        {I::LoadImmediate(O::R, MacroValue::Real(2.5)), "Load    R = #2.5"},
        {I::LoadImmediate(O::A, MacroValue::Char('x')), "Load    A = 'x'"},
        {I::LoadImmediate(O::AtX, Str("a\tb\x01\"")), "Load    (X) = \"a\\tb\\x001\"\""},
        {I::Load(O::R, O::A), "Load    R = A"},
        {I::Load(O::AtX, O::A), "Load    (X) = A"},
        {I::Load(O::A, O::AtX), "Load    A = (X)"},
        {I::Load(O::A, O::X), "Load    A = X"},
        {I::IndexImmediate(O::Global, 2), "INDEX   X = Global [2]"},
        {I::IndexImmediate(O::Local, 0), "INDEX   X = Local [0]"},
        {I::IndexImmediate(O::Argument, 1), "INDEX   X = Argument [1]"},
        {I::Index(O::AtX, O::A), "INDEX   X = (X) [A]"},
        {I::IndexImmediate(O::AtX, 4), "INDEX   X = (X) [4]"},
        {I::Call(17), "Call    17"},
        {I::CallBuiltin(39024, "strlen"), "Call    strlen"},
        {I::Ret(), "RET"},
        {I::Eval(Op::Plus), "Eval    Plus"},
        {I::Eval(Op::Less), "Eval    LT"},
        {I::Eval(Op::Equal), "Eval    '=='"},
        {I::Eval(Op::LogicalAnd), "Eval    &&"},
        {I::Jump(MacroOpcode::Jmp, 9), "JMP     9"},
        {I::Jump(MacroOpcode::Jz, 9), "JZ      9"},
        {I::Jump(MacroOpcode::Jnz, 9), "JNZ     9"},
        {I::JumpCompare(MacroOpcode::Je, 5, MacroValue::Int(2)), "JE      5, A == #2"},
        {I::JumpCompare(MacroOpcode::Jne, 5, Str("on")), "JNE     5, A == #\"on\""},
        {I::PushFrame(2, 3), "PushFrm (args=2, locals=3)"},
        {I::PopFrame(), "PopFrm"},
        {I::Push(O::X), "Push    X"},
        {I::Pop(O::R), "Pop     R"},
    };
    // Text() is compared whole, so column padding after the opcode is part of what is checked.
    for (const auto& c : cases)
        EXPECT_EQ(c.instruction.Text(), c.text);
}

// Worked cases: one REAL operand makes the whole operation real. INT32_MAX + 2 wraps to
// -2147483647. Division truncates toward zero, so -7 / 2 = -3 and -7 % 2 = -1. INT32_MIN / -1
// yields INT32_MIN and % gives 0 instead of trapping. Any division by zero gives UNDEFINED. A char
// adds as its code ('A' 65 + 2 = 67). Comparisons return INT 0 or 1. A shift count is taken modulo
// 32, so 7 << 33 is 7 << 1 = 14. -7 >> 1 = -4 keeps the sign.
TEST(MacroEval, OperatorsOnEachKind) {
    const MacroValue i7 = MacroValue::Int(7), i2 = MacroValue::Int(2), i0 = MacroValue::Int(0);
    const MacroValue im7 = MacroValue::Int(-7), r2 = MacroValue::Real(2.0), r0 = MacroValue::Real(0.0);
    const MacroValue cA = MacroValue::Char('A'), cNul = MacroValue::Char('\0'), undef;
    const MacroValue big = MacroValue::Int(INT32_MAX), min = MacroValue::Int(INT32_MIN),
                     m1 = MacroValue::Int(-1);
    // The operands are held by reference, so each row refers to the named values above rather than
    // holding copies.
    const struct {
        Op op;
        const MacroValue& a;
        const MacroValue& r;
        const char* expected;
    } cases[] = {
        {Op::Plus, i7, i2, "INT 9"},
        {Op::Plus, i7, r2, "REAL 9"}, // one REAL operand: added as reals
        {Op::Plus, r2, i7, "REAL 9"},
        {Op::Minus, i2, i7, "INT -5"},
        {Op::Star, i7, r2, "REAL 14"},
        {Op::Plus, big, i2, "INT -2147483647"}, // integers wrap
        {Op::Slash, i7, i2, "INT 3"},
        {Op::Slash, im7, i2, "INT -3"}, // toward zero
        {Op::Percent, im7, i2, "INT -1"},
        {Op::Slash, min, m1, "INT -2147483648"},
        {Op::Percent, min, m1, "INT 0"},
        {Op::Slash, i7, i0, "UNDEFINED Undefined"},
        {Op::Percent, i7, i0, "UNDEFINED Undefined"},
        {Op::Slash, r2, r0, "UNDEFINED Undefined"}, // a REAL divided by zero too
        {Op::Slash, i7, r0, "UNDEFINED Undefined"},
        {Op::Slash, i7, r2, "REAL 3.5"},
        {Op::Percent, r2, i2, "UNDEFINED Undefined"},
        {Op::Plus, cA, i2, "INT 67"},
        {Op::Less, i2, i7, "INT 1"},
        {Op::GreaterEqual, i2, r2, "INT 1"},
        {Op::Less, undef, i7, "UNDEFINED Undefined"},
        {Op::ShiftLeft, i7, MacroValue::Int(33), "INT 14"}, // counts modulo 32
        {Op::ShiftRight, im7, MacroValue::Int(1), "INT -4"},
        {Op::BitXor, i7, i2, "INT 5"},
        {Op::LogicalAnd, i7, i0, "INT 0"},
        {Op::LogicalOr, cNul, i2, "INT 1"},
        {Op::Not, i0, undef, "INT 1"},
        {Op::Tilde, i0, undef, "INT -1"},
        {Op::Minus, Str("a"), i2, "UNDEFINED Undefined"},
    };
    // The memory account that any value MacroEval allocates is charged to; the 1 << 20 passed
    // beside it is the longest string result allowed, well above anything in these cases.
    MacroMemory memory{0, 1 << 20};
    for (const auto& c : cases) {
        MacroValue result;
        // Every row is expected to evaluate; a false return is tested separately when a string
        // result would pass the limit.
        ASSERT_TRUE(MacroEval(c.op, c.a, c.r, &memory, 1 << 20, result));
        EXPECT_EQ(Describe(result), c.expected)
            << MacroOperatorName(c.op) << " " << c.a.Text() << " " << c.r.Text();
    }
}

// "+" joins strings, and "<" orders them by text. Reals compare equal within a tolerance, so 0.1 +
// 0.2 == 0.3 holds. A string compared with an int is UNDEFINED.
TEST(MacroEval, StringsConcatenateAndCompareAsText) {
    MacroMemory memory{0, 1 << 20};
    MacroValue result;
    ASSERT_TRUE(MacroEval(Op::Plus, Str("ab"), Str("cd"), &memory, 100, result));
    EXPECT_EQ(result.AsString(), "abcd");
    // The int on the right has no string form, so AsString gives "" and "ab" comes back unchanged.
    ASSERT_TRUE(MacroEval(Op::Plus, Str("ab"), MacroValue::Int(5), &memory, 100, result));
    EXPECT_EQ(result.AsString(), "ab"); // the right operand as a string: not a string, so empty
    ASSERT_TRUE(MacroEval(Op::Less, Str("b"), Str("a"), &memory, 100, result));
    EXPECT_EQ(Describe(result), "INT 0");
    ASSERT_TRUE(
        MacroEval(Op::Equal, MacroValue::Real(0.1 + 0.2), MacroValue::Real(0.3), &memory, 100, result));
    EXPECT_EQ(Describe(result), "INT 1");
    ASSERT_TRUE(MacroEval(Op::Equal, Str("a"), MacroValue::Int(0), &memory, 100, result));
    EXPECT_EQ(result.Kind(), MacroKind::Undefined);
    // "abc" + "def" would be 6 characters against a limit of 5, so MacroEval returns false and no
    // result is checked.
    EXPECT_FALSE(MacroEval(Op::Plus, Str("abc"), Str("def"), &memory, 5, result));
}

// A char is true when non-zero, while UNDEFINED and any string, even a non-empty one, are false.
TEST(MacroValueConversions, TruthIntegerAndCopies) {
    EXPECT_TRUE(MacroValue::Char('a').IsTrue());
    EXPECT_FALSE(MacroValue::Char('\0').IsTrue());
    EXPECT_FALSE(MacroValue().IsTrue());
    EXPECT_FALSE(Str("x").IsTrue());
    // AsInt truncates toward zero, so -2.9 gives -2.
    EXPECT_EQ(MacroValue::Real(-2.9).AsInt(), -2);
    // Reals beyond the int32 range clamp to INT32_MAX instead of wrapping.
    EXPECT_EQ(MacroValue::Real(1e20).AsInt(), INT32_MAX);
    // A char reads as unsigned, so byte 0xff gives 255, not -1.
    EXPECT_EQ(MacroValue::Char('\xff').AsInt(), 255);
    EXPECT_EQ(MacroValue::Int(3).AsString(), "");
    // An array copy is a copy of its elements.
    MacroMemory memory{0, 1 << 20};
    // The array's storage is charged to this memory account, so arrays need one even in a plain
    // value test.
    MacroValue a = MacroValue::EmptyArray(&memory);
    a.Array()->Resize(2);
    a.Array()->items[1] = MacroValue::Int(5);
    // Copying a value that holds an array copies its elements, so writing through b leaves a's
    // element at 5.
    MacroValue b = a;
    b.Array()->items[1] = MacroValue::Int(6);
    EXPECT_EQ(a.Array()->items[1].IntValue(), 5);
    // The size of a value is fixed at 16 bytes; the memory limits and the array test below reckon
    // in these.
    EXPECT_EQ(sizeof(MacroValue), 16u);
}

// Builds a program whose code starts at index 0, with the given number of global slots and the
// name "test".
MacroProgram Program(std::vector<MacroInstruction> code, int globals = 0) {
    MacroProgram p;
    p.code = std::move(code);
    p.globals = globals;
    p.name = "test";
    return p;
}

// Trace: g0[5] = 1 grows g0 to six elements, 0 to 4 left UNDEFINED. Index -1 points nowhere, so
// the store of 99 is lost and the array does not grow. g0[2] reads UNDEFINED and that is what g1
// receives.
TEST(MacroMachine, ArraysGrowOnStoreAndNegativeIndexesReadUndefined) {
    // g0[5] = 1; A = g0[-1]; g1 = g0[2]
    const MacroProgram p = Program(
        {
            I::IndexImmediate(O::Global, 0),
            I::IndexImmediate(O::AtX, 5),
            I::LoadImmediate(O::AtX, MacroValue::Int(1)),
            I::IndexImmediate(O::Global, 0),
            I::LoadImmediate(O::A, MacroValue::Int(-1)),
            I::Index(O::AtX, O::A),
            I::LoadImmediate(O::AtX, MacroValue::Int(99)), // stores nowhere
            I::IndexImmediate(O::Global, 0),
            I::IndexImmediate(O::AtX, 2),
            I::Load(O::R, O::AtX),
            I::IndexImmediate(O::Global, 1),
            I::Load(O::AtX, O::R),
        },
        2);
    // No host is given, so this run must not reach a built-in call.
    MacroMachine m(p);
    const MacroRunResult run = m.Run();
    EXPECT_EQ(run.end, MacroRunEnd::Finished);
    // Array() gives null when the global holds no array, hence the ASSERT before it is used.
    const MacroArrayBox* a = m.Global(0).Array();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->items.size(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a->items[i].Kind(), MacroKind::Undefined);
    EXPECT_EQ(a->items[5].IntValue(), 1);
    EXPECT_EQ(m.Global(1).Kind(), MacroKind::Undefined);
}

// Trace: the jump skips the body. 1, 2 and 3 are pushed, and PushFrame(3, 1) takes them as
// arguments in push order, so Argument 0 is 1. The body gets 1*100 = 100, pushes it, works out
// 2*10 = 20 into R, pops 100 back into A, and adds 20 then 3 to reach 123. Ret resumes after Call,
// and the result is stored from A.
TEST(MacroMachine, FramesTakeArgumentsInOrderAndCallsReturn) {
    // f(a, b, c) returns a*100 + b*10 + c; the start calls f(1, 2, 3) and stores A in g0.
    const MacroProgram p = Program({
                                       /*0*/ I::Jump(MacroOpcode::Jmp, 17),
                                       /*1*/ I::IndexImmediate(O::Argument, 0),
                                       /*2*/ I::Load(O::A, O::AtX),
                                       /*3*/ I::LoadImmediate(O::R, MacroValue::Int(100)),
                                       /*4*/ I::Eval(Op::Star),
                                       /*5*/ I::Push(O::A),
                                       /*6*/ I::IndexImmediate(O::Argument, 1),
                                       /*7*/ I::Load(O::A, O::AtX),
                                       /*8*/ I::LoadImmediate(O::R, MacroValue::Int(10)),
                                       /*9*/ I::Eval(Op::Star),
                                       /*10*/ I::Load(O::R, O::A),
                                       /*11*/ I::Pop(O::A),
                                       /*12*/ I::Eval(Op::Plus),
                                       /*13*/ I::IndexImmediate(O::Argument, 2),
                                       /*14*/ I::Load(O::R, O::AtX),
                                       /*15*/ I::Eval(Op::Plus),
                                       /*16*/ I::Ret(),
                                       /*17*/ I::LoadImmediate(O::A, MacroValue::Int(1)),
                                       I::Push(O::A),
                                       I::LoadImmediate(O::A, MacroValue::Int(2)),
                                       I::Push(O::A),
                                       I::LoadImmediate(O::A, MacroValue::Int(3)),
                                       I::Push(O::A),
                                       I::PushFrame(3, 1),
                                       I::Call(1),
                                       I::PopFrame(),
                                       I::IndexImmediate(O::Global, 0),
                                       I::Load(O::AtX, O::A),
                                   },
                                   1);
    MacroMachine m(p);
    EXPECT_EQ(m.Run().end, MacroRunEnd::Finished);
    EXPECT_EQ(Describe(m.Global(0)), "INT 123");
    // No frame or stack entry is left: PushFrame used up the three pushed arguments and the body's
    // Push and Pop balance.
    EXPECT_EQ(m.FrameCount(), 0u);
    EXPECT_EQ(m.StackSize(), 0u);
}

TEST(MacroMachine, AJumpIntoTheMiddleOfACommonRunDoesOnlyTheRest) {
    // 0-2 is "Load R = #5; Eval Plus; JZ" as one step; jumping to 1 must add the old R instead.
    const MacroProgram p = Program({
                                       /*0*/ I::LoadImmediate(O::R, MacroValue::Int(5)),
                                       /*1*/ I::Eval(Op::Plus),
                                       /*2*/ I::Jump(MacroOpcode::Jz, 9),
                                       /*3*/ I::IndexImmediate(O::Global, 0),
                                       /*4*/ I::Load(O::AtX, O::A),
                                       /*5*/ I::LoadImmediate(O::A, MacroValue::Int(-1)),
                                       /*6*/ I::LoadImmediate(O::R, MacroValue::Int(1)),
                                       /*7*/ I::Jump(MacroOpcode::Jmp, 1),
                                       /*8*/ I::Ret(),
                                       /*9*/ I::IndexImmediate(O::Global, 1),
                                       /*10*/ I::Load(O::AtX, O::A),
                                   },
                                   2);
    // First pass: A = 0 + 5 -> g0 = 5; then A = -1, R = 1, jump to 1: A = 0, JZ to 9: g1 = 0.
    MacroProgram q = p;
    // Putting A = 0 first makes the first pass add 0 + 5; the original code has nothing set A
    // before that add.
    q.code.insert(q.code.begin(), I::LoadImmediate(O::A, MacroValue::Int(0)));
    // Inserting one instruction moves every other one down by one, so each jump target (held in a)
    // moves too, to keep naming the same instruction. The backward jump then lands on Eval Plus,
    // in the middle of the fused run.
    for (MacroInstruction& in : q.code)
        if (in.IsJump())
            in.SetTarget(in.a + 1);
    MacroMachine m(q);
    EXPECT_EQ(m.Run().end, MacroRunEnd::Finished);
    EXPECT_EQ(Describe(m.Global(0)), "INT 5");
    EXPECT_EQ(Describe(m.Global(1)), "INT 0");
}

TEST(MacroMachine, AReferenceToAFrameThatIsGoneReadsUndefined) {
    // A frame binds global 0 to its local 0, then ends; reading and writing through g0 afterwards
    // reaches nothing, even once a new frame reuses the same slots.
    const MacroProgram p = Program(
        {
            I::PushFrame(0, 1),
            I::IndexImmediate(O::Local, 0),
            I::LoadImmediate(O::AtX, MacroValue::Int(42)),
            I::IndexImmediate(O::Local, 0),
            I::Load(O::A, O::X), // A = the link
            I::IndexImmediate(O::Global, 0),
            I::Load(O::AtX, O::A), // g0 := link to local 0
            I::IndexImmediate(O::Global, 0),
            I::Load(O::R, O::AtX), // R = 42 through the link
            I::PopFrame(),
            I::PushFrame(0, 1),
            I::IndexImmediate(O::Global, 0),
            I::Load(O::A, O::AtX),
            I::LoadImmediate(O::AtX, MacroValue::Int(7)),
            I::IndexImmediate(O::Local, 0),
            I::Load(O::R, O::AtX),
        },
        1);
    // The second frame reuses the slots of the first. Going through g0 must still find nothing:
    // the stale link neither reads 42 nor stores the 7.
    MacroMachine m(p);
    EXPECT_EQ(m.Run().end, MacroRunEnd::Finished);
    // A was loaded through the stale link, so UNDEFINED here shows the link resolves to nothing
    // once its frame is gone.
    EXPECT_EQ(m.A().Kind(), MacroKind::Undefined);
}

TEST(MacroMachine, EmptyStacksAndMissingFramesAreHarmless) {
    // Each instruction hits a missing piece: Pop on an empty stack, Local 3 with no frame, Global
    // 9 with no globals, PopFrame with no frame, then PushFrame with no arguments pushed.
    const MacroProgram p = Program({
        I::Pop(O::A),
        I::IndexImmediate(O::Local, 3),
        I::LoadImmediate(O::AtX, MacroValue::Int(1)),
        I::Load(O::A, O::AtX),
        I::IndexImmediate(O::Global, 9),
        I::LoadImmediate(O::AtX, MacroValue::Int(1)),
        I::PopFrame(),
        I::PushFrame(4, 0), // arguments missing from the stack stay UNDEFINED
        I::Ret(),           // nothing to return to: the run ends
        I::LoadImmediate(O::A, MacroValue::Int(1)),
    });
    MacroMachine m(p);
    EXPECT_EQ(m.Run().end, MacroRunEnd::Finished);
    // Still UNDEFINED because Ret ended the run before the last Load could set A to 1.
    EXPECT_EQ(m.A().Kind(), MacroKind::Undefined);
}

// f pushes a frame and calls itself without returning, so frames grow until the nesting limit ends
// the run.
TEST(MacroMachine, LimitsEndTheRunWithAMessage) {
    // Runaway recursion: f calls f.
    const MacroProgram recursion = Program({I::PushFrame(0, 1), I::Call(0)});
    // RunMacroProgram builds a machine with no host and the default limits, runs it and returns
    // the result.
    MacroRunResult run = RunMacroProgram(recursion);
    EXPECT_EQ(run.end, MacroRunEnd::Failed);
    // Only part of the message is matched, so wording around the limit may change without breaking
    // this check.
    EXPECT_NE(run.message.find("nest deeper than 100000"), std::string::npos) << run.message;

    // An index of two billion.
    const MacroProgram index =
        Program({I::IndexImmediate(O::Global, 0), I::IndexImmediate(O::AtX, 2000000000),
                 I::LoadImmediate(O::AtX, MacroValue::Int(1))},
                1);
    run = RunMacroProgram(index);
    EXPECT_EQ(run.end, MacroRunEnd::Failed);
    // Growing an array to index 2000000000 is refused before any storage is allocated, because the
    // index exceeds the 16777216-element limit.
    EXPECT_EQ(run.message, "Array index 2000000000 is beyond the limit of 16777216 elements");

    // A string doubled forty times: A = "ab"; loop: R = A; A = A + R.
    const MacroProgram doubling = Program({I::LoadImmediate(O::A, Str("ab")), I::Load(O::R, O::A),
                                           I::Eval(Op::Plus), I::Jump(MacroOpcode::Jmp, 1)});
    // "ab" doubles on each pass, to 4, 8, 16 and so on, so the 67108864-character limit ends the
    // run long before forty doublings.
    run = RunMacroProgram(doubling);
    EXPECT_EQ(run.end, MacroRunEnd::Failed);
    EXPECT_EQ(run.message, "A string would be longer than 67108864 characters");

    // Pushing without end.
    run = RunMacroProgram(Program({I::Push(O::A), I::Jump(MacroOpcode::Jmp, 0)}));
    EXPECT_EQ(run.end, MacroRunEnd::Failed);
    // The loop pushes A on each pass without popping, so the stack passes one million values.
    EXPECT_EQ(run.message, "The value stack holds more than 1000000 values");

    // Many arrays of a million elements each, kept in the elements of one array.
    const MacroProgram arrays = Program(
        {
            I::IndexImmediate(O::Global, 1),
            I::LoadImmediate(O::AtX, MacroValue::Int(0)),
            /*2*/ I::IndexImmediate(O::Global, 1),
            I::Load(O::A, O::AtX),
            I::LoadImmediate(O::R, MacroValue::Int(1)),
            I::Eval(Op::Plus),
            I::Load(O::AtX, O::A), // g1 = g1 + 1
            I::IndexImmediate(O::Global, 0),
            I::Index(O::AtX, O::A),
            I::IndexImmediate(O::AtX, 1000000),
            I::LoadImmediate(O::AtX, MacroValue::Int(1)), // g0[g1][1000000] = 1
            I::Jump(MacroOpcode::Jmp, 2),
        },
        2);
    MacroLimits small;
    // 64u << 20 is 67108864 bytes. Each inner array of 1000001 values at 16 bytes is about 16 MB,
    // so only a few fit before the limit.
    small.maxMemory = 64u << 20;
    // The constructor takes the program, an optional host (none here) and the limits.
    MacroMachine m(arrays, nullptr, small);
    run = m.Run();
    EXPECT_EQ(run.end, MacroRunEnd::Failed);
    EXPECT_EQ(run.message, "The macro needs more than 64 MB of memory");
    // The allocation that would cross the limit is not charged, so the recorded use stays at or
    // under it.
    EXPECT_LE(m.Memory().used, small.maxMemory);
}

TEST(MacroMachine, StopFlagEndsEveryKindOfEndlessLoopFromAnotherThread) {
    const MacroValue zero = MacroValue::Int(0);
    // Each loop takes a different path back to its start: a plain jump, a conditional jump, a
    // return, and fused steps outside and inside a frame. The stop check has to be reached on
    // every one of them.
    const std::vector<std::vector<MacroInstruction>> loops = {
        {I::Jump(MacroOpcode::Jmp, 0)},
        {I::LoadImmediate(O::A, zero), I::Jump(MacroOpcode::Jz, 0)},
        {I::LoadImmediate(O::A, zero), I::Push(O::A), I::Ret()}, // returns to its own start
        // i = i + 1 and back: one fused step whose way on is a jump back.
        {I::IndexImmediate(O::Global, 0), I::LoadImmediate(O::AtX, zero), I::IndexImmediate(O::Global, 0),
         I::Load(O::A, O::AtX), I::LoadImmediate(O::R, MacroValue::Int(1)), I::Eval(Op::Plus),
         I::Load(O::AtX, O::A), I::Jump(MacroOpcode::Jmp, 2)},
        // In a frame: s = s + i, then i = i + 0 and i < 5 as one step jumping back.
        {I::PushFrame(0, 2),
         I::IndexImmediate(O::Local, 0),
         I::LoadImmediate(O::AtX, zero),
         I::IndexImmediate(O::Local, 1),
         I::LoadImmediate(O::AtX, zero),
         I::IndexImmediate(O::Local, 0),
         I::Load(O::A, O::AtX),
         I::IndexImmediate(O::Local, 1),
         I::Load(O::R, O::AtX),
         I::Eval(Op::Plus),
         I::IndexImmediate(O::Local, 0),
         I::Load(O::AtX, O::A),
         I::IndexImmediate(O::Local, 1),
         I::Load(O::A, O::AtX),
         I::LoadImmediate(O::R, zero),
         I::Eval(Op::Plus),
         I::Load(O::AtX, O::A),
         I::IndexImmediate(O::Local, 1),
         I::Load(O::A, O::AtX),
         I::LoadImmediate(O::R, MacroValue::Int(5)),
         I::Eval(Op::Less),
         I::Jump(MacroOpcode::Jz, 23),
         I::Jump(MacroOpcode::Jmp, 5)},
    };
    // In the frame loop i is never increased (i + 0), so i < 5 always holds. Jz 23 would leave the
    // 23-instruction code, but that branch is never taken.
    for (size_t i = 0; i < loops.size(); ++i) {
        SCOPED_TRACE(i);
        const MacroProgram loop = Program(loops[i], 1);
        MacroMachine m(loop);
        // The lambda holds m by reference, so the thread is joined before m goes out of scope at
        // the end of the iteration.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m.RequestStop();
        });
        const MacroRunResult run = m.Run();
        stopper.join();
        EXPECT_EQ(run.end, MacroRunEnd::Stopped);
        // A positive step count shows the run did work before the stop ended it.
        EXPECT_GT(run.steps, 0u);
    }
}

TEST(MacroMachine, RegistersReadAfterACommonRunHoldWhatItsInstructionsLeft) {
    // "i < 5; JZ" runs as one step: on both of its ways R, and X on the jump, are read after it.
    for (const int i : {3, 9}) {
        SCOPED_TRACE(i);
        // For i = 3: 3 < 5 gives A = 1 and no jump, g1 gets R = 5, and g0 keeps 3. For i = 9: A =
        // 0, the jump to 10 stores R = 5 into g0 through the X set at 2, and g1 stays UNDEFINED.
        const MacroProgram p =
            Program({
                        /*0*/ I::IndexImmediate(O::Global, 0),
                        /*1*/ I::LoadImmediate(O::AtX, MacroValue::Int(i)),
                        /*2*/ I::IndexImmediate(O::Global, 0),
                        /*3*/ I::Load(O::A, O::AtX),
                        /*4*/ I::LoadImmediate(O::R, MacroValue::Int(5)),
                        /*5*/ I::Eval(Op::Less),
                        /*6*/ I::Jump(MacroOpcode::Jz, 10),
                        /*7*/ I::IndexImmediate(O::Global, 1),
                        /*8*/ I::Load(O::AtX, O::R), // g1 = R
                        /*9*/ I::Jump(MacroOpcode::Jmp, 11),
                        /*10*/ I::Load(O::AtX, O::R), // through the X the test left: g0 = R
                    },
                    2);
        MacroMachine m(p);
        EXPECT_EQ(m.Run().end, MacroRunEnd::Finished);
        EXPECT_EQ(Describe(m.Global(0)), i < 5 ? "INT 3" : "INT 5");
        EXPECT_EQ(Describe(m.Global(1)), i < 5 ? "INT 5" : "UNDEFINED Undefined");
        EXPECT_EQ(Describe(m.A()), i < 5 ? "INT 1" : "INT 0"); // what the run leaves
    }

    // A loop whose step (i = i + 1) and test (i < 4) run as one; R is read after the loop.
    const MacroValue zero = MacroValue::Int(0);
    // The loop runs four times, so g0 goes 0 to 4 and g1 gains 10 each time, reaching 40. On
    // leaving, the failed test left A = 0 and R = 4, the limit, which g2 receives before R is
    // overwritten with A.
    const MacroProgram loop = Program({
                                          /*0*/ I::IndexImmediate(O::Global, 0),
                                          /*1*/ I::LoadImmediate(O::AtX, zero),
                                          /*2*/ I::IndexImmediate(O::Global, 1),
                                          /*3*/ I::LoadImmediate(O::AtX, zero),
                                          /*4*/ I::IndexImmediate(O::Global, 0),
                                          /*5*/ I::Load(O::A, O::AtX),
                                          /*6*/ I::LoadImmediate(O::R, MacroValue::Int(4)),
                                          /*7*/ I::Eval(Op::Less),
                                          /*8*/ I::Jump(MacroOpcode::Jz, 20),
                                          /*9*/ I::IndexImmediate(O::Global, 1),
                                          /*10*/ I::Load(O::A, O::AtX),
                                          /*11*/ I::LoadImmediate(O::R, MacroValue::Int(10)),
                                          /*12*/ I::Eval(Op::Plus),
                                          /*13*/ I::Load(O::AtX, O::A), // g1 = g1 + 10
                                          /*14*/ I::IndexImmediate(O::Global, 0),
                                          /*15*/ I::Load(O::A, O::AtX),
                                          /*16*/ I::LoadImmediate(O::R, MacroValue::Int(1)),
                                          /*17*/ I::Eval(Op::Plus),
                                          /*18*/ I::Load(O::AtX, O::A), // g0 = g0 + 1
                                          /*19*/ I::Jump(MacroOpcode::Jmp, 4),
                                          /*20*/ I::IndexImmediate(O::Global, 2),
                                          /*21*/ I::Load(O::AtX, O::R), // g2 = R, the test's limit
                                          /*22*/ I::Load(O::R, O::A),
                                      },
                                      3);
    MacroMachine m(loop);
    EXPECT_EQ(m.Run().end, MacroRunEnd::Finished);
    EXPECT_EQ(Describe(m.Global(0)), "INT 4");
    EXPECT_EQ(Describe(m.Global(1)), "INT 40");
    EXPECT_EQ(Describe(m.Global(2)), "INT 4");
    EXPECT_EQ(Describe(m.A()), "INT 0");
}

// Trace: the frame holds Argument 0 = 10. The caller sets X to it, computes A = 10 - 1 = 9, and
// pushes 9 as the callee's argument. The callee never indexes its own arguments: it reads the
// caller's X, getting 10 into g1, and the caller's R = 1 into g0.
TEST(MacroMachine, RegistersSetBeforeACallAreSeenByTheCalledCode) {
    // "n - 1" runs as one step before the call; the called code reads the R and the X it left.
    const MacroProgram p = Program({
                                       /*0*/ I::Jump(MacroOpcode::Jmp, 10),
                                       /*1*/ I::Load(O::A, O::AtX), // the caller's argument 0, through X
                                       /*2*/ I::Push(O::A),
                                       /*3*/ I::Load(O::A, O::R),
                                       /*4*/ I::IndexImmediate(O::Global, 0),
                                       /*5*/ I::Load(O::AtX, O::A), // g0 = R
                                       /*6*/ I::Pop(O::A),
                                       /*7*/ I::IndexImmediate(O::Global, 1),
                                       /*8*/ I::Load(O::AtX, O::A), // g1 = (X)
                                       /*9*/ I::Ret(),
                                       /*10*/ I::LoadImmediate(O::A, MacroValue::Int(10)),
                                       /*11*/ I::Push(O::A),
                                       /*12*/ I::PushFrame(1, 0),
                                       /*13*/ I::IndexImmediate(O::Argument, 0),
                                       /*14*/ I::Load(O::A, O::AtX),
                                       /*15*/ I::LoadImmediate(O::R, MacroValue::Int(1)),
                                       /*16*/ I::Eval(Op::Minus),
                                       /*17*/ I::Push(O::A),
                                       /*18*/ I::PushFrame(1, 0),
                                       /*19*/ I::Call(1),
                                       /*20*/ I::PopFrame(),
                                       /*21*/ I::PopFrame(),
                                   },
                                   2);
    MacroMachine m(p);
    EXPECT_EQ(m.Run().end, MacroRunEnd::Finished);
    EXPECT_EQ(Describe(m.Global(0)), "INT 1");
    EXPECT_EQ(Describe(m.Global(1)), "INT 10");
}

// Argument[k] += 1; g0 = g0 + Argument[k]; g1 = Argument[k] - 100; Global[20] += 1 (there is no
// global 20): each runs as one integer step where its slots exist.
std::vector<MacroInstruction> IntegerSteps(int k) {
    // The last four steps work on Global 20. With the eight globals the tests give, that slot does
    // not exist: the read is UNDEFINED and the store goes nowhere.
    const auto one = MacroValue::Int(1);
    return {
        I::IndexImmediate(O::Argument, k),
        I::Load(O::A, O::AtX),
        I::LoadImmediate(O::R, one),
        I::Eval(Op::Plus),
        I::Load(O::AtX, O::A),
        I::IndexImmediate(O::Global, 0),
        I::Load(O::A, O::AtX),
        I::IndexImmediate(O::Argument, k),
        I::Load(O::R, O::AtX),
        I::Eval(Op::Plus),
        I::IndexImmediate(O::Global, 0),
        I::Load(O::AtX, O::A),
        I::IndexImmediate(O::Argument, k),
        I::Load(O::A, O::AtX),
        I::LoadImmediate(O::R, MacroValue::Int(100)),
        I::Eval(Op::Minus),
        I::IndexImmediate(O::Global, 1),
        I::Load(O::AtX, O::A),
        I::IndexImmediate(O::Global, 20),
        I::Load(O::A, O::AtX),
        I::LoadImmediate(O::R, one),
        I::Eval(Op::Plus),
        I::Load(O::AtX, O::A),
    };
}

// Appends "to = from" for two variables.
void Copy(std::vector<MacroInstruction>& code, O fromArea, int from, O toArea, int to) {
    code.push_back(I::IndexImmediate(fromArea, from));
    code.push_back(I::Load(O::A, O::AtX));
    code.push_back(I::IndexImmediate(toArea, to));
    code.push_back(I::Load(O::AtX, O::A));
}

// Appends "area[index] = value" with an integer constant.
void Set(std::vector<MacroInstruction>& code, O area, int index, int value) {
    code.push_back(I::IndexImmediate(area, index));
    code.push_back(I::LoadImmediate(O::AtX, MacroValue::Int(value)));
}

TEST(MacroMachine, IntegerStepsTouchOnlyTheSlotsTheirFrameHas) {
    // The same code on Argument[2] runs in a frame of three arguments, where the slot exists, and in
    // one of one argument and two locals, where it does not: there it reads UNDEFINED and stores
    // nowhere, and the locals just past the argument keep their values.
    std::vector<MacroInstruction> code = {I::Jump(MacroOpcode::Jmp, 0)};
    const std::vector<MacroInstruction> body = IntegerSteps(2);
    code.insert(code.end(), body.begin(), body.end());
    code.push_back(I::Ret());
    // Now points past the body's Ret, at the main code that follows.
    code[0] = I::Jump(MacroOpcode::Jmp, static_cast<int>(code.size()));
    Set(code, O::Global, 0, 0);
    for (const int v : {1, 2, 3}) {
        code.push_back(I::LoadImmediate(O::A, MacroValue::Int(v)));
        code.push_back(I::Push(O::A));
    }
    // First call: Argument 2 is 3, becomes 4, g0 = 0 + 4 = 4, and g1 = 4 - 100 = -96. Both are
    // copied to g5 and g2 before the second call overwrites them.
    code.push_back(I::PushFrame(3, 0));
    code.push_back(I::Call(1));
    code.push_back(I::PopFrame());
    Copy(code, O::Global, 0, O::Global, 5);
    Copy(code, O::Global, 1, O::Global, 2);
    code.push_back(I::LoadImmediate(O::A, MacroValue::Int(7)));
    code.push_back(I::Push(O::A));
    // Second call: one argument and two locals. Argument 2 is past the one argument, so g0 = 4 +
    // UNDEFINED and g1 = UNDEFINED - 100 both become UNDEFINED, and locals 50 and 51 must survive.
    code.push_back(I::PushFrame(1, 2));
    Set(code, O::Local, 0, 50);
    Set(code, O::Local, 1, 51);
    code.push_back(I::Call(1));
    Copy(code, O::Local, 0, O::Global, 3);
    Copy(code, O::Local, 1, O::Global, 4);
    code.push_back(I::PopFrame());
    // Eight globals cover g0 to g5; Global 20 used by the steps stays outside them.
    const MacroProgram p = Program(code, 8);
    MacroMachine m(p);
    EXPECT_EQ(m.Run().end, MacroRunEnd::Finished);
    EXPECT_EQ(Describe(m.Global(5)), "INT 4");   // 0 + (3 + 1)
    EXPECT_EQ(Describe(m.Global(2)), "INT -96"); // 4 - 100
    EXPECT_EQ(Describe(m.Global(0)), "UNDEFINED Undefined");
    EXPECT_EQ(Describe(m.Global(1)), "UNDEFINED Undefined");
    EXPECT_EQ(Describe(m.Global(3)), "INT 50");
    EXPECT_EQ(Describe(m.Global(4)), "INT 51");

    // More frame shapes than the machine keeps tables for: frame k has k arguments and one local;
    // the code works on Argument[k - 1] (there) and on Argument[k] (where the local lies: not there).
    std::vector<MacroInstruction> many;
    // g3 totals the incremented arguments. It starts at 0 because adding to UNDEFINED would give
    // UNDEFINED.
    Set(many, O::Global, 3, 0);
    int expected = 0;
    // Frame k has Argument[k - 1] = k, and the steps raise it to k + 1. Argument[k] is past the
    // arguments and is left alone. So g3 ends at the sum of k + 1 for k = 1..40, which is 820 + 40
    // = 860.
    for (int k = 1; k <= 40; ++k) {
        many.push_back(I::PushFrame(k, 1));
        Set(many, O::Argument, k - 1, k);
        Set(many, O::Local, 0, 1000);
        for (const int slot : {k - 1, k}) {
            const std::vector<MacroInstruction> steps = IntegerSteps(slot);
            many.insert(many.end(), steps.begin(), steps.end());
        }
        // g3 = g3 + Argument[k - 1]; g2 = the local
        many.push_back(I::IndexImmediate(O::Global, 3));
        many.push_back(I::Load(O::A, O::AtX));
        many.push_back(I::IndexImmediate(O::Argument, k - 1));
        many.push_back(I::Load(O::R, O::AtX));
        many.push_back(I::Eval(Op::Plus));
        many.push_back(I::IndexImmediate(O::Global, 3));
        many.push_back(I::Load(O::AtX, O::A));
        // The local is copied out before PopFrame so the check after the frame can see whether a
        // step wrote into it.
        Copy(many, O::Local, 0, O::Global, 2);
        many.push_back(I::PopFrame());
        many.push_back(I::IndexImmediate(O::Global, 2));
        many.push_back(I::Load(O::A, O::AtX));
        many.push_back(I::LoadImmediate(O::R, MacroValue::Int(1000)));
        many.push_back(I::Eval(Op::Equal));
        // A target far past the code ends the run as Finished, so a changed local shows up as a
        // short g3 and a g2 other than 1000.
        many.push_back(I::Jump(MacroOpcode::Jz, 1000000)); // a local was changed: the run ends here
        expected += k + 1;
    }
    const MacroProgram q = Program(many, 8);
    MacroMachine shapes(q);
    EXPECT_EQ(shapes.Run().end, MacroRunEnd::Finished);
    EXPECT_EQ(Describe(shapes.Global(2)), "INT 1000");
    EXPECT_EQ(shapes.Global(3).AsInt(), expected);
}

// Records each built-in name called. strlen returns the length of its first argument's string
// form, AppExit asks for a stop, FileSaveAs sets an error, and any other name returns nothing. It
// matches on the name and ignores the number.
class RecordingHost : public MacroBuiltinHost {
public:
    void CallBuiltin(MacroBuiltinCall& call) override {
        names.push_back(call.name);
        if (call.name == "strlen") {
            // A missing argument or a non-string gives 0, since AsString of a non-string is empty.
            call.result =
                MacroValue::Int(static_cast<int32_t>(call.args.empty() ? 0 : call.args[0].AsString().size()));
            // hasResult must be set or the result is ignored and A keeps its old value, as the
            // GetTitle call shows.
            call.hasResult = true;
        } else if (call.name == "AppExit") {
            call.stop = true;
        } else if (call.name == "FileSaveAs") {
            call.error = "File error while running macro 'test'\nFile 'x': 'denied'";
        }
    }
    std::vector<std::string> names;
};

TEST(MacroMachine, BuiltinsGetTheFrameArgumentsAndCanStopOrFailTheRun) {
    // Trace: strlen("hello") puts 5 in A, GetTitle leaves A at 5, and g0 receives 5. AppExit then
    // stops the run, so the final Load A = 0 never runs and A still holds 5.
    const MacroProgram p = Program(
        {
            I::LoadImmediate(O::A, Str("hello")), I::Push(O::A), I::PushFrame(1, 0),
            I::CallBuiltin(39024, "strlen"), I::PopFrame(), I::PushFrame(0, 0),
            I::CallBuiltin(39014, "GetTitle"), // no result: A is left as it is
            I::PopFrame(), I::IndexImmediate(O::Global, 0), I::Load(O::AtX, O::A), I::PushFrame(0, 0),
            I::CallBuiltin(39005, "AppExit"), I::LoadImmediate(O::A, MacroValue::Int(0)), // never runs
        },
        1);
    RecordingHost host;
    MacroMachine m(p, &host);
    EXPECT_EQ(m.Run().end, MacroRunEnd::Stopped);
    EXPECT_EQ(Describe(m.Global(0)), "INT 5");
    EXPECT_EQ(Describe(m.A()), "INT 5");
    EXPECT_EQ(host.names, (std::vector<std::string>{"strlen", "GetTitle", "AppExit"}));

    // The host's error fails the run; its text becomes the run's message unchanged, and the Load
    // after the call never runs.
    const MacroProgram failing = Program({I::PushFrame(0, 0), I::CallBuiltin(39004, "FileSaveAs"),
                                          I::LoadImmediate(O::A, MacroValue::Int(1))});
    MacroMachine f(failing, &host);
    const MacroRunResult run = f.Run();
    EXPECT_EQ(run.end, MacroRunEnd::Failed);
    EXPECT_EQ(run.message, "File error while running macro 'test'\nFile 'x': 'denied'");
    // UNDEFINED because nothing set A before the failing call, and the Load after it was skipped.
    EXPECT_EQ(f.A().Kind(), MacroKind::Undefined);

    // Without a layer for the built-ins the run ends and says which one was missing.
    EXPECT_EQ(RunMacroProgram(failing).message, "The built-in function 'FileSaveAs' is not available here");
}

// Each AppExit requests a stop, and the pause hook decides whether the run goes on from the
// instruction after the call.
TEST(MacroMachine, APauseGoesOnWhereTheRunStopped) {
    // for (g0 = 0; g0 < 100; g0++) AppExit(); with a pause hook that lets the run go on.
    const MacroProgram p = Program({
                                       /*0*/ I::IndexImmediate(O::Global, 0),
                                       /*1*/ I::LoadImmediate(O::AtX, MacroValue::Int(0)),
                                       /*2*/ I::IndexImmediate(O::Global, 0),
                                       /*3*/ I::Load(O::A, O::AtX),
                                       /*4*/ I::LoadImmediate(O::R, MacroValue::Int(100)),
                                       /*5*/ I::Eval(Op::Less),
                                       /*6*/ I::Jump(MacroOpcode::Jz, 16),
                                       /*7*/ I::PushFrame(0, 0),
                                       /*8*/ I::CallBuiltin(39005, "AppExit"),
                                       /*9*/ I::PopFrame(),
                                       /*10*/ I::IndexImmediate(O::Global, 0),
                                       /*11*/ I::Load(O::A, O::AtX),
                                       /*12*/ I::LoadImmediate(O::R, MacroValue::Int(1)),
                                       /*13*/ I::Eval(Op::Plus),
                                       /*14*/ I::Load(O::AtX, O::A),
                                       /*15*/ I::Jump(MacroOpcode::Jmp, 2),
                                   },
                                   1);
    // With 1000 allowed the hook returns true for all 100 calls and the loop completes. With 10,
    // the tenth call makes ++pauses < 10 false, so the run stops while g0 is still 9.
    for (const int allowed : {1000, 10}) {
        SCOPED_TRACE(allowed);
        // A fresh host per pass keeps the recorded names of the two runs apart.
        RecordingHost host;
        MacroMachine m(p, &host);
        int pauses = 0;
        m.SetPauseHook([&] { return ++pauses < allowed; });
        const MacroRunResult run = m.Run();
        if (allowed == 1000) {
            EXPECT_EQ(run.end, MacroRunEnd::Finished);
            EXPECT_EQ(pauses, 100);
            EXPECT_EQ(Describe(m.Global(0)), "INT 100");
        } else {
            EXPECT_EQ(run.end, MacroRunEnd::Stopped); // the tenth stop ends it after its call
            EXPECT_EQ(pauses, 10);
            EXPECT_EQ(Describe(m.Global(0)), "INT 9");
        }
    }
}

// Each check sends a wrong branch to 99, past the end, which finishes the run with g0 still
// UNDEFINED. So g0 = 1 proves every branch went the right way: 2.000001 counts as equal to 2, a
// NUL char is false, 'a' is true, and the string "on" equals "on".
TEST(MacroMachine, JumpsOnConstantsAndTruth) {
    // A = 'c'; JNE 4 when A != 2 ... each taken branch adds a digit to g0.
    const MacroProgram p = Program(
        {
            /*0*/ I::LoadImmediate(O::A, MacroValue::Real(2.000001)),
            /*1*/ I::JumpCompare(MacroOpcode::Jne, 99, MacroValue::Int(2)), // equal within 1e-05: no jump
            /*2*/ I::LoadImmediate(O::A, MacroValue::Char('\0')),
            /*3*/ I::Jump(MacroOpcode::Jnz, 99), // a NUL char is false
            /*4*/ I::LoadImmediate(O::A, MacroValue::Char('a')),
            /*5*/ I::Jump(MacroOpcode::Jz, 99), // a non-zero char is true
            /*6*/ I::LoadImmediate(O::A, Str("on")),
            /*7*/ I::JumpCompare(MacroOpcode::Je, 9, Str("on")),
            /*8*/ I::Jump(MacroOpcode::Jmp, 99),
            /*9*/ I::IndexImmediate(O::Global, 0),
            /*10*/ I::LoadImmediate(O::AtX, MacroValue::Int(1)),
        },
        1);
    MacroMachine m(p);
    EXPECT_EQ(m.Run().end, MacroRunEnd::Finished);
    EXPECT_EQ(Describe(m.Global(0)), "INT 1");
}

} // namespace
} // namespace korv
