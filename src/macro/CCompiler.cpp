/*
 * Compiles the source of a small C-like macro language in one pass, by recursive descent, into a
 * MacroProgram. The program's instructions work on the registers A, R and X, a stack, and slots of
 * global, local and argument storage. The constructor fills the global scope with the built-in
 * types, the TEXTPOS and TEXTRANGE records, false and true, the "@macro" method and the builtins;
 * Compile may then be called once. Code is emitted through m_out as parsing goes, into
 * m_globalCode for global initialisers; calls to methods not yet compiled are queued and patched
 * by Finish, which also appends the global code and the call of the macro body. Errors are
 * recovered from by skipping to follow sets of tokens.
 */
#include "macro/CCompiler.h"

#include "macro/MacroBuiltins.h"
#include "platform/Format.h"

#include <cstdio>
#include <utility>

namespace korv {

namespace {

using T = TokenType;
using I = MacroInstruction;
using O = MacroOperand;

// Error numbers of our own: nesting beyond what the compiler follows.
constexpr int kErrorNesting = 4046;

// True for the tokens that can begin an operand; Call uses it to spot a missing comma between
// arguments.
bool StartsExpression(TokenType t) {
    switch (t) {
    case T::Identifier:
    case T::Number:
    case T::String:
    case T::Char:
    case T::LParen:
    case T::Minus:
    case T::Plus:
    case T::Not:
    case T::Tilde:
        return true;
    default:
        return false;
    }
}

// Maps an operator token to its operator by numeric value alone, so each operator's MacroOperator
// value must equal its TokenType value.
MacroOperator OperatorOf(TokenType t) {
    return static_cast<MacroOperator>(static_cast<int>(t));
}

// Matches the single instruction a constant leaves: A loaded with an immediate value. The peephole
// rewrites check for it before they change or fold code.
bool IsLoadImmediateA(const MacroInstruction& in) {
    return in.opcode == MacroOpcode::Load && in.first == O::A && in.second == O::Immediate;
}

// Matches the first step of every variable access as EmitVariableIndex emits it: X set to a fixed
// slot of global, local or argument storage.
bool IsVariableIndex(const MacroInstruction& in) {
    return in.opcode == MacroOpcode::Index && in.second == O::Immediate &&
           (in.first == O::Global || in.first == O::Local || in.first == O::Argument);
}

} // namespace

// Counts the nesting of statements, expressions and brace lists, so that no source can take the
// compiler's own stack.
class NestingGuard {
public:
    // Counts up on construction and down on destruction, so every return path of the parser
    // unwinds the count. The check comes after counting, so depth kMaxNesting + 1 is the first one
    // refused.
    NestingGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~NestingGuard() { --m_depth; }
    bool TooDeep() const { return m_depth > CCompiler::kMaxNesting; }

private:
    int& m_depth;
};

// source is copied into m_source, the log and the lexer. The global scope must exist before the
// first NewType, which declares into the innermost scope. The builtins come last because their
// signatures name types by text, which TypeFromName resolves against the types declared above.
CCompiler::CCompiler(std::string source, std::string listingPath, std::string errorFile,
                     CCompilerOptions options)
    : m_source(source), m_options(options), m_log(source, std::move(errorFile), options.pane),
      m_lexer(source, m_log, std::move(listingPath), options.preprocessor) {
    m_scopes.emplace_back();
    m_void = NewType("void", MacroTypeForm::Scalar);
    m_bool = NewType("bool", MacroTypeForm::Scalar);
    m_char = NewType("char", MacroTypeForm::Scalar);
    m_int = NewType("int", MacroTypeForm::Scalar);
    m_double = NewType("double", MacroTypeForm::Scalar);
    m_string = NewType("string", MacroTypeForm::Scalar);
    MacroType* pos = NewType("TEXTPOS", MacroTypeForm::Record);
    // Members carry their position as index, which VariablePath and BraceList use as the slot
    // step: line is 0 and col is 1.
    pos->members = {{"line", m_int, 0}, {"col", m_int, 1}};
    MacroType* range = NewType("TEXTRANGE", MacroTypeForm::Record);
    range->members = {{"start", pos, 0}, {"end", pos, 1}};
    for (const char* name : {"false", "true"}) {
        MacroSymbol* c = NewSymbol(name, MacroSymbolKind::Constant);
        c->type = m_int;
        // Both are int constants, told apart by the first letter: "true" gives 1 and "false" gives
        // 0.
        c->value = MacroValue::Int(name[0] == 't' ? 1 : 0);
        Declare(c);
    }
    // Stands for the body of the macro definition. MacroDefinition records its address and local
    // count, and Finish emits the call of it.
    m_macro = NewSymbol("@macro", MacroSymbolKind::Method);
    m_macro->type = m_void;
    Declare(m_macro);
    DeclareBuiltins();
}

CCompiler::~CCompiler() = default;

// ---------------------------------------------------------------------------------------------
// Tokens and messages.

void CCompiler::Next() {
    // Error tokens are reported and skipped, so the parser never sees one; a number the lexer
    // attached a message to is reported but still returned. m_tokenCount grows by one per token,
    // and the parse loops compare it to make sure each pass consumes something.
    for (;;) {
        m_tok = m_lexer.NextToken();
        ++m_tokenCount;
        if (m_tok.type == T::Error) {
            Error(3000, m_tok.text);
            continue;
        }
        if (m_tok.type == T::Number && m_tok.hasMessage)
            Error(3000, m_tok.text);
        return;
    }
}

std::string CCompiler::Spell(const Token& t) const {
    switch (t.type) {
    case T::Identifier:
    case T::Number:
    case T::String:
    case T::Char:
        return t.text;
    case T::Eof:
        return TokenName(t.type);
    default:
        // Tokens from T::Macro through T::Goto are spelt with their source text; the others fall
        // back to TokenSpelling.
        if (t.type >= T::Macro && t.type <= T::Goto)
            return t.text;
        return TokenSpelling(t.type);
    }
}

// A TokenSet is a bitset indexed by each TokenType's numeric value.
CCompiler::TokenSet CCompiler::Set(std::initializer_list<TokenType> types) {
    TokenSet set;
    for (TokenType t : types)
        set.set(static_cast<size_t>(t));
    return set;
}

// Used as extra recovery points after a case label, so that a missing ':' is skipped only up to
// the first token of the next statement.
CCompiler::TokenSet CCompiler::StatementStart() {
    return Set({T::If, T::While, T::Do, T::For, T::Switch, T::Break, T::Continue, T::Return, T::LCurly,
                T::Semicolon, T::Identifier, T::Struct, T::Class});
}

void CCompiler::SkipTo(const TokenSet& set) {
    // Never passes Eof, so every recovery ends.
    while (!Is(T::Eof) && !In(set, Tok()))
        Next();
}

// On a mismatch, reports once, then skips to t or to a follow token; if t turns up it is consumed
// and true is returned. In "x = 1 2;" the missing ';' is reported, "2" is skipped and the ';'
// accepted. Returns false only when it stopped at another follow token or at Eof.
bool CCompiler::Expect(TokenType t, int error, const TokenSet& follow, const std::string& text) {
    if (Is(t)) {
        Next();
        return true;
    }
    Error(error, text);
    TokenSet stop = follow;
    stop.set(static_cast<size_t>(t));
    SkipTo(stop);
    if (Is(t)) {
        Next();
        return true;
    }
    return false;
}

void CCompiler::Error(int number, const std::string& text) {
    // Messages carry the position of the current token, which may already be past the construct
    // they are about.
    m_log.Error(m_tok.file, m_tok.line, number, text);
}

void CCompiler::Warning(int number, const std::string& text) {
    m_log.Warning(m_tok.file, m_tok.line, number, text);
}

// ---------------------------------------------------------------------------------------------
// Symbols and types.

MacroSymbol* CCompiler::NewSymbol(const std::string& name, MacroSymbolKind kind) {
    // The new symbol is not yet visible; Declare adds it to a scope.
    MacroSymbol& s = m_symbols.emplace_back();
    s.name = name;
    s.kind = kind;
    return &s;
}

MacroSymbol* CCompiler::Lookup(const std::string& name) const {
    // Searches from the innermost scope outward, so an inner name hides an outer one.
    for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope) {
        auto found = scope->names.find(name);
        if (found != scope->names.end())
            return found->second;
    }
    return nullptr;
}

MacroSymbol* CCompiler::LookupInner(const std::string& name) const {
    // Searches only the innermost scope, to find redeclarations; shadowing an outer name is not
    // one.
    auto found = m_scopes.back().names.find(name);
    return found == m_scopes.back().names.end() ? nullptr : found->second;
}

