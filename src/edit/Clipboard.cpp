/*
 * Keeps the clipboard in use, which is either one installed from outside or the program's own
 * memory clipboard, and the messages for failed copies.
 */
#include "edit/Clipboard.h"

namespace korv {

namespace {

Clipboard* g_installed = nullptr;

} // namespace

const char* ClipboardErrorText(ClipboardError error) {
    switch (error) {
    case ClipboardError::CannotOpen:
        return "Cannot open the Clipboard";
    case ClipboardError::CannotEmpty:
        return "Cannot empty the Clipboard";
    case ClipboardError::NoMemory:
        return "Cannot allocate memory for the Clipboard";
    case ClipboardError::CannotSetData:
        return "Unable to set Clipboard data";
    default:
        return "";
    }
}

Clipboard& CurrentClipboard() {
    // Built on first use; it is the fallback whenever nothing is installed.
    static MemoryClipboard own;
    return g_installed ? *g_installed : own;
}

void SetClipboard(Clipboard* clipboard) {
    g_installed = clipboard;
}

ClipboardError MemoryClipboard::SetText(const std::string& text) {
    // A failure set by FailWith makes every SetText fail and keeps the text stored earlier.
    if (m_failure != ClipboardError::None)
        return m_failure;
    m_text = text;
    m_has = true;
    return ClipboardError::None;
}

bool MemoryClipboard::GetText(std::string& text) {
    // m_has tells a stored empty text apart from no text at all.
    if (!m_has)
        return false;
    text = m_text;
    return true;
}

} // namespace korv
