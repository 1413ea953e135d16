// The running main frame for the UI tests: default preferences, the Qt dispatcher as the main
// thread's and the frame shown, with files written into a scratch folder and opened in it. The
// working folder is put back afterwards (projects and tags change it).
#pragma once

#include "app/AppCommandHost.h"
#include "app/MainFrame.h"
#include "app/QtDispatcher.h"
#include "platform/RegistryTestSupport.h"
#include "ui/QtClipboard.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class QAction;
class QWidget;

namespace korv {

class CTextDoc;
class CTextView;
class CTextViewWidget;

namespace test {

// What a frame test needs beyond the shown frame.
struct FrameWiring {
    bool clipboard = false;   // the system clipboard behind the editor's
    bool commandHost = false; // the frame answers the commands (find dialog, open file, status)
    bool active = false;      // the frame is the active window before the test starts
};

class MainFrameTest : public ::testing::Test {
protected:
    explicit MainFrameTest(FrameWiring wiring = {}) : m_wiring(wiring) {}

    void SetUp() override;
    void TearDown() override;

    // Writes `bytes` into the scratch folder as `name`; the file's path.
    std::string MakeFile(const std::string& name, const std::string& bytes);
    // Writes the file and opens it in the frame.
    CTextDoc* Open(const std::string& name, const std::string& bytes);
    // The whole text of a document, lines ended by "\n".
    static std::string Text(const CTextDoc& doc);
    CTextViewWidget* Widget() const;
    CTextView& View() const;
    // A menu item by its path of labels ("&Edit/Ca&se/&Capitalise"), the key after a tab ignored.
    QAction* Item(const QString& path) const;
    // A key pressed in the active window, which takes the focus first.
    void Key(int key, Qt::KeyboardModifiers modifiers);

    ScratchFolder m_scratch;
    QtDispatcher m_dispatcher;
    QtClipboard m_clipboard;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<AppCommandHost> m_host;

private:
    FrameWiring m_wiring;
    std::string m_folder;
};

// Runs `answer` on the modal dialog that the next call opens; a dialog still open afterwards
// (a failed expectation) is cancelled, so that the test goes on.
void WhenModal(std::function<void(QWidget*)> answer);

} // namespace test
} // namespace korv
