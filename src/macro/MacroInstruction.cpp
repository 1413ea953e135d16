/*
 * Builds macro machine instructions and writes each as one line of a listing. Every named
 * constructor starts from Make, which fills the opcode and operand slots and leaves the rest at
 * defaults, then sets the one field its instruction needs. Text reads those same fields back,
 * using RegisterText, MacroOperatorName and MacroImmediateText for the pieces.
 */
#include "macro/MacroInstruction.h"

#include "platform/Format.h"

#include <utility>

namespace korv {

namespace {

// Immediate has no register name and, like any value outside the enum, gives '?'; Text prints
// immediates through MacroImmediateText or the index in `a` instead.
const char* RegisterText(MacroOperand operand) {
    switch (operand) {
    case MacroOperand::A:
        return "A";
    case MacroOperand::R:
        return "R";
    case MacroOperand::X:
        return "X";
    case MacroOperand::AtX:
        return "(X)";
    case MacroOperand::Global:
        return "Global";
    case MacroOperand::Local:
        return "Local";
    case MacroOperand::Argument:
        return "Argument";
    case MacroOperand::Immediate:
        break;
    }
    return "?";
}

// Bytes 0x20 to 0x7e are copied as they are; the eight controls get letter escapes, the escape
// character becoming \e; every other byte gets \x and three hex digits, so byte 0 is \x000 and
// 0xff is \x0ff.
std::string EscapedString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
            continue;
        }
        static const char kControls[] = "\a\b\x1b\f\n\r\t\v";
        static const char kLetters[] = "abefnrtv";
        bool named = false;
        // Only the first 8 entries are searched, so the arrays' terminating NUL never matches and
        // a NUL byte falls through to the hex form.
        for (int i = 0; i < 8; ++i) {
            if (c == static_cast<unsigned char>(kControls[i])) {
                out += '\\';
                out += kLetters[i];
                named = true;
                break;
            }
        }
        if (!named)
            out += StrFormat("\\x%03x", c);
    }
    out += '"';
    return out;
}

} // namespace

// A value outside the enumerators falls out of the switch to the '*** UNKNOWN ***' text.
const char* MacroOperatorName(MacroOperator op) {
    switch (op) {
    case MacroOperator::Star:
        return "Star";
    case MacroOperator::Slash:
        return "Slash";
    case MacroOperator::Minus:
        return "Minus";
    case MacroOperator::Plus:
        return "Plus";
    case MacroOperator::Equal:
        return "'=='";
    case MacroOperator::NotEqual:
        return "'!='";
    case MacroOperator::LessEqual:
        return "LE";
    case MacroOperator::Less:
        return "LT";
    case MacroOperator::Greater:
        return "GT";
    case MacroOperator::GreaterEqual:
        return "GE";
    case MacroOperator::Not:
        return "!";
    case MacroOperator::Percent:
        return "%";
    case MacroOperator::ShiftLeft:
        return "<<";
    case MacroOperator::ShiftRight:
        return ">>";
    case MacroOperator::BitAnd:
        return "&";
    case MacroOperator::BitOr:
        return "|";
    case MacroOperator::BitXor:
        return "^";
    case MacroOperator::Tilde:
        return "~";
    case MacroOperator::LogicalAnd:
        return "&&";
    case MacroOperator::LogicalOr:
        return "||";
    }
    return "*** UNKNOWN ***";
}

// %g keeps six significant digits, so a real 0.1234567 lists as #0.123457; kinds other than the
// four named use the value's own Text.
std::string MacroImmediateText(const MacroValue& value) {
    switch (value.Kind()) {
    case MacroKind::Char:
        return StrFormat("'%c'", value.CharValue());
    case MacroKind::Int:
        return StrFormat("#%d", value.IntValue());
    case MacroKind::Real:
        return StrFormat("#%g", value.RealValue());
    case MacroKind::String:
        return EscapedString(value.AsString());
    default:
        return value.Text();
    }
}

namespace {

// An instruction with its operands; the constructors below name them.
MacroInstruction Make(MacroOpcode opcode, MacroOperand first = MacroOperand::A,
                      MacroOperand second = MacroOperand::A, int32_t a = 0, int32_t b = 0) {
    // Fields a constructor does not name stay A, A, 0 and 0, with value and name default-built.
    MacroInstruction i;
    i.opcode = opcode;
    i.first = first;
    i.second = second;
    i.a = a;
    i.b = b;
    return i;
}

} // namespace

MacroInstruction MacroInstruction::Load(MacroOperand to, MacroOperand from) {
    return Make(MacroOpcode::Load, to, from);
}

