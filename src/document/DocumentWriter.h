// The text of a document as its file holds it: every line followed by the terminator of the file
// type (or, for "Binary", its own), the last line without one, so a file that ended in a line end
// (and so has an empty last line) is written back byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace korv {

class LineBuffer;

// The bytes the text takes.
uint64_t DocumentTextSize(const LineBuffer& buffer, int fileType);
// Hands the text to `sink` in large pieces; false as soon as the sink answers false.
bool WriteDocumentText(const LineBuffer& buffer, int fileType,
                       const std::function<bool(const char* data, size_t size)>& sink);
// The whole text in one string (for encryption).
std::string DocumentText(const LineBuffer& buffer, int fileType);

} // namespace korv
