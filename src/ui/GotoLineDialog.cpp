/*
 * Builds the go-to-line dialog around a spin box limited to the document's lines and reads the
 * chosen line back from it.
 */
#include "ui/GotoLineDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>

namespace korv {

GotoLineDialog::GotoLineDialog(int current, int count, QWidget* parent)
    : QDialog(parent), m_line(new QSpinBox(this)) {
    setWindowTitle("Go To Line");
    setObjectName("GotoLineDialog");
    // At least one line, so an empty document still gives range 1 to 1; a current line of 0 with
    // 50 lines shows 1.
    count = std::max(count, 1);
    m_line->setRange(1, count);
    m_line->setValue(std::clamp(current, 1, count));
    m_line->setGroupSeparatorShown(true);
    // Preselected so typed digits replace the value.
    m_line->selectAll();
    auto* form = new QFormLayout(this);
    // %L1 prints the count with the locale's digit grouping, as the spin box does.
    auto* label = new QLabel(QString("&Line number (1 - %L1):").arg(count), this);
    label->setBuddy(m_line);
    form->addRow(label, m_line);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    m_line->setFocus();
}

int GotoLineDialog::Line() const {
    return m_line->value();
}

} // namespace korv