void CCompiler::Declare(MacroSymbol* symbol) {
    MacroScope& scope = m_scopes.back();
    // A name already in this scope is replaced in the map but stays in order. Symbols declared
    // while only the global scope exists are also listed by kind for GlobalIndex and the map file;
    // constants are not listed.
    scope.names[symbol->name] = symbol;
    scope.order.push_back(symbol);
    if (m_scopes.size() > 1)
        return;
    switch (symbol->kind) {
    case MacroSymbolKind::Type:
        m_globalTypes.push_back(symbol);
        break;
    case MacroSymbolKind::Variable:
        m_globalVariables.push_back(symbol);
        break;
    case MacroSymbolKind::Method:
        m_methods.push_back(symbol);
        break;
    case MacroSymbolKind::Constant:
        break;
    }
}

void CCompiler::ReportNesting() {
    // Reports only the first time, so one deep construct gives one message however far it
    // recurses.
    if (!m_nestingReported)
        Error(kErrorNesting, StrFormat("Nested more than %d levels deep", kMaxNesting));
    m_nestingReported = true;
}

MacroSymbol* CCompiler::DeclareUndeclared() {
    // Declares the name as an int in the current scope after reporting it, so later uses of the
    // same name are not reported again. It gets a local slot inside a method and a global one
    // otherwise.
    Error(4005, StrFormat("Undeclared identifier '%s'", m_tok.text.c_str()));
    MacroSymbol* v = NewSymbol(m_tok.text, MacroSymbolKind::Variable);
    v->type = m_int;
    v->storage = m_method ? MacroStorage::Local : MacroStorage::Global;
    v->index = m_method ? NewLocal() : m_globals++;
    Declare(v);
    return v;
}

void CCompiler::PushScope() {
    m_scopes.emplace_back();
}

void CCompiler::PopScope() {
    // The global scope is never removed, so an unbalanced pop cannot empty m_scopes.
    if (m_scopes.size() > 1)
        m_scopes.pop_back();
}

MacroType* CCompiler::NewType(const std::string& name, MacroTypeForm form) {
    MacroType& t = m_types.emplace_back();
    t.name = name;
    t.form = form;
    MacroSymbol* s = NewSymbol(name, MacroSymbolKind::Type);
    s->type = &t;
    Declare(s);
    return &t;
}

// One array type exists per element type, cached in element->arrayOf. Its first creation moves the
// inner scopes aside so that NewType declares it in the global scope, then puts them back in the
// same order. int, for example, gets "@Array_int" wherever int[] first appears.
MacroType* CCompiler::ArrayOf(MacroType* element) {
    if (!element)
        return nullptr;
    if (!element->arrayOf) {
        // Array types are global and shared, wherever they are first used.
        std::vector<MacroScope> inner(std::make_move_iterator(m_scopes.begin() + 1),
                                      std::make_move_iterator(m_scopes.end()));
        m_scopes.resize(1);
        MacroType* t = NewType("@Array_" + element->name, MacroTypeForm::Array);
        t->element = element;
        element->arrayOf = t;
        for (MacroScope& s : inner)
            m_scopes.push_back(std::move(s));
    }
    return element->arrayOf;
}

MacroType* CCompiler::TypeFromName(const std::string& name) const {
    // Gives null for an unknown or non-type name; DeclareBuiltins then leaves that type null, and
    // Convert does not check a null type.
    MacroSymbol* s = Lookup(name);
    return s && s->kind == MacroSymbolKind::Type ? s->type : nullptr;
}

bool CCompiler::IsTypeName(const Token& t) const {
    if (t.type != T::Identifier)
        return false;
    MacroSymbol* s = Lookup(t.text);
    return s && s->kind == MacroSymbolKind::Type;
}

void CCompiler::DeclareBuiltins() {
    // Each signature's parameter text loses its first and last characters, is split at commas and
    // trimmed. "..." marks varargs; in any other item the first word is the type name and the
    // rest, if any, the parameter name. So "(int a, string b, ...)" gives two parameters plus
    // varargs. Items of only spaces are skipped.
    for (const MacroBuiltinSignature& b : MacroBuiltinSignatures()) {
        MacroSymbol* m = NewSymbol(b.name, MacroSymbolKind::Method);
        m->type = TypeFromName(b.returns);
        m->builtin = b.id;
        std::string list = b.parameters;
        if (list.size() >= 2)
            list = list.substr(1, list.size() - 2);
        size_t start = 0;
        while (start < list.size()) {
            size_t comma = list.find(',', start);
            if (comma == std::string::npos)
                comma = list.size();
            std::string item = list.substr(start, comma - start);
            start = comma + 1;
            const size_t first = item.find_first_not_of(' ');
            if (first == std::string::npos)
                continue;
            item = item.substr(first, item.find_last_not_of(' ') - first + 1);
            if (item == "...") {
                m->varargs = true;
                continue;
            }
            const size_t blank = item.find(' ');
            MacroParameter p;
            p.type = TypeFromName(item.substr(0, blank));
            if (blank != std::string::npos)
                p.name = item.substr(blank + 1);
            m->parameters.push_back(p);
        }
        Declare(m);
    }
}

// ---------------------------------------------------------------------------------------------
// Code.

int CCompiler::Emit(MacroInstruction instruction) {
    // Returns the new instruction's index, which jumps and calls keep so they can be patched
    // later.
    m_out->push_back(std::move(instruction));
    return Here() - 1;
}

void CCompiler::EmitVariableIndex(const MacroSymbol* v) {
    const O area = v->storage == MacroStorage::Global  ? O::Global
                   : v->storage == MacroStorage::Local ? O::Local
                                                       : O::Argument;
    Emit(I::IndexImmediate(area, v->index));
}

void CCompiler::EmitStoreUndefined(const MacroSymbol* v) {
    EmitVariableIndex(v);
    // Writes MacroValue() into the variable's slot: X is set by EmitVariableIndex, then the value
    // is written through AtX.
    Emit(I::LoadImmediate(O::AtX, MacroValue()));
}

int CCompiler::NewLocal() {
    // Slots are counted per method; MacroDefinition and MethodDeclaration reset the count and
    // store it as the method's locals.
    return m_locals++;
}

// ---------------------------------------------------------------------------------------------
// Program, declarations.

std::unique_ptr<MacroProgram> CCompiler::Compile() {
    // A second call returns null. Instruction 0 is a jump with no target yet, which Finish points
    // at the start-up code. Null also comes back when any error was logged, after the summary.
    if (m_compiled)
        return nullptr;
    m_compiled = true;
    Emit(I::Jump(MacroOpcode::Jmp, -1));
    Next();
    Program();
    Finish();
    if (m_log.Errors() != 0) {
        m_log.Summary();
        return nullptr;
    }
    return std::move(m_program);
}

void CCompiler::Program() {
    const TokenSet follow = Set({T::Macro, T::Struct, T::Class, T::Identifier, T::Eof});
    while (!Is(T::Eof)) {
        const uint64_t before = m_tokenCount;
        if (Is(T::Macro)) {
            MacroDefinition(follow);
        } else if (Is(T::Struct) || Is(T::Class)) {
            ClassDeclaration(follow);
        } else if (Is(T::Identifier)) {
            GlobalDeclaration(follow);
        } else {
            Error(4021);
            Next();
            SkipTo(follow);
        }
        // A top-level construct that consumed no token would repeat forever, so one token is
        // skipped instead.
        if (m_tokenCount == before)
            Next();
    }
    if (!m_seenMacro)
        Error(4000, "'macro' keyword expected");
}

void CCompiler::MacroDefinition(const TokenSet& follow) {
    // A second definition is reported but still compiled for its errors. Its code is emitted, but
    // only the first definition's address and locals are recorded.
    const bool second = m_seenMacro;
    if (second)
        Error(4024);
    m_seenMacro = true;
    Next();
    const TokenSet body = follow | Set({T::LCurly, T::LParen, T::RParen});
    if (Is(T::Identifier))
        Next();
    else
        Error(4022);
    Expect(T::LParen, 4002, body);
    Expect(T::RParen, 4003, body);
    m_method = m_macro;
    m_locals = 0;
    // The address is taken before any of the body's code, since it is where the macro starts.
    const int address = Here();
    PushScope();
    Statements(follow);
    PopScope();
    Emit(I::Ret());
    if (!second) {
        m_macro->address = address;
        m_macro->locals = m_locals;
    }
    m_method = nullptr;
}

MacroType* CCompiler::TypeName(const TokenSet& follow) {
    // On any error int is returned, so the declaration goes on.
    if (!Is(T::Identifier)) {
        Error(4022);
        SkipTo(follow);
        return m_int;
    }
    MacroSymbol* s = Lookup(m_tok.text);
    const std::string name = m_tok.text;
    Next();
    if (!s) {
        Error(4035, StrFormat("Undefined type '%s'", name.c_str()));
        return m_int;
    }
    if (s->kind != MacroSymbolKind::Type) {
        Error(4036, StrFormat("'%s' is not a type", name.c_str()));
        return m_int;
    }
    return s->type;
}

