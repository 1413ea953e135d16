// The macro compiler end to end: small programs compiled and run on the machine (their result is
// the global `r`), programs with errors and the messages one run reports, the listing of the code
// for the main patterns, the error log's pane and file, and the map file.
#include "MacroCompilerSupport.h"
#include "macro/MacroBuiltins.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace korv {
namespace {

using test::CompiledMacro;

// Joins the kind name and the text with one space, e.g. an int result of 14 becomes "INT 14",
// which is the form every expected string in the case tables uses.
std::string Describe(const MacroValue& v) {
    return std::string(MacroKindName(v.Kind())) + " " + v.Text();
}

// Compiles and runs; the kind and text of the global `r` afterwards, or the messages.
std::string RunForResult(const std::string& source) {
    // Compiling happens inside the constructor, so `m.program` is already set or null on the next
    // line.
    CompiledMacro m(source);
    // A null program means the compile reported at least one error, so the pane's messages are
    // returned instead of a result and the case fails with a readable diff.
    if (!m.program)
        return "compile failed:\n" + m.Messages();
    MacroMachine machine(*m.program);
    // The run result carries how the run ended and, when it did not finish, the machine's message,
    // which the runaway cases compare word for word.
    const MacroRunResult run = machine.Run();
    // Any end other than Finished is reported by its message alone, so a case cannot read `r` from
    // a half-run program.
    if (run.end != MacroRunEnd::Finished)
        return "run ended: " + run.message;
    // GlobalIndex gives a negative index when no global is named `r`, which is checked before the
    // cast to size_t so a negative value never becomes a huge index.
    const int r = m.compiler->GlobalIndex("r");
    return r < 0 ? "no r" : Describe(machine.Global(static_cast<size_t>(r)));
}

// Each source declares a global `r`, and the expected text is its kind and value after `m` runs.
// Worked numbers: -7 / 2 gives -3 and -7 % 2 gives -1, so division truncates toward zero. 0x1F +
// 017 is 31 + 15 = 46. 2147483647 + 1 wraps to -2147483648. bool results print as INT 0 or 1. `if
// (1/0)` takes the else branch rather than ending the run. f(5000) shows that 5000 nested calls
// stay within the call limit.
TEST(MacroCompiler, ProgramsComputeWhatTheySay) {
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"int r; macro m() { r = 2 + 3 * 4; }", "INT 14"},
        {"int r; macro m() { r = (2 + 3) * 4 - 1; }", "INT 19"},
        {"int r; macro m() { r = -7 / 2; }", "INT -3"},
        {"int r; macro m() { r = -7 % 2; }", "INT -1"},
        {"double r; macro m() { double d = 7; r = d / 2; }", "REAL 3.5"},
        {"double r; macro m() { r = 1 + 0.5; }", "REAL 1.5"},
        {"int r; macro m() { int i = 5; i++; i++; i--; r = i; }", "INT 6"},
        {"int r; macro m() { int i = 5; int j = i++; r = j * 10 + i; }", "INT 56"},
        {"int r; macro m() { if (1/0) r = 1; else r = 2; }", "INT 2"},
        {"bool r; macro m() { r = 0.1 + 0.2 == 0.3; }", "INT 1"},
        {"bool r; macro m() { r = \"b\" < \"a\"; }", "INT 0"},
        {"string r; macro m() { r = \"ab\" \"cd\"; r = r + \"!\"; }", "STRING \"abcd!\""},
        {"int r; macro m() { int i; for (i = 0; i < 10; i++) { if (i % 2) continue; r = r + i; } }",
         "UNDEFINED Undefined"}, // r starts UNDEFINED, and UNDEFINED + i stays so
        {"int r = 0; macro m() { int i; for (i = 0; i < 10; i++) { if (i % 2) continue; r = r + i; } }",
         "INT 20"},
        {"int r = 0; macro m() { int i = 0; while (1) { i++; if (i > 5) break; r = r + i; } }", "INT 15"},
        {"int r = 0; macro m() { int i = 0; do { r = r + 2; i++; } while (i < 4); }", "INT 8"},
        {"int r = 0; macro m() { int i = 0; do { i++; if (i < 3) continue; r = r + 1; } while (i < 5); }",
         "INT 3"},
        {"int r = 0; macro m() { int i; for (i = 0; i < 3; i++) { int k; if (i == 0) k = 5; if (k == 5) r = "
         "r + 1; } }",
         "INT 1"}, // k starts each pass UNDEFINED
        {"int sq(int x) { return x * x; } int r; macro m() { r = sq(3) + sq(4); }", "INT 25"},
        {"int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } int r; macro m() { r = "
         "fib(15); }",
         "INT 610"},
        {"int f(int a, int b, int c); int r; macro m() { r = f(1, 2, 3); } int f(int a, int b, int c) { "
         "return a * 100 + b * 10 + c; }",
         "INT 123"},
        {"void v() { return; } int r = 1; macro m() { v(); }", "INT 1"},
        {"int r; macro m() { int a[]; a[5] = 1; a[2] = 7; r = a[2] + a[5]; }", "INT 8"},
        {"int r; macro m() { int a[] = {4, 5, 6}; int i = 1; r = a[i + 1] * 10 + a[0]; }", "INT 64"},
        {"int r; macro m() { int a[]; a[-1] = 3; r = a[-1]; }", "UNDEFINED Undefined"},
        {"int r; macro m() { TEXTRANGE t = {{1, 2}, {3, 4}}; r = t.start.col * 10 + t.end.line; }", "INT 23"},
        {"struct P { int x, y; string s[]; }; int r; macro m() { P p; p.x = 2; p.s[1] = \"a\"; p.y = p.x + "
         "1; r = p.y; }",
         "INT 3"},
        {"int r; macro m() { int x = 1; int &y = x; y = 5; r = x; }", "INT 5"},
        {"int r; macro m() { int a[]; int &e = a[3]; e = 9; r = a[3]; }", "INT 9"},
        {"int r; macro m() { int x = 0; int i; for (i = 0; i < 3; i++) { int &y = x; y = y + 1; } r = x; }",
         "INT 3"},
        {"int r; macro m() { r = 1 < 2 ? 10 : 20; }", "INT 10"},
        {"int r; macro m() { r = 3 & 5 | 8 ^ 1; }", "INT 8"},
        {"int r; macro m() { r = 1 << 4 >> 2; }", "INT 4"},
        {"bool r; macro m() { r = 1 && 0 || 1; }", "INT 1"},
        {"bool r; macro m() { char c = 'a'; if (c) r = true; else r = false; }", "INT 1"},
        {"bool r; macro m() { r = 5; }", "INT 1"},
        {"bool r; macro m() { int i = 0; r = i; }", "INT 0"},
        {"int r; macro m() { r = ~0; r = -r; }", "INT 1"},
        {"int r; macro m() { r = !0 + 1; }",
         "compile failed:\n/m/test.pmac (1): Error 4011: Incompatible types\n"
         "1 errors, 0 warnings\n"},
        // switch: cases in order, C fall-through, default wherever it stands.
        {"int r = 0; macro m() { switch (2) { case 1: r = 1; break; case 2: r = 2; break; default: r = 9; } "
         "}",
         "INT 2"},
        {"int r = 0; macro m() { switch (7) { default: r = 9; break; case 1: r = 1; break; } }", "INT 9"},
        {"int r = 0; macro m() { switch (1) { case 1: r = r + 1; case 2: r = r + 10; break; case 3: r = 100; "
         "} }",
         "INT 11"},
        {"int r = 0; macro m() { switch (3) { case 1: r = 1; default: r = r + 5; case 2: r = r + 10; } }",
         "INT 15"},
        {"int r = 0; macro m() { switch (4) { case 1: r = 1; } }", "INT 0"},
        {"int r = 0; macro m() { string s = \"on\"; switch (s) { case \"off\": r = 1; break; case \"on\": r "
         "= 2; } }",
         "INT 2"},
        {"int r = 0; macro m() { int i; for (i = 0; i < 4; i++) { switch (i) { case 1: continue; case 2: "
         "break; } r = r + 1; } }",
         "INT 3"},
        {"int g = 3; int h = g * 2; int r; macro m() { r = h; }", "INT 6"},
        {"int r; macro m() { r = 2147483647 + 1; }", "INT -2147483648"},
        {"int r; macro m() { int i = 0; while (i < 10) i++; r = i; }", "INT 10"},
        {"int r; macro m() { r = 0x1F + 017; }", "INT 46"},
        {"int f(int n) { if (n == 0) return 0; return 1 + f(n - 1); } int r; macro m() { r = f(5000); }",
         "INT 5000"},
    };
    // The source is streamed into the failure message so a failing row can be found among the many
    // cases.
    for (const auto& c : cases)
        EXPECT_EQ(RunForResult(c.source), c.expected) << c.source;
}

