/*
 * Lets the user drag the selection of a text view and drop text into it. An event filter on the
 * viewport handles a left press inside the selection: enough movement turns it into a QDrag, which
 * carries plain text for other programs and a private format naming the document and range. A
 * press released without a drag places the caret instead. A drop whose private format names this
 * same document becomes one drag-and-drop edit of that range; any other text is inserted in the
 * document's encoding. A file-level flag tells the drag source when the drop already moved the
 * text, so the source deletes the selection only when it went elsewhere.
 */
#include "ui/DragDrop.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"
#include "edit/DocumentText.h"
#include "edit/PositionActions.h"
#include "settings/Preferences.h"
#include "ui/Cp1252.h"
#include "ui/QtClipboard.h"
#include "ui/TextViewWidget.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace korv {

namespace {

// The dragged selection as this program knows it: the document and the range, so that a drop
// in the same document moves the text rather than inserting a copy.
constexpr const char* kSelectionMime = "application/x-korvanel-selection";

// Set by a drop that moved the text within its own document: the drag source must not delete it
// again.
bool g_movedInDocument = false;

// Writes the document's address, then the four range numbers, each followed by a space, then the
// raw selected bytes; for example, a range from 2,0 to 3,4 gives "<doc> 2 0 3 4 " followed by the
// text.
QByteArray Describe(const CTextDoc& doc, TEXTRANGE range, const std::string& text) {
    QByteArray data;
    data += QByteArray::number(reinterpret_cast<quintptr>(&doc)) + ' ';
    for (int value : {range.start.line, range.start.col, range.end.line, range.end.col})
        data += QByteArray::number(value) + ' ';
    data += QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    return data;
}

// Splits off the five space-ended fields that Describe writes and takes the rest, spaces included,
// as the text; fails when a field is missing or is not a number.
bool Read(const QByteArray& data, quintptr* doc, TEXTRANGE* range, std::string* text) {
    QList<QByteArray> parts;
    qsizetype from = 0;
    for (int i = 0; i < 5; ++i) {
        const qsizetype space = data.indexOf(' ', from);
        if (space < 0)
            return false;
        parts.push_back(data.mid(from, space - from));
        from = space + 1;
    }
    bool ok = true;
    *doc = parts[0].toULongLong(&ok);
    int values[4];
    for (int i = 0; i < 4 && ok; ++i)
        values[i] = parts[i + 1].toInt(&ok);
    if (!ok)
        return false;
    *range = {{values[0], values[1]}, {values[2], values[3]}};
    *text = data.mid(from).toStdString();
    return true;
}

} // namespace

bool DropText(CTextView& view, TEXTPOS dest, const std::string& text, const TEXTRANGE* source, bool copy) {
    // Empty text makes no edit and returns false.
    if (text.empty())
        return false;
    CTextDoc& doc = view.Document();
    std::unique_ptr<EditAction> action;
    // A known source range makes a drag-and-drop edit that moves or copies that range; otherwise
    // the text is simply inserted at dest.
    if (source)
        action = std::make_unique<DragDropAction>(dest, *source, text, copy);
    else
        action = std::make_unique<InsertTextAction>(dest, text);
    action->SetTargetView(&view);
    // The cursor is scrolled into sight only when the document carried out the edit.
    const bool done = doc.Execute(std::move(action));
    if (done)
        view.EnsureCursorVisible();
    return done;
}

SelectionDragDrop::SelectionDragDrop(CTextViewWidget* widget)
    : QObject(widget), m_widget(widget), m_viewport(widget->viewport()) {}

void SelectionDragDrop::StartDrag() {
    CTextView* view = m_widget->Model();
    if (!view)
        return;
    const TEXTRANGE selection = view->Selection();
    CTextDoc& doc = view->Document();
    // Takes the raw selection with no line-end conversion for the private format; the plain text
    // for other programs is copied with Unix line ends and passed through TextForOthers.
    const std::string text = doc.Buffer().CopyRange(selection.start, selection.end, kLineEndNone);
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(
        TextForOthers(doc, doc.Buffer().CopyRange(selection.start, selection.end, kLineEndUnix))));
    mime->setData(kSelectionMime, Describe(doc, selection, text));
    auto* drag = new QDrag(m_widget);
    drag->setMimeData(mime);
    // Cleared before exec so that only a drop made during this drag can set it.
    g_movedInDocument = false;
    // exec blocks until the drag ends, with Move as the default action.
    const Qt::DropAction result = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // Moved into another document or program: the text leaves this one.
    if (result == Qt::MoveAction && !g_movedInDocument && m_widget->Model()) {
        auto remove = std::make_unique<DeleteRangeAction>(selection);
        remove->SetTargetView(m_widget->Model());
        doc.Execute(std::move(remove));
    }
    g_movedInDocument = false;
}

