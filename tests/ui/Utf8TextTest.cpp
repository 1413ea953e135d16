// UTF-8 text through the real window, clipboard and files: "é€日本🙂" typed (as the keyboard's
// input method delivers it) and pasted into a UTF-8 and a Windows-1252 document, saved and read
// back byte for byte, and copied out to other programs; the status bar shows the encoding and
// View > UTF-8 Text switches it without changing a byte.
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/QtDispatcher.h"
#include "document/CTextDoc.h"
#include "document/DocumentQuestions.h"
#include "document/LineBuffer.h"
#include "edit/Clipboard.h"
#include "edit/CommandIds.h"
#include "platform/Prompter.h"
#include "settings/Preferences.h"
#include "support/FileBytes.h"
#include "support/QtEnvironment.h"
#include "support/QtMainFrameTest.h"
#include "support/QtMenus.h"
#include "ui/Cp1252.h"
#include "ui/QtClipboard.h"
#include "ui/SearchDialogBase.h"
#include "ui/TextViewWidget.h"
#include "view/CTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenuBar>

#include <fstream>
#include <sstream>

namespace korv {
namespace {

const QString kSample = QString::fromUtf8("\xc3\xa9\xe2\x82\xac\xe6\x97\xa5\xe6\x9c\xac\xf0\x9f\x99\x82");
constexpr const char* kSampleBytes = "\xc3\xa9\xe2\x82\xac\xe6\x97\xa5\xe6\x9c\xac\xf0\x9f\x99\x82";

using test::FileBytes;

class Utf8TextTest : public test::MainFrameTest {
protected:
    Utf8TextTest() : MainFrameTest({.clipboard = true}) {}
    // Each character as a key press that carries it, as an input method sends it.
    void Type(const QString& text) {
        CTextViewWidget* widget = Widget();
        for (const char32_t ch : text.toUcs4()) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&ch, 1));
            QApplication::sendEvent(widget, &press);
        }
    }
    void CopyAll() {
        CTextView& view = *m_frame->ActiveView();
        view.SetSelection({0, 0}, view.Buffer().LastPosition());
        ASSERT_TRUE(m_frame->RunEditCommand(kCmdClipboardCopy));
        view.SetCursor({0, 0});
    }

    ScriptedPrompter m_prompter;
    ScriptedDocumentQuestions m_questions;
};

TEST_F(Utf8TextTest, TypedAndPastedCharactersComeBackAsTheyWere) {
    // A UTF-8 document takes them all, as UTF-8.
    CTextDoc* doc = Open("utf8.txt", "x\n");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(m_frame->EncodingPane(), "UTF-8");
    Type(kSample);
    QGuiApplication::clipboard()->setText(kSample);
    ASSERT_TRUE(m_frame->RunEditCommand(kCmdClipboardPaste));
    EXPECT_EQ(m_frame->ActiveView()->StatusText(), "Ln 1/2, Col 17");
    ASSERT_TRUE(doc->OnSaveDocument(doc->PathName()));
    EXPECT_EQ(FileBytes(doc->PathName()), std::string(kSampleBytes) + kSampleBytes + "x\n");
    CopyAll();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kSample + kSample + "x\n");
    EXPECT_TRUE(m_prompter.Texts().empty());

    // A Windows-1252 document (its bytes are not UTF-8) takes "é" and "€" as its own bytes and
    // refuses "日", "本" and "🙂" with a message each, never as "?"; a paste holding any of
    // them is refused whole.
    doc = Open("cp1252.txt", "caf\xe9\n");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(m_frame->EncodingPane(), "Windows-1252");
    Type(kSample);
    ASSERT_EQ(m_prompter.Texts().size(), 3u);
    EXPECT_NE(m_prompter.Texts()[0].find("U+65E5"), std::string::npos) << m_prompter.Texts()[0];
    EXPECT_NE(m_prompter.Texts()[2].find("U+1F642"), std::string::npos) << m_prompter.Texts()[2];
    QGuiApplication::clipboard()->setText(kSample);
    EXPECT_FALSE(m_frame->RunEditCommand(kCmdClipboardPaste));
    EXPECT_EQ(m_prompter.Texts().size(), 4u);
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\xc3\xa9\xe2\x82\xac"));
    ASSERT_TRUE(m_frame->RunEditCommand(kCmdClipboardPaste));
    ASSERT_TRUE(doc->OnSaveDocument(doc->PathName()));
    EXPECT_EQ(FileBytes(doc->PathName()), "\xe9\x80\xe9\x80"
                                          "caf\xe9\n");
    // Copied out, other programs get the characters the window shows.
    CopyAll();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromUtf8("\xc3\xa9\xe2\x82\xac\xc3\xa9\xe2\x82\xac"
                                "caf\xc3\xa9\n"));
}