TEST(MacroCompiler, OneRunReportsEveryError) {
    const struct {
        const char* source;
        const char* messages;
    } cases[] = {
        {"int x;", "/m/test.pmac (1): Error 4000: 'macro' keyword expected\n"},
        {"macro a() {}\nmacro b() {}",
         "/m/test.pmac (2): Error 4024: 'macro' keyword has already been encountered.\n"},
        {"macro m() { bool b = 5; int i = 2.5; }",
         "/m/test.pmac (1): Warning 4045: Coercing int to bool (true or false)\n"
         "/m/test.pmac (1): Error 4011: Cannot assign a double to a int\n"},
        {"macro m() { int x; x[0] = 1; }", "/m/test.pmac (1): Error 4042: 'x' is not an array type.\n"},
        {"macro m() { TEXTRANGE r = GetSelection(); int l = r.start.line; int k = r.middle; }",
         "/m/test.pmac (1): Error 4026: 'middle' is not a member of 'TEXTRANGE'\n"},
        {"macro m() { bool b = 1 < 2 < 3; }", "/m/test.pmac (1): Error 4011: Incompatible types\n"},
        {"macro m() { int x; x++ = 3; }",
         "/m/test.pmac (1): Error 4029: '=' - left side must be an lvalue.\n"},
        {"int f(int);\nmacro m() {\n  f(1);\n  y = 2;\n  int z = \"s\";\n}",
         "/m/test.pmac (4): Error 4005: Undeclared identifier 'y'\n"
         "/m/test.pmac (5): Error 4011: Cannot assign a string to a int\n"
         "/m/test.pmac (3): Error 4038: Unresolved method call 'f'\n"},
        {"macro m() {\n int a\n int b;\n c = 1;\n}",
         "/m/test.pmac (3): Error 4009: Expected ';'.\n/m/test.pmac (4): Error 4005: Undeclared identifier "
         "'c'\n"},
        {"macro m() { break; continue; }",
         "/m/test.pmac (1): Error 4032: Illegal break\n/m/test.pmac (1): Error 4031: Illegal continue\n"},
        {"int f() { return \"x\"; } macro m() { return 1; }",
         "/m/test.pmac (1): Error 4011: Cannot return a string from a method that returns int\n"
         "/m/test.pmac (1): Error 4011: Cannot return a int from a method that returns void\n"},
        {"macro m() { strlen(1); strlen(\"a\", \"b\"); sprintf(); sprintf(\"%d %d\", 1, 2); }",
         "/m/test.pmac (1): Error 4011: Type 'int' is incompatible with type 'string'\n"
         "/m/test.pmac (1): Error 4010: 'strlen' takes 1 parameters, not 2\n"
         "/m/test.pmac (1): Error 4010: 'sprintf' takes 1 parameters, not 0\n"},
        {"macro m() { switch (1) { case \"a\": break; default: break; default: break; } }",
         "/m/test.pmac (1): Error 4011: 'case' type of 'string' is not compatible with the 'switch' "
         "expression of 'int'\n"
         "/m/test.pmac (1): Error 4034: More than one default\n"},
        {"macro m() { int i = 0; switch (1) { case i: break; } }",
         "/m/test.pmac (1): Error 4011: A 'case' value must be a constant\n"},
        {"int f(int a, int a) { return 1; } double f(int b); int f(int c) { return 2; } macro m() {}",
         "/m/test.pmac (1): Error 4037: Argument 'a' already defined\n"
         "/m/test.pmac (1): Error 4039: 'f' previously declared as returning 'int'\n"
         "/m/test.pmac (1): Error 4012: Method 'f' already has a body\n"},
        {"struct S { int a; int a; }; macro m() { S s = {1, 2, 3}; s.a(); int &q; }",
         "/m/test.pmac (1): Error 4012: Member variable 'a' already declared\n"
         "/m/test.pmac (1): Error 4043: Too many initialiser for struct/class 'S'\n"
         "/m/test.pmac (1): Error 4030: Class methods not supported.\n"
         "/m/test.pmac (1): Error 4044: References must be initialised ('q')\n"},
        {"macro m() { int x; x.y = 1; do x = 1; (x == 1); }",
         "/m/test.pmac (1): Error 4041: 'x' should be a class/struct type.\n"
         "/m/test.pmac (1): Error 4033: 'while' expected.\n"},
        {"macro m() { int i; i = 1.5 % 2; string s = 'c'; int j = 09; }",
         "/m/test.pmac (1): Error 4011: Incompatible types\n"
         "/m/test.pmac (1): Error 4011: Cannot assign a char to a string\n"
         "/m/test.pmac (1): Error 3000: Illegal digit(s) in octal number\n"},
        {"macro m() { int x = 1 $ 2; }",
         "/m/test.pmac (1): Error 3000: Illegal character '$' (ascii 0x24) found\n"
         "/m/test.pmac (1): Error 4009: Expected ';'.\n"},
        {"macro m() { int f(int q); }", "/m/test.pmac (1): Error 4009: Expected ';'.\n"},
        {"foo x; } macro m() { x = 1; }", "/m/test.pmac (1): Error 4005: Undeclared identifier 'foo'\n"
                                          "/m/test.pmac (1): Error 4021: End-of-file expected.\n"},
        {"macro m() { undefinedCall(1, 2); int i; i = i + ; }",
         "/m/test.pmac (1): Error 4005: Undeclared identifier 'undefinedCall'\n"
         "/m/test.pmac (1): Error 4016: Unexpected token ';'\n"},
    };
    for (const auto& c : cases) {
        CompiledMacro m(c.source);
        const std::string messages = m.Messages();
        // The last line of the messages is the "N errors, M warnings" summary; rfind locates its
        // "errors, " so the summary can be cut off and only the per-message lines compared.
        const size_t summary = messages.rfind("errors, ");
        // Searching backward for '\n' from summary - 2 starts on the last digit of the count and
        // finds the newline that ends the final message. In "...'y'\n3 errors, 0 warnings\n", the
        // search lands on the newline after 'y'', and + 1 keeps that newline in `body`. With no
        // summary the whole text is kept.
        const std::string body = messages.substr(
            0, summary == std::string::npos ? messages.size() : messages.rfind('\n', summary - 2) + 1);
        EXPECT_EQ(body, c.messages) << c.source;
        // A program must be produced exactly when the log holds no errors, so warnings alone never
        // make the program null.
        EXPECT_EQ(m.program == nullptr, m.compiler->Log().Errors() > 0) << c.source;
    }
}

