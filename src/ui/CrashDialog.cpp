/*
 * Shows a crash report in a modal dialog: a bold heading naming the program, a selectable line
 * saying where to send the report, and the report itself in a read-only fixed-pitch field, with a
 * single OK button. ShowCrashReportFile reads the report from a file, then either opens this
 * dialog or, in a batch run, prints a note instead.
 */
#include "ui/CrashDialog.h"

#include "ui/BatchMode.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace korv {

CrashDialog::CrashDialog(const QString& program, const QString& report, QWidget* parent)
    : QDialog(parent), m_report(new QPlainTextEdit(this)) {
    setWindowTitle("Korvanel");
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QString("There was a critical error in %1").arg(program), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* sendTo =
        new QLabel(QString("A copy of the following information should be sent to ") + kSupportAddress, this);
    sendTo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sendTo->setWordWrap(true);
    layout->addWidget(sendTo);
    QFont courier("Courier New");
    courier.setStyleHint(QFont::Monospace);
    // Falls back to the system's fixed-pitch font when Courier New is not installed, so that
    // columns in the report still line up.
    if (!QFontDatabase::families().contains("Courier New"))
        courier = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_report->setFont(courier);
    m_report->setReadOnly(true);
    m_report->setLineWrapMode(QPlainTextEdit::NoWrap);
    QString shown = report;
    // Windows line ends are turned into single line feeds before the text is set.
    shown.replace("\r\n", "\n");
    m_report->setPlainText(shown);
    layout->addWidget(m_report, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(640, 420);
}

int ShowCrashReportFile(const QString& file) {
    QFile in(file);
    // Returns 1 when the file cannot be opened, before any dialog or batch note.
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    QString report = QString::fromLocal8Bit(in.readAll());
    // A batch run prints only the heading, not the report, and returns at once without waiting.
    if (IsBatchRun()) {
        BatchNote("Korvanel", "There was a critical error in Korvanel", "OK");
        return 0;
    }
    CrashDialog dialog("Korvanel", report);
    dialog.exec();
    return 0;
}

} // namespace korv
