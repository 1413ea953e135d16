// A whole file's bytes for the tests (empty when it cannot be read).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace korv::test {

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace korv::test
