// The text view window: paints its view model (cells in the view font, the margin with the
// selection margin and line numbers, the caret), selects with the mouse, scrolls with the bars
// and the wheel, and repaints only the rows the document's hints say changed.
#pragma once

#include "ui/TextViewPainter.h"
#include "view/CTextView.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <memory>

namespace korv {

class CPreferences;
class CTextDoc;

class CTextViewWidget : public QAbstractScrollArea, private TextViewHost {
    Q_OBJECT
public:
    // `prefs` nullptr: the program's preferences.
    explicit CTextViewWidget(CTextDoc& doc, QWidget* parent = nullptr, CPreferences* prefs = nullptr);
    ~CTextViewWidget() override;

    // Null once detached.
    CTextView* Model() const { return m_model.get(); }
    // Stops showing the document (it is about to go): the view leaves it and paints nothing.
    void Detach();

    // Zero-based caret line and display column, for the status bar.
    int CaretLine() const;
    int CaretColumn() const;
    bool Overwrite() const;
    // "Ln %s/%s, Col %s" and "INS"/"OVR".
    QString StatusText() const;
    QString ModeText() const;

    // Takes the view font and the colours from the preferences again.
    void ApplyPreferences();
    const TextViewPainter& Painter() const { return m_painter; }

signals:
    void CaretMoved();
    void DocumentStateChanged();
    void Focused();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // TextViewHost
    void InvalidateRows(int firstRow, int lastRow) override;
    void InvalidateAll() override;
    void ScrollChanged() override;
    void CaretChanged() override;
    void PreferencesChanged() override;
    void DocStateChanged() override;

    void SyncScrollBars();
    void PaintRow(QPainter& painter, int screenRow);
    void PaintMargin(QPainter& painter, int y, const DisplayRow& row);
    QRect CaretRect() const;
    void UpdateCaret();
    void AutoScroll();

    std::unique_ptr<CTextView> m_model;
    CPreferences* m_prefs;
    TextViewPainter m_painter;
    DisplayRow m_row;
    QTimer m_blink;
    QTimer m_autoScroll;
    QRect m_caretShown;
    QPoint m_lastMouse;
    bool m_caretOn = true;
    bool m_selecting = false;
    bool m_syncing = false;
    bool m_fontSet = false;
};

} // namespace korv