void CCompiler::GlobalDeclaration(const TokenSet& follow) {
    // A leading identifier that names nothing is reported, given the next global slot, and the
    // line is then read as a declaration of type int. A type name starts a declaration: "&" begins
    // a list of references, a name followed by "(" a method, any other name variables. Any other
    // symbol kind skips to the end of the declaration.
    const TokenSet stop = follow | Set({T::Semicolon});
    MacroSymbol* s = Lookup(m_tok.text);
    MacroType* type = m_int;
    if (!s) {
        Error(4005, StrFormat("Undeclared identifier '%s'", m_tok.text.c_str()));
        MacroSymbol* v = NewSymbol(m_tok.text, MacroSymbolKind::Variable);
        v->type = m_int;
        v->index = m_globals++;
        Declare(v);
    } else if (s->kind == MacroSymbolKind::Type) {
        type = s->type;
    } else {
        Error(4016, StrFormat("Unexpected token '%s'", m_tok.text.c_str()));
        Next();
        SkipTo(stop);
        if (Is(T::Semicolon))
            Next();
        return;
    }
    Next();
    if (Is(T::Ampersand)) {
        VariableDeclaration(type, follow);
        return;
    }
    if (!Is(T::Identifier)) {
        Error(4022, StrFormat("Identifier expected instead of '%s'", Spell(m_tok).c_str()));
        SkipTo(stop);
        if (Is(T::Semicolon))
            Next();
        return;
    }
    const std::string name = m_tok.text;
    Next();
    if (Is(T::LParen))
        MethodDeclaration(type, name, follow);
    else
        VariableDeclaration(type, follow, name, true);
}

void CCompiler::MethodDeclaration(MacroType* returns, const std::string& name, const TokenSet& follow) {
    // Parameters are parsed first, then matched to any symbol of the name in the global scope,
    // whatever the current scope.
    Next(); // (
    std::vector<MacroParameter> params;
    const TokenSet inList = follow | Set({T::Comma, T::RParen, T::LCurly, T::Semicolon});
    if (!Is(T::RParen)) {
        for (;;) {
            MacroParameter p;
            p.type = TypeName(inList);
            if (Is(T::Identifier)) {
                p.name = m_tok.text;
                Next();
            }
            if (Is(T::LBracket)) {
                Next();
                Expect(T::RBracket, 4004, inList, "Expected ']' for array");
                p.type = ArrayOf(p.type);
            }
            // A repeated parameter name is reported but kept, so positions stay as written; only
            // the first is declared as an argument below.
            for (const MacroParameter& q : params)
                if (!p.name.empty() && q.name == p.name) {
                    Error(4037, StrFormat("Argument '%s' already defined", p.name.c_str()));
                    break;
                }
            params.push_back(p);
            if (!Is(T::Comma))
                break;
            Next();
        }
    }
    Expect(T::RParen, 4003, follow | Set({T::Semicolon, T::LCurly}));

    MacroSymbol* method = m_scopes.front().names.count(name) ? m_scopes.front().names[name] : nullptr;
    if (method && method->kind != MacroSymbolKind::Method) {
        Error(4012, StrFormat("'%s' already declared", name.c_str()));
        method = nullptr;
    } else if (method && method->type != returns) {
        Error(4039, StrFormat("'%s' previously declared as returning '%s'", name.c_str(),
                              TypeText(method->type).c_str()));
    }
    bool throwaway = false;
    // When the name is already used by something other than a method, the new method symbol is
    // left undeclared, so later uses still find the earlier symbol.
    if (!method) {
        method = NewSymbol(name, MacroSymbolKind::Method);
        method->type = returns;
        method->parameters = params;
        if (m_scopes.front().names.count(name) == 0)
            Declare(method);
        else
            throwaway = true;
    }
    // A prototype ends here. Its symbol has a type and parameters but no address until its body is
    // compiled, and Finish reports calls to it that never got one.
    if (Is(T::Semicolon)) {
        Next();
        return;
    }
    // A second body, or a body for a builtin, is compiled into an undeclared symbol, so its errors
    // are still found but nothing can call it.
    if (method->address >= 0 || method->builtin != 0) {
        Error(4012, StrFormat("Method '%s' already has a body", name.c_str()));
        throwaway = true;
    }
    MacroSymbol* target = method;
    if (throwaway) {
        target = NewSymbol(name, MacroSymbolKind::Method);
        target->type = returns;
    }
    // The body's parameter list replaces the prototype's, so calls compiled after this check
    // against it.
    target->parameters = params;
    target->address = Here();
    m_method = target;
    m_locals = 0;
    PushScope();
    // Arguments live in their own storage, indexed by position. Unnamed parameters and repeated
    // names get no symbol but keep their position.
    for (size_t i = 0; i < params.size(); ++i) {
        if (params[i].name.empty() || LookupInner(params[i].name))
            continue;
        MacroSymbol* a = NewSymbol(params[i].name, MacroSymbolKind::Variable);
        a->type = params[i].type;
        a->storage = MacroStorage::Argument;
        a->index = static_cast<int>(i);
        Declare(a);
    }
    Statements(follow);
    PopScope();
    Emit(I::Ret());
    target->locals = m_locals;
    m_method = nullptr;
}

// The record type is created even when the name is missing or already declared. It is then
// reachable only through variables declared right after the closing brace, as in "struct P { int
// x, y; } p;".
void CCompiler::ClassDeclaration(const TokenSet& follow) {
    Next(); // struct or class
    std::string name;
    if (Is(T::Identifier)) {
        name = m_tok.text;
        Next();
    } else {
        Error(4023);
    }
    MacroType& t = m_types.emplace_back();
    t.name = name;
    t.form = MacroTypeForm::Record;
    if (!name.empty()) {
        if (LookupInner(name)) {
            Error(4012, StrFormat("'%s' already declared", name.c_str()));
        } else {
            MacroSymbol* s = NewSymbol(name, MacroSymbolKind::Type);
            s->type = &t;
            Declare(s);
        }
    }
    const TokenSet members = follow | Set({T::RCurly, T::Semicolon, T::Identifier});
    if (Expect(T::LCurly, 4006, members)) {
        // Stopping at the macro keyword keeps a missing '}' from swallowing the macro definition.
        while (!Is(T::RCurly) && !Is(T::Eof) && !Is(T::Macro)) {
            if (!Is(T::Identifier)) {
                Error(4016, StrFormat("Unexpected token '%s'", Spell(m_tok).c_str()));
                Next();
                continue;
            }
            MacroType* type = TypeName(members);
            for (;;) {
                if (!Is(T::Identifier)) {
                    Error(4022);
                    SkipTo(members);
                    break;
                }
                const std::string member = m_tok.text;
                Next();
                MacroType* memberType = type;
                if (Is(T::LBracket)) {
                    Next();
                    Expect(T::RBracket, 4004, members, "Expected ']' for array");
                    memberType = ArrayOf(type);
                }
                // A repeated member is left out, so member indexes stay equal to positions.
                if (t.Member(member))
                    Error(4012, StrFormat("Member variable '%s' already declared", member.c_str()));
                else
                    t.members.push_back({member, memberType, static_cast<int>(t.members.size())});
                if (!Is(T::Comma))
                    break;
                Next();
            }
            Expect(T::Semicolon, 4009, members);
        }
        Expect(T::RCurly, 4007, follow | Set({T::Semicolon, T::Identifier}));
    }
    if (Is(T::Identifier) || Is(T::Ampersand))
        VariableDeclaration(&t, follow);
    else
        Expect(T::Semicolon, 4009, follow);
}

