/*
 * Writes or removes the automation activation file and reports how it went. Quiet mode prints only
 * a failure, as one line on standard error. Otherwise every outcome, failure or success, is shown
 * in a prompt box captioned with kCaption through the current prompter.
 */
#include "app/AutomationRegistration.h"

#include "platform/ActivationFile.h"
#include "platform/Format.h"
#include "platform/Prompter.h"
#include "platform/Trace.h"

#include <cstdio>

namespace korv {
namespace {

constexpr const char* kCaption = "Korvanel Automation";

void Show(const std::string& text, PromptIcon icon) {
    PromptRequest box;
    box.caption = kCaption;
    box.text = text;
    box.icon = icon;
    CurrentPrompter().Ask(box);
}

} // namespace

bool RegisterAutomation(const std::string& program, bool quiet) {
    std::string error;
    if (!WriteActivationFile(program, &error)) {
        if (quiet)
            std::fprintf(stderr, "korvanel: automation is not registered: %s\n", error.c_str());
        else
            Show(StrFormat("Cannot register automation:\n%s", error.c_str()), PromptIcon::Error);
        return false;
    }
    // The trace names the file written and is made in quiet mode as well.
    Trace("Automation registered in %s\n", ActivationFilePath().c_str());
    if (!quiet)
        Show("Automation registered successfully", PromptIcon::Information);
    return true;
}

bool UnregisterAutomation(bool quiet) {
    std::string error;
    if (!RemoveActivationFile(&error)) {
        if (quiet)
            std::fprintf(stderr, "korvanel: automation could not be unregistered: %s\n", error.c_str());
        else
            Show(StrFormat("Cannot unregister automation:\n%s", error.c_str()), PromptIcon::Error);
        return false;
    }
    if (!quiet)
        Show("Automation unregistered successfully", PromptIcon::Information);
    return true;
}

} // namespace korv
