// Draws rows of display cells on the fixed-pitch grid: each run of cells of one colour item in
// that item's colours and style, glyphs placed cell by cell so that nothing drifts off the grid,
// whatever the font's own advances. A character the view font lacks is drawn from the font the
// system falls back on (each looked up once); a byte that is not valid UTF-8 as a boxed hex pair.
#pragma once

#include "settings/ColourItem.h"
#include "view/DisplayCell.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QVector>

#include <array>
#include <bitset>
#include <string>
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
    // `clusters` holds the characters of the line's cluster cells (DisplayLine::clusters).
    void PaintCells(QPainter& painter, int x, int y, const DisplayCell* cells, int count,
                    const std::u32string* clusters = nullptr);
    void BeginBatch();
    void EndBatch(QPainter& painter);
    // Bytes in one colour item (the line numbers of the margin).
    void PaintText(QPainter& painter, int x, int y, std::string_view bytes, int item);

private:
    // Where a character's glyph comes from: font 0 is the face's own raw font, the others are
    // fonts the system fell back on; font -1: none has it.
    struct Glyph {
        int font = -1;
        quint32 index = 0;
    };
    struct Face {
        QRawFont raw;
        std::array<quint32, 256> glyph{};
        std::bitset<256> drawn; // the raw font has a glyph for the character U+0000-U+00FF
        QHash<char32_t, Glyph> others;
        std::vector<QRawFont> fonts; // [0] is `raw`
    };
    struct ItemStyle {
        QColor foreground;
        QColor background;
        int face = 0; // 1 bold, 2 italic
        bool underline = false;
    };
    static int Index(int item) { return item >= 0 && item < kColourItemCount ? item : 0; }
    void PaintRun(QPainter& painter, int x, int y, const DisplayCell* cells, int count, int item,
                  const std::u32string* clusters);
    Glyph LookUp(Face& face, int faceIndex, char32_t ch);
    void PaintHexByte(QPainter& painter, qreal left, int y, unsigned byte, int item);

    // The glyphs of one colour item from one font.
    struct GlyphRun {
        int font = 0;
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
    };
    struct Batch {
        std::vector<GlyphRun> runs;
        std::vector<QRect> underlines;
    };
    static GlyphRun& RunFor(std::vector<GlyphRun>& runs, int font);
    void DrawRuns(QPainter& painter, int item, std::vector<GlyphRun>& runs);

    std::array<QFont, 4> m_fonts;
    std::array<Face, 4> m_faces;
    std::array<ItemStyle, kColourItemCount> m_items;
    int m_cellWidth = 8;
    int m_rowHeight = 16;
    int m_ascent = 12;
    int m_underline = 14;
    std::vector<GlyphRun> m_runs;
    bool m_batching = false;
    std::array<Batch, kColourItemCount> m_batch;
};

} // namespace korv
