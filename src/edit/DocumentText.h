// Text crossing the document's edge: what keys, the clipboard and drops bring in arrives as
// UTF-8 and is stored in the document's encoding; what goes out to other programs leaves as
// UTF-8. A character the document's encoding cannot hold refuses the whole text with a
// message, rather than being stored as something else.
#pragma once

#include <string>
#include <string_view>

namespace korv {

class CTextDoc;

// False (after telling the user why) when the text holds a character the document cannot hold.
bool TextForDocument(const CTextDoc& doc, std::string_view utf8, std::string& bytes);
// The document's bytes as UTF-8 text for other programs.
std::string TextForOthers(const CTextDoc& doc, std::string_view bytes);

} // namespace korv