TEST_F(Utf8TextTest, TheViewMenuSwitchesTheEncodingWithoutChangingAByte) {
    const std::string bytes = "caf\xe9 \xe6\x97\xa5\n";
    CTextDoc* doc = Open("mixed.txt", bytes);
    ASSERT_NE(doc, nullptr);
    QAction* item = test::MenuItemAt(m_frame->menuBar(), "&View/&UTF-8 Text");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isChecked());
    CTextView& view = *m_frame->ActiveView();
    EXPECT_EQ(view.DisplayColumnOf(0, -1), 8); // eight bytes, eight cells
    item->trigger();
    EXPECT_EQ(doc->Encoding(), TextEncoding::Utf8);
    EXPECT_EQ(m_frame->EncodingPane(), "UTF-8");
    EXPECT_EQ(view.DisplayColumnOf(0, -1), 8); // "caf", a hex cell of two, " ", "日" of two
    item->trigger();
    EXPECT_EQ(doc->Encoding(), TextEncoding::Cp1252);
    EXPECT_EQ(m_frame->EncodingPane(), "Windows-1252");
    ASSERT_TRUE(doc->OnSaveDocument(doc->PathName()));
    EXPECT_EQ(FileBytes(doc->PathName()), bytes);
}

TEST_F(Utf8TextTest, AStrayByteKeepsItsValueThroughCopyAndPaste) {
    CTextDoc* doc = Open("stray.txt", "a\xff"
                                      "b\n");
    ASSERT_NE(doc, nullptr);
    doc->SetEncoding(TextEncoding::Utf8);
    CopyAll();
    m_frame->ActiveView()->SetCursor({1, 0});
    ASSERT_TRUE(m_frame->RunEditCommand(kCmdClipboardPaste));
    EXPECT_EQ(doc->Buffer().CopyRange({0, 0}, doc->Buffer().LastPosition(), 0), "a\xff"
                                                                                "b\na\xff"
                                                                                "b\n");
}

TEST(FindTexts, TheFindBoxSpeaksTheDocumentsEncoding) {
    const QString typed = QString::fromUtf8("\xc3\xa9\xe6\x97\xa5");
    EXPECT_EQ(FindTextBytes(typed, TextEncoding::Utf8), "\xc3\xa9\xe6\x97\xa5");
    EXPECT_EQ(FindTextBytes(QString::fromUtf8("\xc3\xa9\xe2\x82\xac"), TextEncoding::Cp1252), "\xe9\x80");
    // No Windows-1252 byte shows the second character.
    EXPECT_EQ(FindTextBytes(typed, TextEncoding::Cp1252), std::nullopt);
    EXPECT_EQ(FromDocumentBytes("\xc3\xa9\xe6\x97\xa5", TextEncoding::Utf8), typed);
    EXPECT_EQ(FromDocumentBytes("\xe9\x80", TextEncoding::Cp1252), QString::fromUtf8("\xc3\xa9\xe2\x82\xac"));
}

} // namespace
} // namespace korv
