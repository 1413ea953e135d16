/*
 * Names a file type by its number, in the order of the line-end kinds.
 */
#include "document/FileType.h"

namespace korv {

const char* FileTypeName(int type) {
    switch (type) {
    case 0:
        return "UNIX";
    case 1:
        return "DOS";
    case 2:
        return "Mac";
    case 3:
        return "Binary";
    default:
        return "Unknown";
    }
}

} // namespace korv
