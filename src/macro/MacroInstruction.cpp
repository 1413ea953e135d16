#include "macro/MacroInstruction.h"

#include "platform/Format.h"

#include <utility>

namespace korv {

namespace {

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

MacroInstruction MacroInstruction::Load(MacroOperand to, MacroOperand from) {
    MacroInstruction i;
    i.opcode = MacroOpcode::Load;
    i.first = to;
    i.second = from;
    return i;
}

MacroInstruction MacroInstruction::LoadImmediate(MacroOperand to, MacroValue value) {
    MacroInstruction i;
    i.opcode = MacroOpcode::Load;
    i.first = to;
    i.second = MacroOperand::Immediate;
    i.value = std::move(value);
    return i;
}

MacroInstruction MacroInstruction::Index(MacroOperand area, MacroOperand from) {
    MacroInstruction i;
    i.opcode = MacroOpcode::Index;
    i.first = area;
    i.second = from;
    return i;
}

MacroInstruction MacroInstruction::IndexImmediate(MacroOperand area, int32_t index) {
    MacroInstruction i;
    i.opcode = MacroOpcode::Index;
    i.first = area;
    i.second = MacroOperand::Immediate;
    i.a = index;
    return i;
}

MacroInstruction MacroInstruction::Call(int32_t target) {
    MacroInstruction i;
    i.opcode = MacroOpcode::Call;
    i.a = target;
    return i;
}

MacroInstruction MacroInstruction::CallBuiltin(int32_t id, std::string name) {
    MacroInstruction i;
    i.opcode = MacroOpcode::Call;
    i.a = id;
    i.builtin = true;
    i.name = std::move(name);
    return i;
}

MacroInstruction MacroInstruction::Ret() {
    MacroInstruction i;
    i.opcode = MacroOpcode::Ret;
    return i;
}

MacroInstruction MacroInstruction::Eval(MacroOperator op) {
    MacroInstruction i;
    i.opcode = MacroOpcode::Eval;
    i.op = op;
    return i;
}

MacroInstruction MacroInstruction::Jump(MacroOpcode kind, int32_t target) {
    MacroInstruction i;
    i.opcode = kind;
    i.a = target;
    return i;
}

MacroInstruction MacroInstruction::JumpCompare(MacroOpcode kind, int32_t target, MacroValue constant) {
    MacroInstruction i;
    i.opcode = kind;
    i.a = target;
    i.value = std::move(constant);
    return i;
}

MacroInstruction MacroInstruction::PushFrame(int32_t args, int32_t locals) {
    MacroInstruction i;
    i.opcode = MacroOpcode::PushFrm;
    i.a = args;
    i.b = locals;
    return i;
}

MacroInstruction MacroInstruction::PopFrame() {
    MacroInstruction i;
    i.opcode = MacroOpcode::PopFrm;
    return i;
}

MacroInstruction MacroInstruction::Push(MacroOperand reg) {
    MacroInstruction i;
    i.opcode = MacroOpcode::Push;
    i.first = reg;
    return i;
}

MacroInstruction MacroInstruction::Pop(MacroOperand reg) {
    MacroInstruction i;
    i.opcode = MacroOpcode::Pop;
    i.first = reg;
    return i;
}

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
    return "";
}

} // namespace korv
