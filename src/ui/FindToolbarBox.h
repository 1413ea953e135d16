// The find box on the toolbar: an editable drop-down whose list is the recent find texts. Enter
// searches the active view down from its selection with the find settings' other options (Shift
// with Enter searches up); a failure shows "Cannot find \"%s\"".
#pragma once

#include <QComboBox>
#include <functional>

namespace korv {

class CTextView;
class FindSettings;

class FindToolbarBox : public QComboBox {
    Q_OBJECT
public:
    // `activeView` answers the view to search (nullptr when there is none).
    explicit FindToolbarBox(std::function<CTextView*()> activeView, QWidget* parent = nullptr,
                            FindSettings* settings = nullptr);

    // Takes the find history again (another dialog may have added to it).
    void RefreshHistory();
    // Searches for the box's text; answers the result (0 not found, 1 found, 2 after a wrap).
    int Search(bool down);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showPopup() override;
    void focusInEvent(QFocusEvent* event) override;

private:
    std::function<CTextView*()> m_activeView;
    FindSettings& m_settings;
};

} // namespace korv
