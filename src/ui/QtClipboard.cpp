#include "ui/QtClipboard.h"

#include "ui/Cp1252.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>

namespace korv {

std::string ToCp1252(const QString& text) {
    static const QHash<char16_t, char> bytes = [] {
        QHash<char16_t, char> table;
        for (int b = 255; b >= 0; --b)
            table.insert(Cp1252Char(static_cast<unsigned char>(b)).unicode(), static_cast<char>(b));
        return table;
    }();
    std::string out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += bytes.value(c.unicode(), '?');
    return out;
}

ClipboardError QtClipboard::SetText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return ClipboardError::CannotOpen;
    QString converted;
    try {
        converted = FromCp1252(text);
    } catch (const std::bad_alloc&) {
        return ClipboardError::NoMemory;
    }
    clipboard->setText(converted);
    return ClipboardError::None;
}

bool QtClipboard::GetText(std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    const QString value = clipboard->text();
    if (value.isNull())
        return false;
    text = ToCp1252(value);
    return true;
}

} // namespace korv
