// The question asked when a file is opened whose last edit used another language or tab size:
// the question's text, Yes and No, and a check box that makes the answer the rule from now on.
#pragma once

#include <QDialog>

class QAbstractButton;
class QCheckBox;

namespace korv {

class RememberedSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit RememberedSettingsDialog(const QString& text, QWidget* parent = nullptr);
    bool Yes() const { return m_yes; }
    bool DontAskAgain() const;
    QCheckBox* DontAskBox() const { return m_dontAsk; }
    QAbstractButton* YesButton() const { return m_yesButton; }
    QAbstractButton* NoButton() const { return m_noButton; }

private:
    bool m_yes = false;
    QCheckBox* m_dontAsk;
    QAbstractButton* m_yesButton;
    QAbstractButton* m_noButton;
};

} // namespace korv
