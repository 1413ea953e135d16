/*
 * Moves text between the editor and the system clipboard, and turns Qt text into Windows-1252
 * bytes. SetText always puts the text on the clipboard as UTF-8 decoded by Qt, and adds the raw
 * bytes under a private format only when they are not valid UTF-8. GetText gives back those raw
 * bytes only while they still decode to the clipboard's current text; otherwise it returns the
 * text as UTF-8.
 */
#include "ui/QtClipboard.h"

#include "platform/Cp1252.h"
#include "platform/Utf8.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace korv {

namespace {

// The exact bytes of a copy whose text is not valid UTF-8 (a file's stray bytes).
const char kBytesFormat[] = "application/x-korvanel-bytes";

} // namespace

std::string ToCp1252(const QString& text) {
    std::string out;
    // Each UTF-16 unit becomes one byte, so the input length is the output length.
    out.reserve(static_cast<size_t>(text.size()));
    for (const QChar c : text) {
        const int byte = c.isSurrogate() ? -1 : UnicodeToCp1252(c.unicode());
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

ClipboardError QtClipboard::SetText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return ClipboardError::CannotOpen;
    // Owned here until setMimeData hands it to the clipboard; on an allocation failure it is
    // deleted before returning.
    auto* data = new QMimeData;
    try {
        const QString converted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        data->setText(converted);
        if (!IsValidUtf8(text))
            data->setData(kBytesFormat, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    } catch (const std::bad_alloc&) {
        delete data;
        return ClipboardError::NoMemory;
    }
    clipboard->setMimeData(data);
    return ClipboardError::None;
}

bool QtClipboard::GetText(std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasText())
        return false;
    const QString value = data->text();
    if (data->hasFormat(kBytesFormat)) {
        // Our own copy, still the clipboard's text: its exact bytes.
        const QByteArray bytes = data->data(kBytesFormat);
        // The stored bytes decode the same way SetText decoded them, so a match means the text has
        // not been replaced since; otherwise they are ignored.
        if (QString::fromUtf8(bytes) == value) {
            text.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
            return true;
        }
    }
    const QByteArray utf8 = value.toUtf8();
    text.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
    return true;
}

} // namespace korv
