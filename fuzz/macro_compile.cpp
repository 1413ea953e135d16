// Fuzzes the macro preprocessor and compiler together. The input is a macro source; a line "#="
// splits off a second file that the source can include as "inc.pmac" (or <inc.pmac>). The
// compilation must end, report through its log, and hand over either nothing (errors) or a
// program whose jumps and calls all land inside it and whose every instruction has its text.
#include "FuzzInput.h"

#include "macro/CCompiler.h"
#include "macro/MacroFileSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using korv::fuzz::Check;
    const std::string_view input = korv::fuzz::AsText(data, size);
    const korv::fuzz::InputParts parts = korv::fuzz::SplitParts(input);
    korv::MemoryMacroFiles files;
    files.Add("/fuzz/main.pmac", std::string(parts.first));
    if (parts.split)
        files.Add("/fuzz/inc.pmac", std::string(parts.second));
    korv::MacroPaneText pane;
    korv::CCompilerOptions options;
    options.preprocessor.files = &files;
    options.preprocessor.macroFolder = "/fuzz";
    options.preprocessor.now = 0;
    options.pane = &pane;
    korv::CCompiler compiler("/fuzz/main.pmac", "", "", options);
    const std::unique_ptr<korv::MacroProgram> program = compiler.Compile();
    const int errors = compiler.Log().Errors();
    Check((program == nullptr) == (errors > 0));
    Check(errors == 0 || pane.Text().find("errors, ") != std::string::npos);
    if (program) {
        const int count = static_cast<int>(program->code.size());
        for (const korv::MacroInstruction& in : program->code) {
            if (in.IsJump() || (in.opcode == korv::MacroOpcode::Call && !in.builtin))
                Check(in.a >= 0 && in.a <= count);
            Check(!in.Text().empty());
        }
        Check(program->globals >= 0);
    }
    Check(!compiler.MapText().empty());
    return 0;
}
