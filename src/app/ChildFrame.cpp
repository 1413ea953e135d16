/*
 * Hosts one view of a document in a sub-window, adds the editor's keys and drag-and-drop to it,
 * and lets the main frame refuse a close and learn of one.
 */
#include "app/ChildFrame.h"

#include "app/MainFrame.h"
#include "document/CTextDoc.h"
#include "ui/DragDrop.h"
#include "ui/KeyMap.h"
#include "ui/TextViewWidget.h"

#include <QCloseEvent>

namespace korv {

CChildFrame::CChildFrame(CMainFrame& frame, CTextDoc& doc)
    : m_frame(frame), m_doc(doc), m_view(new CTextViewWidget(doc, this)) {
    setWidget(m_view);
    InstallEditorKeys(m_view);
    InstallDragDrop(m_view);
    setAttribute(Qt::WA_DeleteOnClose);
}

void CChildFrame::UpdateTitle(int number, int of) {
    QString title = QString::fromStdString(m_frame.DocumentTitle(m_doc));
    // With number 2 and of 3 the title ends in ":2"; a lone window gets no suffix.
    if (of > 1)
        title += QString(":%1").arg(number);
    setWindowTitle(title);
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    if (!m_frame.CanCloseChild(*this)) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    // Only a close the base handler accepted is reported to the frame.
    if (event->isAccepted())
        m_frame.ChildClosed(*this);
}

} // namespace korv
