// The output bar: a dock with one tab per pane, the fixed "Project", "Find In Files" and
// "Macro" panes and one pane per tool. Each pane shows its lines read-only (at most as many as
// its model keeps) and leads from a line to the file and line it names: a double click, or
// Next/Prev Error/Tag on the pane shown.
#pragma once

#include "settings/FontInfo.h"

#include "tools/OutputPane.h"

#include <QDockWidget>
#include <QFont>
#include <QPlainTextEdit>
#include <memory>
#include <string>

class QTabWidget;

namespace korv {

class OutputPaneView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit OutputPaneView(const std::string& name, QWidget* parent = nullptr);
    OutputPane& Model() { return m_model; }
    void AppendText(const std::string& text);
    void ClearText();
    // Marks a line as the one navigation is at and brings it into view.
    void MarkLine(int line);

signals:
    void LocationActivated(const OutputLocation& location);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Enter on a line does what a double click does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool ActivateLine(int line);

    OutputPane m_model;
};

class OutputWindow : public QDockWidget {
    Q_OBJECT
public:
    static constexpr const char* kProjectPane = "Project";
    static constexpr const char* kFindInFilesPane = "Find In Files";
    static constexpr const char* kMacroPane = "Macro";

    explicit OutputWindow(QWidget* parent = nullptr);

    // The pane of that name, or nullptr.
    OutputPaneView* Pane(const std::string& name) const;
    // The pane of that name (made when missing), given the expressions and folder.
    OutputPaneView* EnsurePane(const std::string& name, const std::string& fileRegex,
                               const std::string& lineRegex, const std::string& folder);
    OutputPaneView* CurrentPane() const;
    // Shows the bar with the pane selected.
    void ShowPane(OutputPaneView* pane);
    // Next/Prev Error/Tag on the pane shown: answers whether a line was found (and the
    // location is then reported through LocationActivated).
    bool NextError();
    bool PreviousError();
    QTabWidget* Tabs() const { return m_tabs; }
    // Takes the "OutputWnd Font" of the preferences for every pane, and for panes made later;
    // a stored face that cannot be made is reported once and the font in use stays.
    void ApplyFont(const FontInfo& info);

signals:
    void LocationActivated(const OutputLocation& location);

private:
    QTabWidget* m_tabs;
    QFont m_font;
    bool m_fontSet = false;
};

} // namespace korv

Q_DECLARE_METATYPE(korv::OutputLocation)
