// The find option mask: the form in which search options travel to the search functions, the
// macro built-ins and recorded macros (written there with "0x%x").
#pragma once

#include "platform/TextEncoding.h"

namespace korv {

enum FindOption : int {
    kFindIgnoreCase = 0x01,
    kFindWholeWord = 0x02,
    kFindDown = 0x04,
    kFindRegex = 0x08,
    kFindSubFolders = 0x10, // find in files
    kFindAddFolders = 0x20, // find in files
    kFindKeepCase = 0x40,
    // The replace dialog's "Replace in: Selection"; the search itself does not read it.
    kFindInSelection = 0x80,
    // Not one the user sets: the text searched is UTF-8 (the document's encoding), so patterns
    // match characters. Added by the callers that know the document, never recorded or stored.
    kFindUtf8Text = 0x100,
};

inline int EncodingFindFlag(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? kFindUtf8Text : 0;
}

// A mask of -1 takes the options from the program's find settings.
inline constexpr int kFindUseSettings = -1;

} // namespace korv
