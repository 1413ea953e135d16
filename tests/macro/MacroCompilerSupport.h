// Compiles macro sources held in memory and runs them, for the compiler's tests.
#pragma once

#include "macro/CCompiler.h"
#include "macro/MacroFileSource.h"
#include "macro/MacroMachine.h"

#include <memory>
#include <string>

namespace korv::test {

struct CompiledMacro {
    MemoryMacroFiles files;
    MacroPaneText pane;
    std::unique_ptr<CCompiler> compiler;
    std::unique_ptr<MacroProgram> program;

    explicit CompiledMacro(const std::string& source, const std::string& path = "/m/test.pmac") {
        files.Add(path, source);
        CCompilerOptions options;
        options.preprocessor.files = &files;
        options.preprocessor.macroFolder = "/m";
        options.pane = &pane;
        compiler = std::make_unique<CCompiler>(path, "", "", options);
        program = compiler->Compile();
    }

    // The messages, one per line, without the pane's header and "\r".
    std::string Messages() const {
        std::string out;
        const std::string& text = pane.Text();
        size_t start = text.find("\r\n");
        start = start == std::string::npos ? text.size() : start + 2;
        for (size_t i = start; i < text.size(); ++i)
            if (text[i] != '\r')
                out += text[i];
        return out;
    }
};

} // namespace korv::test