// haveFirst says the caller already consumed the first name, which then cannot be a reference.
// Each name may take "&" and "[]". A repeated name is reported; its symbol still gets a slot and
// code but is not declared, so later uses find the first.
void CCompiler::VariableDeclaration(MacroType* type, const TokenSet& follow, std::string firstName,
                                    bool haveFirst) {
    const TokenSet next = follow | Set({T::Comma, T::Semicolon});
    for (bool first = true;; first = false) {
        bool isReference = false;
        std::string name;
        if (first && haveFirst) {
            name = firstName;
        } else {
            if (Is(T::Ampersand)) {
                isReference = true;
                Next();
            }
            if (!Is(T::Identifier)) {
                Error(4016, StrFormat("Unexpected token encountered '%s'", Spell(m_tok).c_str()));
                SkipTo(next);
                if (Is(T::Comma)) {
                    Next();
                    continue;
                }
                break;
            }
            name = m_tok.text;
            Next();
        }
        MacroType* vt = type;
        if (Is(T::LBracket)) {
            Next();
            Expect(T::RBracket, 4004, next | Set({T::Assign}), "Expected ']' for array");
            vt = ArrayOf(type);
        }
        const bool duplicate = LookupInner(name) != nullptr;
        if (duplicate)
            Error(4012, StrFormat("Variable '%s' already declared", name.c_str()));
        MacroSymbol* v = NewSymbol(name, MacroSymbolKind::Variable);
        v->type = vt;
        v->isReference = isReference;
        const bool global = m_method == nullptr;
        v->storage = global ? MacroStorage::Global : MacroStorage::Local;
        v->index = global ? m_globals++ : NewLocal();
        // A global's initialiser goes to m_globalCode, which Finish places before the call of the
        // macro; a local's stays in the body, where the declaration stands.
        std::vector<MacroInstruction>* saved = m_out;
        if (global)
            m_out = &m_globalCode;
        if (Is(T::Assign)) {
            Next();
            Initialiser(v, next);
        } else if (isReference) {
            Error(4044, StrFormat("References must be initialised ('%s')", name.c_str()));
        } else if (Is(T::Number) || Is(T::String) || Is(T::Char) || Is(T::Minus)) { // "int i 5;"
            Error(4025);
            Initialiser(v, next);
        } else if (!global) {
            EmitStoreUndefined(v); // each pass of a loop starts it afresh
        }
        m_out = saved;
        if (!duplicate)
            Declare(v);
        if (!Is(T::Comma))
            break;
        Next();
    }
    // A declaration that does not end where it should is skipped to its end, not to the next
    // name that could start a statement.
    Expect(T::Semicolon, 4009, Set({T::RCurly, T::Macro}));
}

void CCompiler::Initialiser(MacroSymbol* v, const TokenSet& follow) {
    // A reference is bound to an existing variable path: VariablePath leaves X at the target's
    // slot, and X itself is copied into A and stored in the reference's slot.
    if (v->isReference) {
        MacroSymbol* target = Is(T::Identifier) ? Lookup(m_tok.text) : nullptr;
        if (!target || target->kind != MacroSymbolKind::Variable) {
            Error(4016, StrFormat("Unexpected token '%s'", Spell(m_tok).c_str()));
            SkipTo(follow);
            return;
        }
        Next();
        const Path p = VariablePath(target, follow);
        if (p.type && v->type && p.type != v->type)
            Error(4011, StrFormat("Cannot assign a %s to a %s", TypeText(p.type).c_str(),
                                  TypeText(v->type).c_str()));
        Emit(I::Load(O::A, O::X));
        EmitVariableIndex(v);
        Emit(I::Load(O::AtX, O::A));
        return;
    }
    if (Is(T::LCurly)) {
        // Aggregate locals are reset to undefined first, so members the list leaves out do not
        // keep values from an earlier pass.
        if (v->type && (v->type->form == MacroTypeForm::Array || v->type->form == MacroTypeForm::Record)) {
            if (v->storage != MacroStorage::Global)
                EmitStoreUndefined(v);
            std::vector<int> path;
            BraceList(v, path, v->type, follow);
        } else {
            Error(4011, StrFormat("Cannot assign a %s to a %s", "{...}", TypeText(v->type).c_str()));
            SkipTo(follow);
        }
        return;
    }
    Expr e = Expression(follow);
    Convert(e, v->type, "Cannot assign a %s to a %s");
    EmitVariableIndex(v);
    Emit(I::Load(O::AtX, O::A));
}

// path holds the member or element positions from the variable down to the item being set. Each
// scalar item is stored by setting X to the variable, one IndexImmediate per path step, then
// writing A through X. In TEXTRANGE r = {{1, 2}, {3, 4}}, the 4 has path 1, 1 and is stored at
// r[1][1]. An empty list stores nothing, and a trailing comma is allowed.
void CCompiler::BraceList(MacroSymbol* v, std::vector<int>& path, MacroType* type, const TokenSet& follow) {
    NestingGuard guard(m_nesting);
    if (guard.TooDeep()) {
        ReportNesting();
        SkipTo(follow);
        return;
    }
    Next(); // {
    const TokenSet items = follow | Set({T::Comma, T::RCurly});
    bool reported = false;
    for (int k = 0; !Is(T::RCurly);) {
        MacroType* itemType = nullptr;
        if (type->form == MacroTypeForm::Array) {
            itemType = type->element;
        } else if (static_cast<size_t>(k) < type->members.size()) {
            itemType = type->members[static_cast<size_t>(k)].type;
        } else if (!reported) {
            Error(4043, StrFormat("Too many initialiser for struct/class '%s'", type->name.c_str()));
            reported = true;
        }
        path.push_back(k);
        if (Is(T::LCurly) && itemType &&
            (itemType->form == MacroTypeForm::Array || itemType->form == MacroTypeForm::Record)) {
            BraceList(v, path, itemType, items);
        } else {
            const int mark = Here();
            Expr e = Expression(items);
            if (itemType) {
                Convert(e, itemType, "Cannot assign a %s to a %s");
                EmitVariableIndex(v);
                for (int step : path)
                    Emit(I::IndexImmediate(O::AtX, step));
                Emit(I::Load(O::AtX, O::A));
            } else {
                Out().resize(static_cast<size_t>(mark));
            }
        }
        path.pop_back();
        ++k;
        if (!Is(T::Comma))
            break;
        Next();
    }
    Expect(T::RCurly, 4007, follow);
}

// ---------------------------------------------------------------------------------------------
// Statements.

void CCompiler::Statements(const TokenSet& follow) {
    // Without braces the single statement shares the enclosing scope; a braced block opens its
    // own.
    if (!Is(T::LCurly)) {
        Statement(follow);
        return;
    }
    Next();
    PushScope();
    const TokenSet inner = follow | Set({T::RCurly});
    while (!Is(T::RCurly) && !Is(T::Eof)) {
        const uint64_t before = m_tokenCount;
        Statement(inner);
        if (m_tokenCount == before)
            Next();
    }
    PopScope();
    Expect(T::RCurly, 4007, follow);
}

void CCompiler::Statement(const TokenSet& follow) {
    // Recursion through nested statements is bounded here, and a refused statement skips at least
    // one token.
    NestingGuard guard(m_nesting);
    if (guard.TooDeep()) {
        ReportNesting();
        Next();
        SkipTo(follow);
        return;
    }
    // The statements that start with a keyword of their own and parse themselves.
    using Rule = void (CCompiler::*)(const TokenSet&);
    static constexpr std::pair<T, Rule> kKeywordStatements[] = {
        {T::Struct, &CCompiler::ClassDeclaration}, {T::Class, &CCompiler::ClassDeclaration},
        {T::If, &CCompiler::IfStatement},          {T::While, &CCompiler::WhileStatement},
        {T::Do, &CCompiler::DoStatement},          {T::For, &CCompiler::ForStatement},
        {T::Switch, &CCompiler::SwitchStatement},  {T::Return, &CCompiler::ReturnStatement},
    };
    for (const auto& [token, rule] : kKeywordStatements) {
        if (Tok() == token) {
            (this->*rule)(follow);
            return;
        }
    }
    const TokenSet end = follow | Set({T::Semicolon});
    switch (Tok()) {
    case T::Break:
    case T::Continue: {
        const bool isBreak = Is(T::Break);
        Loop* loop = nullptr;
        // break goes to the innermost loop or switch; continue goes to the innermost loop, passing
        // over switches. The jump's target is patched when that loop or switch is finished.
        for (auto l = m_loops.rbegin(); l != m_loops.rend(); ++l) {
            if (isBreak || !l->isSwitch) {
                loop = &*l;
                break;
            }
        }
        if (!loop) {
            if (isBreak)
                Error(4032, "Illegal break");
            else
                Error(4031, "Illegal continue");
        } else {
            const int jump = Emit(I::Jump(MacroOpcode::Jmp, -1));
            (isBreak ? loop->breaks : loop->continues).push_back(jump);
        }
        Next();
        Expect(T::Semicolon, 4009, follow);
        return;
    }
    case T::LCurly:
        Statements(follow);
        return;
    case T::Semicolon:
        Next();
        return;
    case T::Identifier:
        SimpleStatement(follow);
        return;
    default:
        Error(4016, StrFormat("Unexpected token '%s'", Spell(m_tok).c_str()));
        Next();
        SkipTo(end);
        if (Is(T::Semicolon))
            Next();
        return;
    }
}

