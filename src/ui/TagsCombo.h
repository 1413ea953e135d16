// The tags selector of the toolbar: an editable combo whose Enter jumps to the typed name and
// whose Escape hands the focus back to the text.
#pragma once

#include <QComboBox>

namespace korv {

class TagsCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TagsCombo(QWidget* parent = nullptr);

signals:
    void JumpWanted(const QString& name);
    void EscapePressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace korv