// The expected listing shows the layout. Address 0 jumps past all method bodies to the startup
// code at 30, which pushes a frame with one local and calls the macro at 8. `add` (1–7) loads its
// two arguments into A and R, evaluates Plus and returns. The second RET at 7 closes the body. A
// call pushes each argument, then PushFrm with the counts, Call to the method's address, and
// PopFrm. The value in A is then stored into global 0. `JZ 29` skips the assignment of 0 when `g >
// 4` is false.
TEST(MacroCompiler, ListingOfTheMainPatterns) {
    CompiledMacro m("int g;\n"
                    "int add(int a, int b) { return a + b; }\n"
                    "macro m() { int i = 2; g = add(i, 3); if (g > 4) g = 0; }\n");
    // ASSERT rather than EXPECT stops the test here, so Listing is never called through a null
    // program.
    ASSERT_NE(m.program, nullptr) << m.Messages();
    EXPECT_EQ(m.program->Listing(), "    0  JMP     30\n"
                                    "    1  INDEX   X = Argument [0]\n"
                                    "    2  Load    A = (X)\n"
                                    "    3  INDEX   X = Argument [1]\n"
                                    "    4  Load    R = (X)\n"
                                    "    5  Eval    Plus\n"
                                    "    6  RET\n"
                                    "    7  RET\n"
                                    "    8  Load    A = #2\n"
                                    "    9  INDEX   X = Local [0]\n"
                                    "   10  Load    (X) = A\n"
                                    "   11  INDEX   X = Local [0]\n"
                                    "   12  Load    A = (X)\n"
                                    "   13  Push    A\n"
                                    "   14  Load    A = #3\n"
                                    "   15  Push    A\n"
                                    "   16  PushFrm (args=2, locals=0)\n"
                                    "   17  Call    1\n"
                                    "   18  PopFrm\n"
                                    "   19  INDEX   X = Global [0]\n"
                                    "   20  Load    (X) = A\n"
                                    "   21  INDEX   X = Global [0]\n"
                                    "   22  Load    A = (X)\n"
                                    "   23  Load    R = #4\n"
                                    "   24  Eval    GT\n"
                                    "   25  JZ      29\n"
                                    "   26  Load    A = #0\n"
                                    "   27  INDEX   X = Global [0]\n"
                                    "   28  Load    (X) = A\n"
                                    "   29  RET\n"
                                    "   30  PushFrm (args=0, locals=1)\n"
                                    "   31  Call    8\n"
                                    "   32  PopFrm\n");
}

