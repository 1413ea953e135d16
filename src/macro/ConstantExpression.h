// The constant integer expressions of #if and #elif: 32-bit signed decimal numbers, ( ), unary
// ! - +, then * / % (truncating toward zero), + -, and the relations == != <= < > >= on one
// level, each level left to right. No names, no characters, no strings.
#pragma once

#include <cstdint>
#include <string_view>

namespace korv {

enum class ConstantExpressionResult {
    Ok,
    Invalid,        // not an expression
    DivideByZero,   // a right operand of 0 for / or %
    TrailingTokens, // a complete expression followed by more
};

// Evaluates `text`; `value` is set only when the result is Ok. Arithmetic wraps at 32 bits and
// nesting deeper than kMaxConstantExpressionDepth is Invalid.
ConstantExpressionResult EvaluateConstantExpression(std::string_view text, int32_t& value);

inline constexpr int kMaxConstantExpressionDepth = 256;

} // namespace korv