bool SelectionDragDrop::eventFilter(QObject* watched, QEvent* event) {
    // Only the events handled here touch the widget: others also come while it is destroyed.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    CTextView* view = m_widget->Model();
    // Events for any other watched object, or events that arrive while the widget has no view,
    // pass on untouched.
    if (watched != m_viewport || !view)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Any new press first cancels a pending drag press.
        m_pressed = false;
        // Only a left press without Shift, with drag and drop enabled and a selection present, can
        // start a drag; any other press goes to the view as usual.
        if (mouse->button() != Qt::LeftButton || (mouse->modifiers() & Qt::ShiftModifier) ||
            !view->Preferences().DragnDrop() || !view->HasSelection())
            return false;
        const QPoint pos = mouse->position().toPoint();
        // Presses in the margin, or on text outside the selection, are left to the view.
        if (pos.x() < view->MarginWidth() ||
            !view->Selection().Contains(view->PositionAtPoint(pos.x(), pos.y())))
            return false;
        m_pressed = true;
        m_pressPos = pos;
        m_widget->setFocus(Qt::MouseFocusReason);
        // Swallows the press so the view does not act on it yet; a later move or release decides
        // what happens.
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_pressed)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Movement of at least the platform's drag distance from the press, measured as Manhattan
        // length, starts the drag.
        if ((mouse->position().toPoint() - m_pressPos).manhattanLength() >=
            QApplication::startDragDistance()) {
            m_pressed = false;
            StartDrag();
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_pressed)
            return false;
        // A click in the selection without a drag places the cursor there.
        m_pressed = false;
        // Replays the swallowed press as a plain click at the press position.
        view->ClickAt(m_pressPos.x(), m_pressPos.y(), false);
        view->EnsureCursorVisible();
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->mimeData()->hasUrls() || !drag->mimeData()->hasText())
            return false; // files go to the main window
        // A drag from another application, which has no source, or a drag with Control held is a
        // copy; otherwise it is a move.
        const bool copy = (drag->modifiers() & Qt::ControlModifier) || drag->source() == nullptr;
        drag->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QMimeData* mime = drop->mimeData();
        if (mime->hasUrls() || !mime->hasText())
            return false;
        const QPoint at = drop->position().toPoint();
        const TEXTPOS dest = view->PositionAtPoint(at.x(), at.y());
        const bool copy = (drop->modifiers() & Qt::ControlModifier) != 0;
        quintptr doc = 0;
        TEXTRANGE source;
        std::string text;
        // Only a private format that names this document's address moves or copies the source
        // range; data naming another document is dropped as plain text.
        if (mime->hasFormat(kSelectionMime) && Read(mime->data(kSelectionMime), &doc, &source, &text) &&
            doc == reinterpret_cast<quintptr>(&view->Document())) {
            DropText(*view, dest, text, &source, copy);
            // Tells StartDrag that a move has already taken the text out of its old place here.
            g_movedInDocument = !copy;
        } else {
            // Text from elsewhere, in this document's encoding (or refused with a message).
            std::string bytes;
            // When the text cannot be put into the document, the drop is consumed and no edit is
            // made.
            if (!TextForDocument(view->Document(), mime->text().toStdString(), bytes))
                return true;
            DropText(*view, dest, bytes, nullptr, true);
        }
        // Reports move or copy back to the source, which deletes its selection after a move to
        // somewhere else.
        drop->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        drop->accept();
        return true;
    }
    default:
        return false;
    }
}

void InstallDragDrop(CTextViewWidget* widget) {
    // The filter object is parented to the widget, so it lives and dies with it.
    widget->viewport()->setAcceptDrops(true);
    widget->viewport()->installEventFilter(new SelectionDragDrop(widget));
}

} // namespace korv
