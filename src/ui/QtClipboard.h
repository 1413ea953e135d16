// The system clipboard through Qt: UTF-8 text out and in (the editing commands convert from and
// to the document's encoding). Bytes that are not valid UTF-8 travel beside the text in a
// format of our own, so that a copy and paste inside the editor keeps every byte.
#pragma once

#include "edit/Clipboard.h"

#include <QString>

#include <string>
#include <string_view>

namespace korv {

class QtClipboard : public Clipboard {
public:
    ClipboardError SetText(const std::string& text) override;
    bool GetText(std::string& text) override;
};

// Windows-1252 bytes for the characters of a Qt text; "?" for a character without one (the
// dialogs' history fields, which are kept as bytes).
std::string ToCp1252(const QString& text);

} // namespace korv
