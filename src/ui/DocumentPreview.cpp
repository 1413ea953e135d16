/*
 * Shows a document's text read-only in a plain text editor and keeps it in step with the document.
 * A private observer registered with the document passes each update to OnUpdate. OnUpdate refills
 * the whole text for hints that change the text, and it signals a state change on every update.
 * Detach removes the observer and clears the document pointer, after which updates and refills do
 * nothing.
 */
#include "ui/DocumentPreview.h"

#include "document/CTextDoc.h"
#include "document/ViewUpdate.h"
#include "ui/Cp1252.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QTextBlock>

namespace korv {

class DocumentPreview::Observer : public DocObserver {
public:
    explicit Observer(DocumentPreview& view) : m_view(view) {}
    void OnUpdate(CTextDoc&, const ViewUpdate& update) override { m_view.OnUpdate(update); }

private:
    DocumentPreview& m_view;
};

DocumentPreview::DocumentPreview(CTextDoc& doc, QWidget* parent)
    : QPlainTextEdit(parent), m_doc(&doc), m_observer(std::make_unique<Observer>(*this)) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFrameShape(QFrame::NoFrame);
    m_doc->AddObserver(m_observer.get());
    Refill();
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &DocumentPreview::CaretMoved);
}

DocumentPreview::~DocumentPreview() {
    Detach();
}

void DocumentPreview::Detach() {
    if (m_doc)
        m_doc->RemoveObserver(m_observer.get());
    m_doc = nullptr;
}

void DocumentPreview::Refill() {
    if (!m_doc)
        return;
    const LineBuffer& buffer = m_doc->Buffer();
    QString text;
    for (int line = 0; line < buffer.LineCount(); ++line) {
        if (line > 0)
            text.append('\n');
        text.append(FromCp1252(buffer.LineText(line)));
    }
    // Keeps the caret position across setPlainText, which would move it to the start, and clamps
    // it to the new length; for example, a caret at 120 in a text cut to 80 characters lands at
    // 80.
    QTextCursor cursor = textCursor();
    int position = cursor.position();
    setPlainText(text);
    cursor = textCursor();
    cursor.setPosition(std::min(position, static_cast<int>(text.size())));
    setTextCursor(cursor);
}

void DocumentPreview::OnUpdate(const ViewUpdate& update) {
    switch (update.hint) {
    case kHintTextChanged:
    case kHintUndoRestored:
    case kHintReloaded:
    case kHintRecolourAll:
        Refill();
        break;
    default:
        break;
    }
    emit DocumentStateChanged();
}

int DocumentPreview::CaretLine() const {
    return textCursor().blockNumber();
}

int DocumentPreview::CaretColumn() const {
    return textCursor().positionInBlock();
}

void DocumentPreview::keyPressEvent(QKeyEvent* event) {
    // Insert with no modifiers toggles overwrite mode and emits CaretMoved so the caret display
    // can follow; the base class never sees the key.
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        setOverwriteMode(!overwriteMode());
        emit CaretMoved();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DocumentPreview::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    emit Focused();
}

} // namespace korv
