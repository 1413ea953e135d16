#include "app/MainFrame.h"

#include <QApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>

namespace korv {

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent), m_mdiArea(new QMdiArea(this)) {
    setWindowTitle("Korvanel");
    setCentralWidget(m_mdiArea);
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("E&xit", QKeySequence::Quit, this, &QWidget::close);
    statusBar()->showMessage("Ready");
    resize(1000, 700);
}

} // namespace korv