// A declaration, an assignment or a call: what may stand alone, and first in a "for".
void CCompiler::SimpleStatement(const TokenSet& follow) {
    const TokenSet end = follow | Set({T::Semicolon});
    if (Is(T::Semicolon)) {
        Next();
        return;
    }
    if (!Is(T::Identifier)) {
        Error(4016, StrFormat("Unexpected token '%s'", Spell(m_tok).c_str()));
        Next();
        SkipTo(end);
        if (Is(T::Semicolon))
            Next();
        return;
    }
    // What the leading identifier names decides the statement: a type starts a declaration, a
    // variable an assignment, a method a call whose value is dropped. A constant cannot start a
    // statement.
    MacroSymbol* s = Lookup(m_tok.text);
    if (!s) {
        MacroSymbol* v = DeclareUndeclared();
        Next();
        if (Is(T::LParen)) { // a call of something never declared: its arguments say nothing more
            SkipTo(end);
            if (Is(T::Semicolon))
                Next();
            return;
        }
        AssignmentStatement(v, follow);
        return;
    }
    switch (s->kind) {
    case MacroSymbolKind::Type:
        Next();
        VariableDeclaration(s->type, follow);
        return;
    case MacroSymbolKind::Variable:
        Next();
        AssignmentStatement(s, follow);
        return;
    case MacroSymbolKind::Method:
        Next();
        Call(s, end);
        Expect(T::Semicolon, 4009, follow);
        return;
    case MacroSymbolKind::Constant:
        break;
    }
    Error(4016, StrFormat("Unexpected token '%s'", m_tok.text.c_str()));
    Next();
    SkipTo(end);
    if (Is(T::Semicolon))
        Next();
}

void CCompiler::AssignmentStatement(MacroSymbol* v, const TokenSet& follow) {
    const TokenSet end = follow | Set({T::Semicolon});
    const int mark = Here();
    // The path code leaves X at the target's slot, ready for the store at the end.
    const Path p = VariablePath(v, end | Set({T::Assign, T::PlusPlus, T::MinusMinus}));
    if (Is(T::PlusPlus) || Is(T::MinusMinus)) {
        // "i++;" increments i, as in C.
        const bool up = Is(T::PlusPlus);
        Next();
        if (p.type && p.type != m_int)
            Error(4028, "Postfix operators can only be used with int types");
        if (Is(T::Assign)) {
            Error(4029, "'=' - left side must be an lvalue.");
            SkipTo(end);
        } else {
            // Incrementing as a statement needs no old value: A takes the slot and R takes 1, Eval
            // leaves the sum or difference in A, and A is stored back.
            Emit(I::Load(O::A, O::AtX));
            Emit(I::LoadImmediate(O::R, MacroValue::Int(1)));
            Emit(I::Eval(up ? MacroOperator::Plus : MacroOperator::Minus));
            Emit(I::Load(O::AtX, O::A));
        }
        Expect(T::Semicolon, 4009, follow);
        return;
    }
    if (!Is(T::Assign)) {
        // No second message is given when the path itself already failed.
        if (p.ok)
            Error(4025);
        SkipTo(end);
        if (Is(T::Semicolon))
            Next();
        return;
    }
    Next();
    if (p.simple) {
        // The target's INDEX steps move after the value, so X need not be kept meanwhile.
        std::vector<MacroInstruction> steps(Out().begin() + mark, Out().end());
        Out().resize(static_cast<size_t>(mark));
        Expr e = Expression(end);
        Convert(e, p.type, "Cannot assign a %s to a %s");
        for (MacroInstruction& step : steps)
            Emit(std::move(step));
    } else {
        // A computed index cannot be replayed, so X is kept on the stack while the value's code
        // runs, since that code may use X itself.
        Emit(I::Push(O::X));
        Expr e = Expression(end);
        Convert(e, p.type, "Cannot assign a %s to a %s");
        Emit(I::Pop(O::X));
    }
    Emit(I::Load(O::AtX, O::A));
    Expect(T::Semicolon, 4009, follow);
}

// Emits code that leaves X at the slot the path names: X starts at the variable's slot, a member
// steps to its index and an index steps by its value. A constant index folds into one
// IndexImmediate. A computed one saves X, evaluates into A and steps by A, which clears p.simple.
// After any error p.type becomes null, so later checks stay quiet.
CCompiler::Path CCompiler::VariablePath(MacroSymbol* v, const TokenSet& follow) {
    Path p;
    p.type = v->type;
    EmitVariableIndex(v);
    std::string left = v->name;
    for (int steps = 0;; ++steps) {
        // Paths longer than ten times kMaxNesting are refused. This bounds the loop for long
        // chains of '.' and '[', which NestingGuard does not count.
        if (steps == 10 * kMaxNesting && (Is(T::Dot) || Is(T::LBracket))) {
            Error(kErrorNesting, StrFormat("Nested more than %d levels deep", 10 * kMaxNesting));
            SkipTo(follow);
            p.type = nullptr;
            p.ok = false;
            break;
        }
        if (Is(T::Dot)) {
            Next();
            if (!Is(T::Identifier)) {
                Error(4022);
                p.type = nullptr;
                break;
            }
            const std::string member = m_tok.text;
            Next();
            if (p.type && p.type->form != MacroTypeForm::Record) {
                Error(4041, StrFormat("'%s' should be a class/struct type.", left.c_str()));
                p.type = nullptr;
            } else if (p.type) {
                const MacroMember* m = p.type->Member(member);
                if (!m) {
                    Error(4026,
                          StrFormat("'%s' is not a member of '%s'", member.c_str(), p.type->name.c_str()));
                    p.type = nullptr;
                } else {
                    Emit(I::IndexImmediate(O::AtX, m->index));
                    p.type = m->type;
                }
            }
            if (Is(T::LParen)) {
                Error(4030, "Class methods not supported.");
                SkipTo(follow | Set({T::Semicolon}));
                p.type = nullptr;
                p.ok = false;
                break;
            }
            left = member;
        } else if (Is(T::LBracket)) {
            Next();
            const bool isArray = p.type && p.type->form == MacroTypeForm::Array;
            if (p.type && !isArray)
                Error(4042, StrFormat("'%s' is not an array type.", left.c_str()));
            const int mark = Emit(I::Push(O::X));
            Expr index = Expression(follow | Set({T::RBracket}));
            if (index.type && index.type != m_int && index.type != m_char)
                Error(4011, "Incompatible types");
            // The index is folded only if its code is exactly the Push and one constant load; both
            // are then removed.
            if (index.isConst && Here() == mark + 2 && IsLoadImmediateA(Out().back())) {
                Out().resize(static_cast<size_t>(mark));
                Emit(I::IndexImmediate(O::AtX, index.value.AsInt()));
            } else {
                Emit(I::Pop(O::X));
                Emit(I::Index(O::AtX, O::A));
                p.simple = false;
            }
            Expect(T::RBracket, 4004, follow, "Expected ']' for array");
            // Indexing something that is not an array leaves the type unknown.
            p.type = isArray ? p.type->element : nullptr;
        } else {
            break;
        }
    }
    return p;
}

// Leaves the value in A for the jump that follows; only int, bool, char and double can be tested.
void CCompiler::Condition(const TokenSet& follow) {
    Expr e = Expression(follow);
    if (e.type && e.type != m_int && e.type != m_bool && e.type != m_char && e.type != m_double)
        Error(4011, "Incompatible types");
}

void CCompiler::IfStatement(const TokenSet& follow) {
    Next();
    const TokenSet head = follow | Set({T::RParen, T::LCurly});
    Expect(T::LParen, 4002, head);
    Condition(head);
    Expect(T::RParen, 4003, head);
    // Jz is patched to the else branch or, when there is none, to the end.
    const int jz = Emit(I::Jump(MacroOpcode::Jz, -1));
    Statements(follow | Set({T::Else}));
    if (Is(T::Else)) {
        Next();
        // The jump over the else branch is emitted before Jz is patched, so a false condition
        // lands just after it, on the else code.
        const int jmp = Emit(I::Jump(MacroOpcode::Jmp, -1));
        Patch(jz, Here());
        Statements(follow);
        Patch(jmp, Here());
    } else {
        Patch(jz, Here());
    }
}

void CCompiler::WhileStatement(const TokenSet& follow) {
    Next();
    const TokenSet head = follow | Set({T::RParen, T::LCurly});
    Expect(T::LParen, 4002, head);
    // top is before the condition, so every pass and every continue tests it again.
    const int top = Here();
    Condition(head);
    Expect(T::RParen, 4003, head);
    const int jz = Emit(I::Jump(MacroOpcode::Jz, -1));
    m_loops.emplace_back();
    Statements(follow);
    Emit(I::Jump(MacroOpcode::Jmp, top));
    const Loop loop = std::move(m_loops.back());
    m_loops.pop_back();
    Patch(jz, Here());
    for (int at : loop.breaks)
        Patch(at, Here());
    for (int at : loop.continues)
        Patch(at, top);
}

