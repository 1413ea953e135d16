/*
 * Routes message boxes through one process-wide prompter pointer. CurrentPrompter gives the
 * installed prompter or, while none is installed, a static BatchPrompter. DefaultAnswer maps a
 * request's button set to its answers from left to right and picks the default index; both
 * BatchPrompter and ScriptedPrompter rely on it. A ScriptedPrompter installs itself when
 * constructed and restores the previous prompter when destroyed, so nested ones work when
 * destroyed in reverse order.
 */
#include "platform/Prompter.h"

#include <cstdio>

namespace korv {
namespace {

// The batch prompter holds no state, so one shared instance serves every caller; g_prompter is not
// owned, and whoever installs it keeps it alive until it is replaced.
BatchPrompter g_batchPrompter;
Prompter* g_prompter = nullptr;

} // namespace

std::vector<PromptAnswer> PromptRequest::ButtonAnswers(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok:
        return {PromptAnswer::Ok};
    case PromptButtons::OkCancel:
        return {PromptAnswer::Ok, PromptAnswer::Cancel};
    case PromptButtons::YesNo:
        return {PromptAnswer::Yes, PromptAnswer::No};
    case PromptButtons::YesNoCancel:
        return {PromptAnswer::Yes, PromptAnswer::No, PromptAnswer::Cancel};
    case PromptButtons::RetryCancel:
        return {PromptAnswer::Retry, PromptAnswer::Cancel};
    case PromptButtons::AbortRetryIgnore:
        return {PromptAnswer::Abort, PromptAnswer::Retry, PromptAnswer::Ignore};
    }
    // Reached only for a value outside the enumeration.
    return {PromptAnswer::Ok};
}

PromptAnswer PromptRequest::DefaultAnswer() const {
    std::vector<PromptAnswer> answers = ButtonAnswers(buttons);
    // An out-of-range index falls back to the leftmost button: YesNoCancel with defaultButton 2
    // gives Cancel, and with 5 or -1 gives Yes.
    if (defaultButton < 0 || static_cast<size_t>(defaultButton) >= answers.size())
        return answers.front();
    return answers[static_cast<size_t>(defaultButton)];
}

const char* PromptAnswerName(PromptAnswer answer) {
    switch (answer) {
    case PromptAnswer::Ok:
        return "OK";
    case PromptAnswer::Cancel:
        return "Cancel";
    case PromptAnswer::Yes:
        return "Yes";
    case PromptAnswer::No:
        return "No";
    case PromptAnswer::Retry:
        return "Retry";
    case PromptAnswer::Abort:
        return "Abort";
    case PromptAnswer::Ignore:
        return "Ignore";
    }
    return "?";
}

PromptAnswer Prompter::Message(const std::string& text, PromptIcon icon, PromptButtons buttons,
                               int defaultButton) {
    PromptRequest request;
    request.text = text;
    request.icon = icon;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    return Ask(request);
}

Prompter& CurrentPrompter() {
    return g_prompter ? *g_prompter : g_batchPrompter;
}

void SetPrompter(Prompter* prompter) {
    g_prompter = prompter;
}

Prompter* InstalledPrompter() {
    return g_prompter;
}

PromptAnswer BatchPrompter::Ask(const PromptRequest& request) {
    PromptAnswer answer = request.DefaultAnswer();
    // The caption falls back to the program's name and the answer taken is shown in brackets, as
    // in "Korvanel: Save changes? [Yes]".
    std::fprintf(stderr, "%s: %s [%s]\n", request.caption.empty() ? "Korvanel" : request.caption.c_str(),
                 request.text.c_str(), PromptAnswerName(answer));
    return answer;
}

PromptAnswer ScriptedPrompter::Ask(const PromptRequest& request) {
    // Every request is recorded, even when the script answers it, so tests can check what was
    // asked; scripted answers are used in the order queued, whatever buttons the request offers.
    m_requests.push_back(request);
    if (m_script.empty())
        return request.DefaultAnswer();
    PromptAnswer answer = m_script.front();
    m_script.pop_front();
    return answer;
}

std::vector<std::string> ScriptedPrompter::Texts() const {
    std::vector<std::string> texts;
    for (const PromptRequest& request : m_requests)
        texts.push_back(request.text);
    return texts;
}

} // namespace korv
