// The companion-file command: the file of the same name with another extension (the header of a
// source file, the source of a header). The candidates come from a table keyed by the extension.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace korv {

// The candidate extensions for a file's extension, in the order they are tried ("" when the
// extension has no companions). Extensions are compared exactly (".C" is not ".c").
const std::vector<std::string>& CompanionExtensions(const std::string& extension);
// The candidate paths: the path without its extension followed by each candidate extension.
std::vector<std::string> CompanionCandidates(const std::string& path);
// The first candidate that exists as a file; empty when none does.
std::string FindCompanionFile(const std::string& path);
// The command: opens the first existing candidate with `open`. A failed open shows "Surprisingly,
// I can't open file..."; no candidate at all plays the refusal sound. Answers whether one opened.
bool OpenCompanionFile(const std::string& path, const std::function<bool(const std::string&)>& open);

} // namespace korv