void CCompiler::DoStatement(const TokenSet& follow) {
    Next();
    const int top = Here();
    m_loops.emplace_back();
    Statements(follow | Set({T::While}));
    // continue jumps here, to the condition, not to the top of the body.
    const int condition = Here();
    if (Is(T::While))
        Next();
    else
        Error(4033);
    const TokenSet tail = follow | Set({T::RParen, T::Semicolon});
    Expect(T::LParen, 4002, tail);
    Condition(tail);
    Expect(T::RParen, 4003, tail);
    // Jnz loops back to the top while the condition holds, so a false condition falls out of the
    // loop.
    Emit(I::Jump(MacroOpcode::Jnz, top));
    const Loop loop = std::move(m_loops.back());
    m_loops.pop_back();
    for (int at : loop.breaks)
        Patch(at, Here());
    for (int at : loop.continues)
        Patch(at, condition);
    Expect(T::Semicolon, 4009, follow);
}

void CCompiler::ForStatement(const TokenSet& follow) {
    Next();
    // The scope holds any variable the first clause declares, for the loop only. SimpleStatement
    // consumes that clause and its ';'.
    PushScope();
    const TokenSet head = follow | Set({T::Semicolon, T::RParen, T::LCurly});
    Expect(T::LParen, 4002, head);
    SimpleStatement(head);
    const int condition = Here();
    // Without a condition there is no exit jump, and the loop ends only through break or return.
    int jz = -1;
    if (!Is(T::Semicolon)) {
        Condition(head);
        jz = Emit(I::Jump(MacroOpcode::Jz, -1));
    }
    Expect(T::Semicolon, 4009, head);
    // The step is parsed before the body but runs after it. Straight-line step code (no jumps,
    // no calls still to be resolved) is moved after the body; any other stays where it was
    // parsed, with jumps around it.
    const int stepStart = Here();
    if (!Is(T::RParen)) {
        Expression(head);
        // m_postfixPush and m_postfixPop mark the Push and Pop that Factor puts around an
        // increment. When the Pop is the step's last instruction and the Push lies within the
        // step, the saved value is unused. The higher index is erased first so the lower one stays
        // valid, and "i++" goes from seven instructions to five.
        if (m_postfixPop == Here() - 1 && m_postfixPush >= stepStart) {
            // "i++" whose value nobody takes: no need to keep the old value.
            Out().erase(Out().begin() + m_postfixPop);
            Out().erase(Out().begin() + m_postfixPush);
        }
    }
    bool movable = true;
    // Any jump, or any call whose target Finish still patches, keeps the step where it is, because
    // positions of those instructions are recorded elsewhere.
    for (int k = stepStart; k < Here(); ++k) {
        const MacroInstruction& in = Out()[static_cast<size_t>(k)];
        if (in.IsJump() || (in.opcode == MacroOpcode::Call && !in.builtin))
            movable = false;
    }
    std::vector<MacroInstruction> stepCode;
    int toBody = -1;
    if (movable) {
        stepCode.assign(Out().begin() + stepStart, Out().end());
        Out().resize(static_cast<size_t>(stepStart));
    } else {
        Emit(I::Jump(MacroOpcode::Jmp, condition));
        toBody = stepStart;
        // A jump over the step to the body is inserted at stepStart. Every jump in the step aimed
        // past stepStart, and every pending call in the step, therefore shifts by one; the step
        // itself ends with the jump back to the condition emitted above.
        Out().insert(Out().begin() + stepStart, I::Jump(MacroOpcode::Jmp, -1));
        for (int k = stepStart + 1; k < Here(); ++k) {
            MacroInstruction& in = Out()[static_cast<size_t>(k)];
            if (in.IsJump() && in.a > stepStart)
                in.SetTarget(in.a + 1);
        }
        for (PendingCall& call : m_calls)
            if (call.inGlobalCode == (m_out == &m_globalCode) && call.at >= stepStart) {
                ++call.at;
                ++call.frame;
            }
        Patch(toBody, Here());
    }
    Expect(T::RParen, 4003, follow | Set({T::LCurly}));
    m_loops.emplace_back();
    Statements(follow);
    // The end of the body and each continue go to the step: after the body for moved code,
    // otherwise just after the inserted jump.
    const int step = movable ? Here() : stepStart + 1;
    if (movable) {
        for (MacroInstruction& in : stepCode)
            Emit(std::move(in));
        Emit(I::Jump(MacroOpcode::Jmp, condition));
    } else {
        Emit(I::Jump(MacroOpcode::Jmp, step));
    }
    const Loop loop = std::move(m_loops.back());
    m_loops.pop_back();
    if (jz >= 0)
        Patch(jz, Here());
    for (int at : loop.breaks)
        Patch(at, Here());
    for (int at : loop.continues)
        Patch(at, step); // the step, then the condition: a "continue" never skips the step
    PopScope();
}

// Cases are tested in source order against the switch value, kept in a local slot of its own.
// As in C, the statements of a case that does not end in "break" run on into the next case's
// statements (and into those of "default"), without testing that case's value.
void CCompiler::SwitchStatement(const TokenSet& follow) {
    Next();
    const TokenSet head = follow | Set({T::RParen, T::LCurly});
    Expect(T::LParen, 4002, head);
    Expr value = Expression(head);
    if (value.type && value.type->form != MacroTypeForm::Scalar)
        Error(4011, "Incompatible types");
    Expect(T::RParen, 4003, head);
    // The switch value is kept in a new local slot, or in slot 0 outside a method.
    const int slot = m_method ? NewLocal() : 0;
    Emit(I::IndexImmediate(O::Local, slot));
    Emit(I::Load(O::AtX, O::A));
    const TokenSet inside = follow | Set({T::Case, T::Default, T::RCurly});
    // Without '{', and with no case or default in sight, the switch is abandoned before it is
    // registered, so no break can bind to it.
    if (!Expect(T::LCurly, 4006, inside) && !Is(T::Case) && !Is(T::Default))
        return;
    m_loops.emplace_back();
    m_loops.back().isSwitch = true;
    // Each failing case test jumps on to the next test. This first jump leads to the first test,
    // and the last test's jump leads to default or the end.
    int nextTest = Emit(I::Jump(MacroOpcode::Jmp, -1));
    int defaultAt = -1;
    bool any = false;
    while (!Is(T::RCurly) && !Is(T::Eof)) {
        const uint64_t before = m_tokenCount;
        if (Is(T::Case)) {
            Next();
            // Statements before a label must run into this case's statements without testing its
            // value, so a jump over the test is emitted before it and patched after it. For "case
            // 1: a(); case 2: b();" the code is: jump to test 1; test 1 (Jne to test 2); a(); jump
            // over test 2; test 2 (Jne onward); b().
            const int over = any ? Emit(I::Jump(MacroOpcode::Jmp, -1)) : -1;
            Patch(nextTest, Here());
            const int mark = Here();
            Expr c = Expression(inside | Set({T::Colon}));
            // Only the case's constant value is used; its code is discarded.
            Out().resize(static_cast<size_t>(mark));
            if (c.type && !c.isConst) {
                Error(4011, "A 'case' value must be a constant");
            } else if (c.type && value.type && c.type != value.type &&
                       !(Numeric(c.type) && Numeric(value.type))) {
                Error(4011,
                      StrFormat("'case' type of '%s' is not compatible with the 'switch' expression of '%s'",
                                c.type->name.c_str(), value.type->name.c_str()));
            }
            Emit(I::IndexImmediate(O::Local, slot));
            Emit(I::Load(O::A, O::AtX));
            nextTest = Emit(I::JumpCompare(MacroOpcode::Jne, -1, c.value));
            if (over >= 0)
                Patch(over, Here());
            Expect(T::Colon, 4008, inside | StatementStart(), "':' expected");
        } else if (Is(T::Default)) {
            Next();
            if (defaultAt >= 0)
                Error(4034, "More than one default");
            else
                defaultAt = Here();
            Expect(T::Colon, 4008, inside | StatementStart(), "':' expected");
        } else {
            Statement(inside);
        }
        any = true;
        if (m_tokenCount == before)
            Next();
    }
    // The last statements jump out. The last failing test lands after that jump and goes on to
    // default when there is one, otherwise it falls to the end.
    const int out = Emit(I::Jump(MacroOpcode::Jmp, -1));
    Patch(nextTest, Here());
    if (defaultAt >= 0)
        Emit(I::Jump(MacroOpcode::Jmp, defaultAt));
    Patch(out, Here());
    const Loop loop = std::move(m_loops.back());
    m_loops.pop_back();
    for (int at : loop.breaks)
        Patch(at, Here());
    Expect(T::RCurly, 4007, follow);
}

void CCompiler::ReturnStatement(const TokenSet& follow) {
    Next();
    // Outside a method the return is reported, but its code is still emitted.
    if (!m_method)
        Error(4040, "Illegal 'return'");
    MacroType* returns = m_method ? m_method->type : nullptr;
    if (Is(T::Semicolon)) {
        if (returns && returns != m_void)
            Error(4011, StrFormat("Cannot return a %s from a method that returns %s", "void",
                                  returns->name.c_str()));
        Emit(I::Ret());
        Next();
        return;
    }
    Expr e = Expression(follow | Set({T::Semicolon}));
    // A void method may return a void value; any other value is converted to the method's return
    // type.
    if (returns == m_void && e.type && e.type != m_void)
        Error(4011,
              StrFormat("Cannot return a %s from a method that returns %s", e.type->name.c_str(), "void"));
    else if (returns && returns != m_void)
        Convert(e, returns, "Cannot return a %s from a method that returns %s");
    Emit(I::Ret());
    Expect(T::Semicolon, 4009, follow);
}

