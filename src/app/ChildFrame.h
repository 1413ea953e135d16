// One document window inside the main frame: a view of a document (several windows may show the
// same document). Closing the last window of a document closes the document.
#pragma once

#include <QMdiSubWindow>

namespace korv {

class CTextDoc;
class CMainFrame;
class CTextViewWidget;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CChildFrame(CMainFrame& frame, CTextDoc& doc);
    CTextDoc& Document() const { return m_doc; }
    CTextViewWidget* View() const { return m_view; }
    // The window's title: the document's, with ":n" when the document has several windows.
    void UpdateTitle(int number, int of);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CMainFrame& m_frame;
    CTextDoc& m_doc;
    CTextViewWidget* m_view;
};

} // namespace korv
