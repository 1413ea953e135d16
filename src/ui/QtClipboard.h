// The system clipboard through Qt. Text goes out as the characters the view shows (the bytes
// read as Windows-1252) and comes back the same way; characters outside that code page paste
// as "?".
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

// Windows-1252 bytes for the characters of a Qt text; "?" for a character without one.
std::string ToCp1252(const QString& text);

} // namespace korv
