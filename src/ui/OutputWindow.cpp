/*
 * Shows tool output in read-only panes, one per tab. Each OutputPaneView passes every appended
 * string to its OutputPane model, which finds file and line locations, and also to the document on
 * screen. Activating a line (double click, Enter) or stepping with NextError/PreviousError asks
 * the model for a location, marks the line and emits LocationActivated. OutputWindow forwards that
 * signal from every pane. Panes are found by their model's name and made on demand by EnsurePane,
 * and all of them take the font set by ApplyFont.
 */
#include "ui/OutputWindow.h"

#include "ui/Cp1252.h"
#include "ui/TextViewFont.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>

namespace korv {
namespace {

// Output is UTF-8 as a rule; text that is not (a file in another encoding found by a search)
// is shown as the editor shows bytes.
QString Decode(const std::string& text) {
    QString decoded = QString::fromUtf8(text);
    // The test covers the whole chunk: one byte that is not valid UTF-8 sends all of it through
    // FromCp1252.
    if (!decoded.contains(QChar::ReplacementCharacter))
        return decoded;
    return FromCp1252(text);
}

} // namespace

OutputPaneView::OutputPaneView(const std::string& name, QWidget* parent)
    : QPlainTextEdit(parent), m_model(name) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // The document shares the limit OutputPane::kMaxLines; past it Qt drops the oldest blocks from
    // the top.
    setMaximumBlockCount(static_cast<int>(OutputPane::kMaxLines));
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setObjectName(QString::fromStdString(name));
}

void OutputPaneView::AppendText(const std::string& text) {
    m_model.Append(text);
    QString shown = Decode(text);
    // Only the shown text loses its '\r'. The model gets the raw text, so CRLF output does not
    // show stray characters.
    shown.remove('\r');
    QScrollBar* bar = verticalScrollBar();
    // Read before inserting, since the insert raises the maximum. The view follows new output only
    // when it was already at the bottom, so scrolling back to read is not interrupted.
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(shown);
    if (atEnd)
        bar->setValue(bar->maximum());
}

void OutputPaneView::ClearText() {
    m_model.Clear();
    clear();
}

void OutputPaneView::MarkLine(int line) {
    const QTextBlock block = document()->findBlockByNumber(line);
    // A line out of range, negative included, gives an invalid block and nothing is marked.
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    // The selection from block start to block end is the mark.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

bool OutputPaneView::ActivateLine(int line) {
    OutputLocation location;
    // A negative line is rejected before the cast, which would otherwise wrap it to a huge index.
    if (line < 0 || !m_model.Activate(static_cast<size_t>(line), location))
        return false;
    MarkLine(line);
    emit LocationActivated(location);
    return true;
}

void OutputPaneView::mouseDoubleClickEvent(QMouseEvent* event) {
    // On a line the model cannot activate, the usual double click (word selection) happens
    // instead.
    if (!ActivateLine(cursorForPosition(event->position().toPoint()).blockNumber()))
        QPlainTextEdit::mouseDoubleClickEvent(event);
}

void OutputPaneView::keyPressEvent(QKeyEvent* event) {
    // Only plain Enter on a line with a location is taken. Other keys, modifiers or lines go to
    // the normal handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier && ActivateLine(textCursor().blockNumber()))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

OutputWindow::OutputWindow(QWidget* parent) : QDockWidget("Output", parent), m_tabs(new QTabWidget(this)) {
    setObjectName("OutputWindow");
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setDocumentMode(true);
    setWidget(m_tabs);
    // Only Find In Files starts with fixed patterns and is flagged as holding find results. The
    // other fixed panes have empty patterns.
    EnsurePane(kProjectPane, "", "", "");
    EnsurePane(kFindInFilesPane, OutputPane::kFindFileRegex, OutputPane::kFindLineRegex, "");
    Pane(kFindInFilesPane)->Model().SetFindResults(true);
    EnsurePane(kMacroPane, "", "", "");
}

OutputPaneView* OutputWindow::Pane(const std::string& name) const {
    // A linear search by model name; the first pane with that name is returned.
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto* pane = static_cast<OutputPaneView*>(m_tabs->widget(i));
        if (pane->Model().Name() == name)
            return pane;
    }
    return nullptr;
}

OutputPaneView* OutputWindow::EnsurePane(const std::string& name, const std::string& fileRegex,
                                         const std::string& lineRegex, const std::string& folder) {
    // An existing pane is reused. Its patterns are reset only when they differ, and its folder is
    // set on every call.
    OutputPaneView* pane = Pane(name);
    if (!pane) {
        pane = new OutputPaneView(name, m_tabs);
        // A pane made after ApplyFont takes that font. Before any ApplyFont it keeps the system
        // fixed font its constructor set.
        if (m_fontSet)
            pane->setFont(m_font);
        m_tabs->addTab(pane, QString::fromStdString(name));
        connect(pane, &OutputPaneView::LocationActivated, this, &OutputWindow::LocationActivated);
    }
    if (pane->Model().FileRegex() != fileRegex || pane->Model().LineRegex() != lineRegex)
        pane->Model().SetPatterns(fileRegex, lineRegex);
    pane->Model().SetFolder(folder);
    return pane;
}

void OutputWindow::ApplyFont(const FontInfo& info) {
    // On success the font is rebuilt and the failure record for this role forgotten. On failure, a
    // font applied earlier stays, and before the first one a font from a default FontInfo is used
    // so that m_fontSet can be set.
    if (CanMakeFont(info, true)) {
        ForgetFontFailure(FontRole::OutputWindow);
        m_font = MakeViewFont(info);
    } else {
        ReportFontFailure(FontRole::OutputWindow, info);
        if (m_fontSet)
            return;
        m_font = MakeViewFont(FontInfo{});
    }
    m_fontSet = true;
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->widget(i)->setFont(m_font);
}

OutputPaneView* OutputWindow::CurrentPane() const {
    // nullptr when there are no tabs.
    return static_cast<OutputPaneView*>(m_tabs->currentWidget());
}

void OutputWindow::ShowPane(OutputPaneView* pane) {
    // Shown and raised so a hidden or covered dock comes forward. A null pane only shows the dock.
    show();
    raise();
    if (pane)
        m_tabs->setCurrentWidget(pane);
}

bool OutputWindow::NextError() {
    // Only the current tab is used. The model advances its own position, and CurrentLine then
    // gives the line to mark. It answers false when there are no panes or no further location.
    OutputPaneView* pane = CurrentPane();
    OutputLocation location;
    if (!pane || !pane->Model().Next(location))
        return false;
    pane->MarkLine(pane->Model().CurrentLine());
    emit LocationActivated(location);
    return true;
}

bool OutputWindow::PreviousError() {
    OutputPaneView* pane = CurrentPane();
    OutputLocation location;
    if (!pane || !pane->Model().Previous(location))
        return false;
    pane->MarkLine(pane->Model().CurrentLine());
    emit LocationActivated(location);
    return true;
}

} // namespace korv
