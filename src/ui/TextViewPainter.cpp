/*
 * Paints rows of display cells on a fixed grid by placing each glyph at its cell's left edge on
 * the baseline, not by the font's advances. SetFont builds four faces (plain, bold, italic, bold
 * italic), each with a glyph table for code points below 256 and a cache for other characters, and
 * it sets the cell metrics. SetColours maps each colour item to colours and a face. PaintCells
 * splits cells into runs of one item, and PaintRun fills their backgrounds and gathers glyphs into
 * per-font runs. These runs are drawn at once, or, between BeginBatch and EndBatch, kept per item
 * until EndBatch.
 */
#include "ui/TextViewPainter.h"

#include "platform/Cp1252.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <vector>

namespace korv {

namespace {

// Stored colours keep red in the low byte: 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
QColor ToQColor(uint32_t value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QString CharText(char32_t ch) {
    return QString::fromUcs4(&ch, 1);
}

} // namespace

void TextViewPainter::SetFont(const QFont& font) {
    // In the face index, bit 1 is bold and bit 2 italic, the same encoding SetColours puts in
    // ItemStyle::face.
    for (int face = 0; face < 4; ++face) {
        QFont styled = font;
        if (face & 1)
            styled.setWeight(QFont::Bold);
        if (face & 2)
            styled.setItalic(true);
        m_fonts[face] = styled;
        Face& f = m_faces[face];
        f.raw = QRawFont::fromFont(styled);
        // Every cache of the face is rebuilt, because its glyph indexes and fallback fonts were
        // found for the previous font.
        f.drawn.reset();
        f.others.clear();
        f.fonts.assign(1, f.raw);
        for (int byte = 0; byte < 256; ++byte) {
            f.glyph[byte] = 0;
            if (!f.raw.isValid())
                continue;
            const QVector<quint32> indexes =
                f.raw.glyphIndexesForString(CharText(static_cast<char32_t>(byte)));
            // Glyph 0 is the font's missing glyph, so a byte that maps to it is left for LookUp.
            if (indexes.size() == 1 && indexes[0] != 0) {
                f.glyph[byte] = indexes[0];
                f.drawn.set(byte);
            }
        }
    }
    const QFontMetrics metrics(font);
    const QFontMetricsF exact(font);
    // An advance of 7.6 for 'x' rounds to a cell 8 pixels wide; a result of 1 or less falls back
    // to the average character width.
    m_cellWidth = std::max(1, static_cast<int>(std::lround(exact.horizontalAdvance(QLatin1Char('x')))));
    if (m_cellWidth <= 1)
        m_cellWidth = std::max(1, metrics.averageCharWidth());
    m_rowHeight = std::max(1, metrics.height());
    m_ascent = metrics.ascent();
    // With row height 16, ascent 12 and underline position 2, the underline sits 14 pixels down
    // the row; it never goes below the row's last pixel line.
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

TextViewPainter::Glyph TextViewPainter::LookUp(Face& face, int faceIndex, char32_t ch) {
    // Every answer, a miss included, is cached per face, so the text layout below runs at most
    // once for each character and face.
    const auto known = face.others.constFind(ch);
    if (known != face.others.constEnd())
        return *known;
    Glyph glyph;
    const QString text = CharText(ch);
    if (face.raw.isValid() && face.raw.supportsCharacter(ch)) {
        const QVector<quint32> indexes = face.raw.glyphIndexesForString(text);
        if (indexes.size() == 1 && indexes[0] != 0)
            glyph = {0, indexes[0]};
    }
    if (glyph.font < 0) {
        // The font the system falls back on for it, as a text layout finds it.
        QTextLayout layout(text, m_fonts[faceIndex]);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() == 1 && runs[0].glyphIndexes().size() == 1 && runs[0].glyphIndexes()[0] != 0) {
            const QRawFont raw = runs[0].rawFont();
            // Fallback fonts already found for this face are matched by equality, so each one gets
            // a single index and its glyphs share one run.
            int font = -1;
            for (size_t i = 0; i < face.fonts.size(); ++i)
                if (face.fonts[i] == raw)
                    font = static_cast<int>(i);
            if (font < 0) {
                font = static_cast<int>(face.fonts.size());
                face.fonts.push_back(raw);
            }
            glyph = {font, runs[0].glyphIndexes()[0]};
        }
    }
    face.others.insert(ch, glyph);
    return glyph;
}

// A linear search is used because a row uses few fonts. Adding a run can move the vector's
// elements, so callers must fetch earlier references again.
TextViewPainter::GlyphRun& TextViewPainter::RunFor(std::vector<GlyphRun>& runs, int font) {
    for (GlyphRun& run : runs)
        if (run.font == font)
            return run;
    runs.push_back({font, {}, {}});
    return runs.back();
}

void TextViewPainter::PaintCells(QPainter& painter, int x, int y, const DisplayCell* cells, int count,
                                 const std::u32string* clusters) {
    int start = 0;
    // Cells with items 0,0,3,3,3 become two runs, the second starting two cells to the right of x.
    while (start < count) {
        int end = start + 1;
        while (end < count && cells[end].item == cells[start].item)
            ++end;
        PaintRun(painter, x + start * m_cellWidth, y, cells + start, end - start, cells[start].item,
                 clusters);
        start = end;
    }
}

void TextViewPainter::PaintHexByte(QPainter& painter, qreal left, int y, unsigned byte, int item) {
    const ItemStyle& style = m_items[Index(item)];
    const QRectF box(left + 1, y + 1, 2 * m_cellWidth - 2, m_rowHeight - 2);
    QColor frame = style.foreground;
    frame.setAlpha(160);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    QFont small = m_fonts[0];
    small.setPointSizeF(std::max(4.0, small.pointSizeF() * 0.7));
    painter.setFont(small);
    painter.setPen(style.foreground);
    painter.drawText(box, Qt::AlignCenter, QString::asprintf("%02X", byte & 0xFF));
}

void TextViewPainter::PaintRun(QPainter& painter, int x, int y, const DisplayCell* cells, int count, int item,
                               const std::u32string* clusters) {
    item = Index(item);
    const ItemStyle& style = m_items[item];
    // Backgrounds are filled at once even in batch mode, so the glyphs that EndBatch draws later
    // land on top of every background on the screen.
    painter.fillRect(x, y, count * m_cellWidth, m_rowHeight, style.background);
    Face& face = m_faces[style.face];
    const qreal baseline = y + m_ascent;
    Batch* batch = m_batching ? &m_batch[item] : nullptr;
    // Runs are kept per colour item, and an item has one face, so a run's font index always refers
    // to that face's font list.
    std::vector<GlyphRun>& runs = batch ? batch->runs : m_runs;
    // Outside a batch, m_runs is reused from call to call and emptied here; its entries stay, so
    // each font keeps its slot.
    if (!batch)
        for (GlyphRun& run : runs) {
            run.glyphs.clear();
            run.positions.clear();
        }
    GlyphRun* own = &RunFor(runs, 0);
    for (int i = 0; i < count; ++i) {
        const DisplayCell& cell = cells[i];
        const char32_t ch = cell.ch;
        const qreal left = x + i * m_cellWidth;
        if (cell.kind == kCellChar) {
            if (ch == U' ')
                continue;
            // Characters below 256 that have a glyph in the face's own font skip the hash lookup.
            if (ch < 256 && face.drawn.test(ch)) {
                own->glyphs.append(face.glyph[ch]);
                own->positions.append(QPointF(left, baseline));
                continue;
            }
            const Glyph glyph = LookUp(face, style.face, ch);
            if (glyph.font >= 0) {
                GlyphRun& run = RunFor(runs, glyph.font);
                // RunFor may have added a run and moved the vector, so the pointer to font 0's run
                // is taken again.
                own = &RunFor(runs, 0);
                run.glyphs.append(glyph.index);
                run.positions.append(QPointF(left, baseline));
                continue;
            }
            // No font has it: let the font machinery draw what it can (a box).
            painter.setPen(style.foreground);
            painter.setFont(m_fonts[style.face]);
            // This text is drawn at once, even in batch mode, so it goes on before any batched
            // glyphs.
            painter.drawText(QPointF(left, baseline), CharText(ch));
        } else if (cell.kind == kCellHexByte) {
            PaintHexByte(painter, left, y, ch, item);
        } else if (cell.kind == kCellCluster && clusters && ch < clusters->size()) {
            // A character with combining marks: shaped together by the font machinery.
            const size_t end = clusters->find(U'\0', ch);
            // The cell's ch is an offset into clusters, and the cluster runs to the next NUL or to
            // the end: with clusters "e", U+0301, NUL, "a", U+0308, ch 3 gives "a" with its
            // diaeresis.
            const std::u32string_view chars = std::u32string_view(*clusters).substr(
                ch, end == std::u32string::npos ? std::u32string::npos : end - ch);
            painter.setPen(style.foreground);
            painter.setFont(m_fonts[style.face]);
            painter.drawText(QPointF(left, baseline),
                             QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size())));
        }
        // A wide character's tail: drawn with its head.
    }
    // The underline spans the whole run and is one pixel high; in batch mode it is saved, so it is
    // drawn after the item's glyphs.
    const QRect underline(x, y + m_underline, count * m_cellWidth, 1);
    if (batch) {
        if (style.underline)
            batch->underlines.push_back(underline);
        return;
    }
    DrawRuns(painter, item, runs);
    if (style.underline)
        painter.fillRect(underline, style.foreground);
}

