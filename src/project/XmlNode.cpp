/*
 * Parses project XML with expat into a tree of XmlNode and answers attribute queries on it. The
 * three expat handlers share a ParseState through expat's user data: the current node moves down
 * on each start tag and back up through Parent on each end tag, while limits on depth and element
 * count stop the parse. Attributes keep their order, and "NAME-raw" companions are folded in as
 * each tag is read.
 */
#include "project/XmlNode.h"

#include "platform/Format.h"
#include "platform/PasswordCipher.h"
#include "platform/XmlEscape.h"

#include <cctype>
#include <cstdlib>
#include <expat.h>

namespace korv {

XmlNode::~XmlNode() = default;

XmlNode* XmlNode::AddChild(std::string name) {
    m_children.push_back(std::make_unique<XmlNode>(std::move(name)));
    // The parent link is what lets EndElement climb back; m_children owns the child.
    m_children.back()->m_parent = this;
    return m_children.back().get();
}

void XmlNode::SetAttribute(const std::string& name, std::string value) {
    // An existing name keeps its place and takes the new value, so a name never appears twice.
    for (auto& [key, old] : m_attributes) {
        if (key == name) {
            old = std::move(value);
            return;
        }
    }
    m_attributes.emplace_back(name, std::move(value));
}

bool XmlNode::HasAttribute(const std::string& name) const {
    for (const auto& attribute : m_attributes)
        if (attribute.first == name)
            return true;
    return false;
}

const std::string& XmlNode::StringAttribute(const std::string& name) const {
    // A missing attribute answers a reference to a static empty string, which stays valid for any
    // caller.
    static const std::string empty;
    for (const auto& attribute : m_attributes)
        if (attribute.first == name)
            return attribute.second;
    return empty;
}

unsigned long XmlNode::IntegerAttribute(const std::string& name) const {
    // Base 0 reads "0x1F" as hex and "010" as octal 8; a missing or non-numeric value gives 0.
    return std::strtoul(StringAttribute(name).c_str(), nullptr, 0);
}

bool XmlNode::BooleanAttribute(const std::string& name) const {
    std::string value = StringAttribute(name);
    for (char& c : value)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only "yes" and "true", in any case, are true; "1" is false.
    return value == "yes" || value == "true";
}

namespace {

struct ParseState {
    XmlDocument* document = nullptr;
    XML_Parser parser = nullptr;
    std::unique_ptr<XmlNode> root;
    XmlNode* current = nullptr;
    int depth = 0;
    size_t elements = 0;
    bool overflow = false;
};

// Companions "NAME-raw" replace their attribute's value with the bytes they hold; a companion
// whose hexadecimal is damaged is dropped and the attribute read as written.
void FoldRawAttributes(XmlNode& node, const char** attributes) {
    const size_t suffix = std::char_traits<char>::length(kXmlRawSuffix);
    // expat passes names and values alternately, ended by a null. This first pass stores the plain
    // attributes, so each companion in the second pass finds its base whatever its order in the
    // tag.
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
        const std::string name = attributes[i];
        if (name.size() > suffix && name.compare(name.size() - suffix, suffix, kXmlRawSuffix) == 0)
            continue;
        node.SetAttribute(name, attributes[i + 1]);
    }
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
        const std::string name = attributes[i];
        if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kXmlRawSuffix) != 0)
            continue;
        const std::string hex = attributes[i + 1];
        bool valid = hex.size() % 2 == 0;
        for (char c : hex)
            valid = valid && HexValue(c) >= 0;
        const std::string base = name.substr(0, name.size() - suffix);
        // A companion with odd length, a non-hex character or no base attribute is ignored, and a
        // companion itself is never stored.
        if (valid && node.HasAttribute(base))
            node.SetAttribute(base, PasswordCipher::FromHex(hex));
    }
}

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* state = static_cast<ParseState*>(data);
    // Depth and element counts rise before the check; on overflow no node is made and the parse is
    // stopped for good.
    if (++state->depth > XmlDocument::kMaxDepth || ++state->elements > XmlDocument::kMaxElements) {
        state->overflow = true;
        XML_StopParser(state->parser, XML_FALSE);
        return;
    }
    XmlNode* node;
    if (!state->current) {
        state->root = std::make_unique<XmlNode>(name);
        node = state->root.get();
    } else {
        node = state->current->AddChild(name);
    }
    FoldRawAttributes(*node, attributes);
    state->current = node;
}

void XMLCALL EndElement(void* data, const XML_Char*) {
    auto* state = static_cast<ParseState*>(data);
    --state->depth;
    if (state->current)
        state->current = state->current->Parent();
}

void XMLCALL CharacterData(void* data, const XML_Char* text, int length) {
    auto* state = static_cast<ParseState*>(data);
    // Text between tags, whitespace included, is appended to the open element.
    if (state->current && length > 0)
        state->current->AppendText(text, static_cast<size_t>(length));
}

} // namespace

bool XmlDocument::Parse(const std::string& bytes) {
    // Everything from an earlier parse is cleared first, so a failure never leaves a stale tree or
    // error behind.
    m_root.reset();
    m_errorText.clear();
    m_errorLine = -1;
    m_invalidToken = false;

    ParseState state;
    state.document = this;
    state.parser = XML_ParserCreate(nullptr);
    if (!state.parser) {
        m_errorText = "out of memory";
        return false;
    }
    XML_SetUserData(state.parser, &state);
    XML_SetElementHandler(state.parser, StartElement, EndElement);
    XML_SetCharacterDataHandler(state.parser, CharacterData);

    // expat takes an int length; larger files are refused before they get here, but keep the
    // cast honest.
    const int length = bytes.size() > 0x7fffffff ? 0x7fffffff : static_cast<int>(bytes.size());
    const bool parsed = XML_Parse(state.parser, bytes.data(), length, XML_TRUE) == XML_STATUS_OK;
    // Input over 0x7fffffff bytes is refused here even though the clamped part was parsed.
    bool ok = parsed && !state.overflow && bytes.size() <= 0x7fffffff;
    if (!ok) {
        const XML_Error code = XML_GetErrorCode(state.parser);
        if (state.overflow)
            m_errorText = "the file nests too deeply or holds too many elements";
        else
            m_errorText = XML_ErrorString(code);
        m_errorLine = static_cast<int>(XML_GetCurrentLineNumber(state.parser));
        // invalidToken is set only for an expat invalid-token error, never for an overflow stop.
        m_invalidToken = !state.overflow && code == XML_ERROR_INVALID_TOKEN;
    }
    XML_ParserFree(state.parser);
    // The tree built so far is kept even when the parse failed.
    m_root = std::move(state.root);
    return ok;
}

} // namespace korv
