/*
 * Builds the toolbar's icons by giving QIcon an engine that draws one glyph with vector painter
 * calls on a 16 by 16 grid. Both ways Qt asks for an icon meet in Draw: paint fits the grid into
 * the asked rectangle and fades disabled icons, while pixmap paints through paint onto a
 * transparent pixmap of the asked size. The glyph is the engine's only state, so clone just copies
 * it.
 */
#include "ui/ToolbarIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace korv {

namespace {

// Paints one glyph, designed on a 16 by 16 grid and scaled to the rectangle asked for.
class GlyphIconEngine : public QIconEngine {
public:
    explicit GlyphIconEngine(ToolbarGlyph glyph) : m_glyph(glyph) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The grid is fitted to the shorter side and centred along the longer one: a 24 by 16
        // rectangle at the origin gives side 16, a shift of 4 to the right and a scale of 1.
        const qreal side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 16.0, side / 16.0);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.35);
        // The grid transform, the opacity and any transform Draw adds are undone by the restore
        // below, so each call leaves the caller's painter as it found it.
        Draw(*painter, mode == QIcon::Disabled);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A QPixmap of a given size holds undefined pixels until filled, so it is cleared to
        // transparent before the glyph is painted over it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(m_glyph); }
    QString key() const override { return QStringLiteral("korvanel-glyph"); }

private:
    void Draw(QPainter& p, bool disabled) const {
        // Disabled glyphs are grey as well as faint, so that colour never says "you can".
        auto tone = [disabled](QColor colour) { return disabled ? QColor(128, 128, 128) : colour; };
        const QColor ink = tone(QColor(50, 50, 50));
        QPen outline(ink, 1.0);
        outline.setJoinStyle(Qt::RoundJoin);
        switch (m_glyph) {
        case ToolbarGlyph::New: {
            QPolygonF page({{3.5, 1.5}, {10, 1.5}, {12.5, 4}, {12.5, 14.5}, {3.5, 14.5}});
            p.setPen(outline);
            p.setBrush(tone(QColor(255, 255, 255)));
            p.drawPolygon(page);
            p.setBrush(tone(QColor(210, 210, 210)));
            // The folded corner: a darker triangle over the notch that the page outline cuts at
            // its top right.
            p.drawPolygon(QPolygonF({{10, 1.5}, {10, 4}, {12.5, 4}}));
            break;
        }
        case ToolbarGlyph::Open: {
            p.setPen(outline);
            p.setBrush(tone(QColor(214, 160, 52)));
            p.drawPolygon(QPolygonF({{1.5, 3}, {6, 3}, {7.5, 4.5}, {13.5, 4.5}, {13.5, 13.5}, {1.5, 13.5}}));
            p.setBrush(tone(QColor(246, 206, 104)));
            p.drawPolygon(QPolygonF({{1.5, 13.5}, {4, 7.5}, {15.5, 7.5}, {13.5, 13.5}}));
            break;
        }
        case ToolbarGlyph::Save: {
            p.setPen(outline);
            p.setBrush(tone(QColor(58, 110, 165)));
            p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.2, 1.2);
            p.setBrush(tone(QColor(236, 240, 245)));
            p.drawRect(QRectF(4, 1.5, 8, 5));
            p.setBrush(tone(QColor(200, 205, 212)));
            p.drawRect(QRectF(4.5, 9.5, 7, 5));
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawRect(QRectF(9.5, 2.5, 1.5, 3));
            break;
        }
        case ToolbarGlyph::Reload: {
            QPen arc(tone(QColor(40, 110, 60)), 2.0, Qt::SolidLine, Qt::FlatCap);
            p.setPen(arc);
            p.setBrush(Qt::NoBrush);
            // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock.
            p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(tone(QColor(40, 110, 60)));
            // The arrowhead sits in the 80-degree gap that the arc leaves between 340 and 60
            // degrees, at the upper right.
            p.drawPolygon(QPolygonF({{9, 0.5}, {13.5, 3.5}, {8.5, 6.5}}));
            break;
        }
        case ToolbarGlyph::Undo:
        case ToolbarGlyph::Redo: {
            if (m_glyph == ToolbarGlyph::Redo) {
                // For Redo, x is mapped to 16 − x, so the same shaft and arrowhead are drawn
                // mirrored; the restore in paint undoes the flip.
                p.translate(16, 0);
                p.scale(-1, 1);
            }
            const QColor arrow = tone(QColor(38, 84, 150));
            QPainterPath bend;
            bend.moveTo(13.5, 13.5);
            // The shaft rises from the lower right and bends left to (5.5, 6.5), the base of the
            // arrowhead drawn below, whose tip points left at x = 1.
            bend.cubicTo(13.5, 8.5, 10.5, 6.5, 5.5, 6.5);
            p.setPen(QPen(arrow, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawPath(bend);
            p.setPen(Qt::NoPen);
            p.setBrush(arrow);
            p.drawPolygon(QPolygonF({{1, 6.5}, {6.5, 2}, {6.5, 11}}));
            break;
        }
        }
    }

    ToolbarGlyph m_glyph;
};

} // namespace

QIcon ToolbarIcon(ToolbarGlyph glyph) {
    // QIcon takes ownership of the engine. Each call makes a new engine, and nothing is drawn
    // until the icon is painted.
    return QIcon(new GlyphIconEngine(glyph));
}

} // namespace korv
