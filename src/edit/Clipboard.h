// The system clipboard as the editing commands see it: plain UTF-8 text in and out (the
// commands convert from and to the document's encoding). The Qt layer installs the real one;
// without it (tests, batch runs) a clipboard inside the program serves.
#pragma once

#include <string>

namespace korv {

enum class ClipboardError {
    None,
    CannotOpen,    // "Cannot open the Clipboard"
    CannotEmpty,   // "Cannot empty the Clipboard"
    NoMemory,      // "Cannot allocate memory for the Clipboard"
    CannotSetData, // "Unable to set Clipboard data"
};

// The message shown for a failed copy; empty for None.
const char* ClipboardErrorText(ClipboardError error);

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual ClipboardError SetText(const std::string& text) = 0;
    // False when the clipboard holds no text.
    virtual bool GetText(std::string& text) = 0;
};

// The one in use; the program's own until another is installed.
Clipboard& CurrentClipboard();
// Installs a clipboard (not owned); nullptr goes back to the program's own.
void SetClipboard(Clipboard* clipboard);

// A clipboard in memory (the default, and for tests); it can be told to fail.
class MemoryClipboard : public Clipboard {
public:
    ClipboardError SetText(const std::string& text) override;
    bool GetText(std::string& text) override;
    void FailWith(ClipboardError error) { m_failure = error; }
    void Clear() {
        m_has = false;
        m_text.clear();
    }

private:
    std::string m_text;
    bool m_has = false;
    ClipboardError m_failure = ClipboardError::None;
};

} // namespace korv
