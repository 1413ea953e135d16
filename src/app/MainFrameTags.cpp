// The Tags menu, the "Tags View" tab, the tags selector and the jumps of the main frame.
#include "app/MainFrameTags.h"

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/MainFrameProject.h"
#include "document/CTextDoc.h"
#include "document/ColouringEngine.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "project/ProjectPaths.h"
#include "settings/Preferences.h"
#include "syntax/CLanguage.h"
#include "syntax/CLanguages.h"
#include "tags/TagPattern.h"
#include "tags/TagsDatabase.h"
#include "ui/ProjectView.h"
#include "ui/TagsCombo.h"
#include "ui/TagsView.h"
#include "ui/TextViewWidget.h"
#include "view/CTextView.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <set>

namespace korv {
namespace {

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The tags settings of the preferences: what new projects start with, and the program and
// arguments that may run without an update by hand.
TagsSettings TagsPreferenceSettings() {
    const CPreferences& prefs = Prefs();
    TagsSettings settings;
    settings.enabled = prefs.TagsEnabled();
    settings.program = prefs.TagsProgram();
    settings.args = prefs.TagsArgs();
    settings.autoUpdate = prefs.TagsAuto();
    settings.period = prefs.TagsPeriod();
    settings.kbdDelay = prefs.TagsKbdDelay();
    return settings;
}

// Notes every key press of the program: automatic updates wait for the keyboard to rest.
class KeyWatcher : public QObject {
public:
    KeyWatcher(TagsManager& tags, QObject* parent) : QObject(parent), m_tags(tags) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            m_tags.NoteTyping(TagsManager::Clock::now());
        return QObject::eventFilter(watched, event);
    }

private:
    TagsManager& m_tags;
};

std::string Locator(const Tag& tag) {
    if (!tag.pattern.empty())
        return tag.pattern;
    return StrFormat("line %d", tag.line);
}

} // namespace

TagsManager& CMainFrame::Tags() {
    return m_tags->manager;
}

TagsView* CMainFrame::TagsPane() const {
    return m_tags->view;
}

