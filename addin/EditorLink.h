// The add-in's only way to the editor: its automation object on the D-Bus session bus, called
// with the bus starting the editor when it is registered and not running.
#pragma once

#include <string>

namespace vskorv {

// Raises the editor (ShowWindow), then opens `path` at `line` (counted from 1) in it
// (OpenDocument). True only when OpenDocument succeeded; otherwise `error` says why.
bool SendToEditor(const std::string& path, long line, std::string* error);

} // namespace vskorv
