// The editor's main window: the MDI area that holds the document windows, with its menus,
// toolbars and status bar.
#pragma once

#include <QMainWindow>

class QMdiArea;

namespace korv {

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);

    QMdiArea* MdiArea() const { return m_mdiArea; }

private:
    QMdiArea* m_mdiArea;
};

} // namespace korv
