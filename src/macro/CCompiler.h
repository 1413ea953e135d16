// The macro compiler: one pass of recursive descent over the lexer's tokens that checks types and
// appends the machine's instructions as it goes. Every rule is given the tokens that may follow
// it; after an error it skips to one of them and goes on, so one run reports every error it can.
#pragma once

#include "macro/MacroErrorLog.h"
#include "macro/MacroLexer.h"
#include "macro/MacroProgram.h"
#include "macro/MacroSymbols.h"

#include <bitset>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace korv {

struct CCompilerOptions {
    MacroPreprocessorOptions preprocessor; // include folder, file source, the date macros' moment
    MacroOutputPane* pane = nullptr;       // the macro pane of the output window, if any
};

class CCompiler {
public:
    // How deep statements and expressions may nest before the compiler refuses to go further.
    static constexpr int kMaxNesting = 100;

    CCompiler(std::string source, std::string listingPath, std::string errorFile,
              CCompilerOptions options = {});
    ~CCompiler();
    CCompiler(const CCompiler&) = delete;
    CCompiler& operator=(const CCompiler&) = delete;

    // Parses the whole file; the program, or none when an error was found.
    std::unique_ptr<MacroProgram> Compile();
    // The global types, variables and methods, each section in declaration order. False (and
    // warning 0) when the file cannot be created.
    bool WriteMapFile(const std::string& path);
    std::string MapText() const;

    MacroErrorLog& Log() { return m_log; }
    // The slot of a global variable, -1 when there is none of that name (tests, tools).
    int GlobalIndex(const std::string& name) const;

private:
    using TokenSet = std::bitset<68>;
    struct Expr {
        MacroType* type = nullptr;
        bool isConst = false;
        MacroValue value;
    };
    struct Path {
        MacroType* type = nullptr;
        bool simple = true; // no index expression: the INDEX steps can be moved
        bool ok = true;
    };
    struct PendingCall {
        int at;            // the Call instruction
        int frame;         // its PushFrm
        bool inGlobalCode; // in the global initialisation code
        MacroSymbol* method;
        std::string file;
        int line;
    };
    struct Loop {
        std::vector<int> breaks;
        std::vector<int> continues;
        bool isSwitch = false;
    };

    // Tokens.
    void Next();
    TokenType Tok() const { return m_tok.type; }
    bool Is(TokenType t) const { return m_tok.type == t; }
    std::string Spell(const Token& t) const;
    static TokenSet Set(std::initializer_list<TokenType> types);
    static bool In(const TokenSet& set, TokenType t) { return set.test(static_cast<size_t>(t)); }
    static TokenSet StatementStart();
    void SkipTo(const TokenSet& set);
    bool Expect(TokenType t, int error, const TokenSet& follow, const std::string& text = std::string());

    // Messages, at the current token's file and line.
    void Error(int number, const std::string& text = std::string());
    void Warning(int number, const std::string& text);

    // Symbols.
    MacroSymbol* NewSymbol(const std::string& name, MacroSymbolKind kind);
    MacroSymbol* Lookup(const std::string& name) const;
    MacroSymbol* LookupInner(const std::string& name) const;
    void Declare(MacroSymbol* symbol);
    // Reports the identifier at hand as undeclared and declares it an int variable of the
    // scope, so that the rest of the method compiles and a misspelt name is reported once.
    MacroSymbol* DeclareUndeclared();
    // Past the nesting limit: error 4046, once a compilation.
    void ReportNesting();
    void PushScope();
    void PopScope();
    MacroType* NewType(const std::string& name, MacroTypeForm form);
    MacroType* ArrayOf(MacroType* element);
    MacroType* TypeFromName(const std::string& name) const;
    void DeclareBuiltins();
    bool IsTypeName(const Token& t) const;

    // Code.
    std::vector<MacroInstruction>& Out() { return *m_out; }
    int Here() const { return static_cast<int>(m_out->size()); }
    int Emit(MacroInstruction instruction);
    void Patch(int at, int target) { Out()[static_cast<size_t>(at)].SetTarget(target); }
    void EmitVariableIndex(const MacroSymbol* variable);
    void EmitStoreUndefined(const MacroSymbol* variable);
    int NewLocal();

    // Grammar.
    void Program();
    void MacroDefinition(const TokenSet& follow);
    void GlobalDeclaration(const TokenSet& follow);
    MacroType* TypeName(const TokenSet& follow);
    void MethodDeclaration(MacroType* returns, const std::string& name, const TokenSet& follow);
    void ClassDeclaration(const TokenSet& follow);
    void VariableDeclaration(MacroType* type, const TokenSet& follow, std::string firstName = std::string(),
                             bool haveFirst = false);
    void Initialiser(MacroSymbol* variable, const TokenSet& follow);
    void BraceList(MacroSymbol* variable, std::vector<int>& path, MacroType* type, const TokenSet& follow);
    void Body(const TokenSet& follow);
    void Statements(const TokenSet& follow);
    void Statement(const TokenSet& follow);
    void IfStatement(const TokenSet& follow);
    void WhileStatement(const TokenSet& follow);
    void DoStatement(const TokenSet& follow);
    void ForStatement(const TokenSet& follow);
    void SwitchStatement(const TokenSet& follow);
    void ReturnStatement(const TokenSet& follow);
    void SimpleStatement(const TokenSet& follow);
    void AssignmentStatement(MacroSymbol* variable, const TokenSet& follow);
    Path VariablePath(MacroSymbol* variable, const TokenSet& follow);
    Expr Call(MacroSymbol* method, const TokenSet& follow);
    Expr Expression(const TokenSet& follow);
    Expr Term(int level, const TokenSet& follow);
    Expr Factor(const TokenSet& follow);
    void Condition(const TokenSet& follow);

    // Types.
    bool Numeric(const MacroType* t) const { return t == m_int || t == m_double; }
    bool Assignable(const MacroType* from, const MacroType* to) const;
    // Converts the value in A from `from` to `to`; false (and 4011 with `message`) when it cannot.
    bool Convert(Expr& value, MacroType* to, const std::string& message);
    std::string TypeText(const MacroType* t) const { return t ? t->name : "void"; }

    void Finish();

    std::string m_source;
    CCompilerOptions m_options;
    MacroErrorLog m_log;
    MacroLexer m_lexer;
    Token m_tok;
    uint64_t m_tokenCount = 0;
    int m_nesting = 0;
    bool m_nestingReported = false;

    std::deque<MacroType> m_types;
    std::deque<MacroSymbol> m_symbols;
    std::vector<MacroScope> m_scopes;
    std::vector<MacroSymbol*> m_globalTypes, m_globalVariables, m_methods; // for the map file
    MacroType *m_void = nullptr, *m_bool = nullptr, *m_char = nullptr, *m_int = nullptr, *m_double = nullptr,
              *m_string = nullptr;

    std::vector<MacroInstruction> m_code;
    std::vector<MacroInstruction> m_globalCode;
    std::vector<MacroInstruction>* m_out = &m_code;
    int m_globals = 0;
    MacroSymbol* m_method = nullptr; // the method or macro being compiled
    MacroSymbol* m_macro = nullptr;
    bool m_seenMacro = false;
    int m_locals = 0;
    std::vector<Loop> m_loops;
    int m_postfixPush = -1, m_postfixPop = -1; // the last postfix "++"/"--" in an expression
    std::vector<PendingCall> m_calls;
    std::unique_ptr<MacroProgram> m_program;
    bool m_compiled = false;
};

} // namespace korv
