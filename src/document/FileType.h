// File types: the same numbers as the line-end kinds, where 3 ("Binary") marks a file whose lines
// end in different ways. Shown in the status bar, the properties and messages.
#pragma once

namespace korv {

// "UNIX", "DOS", "Mac", "Binary", or "Unknown" for any other value.
const char* FileTypeName(int type);

} // namespace korv
