#include "ui/TextViewFont.h"

#include "settings/FontInfo.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>

namespace korv {

namespace {

// Some monospace faces do not declare themselves fixed-pitch: their glyphs' advances tell.
bool IsMonospace(const QFont& font) {
    if (QFontInfo(font).fixedPitch())
        return true;
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(QLatin1Char('i'));
    return width > 0 && width == metrics.horizontalAdvance(QLatin1Char('W')) &&
           width == metrics.horizontalAdvance(QLatin1Char('.'));
}

void ApplySize(QFont& font, const FontInfo& info) {
    if (info.height < 0)
        font.setPixelSize(-info.height);
    else if (info.height > 0)
        font.setPixelSize(std::max(1, info.height * 4 / 5)); // cell height holds the leading
    else
        font.setPointSize(10);
}

} // namespace

QFont MakeViewFont(const FontInfo& info) {
    QFont font(QString::fromStdString(info.name));
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    font.setFixedPitch(true);
    ApplySize(font, info);
    if (!IsMonospace(font)) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        ApplySize(fixed, info);
        font = fixed;
    }
    if (info.weight > 0)
        font.setWeight(info.weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(info.italic != 0);
    font.setKerning(false);
    return font;
}

} // namespace korv
