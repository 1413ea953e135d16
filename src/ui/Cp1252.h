// Text is bytes; the screen shows them through Windows-1252, so that the marks for invisible
// characters (187, 183, 182, 164, 191) and the bytes 0x80-0x9F appear as intended.
#pragma once

#include "platform/TextEncoding.h"

#include <QString>
#include <string_view>

namespace korv {

QString FromCp1252(std::string_view bytes);
QChar Cp1252Char(unsigned char byte);
// A document's bytes (or a find text meant for it) as Qt text, read in the document's encoding.
QString FromDocumentBytes(std::string_view bytes, TextEncoding encoding);

} // namespace korv