// The third constructor argument is the error file. The pane must be prepared exactly once, with
// patterns that take the file name before "(" and the line number inside it. The pane's lines end
// in "\r\n" while the file's end in "\n", and both begin with the "Error while loading macro"
// header.
TEST(MacroCompiler, ErrorLogWritesThePaneAndTheErrorFile) {
    // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array, not
    // a string literal.
    char folder[] = "/tmp/korv-macro-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string errorFile = std::string(folder) + "/errors.txt";
    MemoryMacroFiles files;
    files.Add("/m/bad.pmac", "macro m() { x = 1; }");
    MacroPaneText pane;
    CCompilerOptions options;
    options.preprocessor.files = &files;
    options.pane = &pane;
    CCompiler compiler("/m/bad.pmac", "", errorFile, options);
    EXPECT_EQ(compiler.Compile(), nullptr);
    EXPECT_EQ(pane.TimesPrepared(), 1);
    EXPECT_EQ(pane.FilePattern(), "\\s*(.*?)\\(");
    EXPECT_EQ(pane.LinePattern(), "\\((\\d*)");
    EXPECT_EQ(pane.Text(), "Error while loading macro '/m/bad.pmac'\r\n"
                           "/m/bad.pmac (1): Error 4005: Undeclared identifier 'x'\r\n"
                           "1 errors, 0 warnings\r\n");
    std::ifstream in(errorFile);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Error while loading macro '/m/bad.pmac'\n"
                          "/m/bad.pmac (1): Error 4005: Undeclared identifier 'x'\n"
                          "1 errors, 0 warnings\n");
    // The file is removed first because rmdir only deletes an empty folder.
    std::remove(errorFile.c_str());
    rmdir(folder);

    // A clean compilation says nothing; warnings alone do not fail it.
    CompiledMacro clean("macro m() { bool b = 2; }");
    EXPECT_NE(clean.program, nullptr);
    // A warning alone still prepares the pane and writes the header and the warning, but no
    // summary line follows it.
    EXPECT_EQ(clean.pane.Text(), "Error while loading macro '/m/test.pmac'\r\n"
                                 "/m/test.pmac (1): Warning 4045: Coercing int to bool (true or false)\r\n");
    CompiledMacro silent("macro m() { }");
    // A source with no warnings and no errors never prepares the pane.
    EXPECT_EQ(silent.pane.TimesPrepared(), 0);
}