// ---------------------------------------------------------------------------------------------
// Expressions.

CCompiler::Expr CCompiler::Call(MacroSymbol* method, const TokenSet& follow) {
    // Arguments are evaluated left to right and each is pushed from A; PushFrame takes their count
    // and the method's local count. A method's address and locals may not be known yet, so its
    // call and frame are queued for Finish along with the call's position. Builtins take no locals
    // and are called by id.
    Expr result;
    result.type = method->type;
    if (!Expect(T::LParen, 4002, follow | Set({T::RParen})))
        return result;
    size_t count = 0;
    const TokenSet args = follow | Set({T::Comma, T::RParen});
    if (!Is(T::RParen)) {
        for (;;) {
            Expr e = Expression(args);
            if (count < method->parameters.size())
                Convert(e, method->parameters[count].type, "Type '%s' is incompatible with type '%s'");
            Emit(I::Push(O::A));
            ++count;
            if (Is(T::Comma)) {
                Next();
                continue;
            }
            // A token that could start another argument and is not in follow means a missing
            // comma: it is reported and parsed as the next argument.
            if (StartsExpression(Tok()) && !In(follow, Tok())) {
                Error(4020, "Expected ',' between arguments");
                continue;
            }
            break;
        }
    }
    Expect(T::RParen, 4003, follow);
    const size_t named = method->parameters.size();
    // A varargs method accepts its named parameters and more; any other method needs exactly that
    // many.
    if (method->varargs ? count < named : count != named)
        Error(4010, StrFormat("'%s' takes %d parameters, not %d", method->name.c_str(),
                              static_cast<int>(named), static_cast<int>(count)));
    const int frame = Emit(I::PushFrame(static_cast<int32_t>(count), method->builtin ? 0 : method->locals));
    if (method->builtin) {
        Emit(I::CallBuiltin(method->builtin, method->name));
    } else {
        const int at = Emit(I::Call(method->address));
        m_calls.push_back({at, frame, m_out == &m_globalCode, method, m_tok.file, m_tok.line});
    }
    Emit(I::PopFrame());
    return result;
}

// For "c ? a : b", the value of c is tested by Jz, each branch leaves its value in A, and the jump
// after a skips b. Mixed numeric branches give double as the type; otherwise the type is a's.
CCompiler::Expr CCompiler::Expression(const TokenSet& follow) {
    NestingGuard guard(m_nesting);
    if (guard.TooDeep()) {
        ReportNesting();
        SkipTo(follow);
        return Expr{};
    }
    Expr first = Term(0, follow | Set({T::Question, T::Colon}));
    if (!Is(T::Question))
        return first;
    Next();
    if (first.type && first.type != m_int && first.type != m_bool && first.type != m_char &&
        first.type != m_double)
        Error(4011, "Incompatible types");
    const int jz = Emit(I::Jump(MacroOpcode::Jz, -1));
    Expr a = Expression(follow | Set({T::Colon}));
    const int jmp = Emit(I::Jump(MacroOpcode::Jmp, -1));
    Patch(jz, Here());
    Expect(T::Colon, 4008, follow | StatementStart(), "':' expected");
    Expr b = Expression(follow);
    Patch(jmp, Here());
    if (a.type && b.type && a.type != b.type && !(Numeric(a.type) && Numeric(b.type)))
        Error(4011, "Types after the '?' operator are not compatible");
    Expr result;
    result.type = a.type;
    if (a.type && b.type && Numeric(a.type) && Numeric(b.type) && a.type != b.type)
        result.type = m_double;
    return result;
}

// Precedence runs from level 0 (&& and ||) to level 5 (*, / and %), with level 6 being a factor;
// operators of one level associate left. Both operands are always evaluated, && and || included.
// The left value is pushed while the right one is computed, then restored to A with the right in R
// for Eval.
CCompiler::Expr CCompiler::Term(int level, const TokenSet& follow) {
    if (level == 6)
        return Factor(follow);
    static const TokenSet kLevels[6] = {
        Set({T::AndAnd, T::OrOr}),
        Set({T::Ampersand, T::Caret, T::Bar}),
        Set({T::Equal, T::NotEqual, T::LessEqual, T::Less, T::Greater, T::GreaterEqual}),
        Set({T::ShiftLeft, T::ShiftRight}),
        Set({T::Plus, T::Minus}),
        Set({T::Star, T::Slash, T::Percent}),
    };
    const TokenSet& ops = kLevels[level];
    Expr left = Term(level + 1, follow | ops);
    while (In(ops, Tok())) {
        const TokenType op = Tok();
        Next();
        const int push = Emit(I::Push(O::A));
        Expr right = Term(level + 1, follow | ops);
        // A constant or a plain variable on the right goes straight into R.
        const int length = Here() - push - 1;
        // For a + 2 the Push becomes R ← 2 and the load is dropped. For a + b the Push is
        // overwritten by b's X step and b's load is retargeted to R, so A keeps a throughout.
        if (length == 1 && IsLoadImmediateA(Out()[static_cast<size_t>(push) + 1])) {
            Out()[static_cast<size_t>(push)] = I::LoadImmediate(O::R, Out().back().value);
            Out().pop_back();
        } else if (length == 2 && IsVariableIndex(Out()[static_cast<size_t>(push) + 1]) &&
                   Out().back().opcode == MacroOpcode::Load && Out().back().first == O::A &&
                   Out().back().second == O::AtX) {
            Out()[static_cast<size_t>(push)] = Out()[static_cast<size_t>(push) + 1];
            Out()[static_cast<size_t>(push) + 1] = I::Load(O::R, O::AtX);
            Out().pop_back();
        } else {
            Emit(I::Load(O::R, O::A));
            Emit(I::Pop(O::A));
        }
        Emit(I::Eval(OperatorOf(op)));

        Expr result;
        const MacroType* l = left.type;
        const MacroType* r = right.type;
        if (!l || !r) {
            result.type = nullptr;
        } else {
            bool ok = false;
            result.type = left.type;
            // Logical operators need int or bool and give bool; bitwise and shift operators need
            // int; comparisons need equal or both-numeric types and give bool. + also joins two
            // strings, % needs int, and a double on either side makes arithmetic double.
            switch (level) {
            case 0:
                ok = (l == m_int || l == m_bool) && (r == m_int || r == m_bool);
                result.type = m_bool;
                break;
            case 1:
            case 3:
                ok = l == m_int && r == m_int;
                break;
            case 2:
                ok = l == r || (Numeric(l) && Numeric(r));
                result.type = m_bool;
                break;
            case 4:
                ok = (Numeric(l) && Numeric(r)) || (op == T::Plus && l == m_string && r == m_string);
                if (ok && (l == m_double || r == m_double))
                    result.type = m_double;
                break;
            case 5:
                ok = op == T::Percent ? (l == m_int && r == m_int) : (Numeric(l) && Numeric(r));
                if (ok && (l == m_double || r == m_double))
                    result.type = m_double;
                break;
            }
            if (!ok) {
                Error(4011, "Incompatible types");
                result.type = nullptr;
            }
        }
        left = result;
    }
    return left;
}

