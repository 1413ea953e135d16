// "Autosave Recover": an autosave file was found while opening a file. Tells the two likely
// causes and offers "&Edit anyway", "&Recover", "&Delete it", "&Help" and "&Cancel".
#pragma once

#include "document/DocumentQuestions.h"

#include <QDialog>

class QAbstractButton;

namespace korv {

class RecoveryDialog : public QDialog {
    Q_OBJECT
public:
    RecoveryDialog(const RecoveryQuestion& question, QWidget* parent = nullptr);
    RecoveryAnswer Answer() const { return m_answer; }
    // The button that gives the answer (tests press it).
    QAbstractButton* Button(RecoveryAnswer answer) const;

private:
    RecoveryAnswer m_answer = RecoveryAnswer::Cancel;
    QList<QAbstractButton*> m_buttons;
};

} // namespace korv
