// The element tree of an XML file read through expat: one `XmlNode` per element with its name,
// its character data, its attributes and its children in document order; `XmlDocument` parses a
// whole buffer into one. Used by the project files and the menu files. Input is bounded: a file
// that nests too deeply or holds too many elements fails like malformed XML.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korv {

class XmlNode {
public:
    explicit XmlNode(std::string name = {}) : m_name(std::move(name)) {}
    ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    const std::string& Name() const { return m_name; }
    const std::string& Text() const { return m_text; }
    // The line of the file on which the element starts (0 for a node not read from a file).
    int Line() const { return m_line; }
    void SetLine(int line) { m_line = line; }
    void AppendText(const char* data, size_t size) { m_text.append(data, size); }

    XmlNode* Parent() const { return m_parent; }
    const std::vector<std::unique_ptr<XmlNode>>& Children() const { return m_children; }
    // Appended after the last child.
    XmlNode* AddChild(std::string name);

    // A later value of the same name replaces the earlier one.
    void SetAttribute(const std::string& name, std::string value);
    bool HasAttribute(const std::string& name) const;
    // Absent reads as "".
    const std::string& StringAttribute(const std::string& name) const;
    // strtoul with base 0 ("0x1f" hexadecimal, "010" octal, else decimal); absent reads as 0.
    unsigned long IntegerAttribute(const std::string& name) const;
    // True for "yes" and "true" in any case; anything else, absent included, is false.
    bool BooleanAttribute(const std::string& name) const;
    // The attribute names and values in the order they were set.
    const std::vector<std::pair<std::string, std::string>>& Attributes() const { return m_attributes; }

private:
    std::string m_name;
    std::string m_text;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<std::unique_ptr<XmlNode>> m_children;
    XmlNode* m_parent = nullptr;
    int m_line = 0;
};

class XmlDocument {
public:
    // Bounds of what a file may hold; beyond them the parse fails.
    static constexpr int kMaxDepth = 256;
    static constexpr size_t kMaxElements = 1000000;

    // Parses the whole buffer as the final one. False on a parse error, whose text and line are
    // kept; the tree holds what was read up to the error.
    bool Parse(const std::string& bytes);

    const XmlNode* Root() const { return m_root.get(); }
    const std::string& ErrorText() const { return m_errorText; }
    int ErrorLine() const { return m_errorLine; }
    // The parse stopped at a byte that cannot begin any markup ("not well-formed").
    bool InvalidToken() const { return m_invalidToken; }

private:
    std::unique_ptr<XmlNode> m_root;
    std::string m_errorText;
    int m_errorLine = -1;
    bool m_invalidToken = false;
};

} // namespace korv
