/*
 * Evaluates #if and #elif integer expressions by recursive descent: Relation calls Additive, which
 * calls Multiplicative, which calls Unary, and Unary calls Relation again for a parenthesised
 * part. The evaluator walks one string view with a single cursor and skips blanks before each
 * token. It keeps the first failure in a sticky result that every loop checks, so parsing winds
 * down once anything has gone wrong. Run reads one expression, then sorts what is left over into
 * invalid text or trailing tokens.
 */
#include "macro/ConstantExpression.h"

#include <limits>

namespace korv {

namespace {

class Evaluator {
public:
    explicit Evaluator(std::string_view text) : m_text(text) {}

    ConstantExpressionResult Run(int32_t& value) {
        int32_t result = Relation();
        if (m_result != ConstantExpressionResult::Ok)
            return m_result;
        SkipSpace();
        // What follows a complete expression is "more tokens" only when it could be part of
        // one; a name, a literal or an operator of the language such as && makes it invalid.
        if (m_text.find_first_not_of("0123456789()!+-*/%=<> \t\r\v\f", m_pos) != std::string_view::npos)
            return ConstantExpressionResult::Invalid;
        // Only allowed characters remain here, as in "1 2" or "3 = 4", so the expression ended
        // early and the rest counts as trailing tokens.
        if (m_pos < m_text.size())
            return ConstantExpressionResult::TrailingTokens;
        value = result;
        return ConstantExpressionResult::Ok;
    }

private:
    // Keeps the low 32 bits of a 64-bit result as a two's-complement int32_t.
    static int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

    // A newline is not skipped, so one in the text is left for Run's character check, which
    // reports it as invalid.
    void SkipSpace() {
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' ||
                m_text[m_pos] == '\v' || m_text[m_pos] == '\f'))
            ++m_pos;
    }
    // The next character after white space, not taken.
    char Peek() {
        SkipSpace();
        return m_pos < m_text.size() ? m_text[m_pos] : '\0';
    }
    // Reads the character right after the one Peek returned, without skipping blanks, so "<=" must
    // be written with no blank inside it.
    char PeekSecond() const { return m_pos + 1 < m_text.size() ? m_text[m_pos + 1] : '\0'; }
    // Keeps only the first failure; later calls leave it unchanged.
    void Fail(ConstantExpressionResult result) {
        if (m_result == ConstantExpressionResult::Ok)
            m_result = result;
    }
    bool Failed() const { return m_result != ConstantExpressionResult::Ok; }

    int32_t Relation() {
        int32_t left = Additive();
        while (!Failed()) {
            const char c = Peek();
            const char d = PeekSecond();
            int op = 0; // 1 ==, 2 !=, 3 <=, 4 <, 5 >, 6 >=
            // Two-character operators are tested before their one-character prefixes, so "<=" is
            // never read as "<" then "="; a lone "=" or "!" ends the loop and is left for Run to
            // report as trailing.
            if (c == '=' && d == '=')
                op = 1;
            else if (c == '!' && d == '=')
                op = 2;
            else if (c == '<' && d == '=')
                op = 3;
            else if (c == '<')
                op = 4;
            else if (c == '>' && d == '=')
                op = 6;
            else if (c == '>')
                op = 5;
            else
                break;
            m_pos += (op == 4 || op == 5) ? 1 : 2;
            const int32_t right = Additive();
            // Each relation gives 1 or 0, which can feed the next: 3 < 2 < 1 is (3 < 2) < 1, that
            // is 0 < 1, giving 1.
            switch (op) {
            case 1:
                left = left == right;
                break;
            case 2:
                left = left != right;
                break;
            case 3:
                left = left <= right;
                break;
            case 4:
                left = left < right;
                break;
            case 5:
                left = left > right;
                break;
            default:
                left = left >= right;
                break;
            }
        }
        return left;
    }

    int32_t Additive() {
        int32_t left = Multiplicative();
        while (!Failed()) {
            const char c = Peek();
            if (c != '+' && c != '-')
                break;
            ++m_pos;
            const int32_t right = Multiplicative();
            // Computed in 64 bits so the sum cannot overflow, then wrapped: 2147483647 + 1 gives
            // -2147483648.
            left = Wrap(c == '+' ? int64_t{left} + right : int64_t{left} - right);
        }
        return left;
    }

    int32_t Multiplicative() {
        int32_t left = Unary();
        while (!Failed()) {
            const char c = Peek();
            if (c != '*' && c != '/' && c != '%')
                break;
            ++m_pos;
            const int32_t right = Unary();
            // Stops before dividing when the right operand failed, so nothing is computed from a
            // failed operand.
            if (Failed())
                break;
            if (c == '*') {
                // Product in 64 bits, then wrapped: 65536 * 65536 is 4294967296, whose low 32 bits
                // give 0.
                left = Wrap(int64_t{left} * right);
            } else if (right == 0) {
                Fail(ConstantExpressionResult::DivideByZero);
            } else if (left == std::numeric_limits<int32_t>::min() && right == -1) {
                left = c == '/' ? left : 0; // the one quotient that does not fit wraps
            } else {
                // For example, -7 / 2 is -3 and -7 % 2 is -1.
                left = c == '/' ? left / right : left % right; // both truncate toward zero
            }
        }
        return left;
    }

    int32_t Unary() {
        // Every parenthesis and every prefix operator adds a nested Unary call, so "((((" or
        // "----" deeper than the limit fails instead of exhausting the stack.
        if (++m_depth > kMaxConstantExpressionDepth) {
            Fail(ConstantExpressionResult::Invalid);
            return 0;
        }
        int32_t value = 0;
        const char c = Peek();
        if (c >= '0' && c <= '9') {
            // Digits gather in an unsigned 32-bit number that wraps modulo 2^32; 2147483648
            // becomes -2147483648 when cast, so "-2147483648" evaluates to itself.
            uint32_t number = 0;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
                number = number * 10u + static_cast<uint32_t>(m_text[m_pos++] - '0');
            value = static_cast<int32_t>(number);
        } else if (c == '(') {
            ++m_pos;
            value = Relation();
            // A missing closing parenthesis, or a failure inside it, makes the expression fail;
            // the inner failure, being first, is the one kept.
            if (!Failed() && Peek() == ')')
                ++m_pos;
            else
                Fail(ConstantExpressionResult::Invalid);
        } else if (c == '!' || c == '-' || c == '+') {
            ++m_pos;
            const int32_t operand = Unary();
            // "!" gives 1 for zero and 0 for anything else; "-" negates in 64 bits and wraps; "+"
            // returns its operand unchanged.
            value = c == '!' ? (operand == 0 ? 1 : 0) : c == '-' ? Wrap(-int64_t{operand}) : operand;
        } else {
            // Anything else where an operand is due, including the end of the text, is Invalid.
            Fail(ConstantExpressionResult::Invalid);
        }
        --m_depth;
        return value;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    int m_depth = 0;
    ConstantExpressionResult m_result = ConstantExpressionResult::Ok;
};

} // namespace

// Each call uses a fresh evaluator, so no position, depth or failure carries over from one
// expression to the next.
ConstantExpressionResult EvaluateConstantExpression(std::string_view text, int32_t& value) {
    return Evaluator(text).Run(value);
}

} // namespace korv
