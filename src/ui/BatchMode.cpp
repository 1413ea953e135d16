/*
 * Keeps one process-wide batch flag and prints each unattended question with its default answer to
 * standard error.
 */
#include "ui/BatchMode.h"

#include <cstdio>

namespace korv {
namespace {

bool g_batch = false;

} // namespace

bool IsBatchRun() {
    return g_batch;
}

void SetBatchRun(bool batch) {
    g_batch = batch;
}

void BatchNote(const std::string& caption, const std::string& text, const std::string& answer) {
    std::fprintf(stderr, "%s: %s [%s]\n", caption.c_str(), text.c_str(), answer.c_str());
}

} // namespace korv