// Leaves the operand's value in A, and its type, plus its constant value if it has one, in the
// result.
CCompiler::Expr CCompiler::Factor(const TokenSet& follow) {
    NestingGuard guard(m_nesting);
    Expr e;
    if (guard.TooDeep()) {
        ReportNesting();
        SkipTo(follow);
        return e;
    }
    switch (Tok()) {
    case T::Identifier: {
        MacroSymbol* s = Lookup(m_tok.text);
        if (!s) {
            // An undeclared name is declared, but emits nothing and its type stays unknown.
            DeclareUndeclared();
            Next();
            return e;
        }
        Next();
        switch (s->kind) {
        case MacroSymbolKind::Constant:
            Emit(I::LoadImmediate(O::A, s->value));
            e.type = s->type;
            e.isConst = true;
            e.value = s->value;
            return e;
        case MacroSymbolKind::Method:
            return Call(s, follow);
        case MacroSymbolKind::Type:
            Error(4016, StrFormat("Unexpected token '%s'", s->name.c_str()));
            return e;
        case MacroSymbolKind::Variable:
            break;
        }
        const Path p = VariablePath(s, follow | Set({T::PlusPlus, T::MinusMinus}));
        Emit(I::Load(O::A, O::AtX));
        e.type = p.type;
        if (Is(T::PlusPlus) || Is(T::MinusMinus)) {
            const bool up = Is(T::PlusPlus);
            Next();
            if (p.type && p.type != m_int)
                Error(4028, "Postfix operators can only be used with int types");
            // The old value is pushed before the increment is stored and then popped back, so
            // "i++" yields the value from before. ForStatement drops this pair when the value goes
            // unused.
            m_postfixPush = Emit(I::Push(O::A));
            Emit(I::LoadImmediate(O::R, MacroValue::Int(1)));
            Emit(I::Eval(up ? MacroOperator::Plus : MacroOperator::Minus));
            Emit(I::Load(O::AtX, O::A));
            m_postfixPop = Emit(I::Pop(O::A));
        }
        return e;
    }
    case T::Number:
        e.value = m_tok.isInt ? MacroValue::Int(m_tok.intValue) : MacroValue::Real(m_tok.realValue);
        e.type = m_tok.isInt ? m_int : m_double;
        e.isConst = true;
        Emit(I::LoadImmediate(O::A, e.value));
        Next();
        return e;
    case T::String: {
        std::string text;
        // Adjacent string literals join into one constant.
        while (Is(T::String)) {
            text += m_tok.text;
            Next();
        }
        e.value = MacroValue::String(std::move(text));
        e.type = m_string;
        e.isConst = true;
        Emit(I::LoadImmediate(O::A, e.value));
        return e;
    }
    case T::Char:
        e.value = MacroValue::Char(m_tok.text.empty() ? '\0' : m_tok.text[0]);
        e.type = m_char;
        e.isConst = true;
        Emit(I::LoadImmediate(O::A, e.value));
        Next();
        return e;
    case T::LParen:
        Next();
        e = Expression(follow | Set({T::RParen}));
        Expect(T::RParen, 4003, follow);
        return e;
    case T::Minus:
    case T::Plus: {
        const bool minus = Is(T::Minus);
        Next();
        e = Factor(follow);
        if (e.type && !Numeric(e.type)) {
            Error(4011, "Incompatible types");
            e.type = nullptr;
        }
        if (!minus)
            return e;
        // Negating a constant rewrites the loaded value in place. An int is negated through
        // unsigned arithmetic, so the lowest int stays itself instead of overflowing.
        if (e.isConst && !Out().empty() && IsLoadImmediateA(Out().back())) {
            e.value =
                e.value.Kind() == MacroKind::Real
                    ? MacroValue::Real(-e.value.RealValue())
                    : MacroValue::Int(static_cast<int32_t>(0u - static_cast<uint32_t>(e.value.AsInt())));
            Out().back().value = e.value;
            return e;
        }
        e.isConst = false;
        // Otherwise R takes the operand and A takes zero, so Eval gives 0 - operand.
        Emit(I::Load(O::R, O::A));
        Emit(I::LoadImmediate(O::A, MacroValue::Int(0)));
        Emit(I::Eval(MacroOperator::Minus));
        return e;
    }
    case T::Not:
    case T::Tilde: {
        const bool isNot = Is(T::Not);
        Next();
        e = Factor(follow);
        // ! takes int, bool or char and gives bool; ~ takes only int.
        if (e.type && (isNot ? (e.type != m_int && e.type != m_bool && e.type != m_char) : e.type != m_int)) {
            Error(4011, "Incompatible types");
            e.type = nullptr;
        } else if (e.type) {
            e.type = isNot ? m_bool : m_int;
        }
        e.isConst = false;
        Emit(I::Eval(isNot ? MacroOperator::Not : MacroOperator::Tilde));
        return e;
    }
    default:
        Error(4016, StrFormat("Unexpected token '%s'", Spell(m_tok).c_str()));
        // A token in follow is left for the caller to recover at.
        if (!In(follow, Tok()) && !Is(T::Eof))
            Next();
        return e;
    }
}

// ---------------------------------------------------------------------------------------------
// Conversions.

bool CCompiler::Assignable(const MacroType* from, const MacroType* to) const {
    // The implicit conversions: the same type, int to double, and bool to int or char.
    return from == to || (from == m_int && to == m_double) ||
           (from == m_bool && (to == m_int || to == m_char));
}

// A null type on either side, from an earlier error or an unchecked builtin parameter, passes. int
// or char to bool warns and maps the value to 1 or 0: a constant's load is rewritten, otherwise a
// Jz chooses between loading 1 and loading 0. Returns false only when the types do not convert.
bool CCompiler::Convert(Expr& value, MacroType* to, const std::string& message) {
    if (!value.type || !to)
        return true;
    const bool lastIsConstant = value.isConst && !Out().empty() && IsLoadImmediateA(Out().back());
    if (to == m_bool && (value.type == m_char || value.type == m_int)) {
        Warning(4045, StrFormat("Coercing %s to bool (true or false)", value.type->name.c_str()));
        if (lastIsConstant) {
            value.value = MacroValue::Int(value.value.IsTrue() ? 1 : 0);
            Out().back().value = value.value;
        } else {
            const int jz = Emit(I::Jump(MacroOpcode::Jz, -1));
            Emit(I::LoadImmediate(O::A, MacroValue::Int(1)));
            const int jmp = Emit(I::Jump(MacroOpcode::Jmp, -1));
            Patch(jz, Here());
            Emit(I::LoadImmediate(O::A, MacroValue::Int(0)));
            Patch(jmp, Here());
        }
        value.type = m_bool;
        return true;
    }
    if (!Assignable(value.type, to)) {
        Error(4011, StrFormat(message.c_str(), value.type->name.c_str(), to->name.c_str()));
        return false;
    }
    if (value.type == m_int && to == m_double) {
        // An int kept in a double becomes a REAL, so that later divisions divide as reals.
        if (lastIsConstant) {
            value.value = MacroValue::Real(value.value.AsInt());
            Out().back().value = value.value;
        } else {
            // At run time, adding 0.0 leaves the same number in A as a REAL.
            Emit(I::LoadImmediate(O::R, MacroValue::Real(0.0)));
            Emit(I::Eval(MacroOperator::Plus));
        }
    }
    value.type = to;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The end: calls resolved, start-up code, the map.

void CCompiler::Finish() {
    // Each queued call gets its method's address and local count, known only now that every body
    // is compiled. Indexes refer to the vector the call was emitted in, so this must run before
    // the global code is appended.
    for (const PendingCall& call : m_calls) {
        std::vector<MacroInstruction>& code = call.inGlobalCode ? m_globalCode : m_code;
        if (call.method->address < 0) {
            // Reported at the call's own position, since m_tok is at the end of the source by now.
            m_log.Error(call.file, call.line, 4038,
                        StrFormat("Unresolved method call '%s'", call.method->name.c_str()));
            continue;
        }
        code[static_cast<size_t>(call.at)].SetTarget(call.method->address);
        code[static_cast<size_t>(call.frame)].b = call.method->locals;
    }
    if (m_log.Errors() != 0)
        return;
    // Global code is appended after all method code, with its jump targets shifted by its start.
    // Instruction 0 jumps there, and the global initialisers are followed by the call of the macro
    // body. With 40 instructions of method code, a global jump to 3 becomes a jump to 43.
    const int start = static_cast<int>(m_code.size());
    for (MacroInstruction& in : m_globalCode) {
        if (in.IsJump())
            in.SetTarget(in.a + start);
        m_code.push_back(std::move(in));
    }
    m_code[0].SetTarget(start);
    m_code.push_back(I::PushFrame(0, m_macro->locals));
    m_code.push_back(I::Call(m_macro->address));
    m_code.push_back(I::PopFrame());
    m_program = std::make_unique<MacroProgram>();
    m_program->code = std::move(m_code);
    m_program->globals = m_globals;
    m_program->name = m_source;
}

// Finds only variables declared at global scope, and gives -1 for any other name.
int CCompiler::GlobalIndex(const std::string& name) const {
    for (const MacroSymbol* v : m_globalVariables)
        if (v->name == name)
            return v->index;
    return -1;
}

std::string CCompiler::MapText() const {
    std::string text = "GLOBAL SYMBOLS\n\n";
    auto section = [&](const char* title, const std::vector<MacroSymbol*>& symbols, bool last) {
        text += StrFormat("\t%s\n", title);
        text += "\t------------\n";
        for (const MacroSymbol* s : symbols)
            text += "\t" + s->Description() + "\n";
        if (!last)
            text += "\n\n";
    };
    section("Types", m_globalTypes, false);
    section("Variables", m_globalVariables, false);
    section("Methods", m_methods, true);
    return text;
}

// A file that cannot be opened is only a warning, numbered 0. False also comes back when the write
// was short or closing failed.
bool CCompiler::WriteMapFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        m_log.Warning(m_tok.file, m_tok.line, 0, StrFormat("Couldn't open map file '%s'", path.c_str()));
        return false;
    }
    const std::string text = MapText();
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace korv
