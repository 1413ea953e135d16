// The prompter of the windowed editor: each request becomes a modal QMessageBox with the exact
// text, caption ("Korvanel" when none is given), buttons, icon and default button.
#pragma once

#include "platform/Prompter.h"

class QWidget;

namespace korv {

class QtPrompter : public Prompter {
public:
    PromptAnswer Ask(const PromptRequest& request) override;
    // The window the boxes are centred on; none: the active window.
    void SetParent(QWidget* parent) { m_parent = parent; }

private:
    QWidget* m_parent = nullptr;
};

} // namespace korv
