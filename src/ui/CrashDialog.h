// The dialog that shows a crash report: "There was a critical error in <program>", where to send
// the report, and the report itself in a fixed-pitch field the user can copy from.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace korv {

inline constexpr char kSupportAddress[] = "support@korvanel.example.org";

class CrashDialog : public QDialog {
    Q_OBJECT
public:
    CrashDialog(const QString& program, const QString& report, QWidget* parent = nullptr);
    QPlainTextEdit* ReportField() const { return m_report; }

private:
    QPlainTextEdit* m_report;
};

// "korvanel --crash-report FILE": shows the report kept in FILE (or prints it in a batch run).
int ShowCrashReportFile(const QString& file);

} // namespace korv
