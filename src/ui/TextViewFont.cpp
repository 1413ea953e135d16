/*
 * Turns a stored font record into the view's QFont, and tells the user once per record when a
 * stored face cannot be made. MakeViewFont sizes the named face and swaps in the system's fixed
 * font when the named one is not monospace. CanMakeFont runs the same monospace test so callers
 * can check first and report a failure through ReportFontFailure. The last record reported for
 * each role sits in one static array shared by ReportFontFailure and ForgetFontFailure.
 */
#include "ui/TextViewFont.h"

#include "platform/Prompter.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace korv {

namespace {

// Some monospace faces do not declare themselves fixed-pitch: their glyphs' advances tell.
bool IsMonospace(const QFont& font) {
    if (QFontInfo(font).fixedPitch())
        return true;
    // Otherwise three glyphs of very different natural widths must share one nonzero advance.
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(QLatin1Char('i'));
    return width > 0 && width == metrics.horizontalAdvance(QLatin1Char('W')) &&
           width == metrics.horizontalAdvance(QLatin1Char('.'));
}

// A stored height of 20 (a cell) gives a 16-pixel font and -14 gives 14 pixels; a positive height
// of 1 still gives 1 pixel, not 0.
void ApplySize(QFont& font, const FontInfo& info) {
    if (info.height < 0)
        font.setPixelSize(-info.height);
    else if (info.height > 0)
        font.setPixelSize(std::max(1, info.height * 4 / 5)); // cell height holds the leading
    else
        font.setPointSize(10);
}

// The stored font last reported for each role.
std::array<std::optional<FontInfo>, kFontRoleCount>& Reported() {
    static std::array<std::optional<FontInfo>, kFontRoleCount> reported;
    return reported;
}

} // namespace

QFont MakeViewFont(const FontInfo& info) {
    QFont font(QString::fromStdString(info.name));
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    font.setFixedPitch(true);
    ApplySize(font, info);
    if (!IsMonospace(font)) {
        // The fallback is sized from the same record, so switching faces keeps the requested size.
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        ApplySize(fixed, info);
        font = fixed;
    }
    // A weight of 0 keeps the face's own weight; 700 becomes bold and 400 or 500 normal.
    if (info.weight > 0)
        font.setWeight(info.weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(info.italic != 0);
    font.setKerning(false);
    return font;
}

bool CanMakeFont(const FontInfo& info, bool fixedPitch) {
    // No name, or the default record's name, passes without looking the face up.
    if (info.name.empty() || info.name == FontInfo{}.name)
        return true;
    const QString family = QString::fromStdString(info.name);
    if (!QFontDatabase::hasFamily(family))
        return false;
    if (!fixedPitch)
        return true;
    QFont font(family);
    ApplySize(font, info);
    return IsMonospace(font);
}

void ReportFontFailure(FontRole role, const FontInfo& info) {
    std::optional<FontInfo>& reported = Reported()[static_cast<size_t>(role)];
    // The same record failing again for this role stays silent; a different record, or any record
    // after ForgetFontFailure, is reported.
    if (reported && *reported == info)
        return;
    reported = info;
    // The texts hold one "%s", the face.
    std::string text = FontErrorFormat(role);
    // Only the first "%s" is replaced; a text without one is shown as it is.
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, info.name);
    CurrentPrompter().Message(text, PromptIcon::Warning);
}

void ForgetFontFailure(FontRole role) {
    Reported()[static_cast<size_t>(role)].reset();
}

} // namespace korv
