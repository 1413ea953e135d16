// Drag and drop of the selection in a text view (when the DragnDrop setting is on): a press
// inside the selection and a drag move it, with Ctrl held copy it; text dragged in from
// elsewhere is inserted where it is dropped. Each drop is one undoable action.
#pragma once

#include "document/TextPos.h"

#include <QObject>
#include <QPoint>

#include <string>

namespace korv {

class CTextView;
class CTextViewWidget;

// A drop into `view` at `dest`. `source` is the dragged range when the text comes from the
// same document (moved, or copied with `copy`); nullptr inserts the text. Answers whether the
// text changed.
bool DropText(CTextView& view, TEXTPOS dest, const std::string& text, const TEXTRANGE* source, bool copy);

class SelectionDragDrop : public QObject {
public:
    explicit SelectionDragDrop(CTextViewWidget* widget);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartDrag();

    CTextViewWidget* m_widget;
    QObject* m_viewport;
    bool m_pressed = false; // a press inside the selection, not yet a drag
    QPoint m_pressPos;
};

// Owned by the widget; sets its viewport to accept drops.
void InstallDragDrop(CTextViewWidget* widget);

} // namespace korv