// Each call replaces the whole TagsState, so any earlier database, view and timer pointers held
// elsewhere no longer match this state; the callbacks set below all reach the state through m_tags
// at call time.
void CMainFrame::CreateTagsMenu() {
    m_tags = std::make_unique<TagsState>();
    TagsManager& manager = m_tags->manager;
    // Both hooks read the preferences afresh on every call, so a later change in the preferences
    // reaches the next project that is opened or created without restarting.
    manager.currentPreferences = TagsPreferenceSettings;
    m_project->projects.newProjectTags = TagsPreferenceSettings;
    manager.languages = [] { return TagLanguageMap(Languages()); };
    m_tags->view = new TagsView(this);
    m_project->view->Tabs()->addTab(m_tags->view, "Tags View");

    // The documents colour the class names of the active project's tags; a database that goes
    // away is first taken from every document that asks it.
    const auto colourDocuments = [this] {
        // An id of 0 is this code's "no database", which happens when the active project is absent
        // or not yet in ids (for example a project with no path).
        const uint64_t id =
            m_tags->ids.count(m_project->projects.Active()) ? m_tags->ids[m_project->projects.Active()] : 0;
        const TagsDatabase* db = id ? m_tags->manager.Database(id) : nullptr;
        for (CTextDoc* doc : Documents()) {
            ColouringEngine& colouring = doc->Colouring();
            colouring.SetTagKindSource(db);
            // A database being present always forces a recolour, because its tags may differ from
            // the last fill; with no database, documents are recoloured only when their class
            // colouring is still switched on.
            if (colouring.ColourCtagsClasses() != (db != nullptr) || db) {
                colouring.SetColourCtagsClasses(db != nullptr);
                doc->UpdateAllViews(kHintRecolourAll);
            }
        }
    };
    // Before the manager swaps a project's database, every document drops its tag source and class
    // colouring so that none keeps reading the old one, and the tree drops that project's items
    // (here with false, where SyncTags passes true).
    manager.replacing = [this](uint64_t id) {
        const TagsDatabase* old = m_tags->manager.Database(id);
        for (CTextDoc* doc : Documents())
            if (old) {
                doc->Colouring().SetTagKindSource(nullptr);
                doc->Colouring().SetColourCtagsClasses(false);
            }
        m_tags->view->RemoveProject(id, false);
    };
    // After a change the tree is refilled from the new database and the documents are coloured
    // again from the active project's one, which may belong to another id.
    manager.changed = [this, colourDocuments](uint64_t id) {
        m_tags->view->Fill(id, m_tags->manager.Database(id));
        colourDocuments();
    };
    manager.failed = [](uint64_t, const std::string& message) {
        CurrentPrompter().Message(message, PromptIcon::Warning, PromptButtons::Ok);
    };
    manager.placeholders = [this](const std::string& projectPath) {
        PlaceholderValues values;
        if (CTextDoc* doc = ActiveDocument())
            values.documentPath = doc->PathName();
        values.currentFolder = CurrentFolder();
        values.projectPath = projectPath;
        if (CProjectDoc* project = m_project->projects.Find(projectPath))
            values.configuration = project->activeConfiguration;
        return values;
    };
    connect(m_tags->view, &TagsView::TagActivated, this,
            [this](uint64_t project, const Tag* tag) { JumpToTag(project, *tag); });
    // Switching the MDI child can change the active document, so colouring is re-applied to all
    // documents on each activation.
    connect(MdiArea(), &QMdiArea::subWindowActivated, this, [colourDocuments] { colourDocuments(); });

    QMenu* menu = menuBar()->addMenu("T&ags");
    const auto add = [&](const char* text, const char* key, const char* tip, auto slot) {
        QAction* action = menu->addAction(text);
        action->setShortcut(QKeySequence(key));
        action->setStatusTip(tip);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("&Update Tags", "Ctrl+F12", "Runs the tags generator over the active project's folder",
        [this] { OnUpdateTags(); });
    add("&Jump to Tag", "F12", "Goes to the definition of the name at the caret", [this] { OnJumpToTag(); });
    add("Tags &Selector", "Shift+F12", "Type a name to go to its definition", [this] {
        m_tags->combo->setFocus();
        m_tags->combo->lineEdit()->selectAll();
    });
    add("Tags &View", "Ctrl+Shift+F12", "Shows the tags of the open projects", [this] {
        m_project->view->show();
        m_project->view->Tabs()->setCurrentWidget(m_tags->view);
    });

    // The tree's pop-up menu: both entries lead to the definition the tags file holds.
    QMenu* popup = new QMenu(m_tags->view);
    // The handler does nothing when the selected item carries no tag, such as a project or kind
    // node.
    const auto jumpSelected = [this] {
        QTreeWidgetItem* item = m_tags->view->Tree()->currentItem();
        if (const Tag* tag = TagsView::TagOf(item))
            JumpToTag(m_tags->view->ProjectOf(item), *tag);
    };
    connect(popup->addAction("Goto &Definition"), &QAction::triggered, this, jumpSelected);
    connect(popup->addAction("Goto De&claration"), &QAction::triggered, this, jumpSelected);
    popup->addSeparator();
    connect(popup->addAction("&Update Tags"), &QAction::triggered, this, [this] { OnUpdateTags(); });
    connect(
        m_tags->view->Tree(), &QTreeWidget::customContextMenuRequested, this,
        [this, popup](const QPoint& at) { popup->exec(m_tags->view->Tree()->viewport()->mapToGlobal(at)); });

    QToolBar* bar = addToolBar("Tags");
    bar->setObjectName("TagsToolBar");
    m_tags->combo = new TagsCombo(bar);
    bar->addWidget(m_tags->combo);
    connect(m_tags->combo, &TagsCombo::JumpWanted, this,
            [this](const QString& name) { JumpToTagName(name.toUtf8().toStdString()); });
    connect(m_tags->combo, &TagsCombo::EscapePressed, this, [this] {
        if (CChildFrame* child = ActiveChild())
            child->View()->setFocus();
    });

    m_tags->autoTimer = new QTimer(this);
    // A one-second tick lets the manager decide when an automatic update is due, using the typing
    // times noted by the key watcher.
    m_tags->autoTimer->setInterval(1000);
    connect(m_tags->autoTimer, &QTimer::timeout, this,
            [this] { m_tags->manager.Tick(TagsManager::Clock::now()); });
    m_tags->autoTimer->start();
    m_tags->keyWatcher = new KeyWatcher(manager, this);
    // Installed on the application rather than one widget, so key presses in any window of the
    // program count as typing.
    qApp->installEventFilter(m_tags->keyWatcher);
}

// The early return covers calls made before CreateTagsMenu has built the state.
void CMainFrame::SyncTags() {
    if (!m_tags)
        return;
    TagsManager& manager = m_tags->manager;
    std::set<const CProjectDoc*> open;
    for (const auto& project : m_project->projects.Projects()) {
        // Projects with no path yet are left out of the open set, so one that was tracked and lost
        // its path is closed by the loop below.
        if (project->Path().empty())
            continue;
        open.insert(project.get());
        const std::string title = FileTitle(project->Path());
        auto it = m_tags->ids.find(project.get());
        if (it == m_tags->ids.end()) {
            const uint64_t id = manager.Open(project->Path(), title, project->tags);
            m_tags->ids.emplace(project.get(), id);
            m_tags->view->SetProject(id, title, project->tags.enabled);
            // Opening reads the tags file that is there; no program runs.
            manager.Update(id, TagsManager::UpdateKind::OnOpen);
            continue;
        }
        // An existing entry gets the project's current settings and title again, since either may
        // have changed since the last sync.
        manager.SetSettings(it->second, project->tags);
        m_tags->view->SetProject(it->second, title, project->tags.enabled);
    }
    for (auto it = m_tags->ids.begin(); it != m_tags->ids.end();) {
        if (open.count(it->first)) {
            ++it;
            continue;
        }
        // The tree forgets the items before the database they point into goes.
        m_tags->view->RemoveProject(it->second, true);
        manager.Close(it->second);
        it = m_tags->ids.erase(it);
    }
}

void CMainFrame::OnUpdateTags() {
    CProjectDoc* active = m_project->projects.Active();
    if (!active || !m_tags->ids.count(active)) {
        CurrentPrompter().Message("There is no active project to update the tags of.",
                                  PromptIcon::Information, PromptButtons::Ok);
        return;
    }
    const uint64_t id = m_tags->ids[active];
    // Only Disabled and Running answers are reported; every other start result passes silently.
    switch (m_tags->manager.Update(id, TagsManager::UpdateKind::ByHand)) {
    case TagsManager::StartResult::Disabled:
        CurrentPrompter().Message("Tags are disabled for this project: turn them on in Project Settings.",
                                  PromptIcon::Information, PromptButtons::Ok);
        break;
    case TagsManager::StartResult::Running:
        statusBar()->showMessage("The tags are being updated", 3000);
        break;
    default:
        break;
    }
}

void CMainFrame::OnJumpToTag() {
    CTextView* view = ActiveView();
    if (!view)
        return;
    CTextDoc& doc = view->Document();
    const TEXTPOS cursor = view->Cursor();
    // A caret outside the buffer's lines, as a negative line, ends the jump quietly.
    if (cursor.line < 0 || cursor.line >= doc.Buffer().LineCount())
        return;
    const std::string_view text = doc.Buffer().LineText(cursor.line);
    const CLanguage* language = doc.Language();
    const auto isWord = [language](char c) {
        if (language)
            return language->IsWordChar(c);
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    };
    // The column is clamped to [0, length], then the word is grown both ways; for "int foo;" with
    // the caret at column 6 or 7, start walks back to 4 and end stops at 7, giving "foo", so a
    // caret just after a name still picks it.
    size_t start = std::min(static_cast<size_t>(std::max(cursor.col, 0)), text.size());
    size_t end = start;
    while (start > 0 && isWord(text[start - 1]))
        --start;
    while (end < text.size() && isWord(text[end]))
        ++end;
    if (start == end) {
        statusBar()->showMessage("No name at the caret", 3000);
        return;
    }
    JumpToTagName(std::string(text.substr(start, end - start)));
}

bool CMainFrame::JumpToTagName(const std::string& name) {
    CProjectDoc* active = m_project->projects.Active();
    const uint64_t id = active && m_tags->ids.count(active) ? m_tags->ids[active] : 0;
    const TagsDatabase* db = id ? m_tags->manager.Database(id) : nullptr;
    if (!db) {
        statusBar()->showMessage("No tags for the active project", 3000);
        return false;
    }
    const std::vector<const Tag*> tags = db->Lookup(name);
    if (tags.empty()) {
        statusBar()->showMessage(Q(StrFormat("No tag '%s'", name.c_str())), 3000);
        return false;
    }
    // A single definition is jumped to without asking.
    if (tags.size() == 1)
        return JumpToTag(id, *tags.front());
    QStringList choices;
    for (const Tag* tag : tags)
        choices << Q(StrFormat("%s (%s) in %s %s", tag->name.c_str(), TagTypeName(tag->type),
                               tag->file.c_str(), Locator(*tag).c_str()));
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        this, "Jump to Tag", Q(StrFormat("Definitions of '%s':", name.c_str())), choices, 0, false, &ok);
    // Cancelling the dialog leaves the caret where it was and reports false.
    if (!ok)
        return false;
    // The dialog is not editable, so the chosen text is always in the list; identical labels map
    // to the first matching tag.
    return JumpToTag(id, *tags[static_cast<size_t>(choices.indexOf(chosen))]);
}

