// The program's file history (one list, loaded at start-up and saved at shutdown by the shell).
#pragma once

namespace korv {

class CFileList;

CFileList& FileHistory();

} // namespace korv
