// Message boxes as data. Core objects never show anything themselves: they describe the box
// (text, caption, buttons, icon, default button) and ask the current Prompter for the answer.
// The Qt layer shows a real box; tests script the answers; "-Batch" runs take the default.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace korv {

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct PromptRequest {
    std::string text;
    std::string caption; // empty: the program's name, "Korvanel"
    PromptButtons buttons = PromptButtons::Ok;
    PromptIcon icon = PromptIcon::None;
    int defaultButton = 0; // index into the buttons, from the left

    // The buttons in order, and the answer a given button gives.
    static std::vector<PromptAnswer> ButtonAnswers(PromptButtons buttons);
    PromptAnswer DefaultAnswer() const;
};

const char* PromptAnswerName(PromptAnswer answer);

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual PromptAnswer Ask(const PromptRequest& request) = 0;

    // Convenience for the common forms.
    PromptAnswer Message(const std::string& text, PromptIcon icon = PromptIcon::Information,
                         PromptButtons buttons = PromptButtons::Ok, int defaultButton = 0);
};

// The program's prompter; a batch prompter until the application installs its own.
Prompter& CurrentPrompter();
// Installs a prompter (not owned); nullptr restores the batch prompter.
void SetPrompter(Prompter* prompter);
// The installed prompter, or nullptr while the batch prompter answers.
Prompter* InstalledPrompter();

// For unattended runs: prints each text to standard error and takes the default answer.
class BatchPrompter : public Prompter {
public:
    PromptAnswer Ask(const PromptRequest& request) override;
};

// For tests: records every request and answers from a script; with the script exhausted it
// takes the default answer.
class ScriptedPrompter : public Prompter {
public:
    ScriptedPrompter() : m_previous(InstalledPrompter()) { SetPrompter(this); }
    ~ScriptedPrompter() override { SetPrompter(m_previous); }
    ScriptedPrompter(const ScriptedPrompter&) = delete;
    ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

    void Script(PromptAnswer answer) { m_script.push_back(answer); }
    PromptAnswer Ask(const PromptRequest& request) override;

    const std::vector<PromptRequest>& Requests() const { return m_requests; }
    std::vector<std::string> Texts() const;
    void Clear() { m_requests.clear(); }

private:
    Prompter* m_previous;
    std::deque<PromptAnswer> m_script;
    std::vector<PromptRequest> m_requests;
};

} // namespace korv