// The map lists types first: the built-in scalars, then TEXTPOS and TEXTRANGE, then the user
// struct P, then the array type named @Array_string. Variables follow in declaration order (b, a,
// z). Methods start with @macro and the built-ins, and the user method f comes last.
TEST(MacroCompiler, MapFileListsSymbolsInDeclarationOrder) {
    CompiledMacro m("struct P { int x; };\nint b; P a; string z[];\nint f(int n, string);\nint f(int n, "
                    "string s) { return n; }\nmacro m() { }");
    ASSERT_NE(m.program, nullptr) << m.Messages();
    const std::string map = m.compiler->MapText();
    const std::string types =
        "GLOBAL SYMBOLS\n\n\tTypes\n\t------------\n\tvoid\tScalar\n\tbool\tScalar\n\tchar\tScalar\n"
        "\tint\tScalar\n\tdouble\tScalar\n\tstring\tScalar\n\tTEXTPOS\tRecord\n\tTEXTRANGE\tRecord\n"
        "\tP\tRecord\n\t@Array_string\tArray\n\n\n";
    // Only the prefix is compared, because the methods section further down is long and checked
    // piece by piece.
    EXPECT_EQ(map.substr(0, types.size()), types);
    EXPECT_NE(map.find("\tVariables\n\t------------\n\tb\tint\n\ta\tP\n\tz\t@Array_string\n\n\n"),
              std::string::npos)
        << map;
    EXPECT_NE(map.find("\tMethods\n\t------------\n\tvoid\t@macro ()\n\tstring\tGetSelText ()\n"),
              std::string::npos);
    EXPECT_NE(map.find("\tstring\tsprintf (string format, void ...)\n"), std::string::npos);
    EXPECT_NE(map.find("\tint\tReplaceAll (string sFindWhat, string sReplaceWith, int nStartLine"),
              std::string::npos);
    // The prototype leaves its second parameter unnamed, yet the map shows "string s", the name
    // given by the body's definition.
    EXPECT_NE(map.find("\tint\tf (int n, string s)\n"), std::string::npos);
    const std::string last = "\tint\tf (int n, string s)\n";
    EXPECT_EQ(map.substr(map.size() - last.size()), last);

    // A path whose folder does not exist makes WriteMapFile return false and post a "Warning 0"
    // line to the pane instead of failing silently.
    EXPECT_FALSE(m.compiler->WriteMapFile("/nonexistent-folder/x.map"));
    EXPECT_NE(m.pane.Text().find("Warning 0: Couldn't open map file '/nonexistent-folder/x.map'"),
              std::string::npos);
}

