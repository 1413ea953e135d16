// Draws rows of display cells on the fixed-pitch grid: each run of cells of one colour item in
// that item's colours and style, glyphs placed cell by cell (bytes through Windows-1252) so that
// nothing drifts off the grid, whatever the font's own advances.
#pragma once

#include "settings/ColourItem.h"
#include "view/DisplayCell.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <QVector>

#include <array>
#include <bitset>
#include <string_view>
#include <vector>

class QPainter;

namespace korv {

class TextViewPainter {
public:
    // Measures the font: the cell width is its average character width, the row height its
    // height.
    void SetFont(const QFont& font);
    // The colour items, special values already resolved.
    void SetColours(const ColourTable& items);

    const QFont& Font() const { return m_fonts[0]; }
    int CellWidth() const { return m_cellWidth; }
    int RowHeight() const { return m_rowHeight; }
    QColor Foreground(int item) const { return m_items[Index(item)].foreground; }
    QColor Background(int item) const { return m_items[Index(item)].background; }

    // Paints `count` cells from (x, y), the top left of the first cell, backgrounds included.
    // Between BeginBatch and EndBatch the backgrounds are painted at once and the glyphs are
    // gathered by colour item, to be drawn by EndBatch in one run per item: a screen then costs
    // a few glyph runs instead of one per run of cells.
    void PaintCells(QPainter& painter, int x, int y, const DisplayCell* cells, int count);
    void BeginBatch();
    void EndBatch(QPainter& painter);
    // Bytes in one colour item (the line numbers of the margin).
    void PaintText(QPainter& painter, int x, int y, std::string_view bytes, int item);

private:
    struct Face {
        QRawFont raw;
        std::array<quint32, 256> glyph{};
        std::bitset<256> drawn; // the raw font has a glyph for the byte
    };
    struct ItemStyle {
        QColor foreground;
        QColor background;
        int face = 0; // 1 bold, 2 italic
        bool underline = false;
    };
    static int Index(int item) { return item >= 0 && item < kColourItemCount ? item : 0; }
    void PaintRun(QPainter& painter, int x, int y, const DisplayCell* cells, int count, int item);
    void DrawGlyphs(QPainter& painter, int item, const QVector<quint32>& glyphs,
                    const QVector<QPointF>& positions);

    struct Batch {
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
        std::vector<QRect> underlines;
    };

    std::array<QFont, 4> m_fonts;
    std::array<Face, 4> m_faces;
    std::array<ItemStyle, kColourItemCount> m_items;
    int m_cellWidth = 8;
    int m_rowHeight = 16;
    int m_ascent = 12;
    int m_underline = 14;
    QVector<quint32> m_glyphs;
    QVector<QPointF> m_positions;
    bool m_batching = false;
    std::array<Batch, kColourItemCount> m_batch;
};

} // namespace korv