bool CMainFrame::JumpToTag(uint64_t project, const Tag& tag) {
    if (tag.file.empty()) {
        CurrentPrompter().Message("No file information for tag " + tag.name, PromptIcon::Information,
                                  PromptButtons::Ok);
        return false;
    }
    const TagsManager::ProjectInfo* info = m_tags->manager.Info(project);
    std::string path = tag.file;
    // A relative tag file is taken against the project's folder; without project info it stays
    // relative.
    if (!IsAbsolutePath(path) && info)
        path = info->folder + "/" + path;
    path = NormaliseProjectPath(path);
    CTextDoc* doc = OpenDocument(path);
    if (!doc)
        return false;
    int line = tag.line;
    if (!tag.pattern.empty()) {
        const LineBuffer& buffer = doc->Buffer();
        // The pattern is searched in the opened buffer rather than trusting the stored line, so
        // edits since the tags were made are followed.
        const int found = FindTagPatternLine(tag.pattern, buffer.LineCount(),
                                             [&buffer](int i) { return buffer.LineText(i); });
        if (found < 0) {
            statusBar()->showMessage(Q(StrFormat("'%s' was not found in %s: the tags may be out of date",
                                                 tag.name.c_str(), path.c_str())),
                                     5000);
            return false;
        }
        // FindTagPatternLine counts from 0 while GotoLine counts from 1.
        line = found + 1;
    }
    // Tags whose line is 0 or less land on the first line.
    return GotoLine(std::max(line, 1));
}

void CMainFrame::NoteTagsSaved(const std::string& path) {
    // Saves before the tags state exists are ignored.
    if (m_tags)
        m_tags->manager.NoteSaved(path);
}

} // namespace korv
