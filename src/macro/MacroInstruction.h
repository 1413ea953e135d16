// One instruction of the macro machine: what the compiler appends and the machine runs, with its
// one-line text form for listings.
#pragma once

#include "macro/MacroValue.h"

#include <cstdint>
#include <string>

namespace korv {

enum class MacroOpcode : uint8_t {
    Load,
    Index,
    Call,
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
    Pop
};

// Registers and areas. Load moves between A, R, X, (X) (the slot X links to) and an immediate;
// INDEX takes its area from Global, Local, Argument or (X) and its index from A, R, X or an
// immediate; Push and Pop name A, R or X.
enum class MacroOperand : uint8_t { A, R, X, AtX, Immediate, Global, Local, Argument };

// The operators of Eval, numbered as the lexer numbers their tokens.
enum class MacroOperator : uint8_t {
    Star = 23,
    Slash = 24,
    Minus = 25,
    Plus = 26,
    Equal = 35,
    NotEqual = 36,
    LessEqual = 37,
    Less = 38,
    Greater = 39,
    GreaterEqual = 40,
    Not = 43,
    Percent = 44,
    ShiftLeft = 45,
    ShiftRight = 46,
    BitAnd = 47,
    BitOr = 48,
    BitXor = 49,
    Tilde = 50,
    LogicalAnd = 51,
    LogicalOr = 52,
};

// The token's name as Eval's text shows it ("Plus", "LT", "'=='", "&&" …).
const char* MacroOperatorName(MacroOperator op);

struct MacroInstruction {
    MacroOpcode opcode = MacroOpcode::Ret;
    MacroOperand first = MacroOperand::A;   // Load: destination; INDEX: area; Push/Pop: register
    MacroOperand second = MacroOperand::A;  // Load: source; INDEX: where the index comes from
    MacroOperator op = MacroOperator::Plus; // Eval
    int32_t a = 0;        // jump or call target, INDEX immediate, PushFrm argument count, built-in id
    int32_t b = 0;        // PushFrm local count
    bool builtin = false; // Call: `a` is a built-in identifier, `name` its name
    MacroValue value;     // Load immediate; JE/JNE constant
    std::string name;     // Call of a built-in

    static MacroInstruction Load(MacroOperand to, MacroOperand from);
    static MacroInstruction LoadImmediate(MacroOperand to, MacroValue value);
    static MacroInstruction Index(MacroOperand area, MacroOperand from);
    static MacroInstruction IndexImmediate(MacroOperand area, int32_t index);
    static MacroInstruction Call(int32_t target);
    static MacroInstruction CallBuiltin(int32_t id, std::string name);
    static MacroInstruction Ret();
    static MacroInstruction Eval(MacroOperator op);
    static MacroInstruction Jump(MacroOpcode kind, int32_t target); // JMP, JZ, JNZ
    static MacroInstruction JumpCompare(MacroOpcode kind, int32_t target, MacroValue constant); // JE, JNE
    static MacroInstruction PushFrame(int32_t args, int32_t locals);
    static MacroInstruction PopFrame();
    static MacroInstruction Push(MacroOperand reg);
    static MacroInstruction Pop(MacroOperand reg);

    bool IsJump() const { return opcode >= MacroOpcode::Jmp && opcode <= MacroOpcode::Jne; }
    // Jumps and calls of code take their target late, once it is known.
    void SetTarget(int32_t target) { a = target; }

    // The listing's text: "Load    A = #3", "INDEX   X = Local [0]", "JNE     7, A == #2" …
    std::string Text() const;
};

// An immediate as a listing writes it: "'%c'", "#%d", "#%g", a string in quotes with its
// non-printable characters escaped, or "Undefined".
std::string MacroImmediateText(const MacroValue& value);

} // namespace korv
