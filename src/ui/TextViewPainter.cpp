#include "ui/TextViewPainter.h"

#include "ui/Cp1252.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>

#include <cmath>
#include <vector>

namespace korv {

namespace {

QColor ToQColor(uint32_t value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

} // namespace

void TextViewPainter::SetFont(const QFont& font) {
    for (int face = 0; face < 4; ++face) {
        QFont styled = font;
        if (face & 1)
            styled.setWeight(QFont::Bold);
        if (face & 2)
            styled.setItalic(true);
        m_fonts[face] = styled;
        Face& f = m_faces[face];
        f.raw = QRawFont::fromFont(styled);
        f.drawn.reset();
        for (int byte = 0; byte < 256; ++byte) {
            f.glyph[byte] = 0;
            if (!f.raw.isValid())
                continue;
            const QVector<quint32> indexes = f.raw.glyphIndexesForString(QString(Cp1252Char(byte)));
            if (indexes.size() == 1 && indexes[0] != 0) {
                f.glyph[byte] = indexes[0];
                f.drawn.set(byte);
            }
        }
    }
    const QFontMetrics metrics(font);
    const QFontMetricsF exact(font);
    m_cellWidth = std::max(1, static_cast<int>(std::lround(exact.horizontalAdvance(QLatin1Char('x')))));
    if (m_cellWidth <= 1)
        m_cellWidth = std::max(1, metrics.averageCharWidth());
    m_rowHeight = std::max(1, metrics.height());
    m_ascent = metrics.ascent();
    m_underline = std::min(m_rowHeight - 1, m_ascent + std::max(1, metrics.underlinePos()));
}

void TextViewPainter::SetColours(const ColourTable& items) {
    for (int i = 0; i < kColourItemCount; ++i) {
        const ColourItem& item = items[i];
        ItemStyle& style = m_items[i];
        style.foreground = ToQColor(item.foreground);
        style.background = ToQColor(item.background);
        style.face = (item.bold ? 1 : 0) | (item.italic ? 2 : 0);
        style.underline = item.underline != 0;
    }
}

void TextViewPainter::PaintCells(QPainter& painter, int x, int y, const DisplayCell* cells, int count) {
    int start = 0;
    while (start < count) {
        int end = start + 1;
        while (end < count && cells[end].item == cells[start].item)
            ++end;
        PaintRun(painter, x + start * m_cellWidth, y, cells + start, end - start, cells[start].item);
        start = end;
    }
}

void TextViewPainter::PaintRun(QPainter& painter, int x, int y, const DisplayCell* cells, int count,
                               int item) {
    item = Index(item);
    const ItemStyle& style = m_items[item];
    painter.fillRect(x, y, count * m_cellWidth, m_rowHeight, style.background);
    Face& face = m_faces[style.face];
    const qreal baseline = y + m_ascent;
    Batch* batch = m_batching ? &m_batch[item] : nullptr;
    QVector<quint32>& glyphs = batch ? batch->glyphs : m_glyphs;
    QVector<QPointF>& positions = batch ? batch->positions : m_positions;
    if (!batch) {
        glyphs.clear();
        positions.clear();
    }
    for (int i = 0; i < count; ++i) {
        const uint8_t byte = cells[i].ch;
        if (byte == ' ')
            continue;
        const qreal left = x + i * m_cellWidth;
        if (face.drawn.test(byte)) {
            glyphs.append(face.glyph[byte]);
            positions.append(QPointF(left, baseline));
        } else {
            // A byte the face has no glyph for: let the font machinery find one elsewhere.
            painter.setPen(style.foreground);
            painter.setFont(m_fonts[style.face]);
            painter.drawText(QPointF(left, baseline), QString(Cp1252Char(byte)));
        }
    }
    const QRect underline(x, y + m_underline, count * m_cellWidth, 1);
    if (batch) {
        if (style.underline)
            batch->underlines.push_back(underline);
        return;
    }
    DrawGlyphs(painter, item, glyphs, positions);
    if (style.underline)
        painter.fillRect(underline, style.foreground);
}

void TextViewPainter::DrawGlyphs(QPainter& painter, int item, const QVector<quint32>& glyphs,
                                 const QVector<QPointF>& positions) {
    if (glyphs.isEmpty())
        return;
    const ItemStyle& style = m_items[Index(item)];
    QGlyphRun run;
    run.setRawFont(m_faces[style.face].raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.setPen(style.foreground);
    painter.drawGlyphRun(QPointF(0, 0), run);
}

void TextViewPainter::BeginBatch() {
    m_batching = true;
    for (Batch& batch : m_batch) {
        batch.glyphs.clear();
        batch.positions.clear();
        batch.underlines.clear();
    }
}

void TextViewPainter::EndBatch(QPainter& painter) {
    m_batching = false;
    for (int item = 0; item < kColourItemCount; ++item) {
        Batch& batch = m_batch[item];
        DrawGlyphs(painter, item, batch.glyphs, batch.positions);
        for (const QRect& line : batch.underlines)
            painter.fillRect(line, m_items[item].foreground);
    }
}

void TextViewPainter::PaintText(QPainter& painter, int x, int y, std::string_view bytes, int item) {
    thread_local std::vector<DisplayCell> cells;
    cells.clear();
    for (char c : bytes)
        cells.push_back({static_cast<uint8_t>(c), static_cast<uint8_t>(Index(item))});
    PaintCells(painter, x, y, cells.data(), static_cast<int>(cells.size()));
}

} // namespace korv
