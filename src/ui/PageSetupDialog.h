// Page Setup: edits the header and footer templates, the four margins and their unit. OK is
// refused, with a message, when the margins leave no room for a line of text on the page.
#pragma once

#include "view/PageLayout.h"
#include "view/PageSetup.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

namespace korv {

class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    // `metrics`: the sheet and printing font the margins are checked against.
    PageSetupDialog(const PageSetup& setup, const PageMetrics& metrics, QWidget* parent = nullptr);

    // What the fields say now.
    PageSetup Edited() const;
    QLineEdit* HeaderBox() const { return m_header; }
    QLineEdit* FooterBox() const { return m_footer; }
    QDoubleSpinBox* MarginBox(int side) const { return m_margins[side]; } // left, top, right, bottom
    QComboBox* UnitsBox() const { return m_units; }

    void accept() override;

private:
    PageSetup m_setup;
    PageMetrics m_metrics;
    QLineEdit* m_header;
    QLineEdit* m_footer;
    QDoubleSpinBox* m_margins[4];
    QComboBox* m_units;
};

} // namespace korv
