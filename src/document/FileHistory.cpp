/*
 * One history list for the whole program, built on first use.
 */
#include "document/FileHistory.h"

#include "document/FileList.h"

namespace korv {

CFileList& FileHistory() {
    static CFileList list;
    return list;
}

} // namespace korv
