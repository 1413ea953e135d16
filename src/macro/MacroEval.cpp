/*
 * Evaluates the macro machine's binary and unary operators on MacroValue operands, setting result
 * and returning whether the run may go on. Char and Int count as integers, and a Real operand
 * makes arithmetic and comparison real. Integer arithmetic is done in 64 bits and wrapped to 32.
 * Unaccepted kinds and zero divisors give the empty MacroValue(), and only an over-long
 * concatenation returns false.
 */
#include "macro/MacroEval.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace korv {

namespace {

// Char and Int both qualify for %, shifts, bitwise, logical and unary operators.
bool IsInteger(const MacroValue& v) {
    return v.Kind() == MacroKind::Char || v.Kind() == MacroKind::Int;
}
bool EitherReal(const MacroValue& a, const MacroValue& b) {
    return a.Kind() == MacroKind::Real || b.Kind() == MacroKind::Real;
}

// Keeps the low 32 bits by passing through unsigned types. For example, 2147483647 + 1 computed in
// 64 bits becomes -2147483648.
int32_t Wrap(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// Three-way comparison of two numbers or two strings; false when they do not compare.
bool Compare(const MacroValue& a, const MacroValue& b, int& order, bool& equal) {
    if (a.IsNumber() && b.IsNumber()) {
        if (EitherReal(a, b)) {
            const double x = a.AsReal(), y = b.AsReal();
            // Equality allows a 1e-05 tolerance but order is exact, and Less and Greater test
            // !equal first, so 1.0 and 1.000001 are neither less nor greater.
            equal = std::fabs(x - y) < 1e-05;
            order = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            const int32_t x = a.AsInt(), y = b.AsInt();
            equal = x == y;
            order = x < y ? -1 : (x > y ? 1 : 0);
        }
        return true;
    }
    if (a.Kind() == MacroKind::String && b.Kind() == MacroKind::String) {
        const int c = a.AsString().compare(b.AsString());
        order = c < 0 ? -1 : (c > 0 ? 1 : 0);
        equal = c == 0;
        return true;
    }
    // A number against a string, or any other kinds, do not compare.
    return false;
}

} // namespace

bool MacroEval(MacroOperator op, const MacroValue& a, const MacroValue& r, MacroMemory* memory,
               size_t maxString, MacroValue& result) {
    using Op = MacroOperator;
    switch (op) {
    case Op::Plus:
        // Only the left operand's kind selects concatenation; the right operand's kind is not
        // checked here.
        if (a.Kind() == MacroKind::String) {
            const std::string& left = a.AsString();
            const std::string& right = r.AsString();
            // Checked before building, so an over-long string is never made; the empty result and
            // false end the run.
            if (left.size() + right.size() > maxString) {
                result = MacroValue();
                return false;
            }
            result = MacroValue::String(left + right, memory);
            return true;
        }
        // A non-string left operand falls through to numeric addition.
        [[fallthrough]];
    case Op::Minus:
    case Op::Star:
        if (!a.IsNumber() || !r.IsNumber()) {
            result = MacroValue();
        } else if (EitherReal(a, r)) {
            const double x = a.AsReal(), y = r.AsReal();
            result = MacroValue::Real(op == Op::Plus ? x + y : (op == Op::Minus ? x - y : x * y));
        } else {
            // Widening makes the 32-bit sum, difference or product exact before Wrap. For example,
            // 65536 * 65536 = 4294967296 wraps to 0.
            const int64_t x = a.AsInt(), y = r.AsInt();
            result = MacroValue::Int(Wrap(op == Op::Plus ? x + y : (op == Op::Minus ? x - y : x * y)));
        }
        return true;
    case Op::Slash:
        if (!a.IsNumber() || !r.IsNumber()) {
            result = MacroValue();
        } else if (EitherReal(a, r)) {
            const double y = r.AsReal();
            // Real division by exactly 0.0 gives the empty value rather than an infinity.
            result = y == 0.0 ? MacroValue() : MacroValue::Real(a.AsReal() / y);
        } else {
            const int64_t x = a.AsInt(), y = r.AsInt();
            // Done in 64 bits, so -2147483648 / -1 gives 2147483648, which Wrap turns back into
            // -2147483648.
            result = y == 0 ? MacroValue() : MacroValue::Int(Wrap(x / y)); // truncates toward zero
        }
        return true;
    case Op::Percent:
        // Reals are not accepted by %, and a zero divisor gives the empty value.
        if (!IsInteger(a) || !IsInteger(r) || r.AsInt() == 0) {
            result = MacroValue();
        } else {
            const int64_t x = a.AsInt(), y = r.AsInt();
            result = MacroValue::Int(Wrap(x % y)); // the sign of the dividend, as in C
        }
        return true;
    case Op::Equal:
    case Op::NotEqual:
    case Op::Less:
    case Op::LessEqual:
    case Op::Greater:
    case Op::GreaterEqual: {
        int order = 0;
        bool equal = false;
        // Incomparable operands give the empty value but still let the run continue.
        if (!Compare(a, r, order, equal)) {
            result = MacroValue();
            return true;
        }
        bool truth = false;
        switch (op) {
        case Op::Equal:
            truth = equal;
            break;
        case Op::NotEqual:
            truth = !equal;
            break;
        case Op::Less:
            truth = !equal && order < 0;
            break;
        case Op::LessEqual:
            truth = equal || order < 0;
            break;
        case Op::Greater:
            truth = !equal && order > 0;
            break;
        default:
            truth = equal || order > 0;
            break;
        }
        result = MacroValue::Int(truth ? 1 : 0);
        return true;
    }
    case Op::ShiftLeft:
    case Op::ShiftRight:
    case Op::BitAnd:
    case Op::BitOr:
    case Op::BitXor:
    case Op::LogicalAnd:
    case Op::LogicalOr: {
        if (!IsInteger(a) || !IsInteger(r)) {
            result = MacroValue();
            return true;
        }
        const int32_t x = a.AsInt(), y = r.AsInt();
        const uint32_t ux = static_cast<uint32_t>(x);
        // The count is taken modulo 32 from its unsigned form, so -1 shifts by 31 and 33 by 1.
        const unsigned count = static_cast<uint32_t>(y) % 32;
        int32_t v = 0;
        switch (op) {
        case Op::ShiftLeft:
            // Shifting the unsigned form keeps bits moved into the sign position defined.
            v = static_cast<int32_t>(ux << count);
            break;
        case Op::ShiftRight:
            v = x >> count;
            break;
        case Op::BitAnd:
            v = x & y;
            break;
        case Op::BitOr:
            v = x | y;
            break;
        case Op::BitXor:
            v = x ^ y;
            break;
        case Op::LogicalAnd:
            // Both operands are already evaluated here; the result is only ever 1 or 0.
            v = (x != 0 && y != 0) ? 1 : 0;
            break;
        default:
            v = (x != 0 || y != 0) ? 1 : 0;
            break;
        }
        result = MacroValue::Int(v);
        return true;
    }
    // Unary operators read only a. Not gives 1 for zero and 0 otherwise, and Tilde flips every
    // bit, so ~0 is -1.
    case Op::Not:
    case Op::Tilde:
        if (!IsInteger(a))
            result = MacroValue();
        else
            result = MacroValue::Int(op == Op::Not ? (a.AsInt() == 0 ? 1 : 0) : ~a.AsInt());
        return true;
    }
    // Any operator not handled above gives the empty value and lets the run continue.
    result = MacroValue();
    return true;
}

} // namespace korv
