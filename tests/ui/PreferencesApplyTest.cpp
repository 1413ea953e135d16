// Applying the Preferences sheet reaches every open window: what each view shows (wrap, margins,
// marks, invisibles), word wrap while typing, the tab size and the font; a window's own choice
// survives an apply that leaves its preference alone.
#include "support/QtEnvironment.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "document/CTextDoc.h"
#include "platform/Prompter.h"
#include "settings/Preferences.h"
#include "ui/PreferencesSheet.h"
#include "ui/TextViewWidget.h"
#include "view/EditState.h"

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QTimer>
#include <fstream>
#include <functional>

namespace korv {
namespace {

class PreferencesApplyTest : public ::testing::Test {
protected:
    void SetUp() override {
        Prefs() = CPreferences();
        m_frame = std::make_unique<CMainFrame>();
        m_frame->show();
    }
    void TearDown() override {
        m_frame.reset();
        Prefs() = CPreferences();
    }
    // Opens the sheet as the menu does, lets `edit` change its controls, and presses OK.
    void RunSheet(const std::function<void(PreferencesSheet&)>& edit) {
        bool edited = false;
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<PreferencesSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            edit(*sheet);
            edited = true;
            sheet->accept();
        });
        m_frame->OnPreferences();
        ASSERT_TRUE(edited);
    }
    static void Check(PreferencesSheet& sheet, const char* name, bool on) {
        auto* box = qobject_cast<QCheckBox*>(sheet.ControlFor(name));
        ASSERT_NE(box, nullptr) << name;
        box->setChecked(on);
    }
    static void Spin(PreferencesSheet& sheet, const char* name, int value) {
        auto* spin = qobject_cast<QSpinBox*>(sheet.ControlFor(name));
        ASSERT_NE(spin, nullptr) << name;
        spin->setValue(value);
    }
    std::vector<CTextView*> Views() const {
        std::vector<CTextView*> views;
        for (CChildFrame* child : m_frame->Children())
            views.push_back(child->View()->Model());
        return views;
    }
    ScratchFolder m_scratch;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(PreferencesApplyTest, EveryOpenViewTakesTheAppliedPreferences) {
    const std::string path = m_scratch.File("tabs.c");
    std::ofstream(path) << "\tindented\n" << std::string(400, 'x') << "\n";
    CTextDoc* file = m_frame->OpenDocument(path);
    ASSERT_NE(file, nullptr);
    m_frame->NewWindow(*file);
    m_frame->NewDocument();
    ASSERT_EQ(Views().size(), 3u);
    const QFont before = m_frame->Children().front()->View()->Painter().Font();

    RunSheet([](PreferencesSheet& sheet) {
        Check(sheet, "LineWrap", true);
        Check(sheet, "SelMargin", false);
        Check(sheet, "LineNrs", true);
        Check(sheet, "ShowInvisibles", true);
        Check(sheet, "WordWrap", true);
        Spin(sheet, "TabSize", 8);
        Spin(sheet, "TabChar", '>');
        FontInfo bigger;
        bigger.name = "";
        bigger.height = -30;
        sheet.ChooseFont(FontRole::View, bigger);
    });
    for (CTextView* view : Views()) {
        EXPECT_TRUE(view->LineWrap());
        EXPECT_FALSE(view->SelMargin());
        EXPECT_TRUE(view->LineNumbers());
        EXPECT_TRUE(view->ShowInvisibles());
        EXPECT_TRUE(WordWrapOn(*view));
        EXPECT_TRUE(view->EditState().wordWrap);
        EXPECT_EQ(view->TabSize(), 8);
        EXPECT_EQ(view->Options().tabChar, '>');
        EXPECT_EQ(view->MarginWidth(), CTextView::kLineNumberCells * view->CellWidth());
    }
    // The wrapped line and the tab are laid out anew, and the font is the new one everywhere.
    CTextView& first = *Views().front();
    EXPECT_GT(first.RowsOfLine(1), 1);
    EXPECT_EQ(first.BuildDisplayLine(0).cells.size(), 8u + 8u + 1u); // tab, "indented", line end
    for (CChildFrame* child : m_frame->Children()) {
        const TextViewPainter& painter = child->View()->Painter();
        EXPECT_GT(painter.RowHeight(), QFontMetrics(before).height());
        EXPECT_EQ(child->View()->Model()->RowHeight(), painter.RowHeight());
    }

    // A window switched back by hand keeps its choice when other preferences are applied...
    first.SetLineWrap(false);
    first.SetShowInvisibles(false);
    SetWordWrap(first, false);
    RunSheet([](PreferencesSheet& sheet) { Check(sheet, "LineNrs", false); });
    EXPECT_FALSE(first.LineWrap());
    EXPECT_FALSE(first.ShowInvisibles());
    EXPECT_FALSE(WordWrapOn(first));
    EXPECT_FALSE(first.LineNumbers());
    EXPECT_TRUE(Views().back()->LineWrap());
    // ...and takes the preference again when it is changed.
    RunSheet([](PreferencesSheet& sheet) {
        Check(sheet, "LineWrap", false);
        Check(sheet, "ShowInvisibles", false);
        Check(sheet, "WordWrap", false);
    });
    for (CTextView* view : Views()) {
        EXPECT_FALSE(view->LineWrap());
        EXPECT_FALSE(view->ShowInvisibles());
        EXPECT_FALSE(view->EditState().wordWrap);
    }
}

// A document whose tab size was chosen for it keeps that size; the others follow the preference.
TEST_F(PreferencesApplyTest, ADocumentsOwnTabSizeSurvivesTheApply) {
    CTextDoc* own = m_frame->NewDocument();
    own->SetTabSize(3);
    CTextDoc* plain = m_frame->NewDocument();
    RunSheet([](PreferencesSheet& sheet) { Spin(sheet, "TabSize", 2); });
    EXPECT_EQ(own->TabSize(), 3);
    EXPECT_EQ(plain->TabSize(), 2);
}

} // namespace
} // namespace korv