MacroInstruction MacroInstruction::LoadImmediate(MacroOperand to, MacroValue value) {
    // Immediate in `second` is what tells Text that the source is `value`.
    MacroInstruction i = Make(MacroOpcode::Load, to, MacroOperand::Immediate);
    i.value = std::move(value);
    return i;
}

MacroInstruction MacroInstruction::Index(MacroOperand area, MacroOperand from) {
    return Make(MacroOpcode::Index, area, from);
}

// The index is kept in `a`, which Text prints when `second` is Immediate.
MacroInstruction MacroInstruction::IndexImmediate(MacroOperand area, int32_t index) {
    return Make(MacroOpcode::Index, area, MacroOperand::Immediate, index);
}

MacroInstruction MacroInstruction::Call(int32_t target) {
    return Make(MacroOpcode::Call, MacroOperand::A, MacroOperand::A, target);
}

// Reuses Call, so the id sits in `a`; the flag makes Text show the name instead of the number.
MacroInstruction MacroInstruction::CallBuiltin(int32_t id, std::string name) {
    MacroInstruction i = Call(id);
    i.builtin = true;
    i.name = std::move(name);
    return i;
}

MacroInstruction MacroInstruction::Ret() {
    return Make(MacroOpcode::Ret);
}

MacroInstruction MacroInstruction::Eval(MacroOperator op) {
    MacroInstruction i = Make(MacroOpcode::Eval);
    i.op = op;
    return i;
}

// `kind` becomes the opcode as given and the target goes in `a`, where SetTarget can patch it once
// the target is known.
MacroInstruction MacroInstruction::Jump(MacroOpcode kind, int32_t target) {
    return Make(kind, MacroOperand::A, MacroOperand::A, target);
}

MacroInstruction MacroInstruction::JumpCompare(MacroOpcode kind, int32_t target, MacroValue constant) {
    MacroInstruction i = Jump(kind, target);
    i.value = std::move(constant);
    return i;
}

// Argument count in `a`, local count in `b`.
MacroInstruction MacroInstruction::PushFrame(int32_t args, int32_t locals) {
    return Make(MacroOpcode::PushFrm, MacroOperand::A, MacroOperand::A, args, locals);
}

MacroInstruction MacroInstruction::PopFrame() {
    return Make(MacroOpcode::PopFrm);
}

MacroInstruction MacroInstruction::Push(MacroOperand reg) {
    return Make(MacroOpcode::Push, reg);
}

MacroInstruction MacroInstruction::Pop(MacroOperand reg) {
    return Make(MacroOpcode::Pop, reg);
}

// Mnemonics are padded to eight columns: a Load of the integer 3 into A reads 'Load    A = #3',
// and JZ to 7 pads 'JZ ' with five more spaces, giving 'JZ      7'.
std::string MacroInstruction::Text() const {
    switch (opcode) {
    case MacroOpcode::Load: {
        std::string text = StrFormat("Load    %s = ", RegisterText(first));
        text += second == MacroOperand::Immediate ? MacroImmediateText(value) : RegisterText(second);
        return text;
    }
    case MacroOpcode::Index: {
        std::string text =
            StrFormat("INDEX   X = %s [", first == MacroOperand::AtX ? "(X)" : RegisterText(first));
        text += second == MacroOperand::Immediate ? StrFormat("%d", a) : RegisterText(second);
        return text + "]";
    }
    case MacroOpcode::Call:
        return builtin ? StrFormat("Call    %s", name.c_str()) : StrFormat("Call    %d", a);
    case MacroOpcode::Ret:
        return "RET";
    case MacroOpcode::Eval:
        return StrFormat("Eval    %s", MacroOperatorName(op));
    case MacroOpcode::Jmp:
        return StrFormat("JMP     %d", a);
    case MacroOpcode::Jz:
        return StrFormat("%s     %d", "JZ ", a);
    case MacroOpcode::Jnz:
        return StrFormat("%s     %d", "JNZ", a);
    case MacroOpcode::Je:
        return StrFormat("%s     %d", "JE ", a) + ", A == #" + value.Text();
    case MacroOpcode::Jne:
        return StrFormat("%s     %d", "JNE", a) + ", A == #" + value.Text();
    case MacroOpcode::PushFrm:
        return StrFormat("PushFrm (args=%d, locals=%d)", a, b);
    case MacroOpcode::PopFrm:
        return "PopFrm";
    case MacroOpcode::Push:
        return StrFormat("Push    %s", RegisterText(first));
    case MacroOpcode::Pop:
        return StrFormat("Pop     %s", RegisterText(first));
    }
    // Reached only by an opcode value outside the enumerators.
    return "";
}

} // namespace korv