// The signature table must hold 102 entries, each with a positive id. The source then calls
// several of them with their declared argument counts and types, and it must compile.
TEST(MacroCompiler, BuiltinsAreDeclaredFromTheirTable) {
    const std::vector<MacroBuiltinSignature>& all = MacroBuiltinSignatures();
    EXPECT_EQ(all.size(), 102u);
    for (const MacroBuiltinSignature& b : all)
        EXPECT_GT(b.id, 0) << b.name;
    CompiledMacro m(
        "macro m() { TEXTRANGE r = GetSelection(); string s = sprintf(\"%d-%s\", r.start.line, GetTitle());\n"
        "  int n = ReplaceAll(\"a\", \"b\", 1, 1, -1, -1, 0); bool f = FindText(\"x\", 0); CursorGoto(1, "
        "1);\n"
        "  TypeChar(65); AppExit(); }");
    ASSERT_NE(m.program, nullptr) << m.Messages();
    // A built-in call is listed by its name, while a user method's call shows its code address (as
    // in "Call    1" in the main-patterns listing).
    EXPECT_NE(m.program->Listing().find("Call    GetSelection"), std::string::npos);
}

// Deep nesting must end in an error message, not a crash. Parentheses, blocks and unary minus
// share a limit of 100 levels, while a chain of member and index steps has a separate limit of
// 1000.
TEST(MacroCompiler, NoSourceTakesTheCompilerDown) {
    // Nesting far beyond the limit, in expressions, statements and brace lists.
    std::string deep =
        "int r; macro m() { r = " + std::string(5000, '(') + "1" + std::string(5000, ')') + "; ";
    // The 5000 nested blocks and the 3000 minus signs follow the first overflow, so the compile
    // must keep going safely after the first nesting error.
    deep += std::string(5000, '{') + std::string(5000, '}') + " r = " + std::string(3000, '-') + "1; }";
    CompiledMacro m(deep);
    EXPECT_EQ(m.program, nullptr);
    EXPECT_NE(m.Messages().find("Error 4046: Nested more than 100 levels deep"), std::string::npos);
    // An initialiser opened 3000 levels deep and never closed must fail the compile without
    // crashing; only the null program is checked.
    CompiledMacro braces("int a[] = " + std::string(3000, '{') + "; macro m() {}");
    EXPECT_EQ(braces.program, nullptr);
    // S holds an array of S, so `.a[0]` can repeat without limit; 1001 steps are one past the
    // 1000-level limit on access paths.
    std::string path = "struct S { S a[]; }; macro m() { S x; x";
    for (int i = 0; i < 1001; ++i)
        path += ".a[0]";
    CompiledMacro longPath(path + " = x; }");
    EXPECT_NE(longPath.Messages().find("Error 4046: Nested more than 1000 levels deep"), std::string::npos);
    // Nesting within the limit compiles.
    EXPECT_EQ(
        RunForResult("int r; macro m() { r = " + std::string(40, '(') + "7" + std::string(40, ')') + "; }"),
        "INT 7");
}

// Each runaway program must stop with the machine's message instead of exhausting memory or the
// stack. The string case doubles "ab": after 25 passes it is 2^26 = 67108864 characters, exactly
// the limit, so the 26th pass is the one that ends the run.
TEST(MacroCompiler, RunawayMacrosEndWithAMessage) {
    EXPECT_EQ(RunForResult("int f(int n) { return f(n + 1); } macro m() { f(0); }"),
              "run ended: The calls nest deeper than 100000 (a method that calls itself without end?)");
    EXPECT_EQ(RunForResult("macro m() { int a[]; a[2000000000] = 1; }"),
              "run ended: Array index 2000000000 is beyond the limit of 16777216 elements");
    EXPECT_EQ(RunForResult("macro m() { string s = \"ab\"; int i; for (i = 0; i < 40; i++) s = s + s; }"),
              "run ended: A string would be longer than 67108864 characters");
    // An array stored into its own element, again and again: each copy one level deeper.
    EXPECT_EQ(
        RunForResult(
            "struct S { int v; S a[]; }; macro m() { S x; int i; for (i = 0; i < 5000; i++) x.a[0] = x; }"),
        "run ended: Values are nested more than 1000 levels deep");
}

} // namespace
} // namespace korv