void TextViewPainter::DrawRuns(QPainter& painter, int item, std::vector<GlyphRun>& runs) {
    const ItemStyle& style = m_items[Index(item)];
    const std::vector<QRawFont>& fonts = m_faces[style.face].fonts;
    for (GlyphRun& run : runs) {
        // Empty runs stay in the vector between paints and are skipped here, as is any font index
        // the face's list does not hold.
        if (run.glyphs.isEmpty() || run.font < 0 || static_cast<size_t>(run.font) >= fonts.size())
            continue;
        QGlyphRun glyphs;
        glyphs.setRawFont(fonts[static_cast<size_t>(run.font)]);
        glyphs.setGlyphIndexes(run.glyphs);
        glyphs.setPositions(run.positions);
        painter.setPen(style.foreground);
        // Positions are absolute cell positions, so the run is drawn from the origin.
        painter.drawGlyphRun(QPointF(0, 0), glyphs);
    }
}

void TextViewPainter::BeginBatch() {
    m_batching = true;
    // Runs are emptied but kept, so each item keeps its font slots and vector capacity from one
    // screen to the next.
    for (Batch& batch : m_batch) {
        for (GlyphRun& run : batch.runs) {
            run.glyphs.clear();
            run.positions.clear();
        }
        batch.underlines.clear();
    }
}

void TextViewPainter::EndBatch(QPainter& painter) {
    m_batching = false;
    // Items are drawn in index order, and each item's underlines go on after its glyphs.
    for (int item = 0; item < kColourItemCount; ++item) {
        Batch& batch = m_batch[item];
        DrawRuns(painter, item, batch.runs);
        for (const QRect& line : batch.underlines)
            painter.fillRect(line, m_items[item].foreground);
    }
}

void TextViewPainter::PaintText(QPainter& painter, int x, int y, std::string_view bytes, int item) {
    // The vector is reused per thread, so painting each margin number does not allocate a new one.
    thread_local std::vector<DisplayCell> cells;
    cells.clear();
    for (char c : bytes)
        cells.push_back(
            {Cp1252ToUnicode(static_cast<uint8_t>(c)), static_cast<uint8_t>(Index(item)), kCellChar});
    PaintCells(painter, x, y, cells.data(), static_cast<int>(cells.size()));
}

} // namespace korv
