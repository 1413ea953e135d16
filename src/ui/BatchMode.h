// Unattended runs ("-Batch"): no window waits for the user. Every question prints its text to
// standard error and takes its default answer.
#pragma once

#include <string>

namespace korv {

bool IsBatchRun();
void SetBatchRun(bool batch);
// Prints "<caption>: <text> [<answer>]" to standard error, as the batch prompter does.
void BatchNote(const std::string& caption, const std::string& text, const std::string& answer);

} // namespace korv
