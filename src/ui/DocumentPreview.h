// A read-only stand-in for the text view until the real view widget exists: shows a document's
// lines (bytes through Windows-1252) and follows its updates, and reports the caret position.
#pragma once

#include <QPlainTextEdit>
#include <memory>

namespace korv {

class CTextDoc;
struct ViewUpdate;

class DocumentPreview : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DocumentPreview(CTextDoc& doc, QWidget* parent = nullptr);
    ~DocumentPreview() override;

    // Stops following the document (it is about to go); the text stays as it was.
    void Detach();
    void OnUpdate(const ViewUpdate& update);
    // Zero-based caret line and column.
    int CaretLine() const;
    int CaretColumn() const;
    bool Overwrite() const { return overwriteMode(); }
    // Re-reads the whole text (after a reload, or when the text changed).
    void Refill();

signals:
    void CaretMoved();
    void DocumentStateChanged();
    void Focused();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // The document's observer (kept apart so that this header needs none of the core's).
    class Observer;
    CTextDoc* m_doc;
    std::unique_ptr<Observer> m_observer;
};

} // namespace korv
