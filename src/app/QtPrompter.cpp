/*
 * Shows a prompt request as a modal message box and maps the clicked standard button back to the
 * request's answer. Two switch helpers translate the portable answers and icons to Qt's. The box
 * offers the buttons listed for the request's button set, marks its default, and picks an escape
 * answer for when it is closed without a choice.
 */
#include "app/QtPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace korv {
namespace {

QMessageBox::StandardButton ButtonFor(PromptAnswer answer) {
    switch (answer) {
    case PromptAnswer::Ok:
        return QMessageBox::Ok;
    case PromptAnswer::Cancel:
        return QMessageBox::Cancel;
    case PromptAnswer::Yes:
        return QMessageBox::Yes;
    case PromptAnswer::No:
        return QMessageBox::No;
    case PromptAnswer::Retry:
        return QMessageBox::Retry;
    case PromptAnswer::Abort:
        return QMessageBox::Abort;
    case PromptAnswer::Ignore:
        return QMessageBox::Ignore;
    }
    // Reached only for a value outside the enumeration, which falls back to Ok.
    return QMessageBox::Ok;
}

QMessageBox::Icon IconFor(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::None:
        return QMessageBox::NoIcon;
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

PromptAnswer QtPrompter::Ask(const PromptRequest& request) {
    // A parent set through SetParent wins; otherwise the active window, which may be null and
    // leaves the box unparented.
    QWidget* parent = m_parent ? m_parent : QApplication::activeWindow();
    QMessageBox box(parent);
    box.setWindowTitle(QString::fromStdString(request.caption.empty() ? "Korvanel" : request.caption));
    box.setText(QString::fromStdString(request.text));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(IconFor(request.icon));
    std::vector<PromptAnswer> answers = PromptRequest::ButtonAnswers(request.buttons);
    QMessageBox::StandardButtons buttons;
    for (PromptAnswer answer : answers)
        buttons |= ButtonFor(answer);
    box.setStandardButtons(buttons);
    box.setDefaultButton(ButtonFor(request.DefaultAnswer()));
    // Escape (and closing the box) answers Cancel where there is one, No for a Yes/No question,
    // else the default.
    PromptAnswer escape = request.DefaultAnswer();
    for (PromptAnswer answer : answers)
        if (answer == PromptAnswer::Cancel)
            escape = answer;
    // The YesNo rule comes after the Cancel scan, so it overrides even a default answer of Yes.
    if (request.buttons == PromptButtons::YesNo)
        escape = PromptAnswer::No;
    box.setEscapeButton(ButtonFor(escape));
    int chosen = box.exec();
    // exec returns the clicked standard button's value; a value matching none of the offered
    // answers gives the escape answer.
    for (PromptAnswer answer : answers)
        if (ButtonFor(answer) == chosen)
            return answer;
    return escape;
}

} // namespace korv
