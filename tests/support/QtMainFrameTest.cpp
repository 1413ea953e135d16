/*
 * Each UI test runs against a shown main frame. SetUp resets the preferences, installs the
 * fixture's dispatcher (and, as the wiring asks, its clipboard and a command host over the frame),
 * records the working folder and shows the frame; TearDown undoes these in reverse order. The
 * helpers write files into the scratch folder, open them through the frame and reach the active
 * child's view, so the view helpers need an open document.
 */
#include "support/QtMainFrameTest.h"

#include "app/ChildFrame.h"
#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"
#include "edit/Clipboard.h"
#include "edit/CommandHost.h"
#include "platform/Dispatcher.h"
#include "settings/Preferences.h"
#include "support/QtMenus.h"
#include "ui/TextViewWidget.h"

#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <unistd.h>

namespace korv::test {

void MainFrameTest::SetUp() {
    Prefs() = CPreferences();
    SetMainDispatcher(&m_dispatcher);
    if (m_wiring.clipboard)
        SetClipboard(&m_clipboard);
    char buffer[4096];
    // When getcwd fails (a path longer than the buffer, for one), the root is recorded instead,
    // and TearDown returns there.
    m_folder = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
    m_frame = std::make_unique<CMainFrame>();
    if (m_wiring.commandHost) {
        m_host = std::make_unique<AppCommandHost>(*m_frame);
        SetCommandHost(m_host.get());
    }
    m_frame->show();
    if (m_wiring.active) {
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }
}

void MainFrameTest::TearDown() {
    if (m_host) {
        // The command host is built over the frame, so it is unregistered and destroyed before the
        // frame goes.
        SetCommandHost(nullptr);
        m_host.reset();
    }
    m_frame.reset();
    if (m_wiring.clipboard)
        SetClipboard(nullptr);
    SetMainDispatcher(nullptr);
    if (!m_folder.empty() && ::chdir(m_folder.c_str()) != 0) {
    }
}

std::string MainFrameTest::MakeFile(const std::string& name, const std::string& bytes) {
    const std::string path = m_scratch.File(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

CTextDoc* MainFrameTest::Open(const std::string& name, const std::string& bytes) {
    return m_frame->OpenDocument(MakeFile(name, bytes));
}

std::string MainFrameTest::Text(const CTextDoc& doc) {
    return doc.Buffer().CopyRange({0, 0}, doc.Buffer().LastPosition(), kLineEndUnix);
}

CTextViewWidget* MainFrameTest::Widget() const {
    return m_frame->ActiveChild()->View();
}

CTextView& MainFrameTest::View() const {
    return *m_frame->ActiveView();
}

QAction* MainFrameTest::Item(const QString& path) const {
    return MenuItemAt(m_frame->menuBar(), path);
}

void MainFrameTest::Key(int key, Qt::KeyboardModifiers modifiers) {
    Widget()->setFocus();
    QTest::keyClick(Widget(), static_cast<Qt::Key>(key), modifiers);
}

void WhenModal(std::function<void(QWidget*)> answer) {
    // A zero-delay timer runs once the caller's call has entered the dialog's own event loop, so
    // the answer sees that dialog as the active modal widget.
    QTimer::singleShot(0, [answer] {
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr) << "no dialog was opened";
        answer(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal.data()); dialog && dialog->isVisible())
            dialog->reject();
    });
}

} // namespace korv::test
