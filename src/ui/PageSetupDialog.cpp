/*
 * Edits a copy of a page setup: header and footer texts, four margins and the unit. Edited builds
 * a PageSetup from the widgets on top of the starting copy, so fields the dialog does not show are
 * carried through. accept checks that result against the page metrics with PageLayout and keeps
 * the dialog open while the margins leave no room. Only then is it stored in m_setup.
 */
#include "ui/PageSetupDialog.h"

#include "platform/Prompter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korv {

PageSetupDialog::PageSetupDialog(const PageSetup& setup, const PageMetrics& metrics, QWidget* parent)
    : QDialog(parent), m_setup(setup), m_metrics(metrics),
      m_header(new QLineEdit(QString::fromStdString(setup.header))),
      m_footer(new QLineEdit(QString::fromStdString(setup.footer))), m_units(new QComboBox) {
    setWindowTitle("Page Setup");
    auto* layout = new QVBoxLayout(this);
    auto* texts = new QFormLayout;
    texts->addRow("&Header:", m_header);
    texts->addRow("&Footer:", m_footer);
    layout->addLayout(texts);
    auto* codes = new QLabel("%f file name, %p full path, %n page number, %d short date, %D long date, "
                             "%t time; %c starts the centred part, %r the right-aligned part.");
    codes->setWordWrap(true);
    layout->addWidget(codes);

    auto* box = new QGroupBox("Margins");
    auto* grid = new QGridLayout(box);
    // Both arrays run left, top, right, bottom, the order Edited reads back from m_margins[0..3].
    const char* labels[4] = {"&Left:", "&Top:", "&Right:", "&Bottom:"};
    const double values[4] = {setup.left, setup.top, setup.right, setup.bottom};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = new QDoubleSpinBox;
        m_margins[i]->setDecimals(2);
        // The 0 to 100 range applies in either unit. The spin box clamps any value set outside it
        // and rounds to two decimals.
        m_margins[i]->setRange(0, 100);
        m_margins[i]->setSingleStep(0.1);
        m_margins[i]->setValue(values[i]);
        auto* label = new QLabel(labels[i]);
        label->setBuddy(m_margins[i]);
        // Two margins per row: i = 0 and 1 fill row 0, columns 0-1 and 2-3; i = 2 and 3 fill row
        // 1; the unit box takes row 2.
        grid->addWidget(label, i / 2, (i % 2) * 2);
        grid->addWidget(m_margins[i], i / 2, (i % 2) * 2 + 1);
    }
    m_units->addItems({"Inches", "Centimetres"});
    // Any non-zero stored unit shows as Centimetres.
    m_units->setCurrentIndex(setup.units == 0 ? 0 : 1);
    // The margins keep their size on the sheet when the unit changes.
    connect(m_units, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 0 is inches, so switching to it divides by 2.54 (2.54 cm becomes 1.00 in), and
        // switching back multiplies.
        const double factor = index == 0 ? 1 / 2.54 : 2.54;
        for (QDoubleSpinBox* margin : m_margins)
            margin->setValue(margin->value() * factor);
    });
    auto* unitsLabel = new QLabel("&Units:");
    unitsLabel->setBuddy(m_units);
    grid->addWidget(unitsLabel, 2, 0);
    grid->addWidget(m_units, 2, 1);
    layout->addWidget(box);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

PageSetup PageSetupDialog::Edited() const {
    // Starting from m_setup carries over every field this dialog does not edit.
    PageSetup setup = m_setup;
    setup.header = m_header->text().toStdString();
    setup.footer = m_footer->text().toStdString();
    setup.left = m_margins[0]->value();
    setup.top = m_margins[1]->value();
    setup.right = m_margins[2]->value();
    setup.bottom = m_margins[3]->value();
    // A unit stored by hand as another non-zero number stays as it was: it means centimetres too.
    if (m_units->currentIndex() == 0)
        setup.units = 0;
    else if (setup.units == 0)
        setup.units = 1;
    return setup;
}

void PageSetupDialog::accept() {
    const PageSetup setup = Edited();
    // A refused setup keeps the dialog open with the edits intact; m_setup changes only when the
    // check passes.
    if (!PageLayout(m_metrics, setup, 1).HasRoom()) {
        CurrentPrompter().Message("The margins leave no room on the page for the header, the footer and a "
                                  "line of text. Make them smaller.",
                                  PromptIcon::Warning);
        return;
    }
    m_setup = setup;
    QDialog::accept();
}

} // namespace korv
