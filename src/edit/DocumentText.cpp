/*
 * Converts text between UTF-8 and the document's encoding. On the way in, a character the encoding
 * refuses clears the output, shows a warning about that character, and returns false.
 */
#include "edit/DocumentText.h"

#include "document/CTextDoc.h"
#include "platform/Prompter.h"
#include "platform/TextEncoding.h"

namespace korv {

bool TextForDocument(const CTextDoc& doc, std::string_view utf8, std::string& bytes) {
    char32_t refused = 0;
    if (Utf8ToBytes(utf8, doc.Encoding(), bytes, &refused))
        return true;
    bytes.clear();
    CurrentPrompter().Message(RefusedCharMessage(refused, doc.Encoding()), PromptIcon::Warning);
    return false;
}

std::string TextForOthers(const CTextDoc& doc, std::string_view bytes) {
    return BytesToUtf8(bytes, doc.Encoding());
}

} // namespace korv
