/*
 * Turns a ProjectWorkspace into the project file's "Workspace" XML text and reads it back from a
 * parsed XmlNode. WorkspaceXml and ReadWorkspace must agree on element and attribute names and on
 * the cipher key used for FTP passwords, since a project saved by one is reopened by the other.
 */
#include "project/ViewContext.h"

#include "platform/Format.h"
#include "platform/PasswordCipher.h"
#include "platform/XmlEscape.h"
#include "project/XmlNode.h"

namespace korv {

// Maps show commands 0 to 9 to their platform names for the readable showCmdDesc attribute;
// ReadWorkspace never reads that attribute back, only showCmd.
std::string ShowCommandName(int showCmd) {
    static const char* const names[] = {
        "SW_HIDE", "SW_SHOWNORMAL", "SW_SHOWMINIMIZED",   "SW_SHOWMAXIMIZED", "SW_SHOWNOACTIVATED",
        "SW_SHOW", "SW_MINIMIZE",   "SW_SHOWMINNOACTIVE", "SW_SHOWNA",        "SW_RESTORE"};
    // Any other value, such as -1 or 10, gives a marked text like "showCmd=10!?" rather than
    // indexing past the table.
    if (showCmd >= 0 && showCmd <= 9)
        return names[showCmd];
    return StrFormat("showCmd=%d!?", showCmd);
}

std::string WorkspaceXml(const ProjectWorkspace& workspace) {
    std::string xml = "\t<Workspace>\n";
    xml += "\t\t<CWD " + XmlAttribute("path", workspace.cwd) + "/>\n";
    // The password is stored as hex of its enciphered form under the workspace key; ReadWorkspace
    // deciphers with the same key, so the two must change together.
    const PasswordCipher cipher(PasswordCipher::kWorkspaceKey);
    for (const CViewContext& view : workspace.views) {
        xml += StrFormat("\t\t<View alt=\"%d\" ", view.alt) + XmlAttribute("path", view.path);
        // LineWrap is written only when set; on reading, a missing attribute gives 0 and so false.
        if (view.lineWrap)
            xml += " LineWrap=\"1\"";
        xml += ">\n";
        // Only views with a host get an FTP element, because IsFtp tests the host alone.
        if (view.IsFtp())
            xml += "\t\t\t<FTP " + XmlAttribute("host", view.host) + " " + XmlAttribute("user", view.user) +
                   " password=\"" + cipher.EncipherHex(view.password) + "\"/>";
        const WindowPlacement& p = view.placement;
        xml += StrFormat("\t\t\t<Pos flags=\"%d\" showCmd=\"%d\" showCmdDesc=\"%s\">\n", p.flags, p.showCmd,
                         ShowCommandName(p.showCmd).c_str());
        xml += StrFormat("\t\t\t\t<MinPos x=\"%d\" y=\"%d\"/>\n", p.minX, p.minY);
        xml += StrFormat("\t\t\t\t<MaxPos x=\"%d\" y=\"%d\"/>\n", p.maxX, p.maxY);
        xml += StrFormat("\t\t\t\t<NormPos top=\"%d\" left=\"%d\" bottom=\"%d\" right=\"%d\"/>\n", p.top,
                         p.left, p.bottom, p.right);
        xml += "\t\t\t</Pos>\n";
        // scrollX and scrollY are not written, so a view read back keeps their -1 defaults.
        xml += StrFormat("\t\t\t<ScrollPos line=\"%d\" col=\"%d\"/>\n", view.scrollLine, view.scrollCol);
        xml += StrFormat("\t\t\t<Cursor line=\"%d\" col=\"%d\"/>\n", view.line, view.col);
        xml += "\t\t</View>\n";
    }
    xml += "\t</Workspace>\n";
    return xml;
}

namespace {
// Attributes are read by strtoul with base 0, and a missing one reads 0. A written negative such
// as "-5" becomes a huge unsigned value that the conversion to int wraps back to -5, so negative
// coordinates survive the round trip.
int Int(const XmlNode& node, const char* name) {
    return static_cast<int>(node.IntegerAttribute(name));
}
} // namespace

ProjectWorkspace ReadWorkspace(const XmlNode& element) {
    ProjectWorkspace workspace;
    const PasswordCipher cipher(PasswordCipher::kWorkspaceKey);
    // Any child not named "CWD" is taken as a view, whatever its name; unknown parts inside a view
    // are skipped.
    for (const auto& child : element.Children()) {
        if (child->Name() == "CWD") {
            workspace.cwd = child->StringAttribute("path");
            continue;
        }
        CViewContext view;
        view.alt = Int(*child, "alt");
        view.path = child->StringAttribute("path");
        view.lineWrap = child->IntegerAttribute("LineWrap") != 0;
        for (const auto& part : child->Children()) {
            const std::string& name = part->Name();
            if (name == "Pos") {
                view.placement.showCmd = Int(*part, "showCmd");
                view.placement.flags = Int(*part, "flags");
                for (const auto& pos : part->Children()) {
                    if (pos->Name() == "MinPos") {
                        view.placement.minX = Int(*pos, "x");
                        view.placement.minY = Int(*pos, "y");
                    } else if (pos->Name() == "MaxPos") {
                        view.placement.maxX = Int(*pos, "x");
                        view.placement.maxY = Int(*pos, "y");
                    } else if (pos->Name() == "NormPos") {
                        view.placement.top = Int(*pos, "top");
                        view.placement.left = Int(*pos, "left");
                        view.placement.bottom = Int(*pos, "bottom");
                        view.placement.right = Int(*pos, "right");
                    }
                }
            } else if (name == "ScrollPos") {
                view.scrollLine = Int(*part, "line");
                view.scrollCol = Int(*part, "col");
            } else if (name == "Cursor") {
                view.line = Int(*part, "line");
                view.col = Int(*part, "col");
            } else if (name == "FTP") {
                view.host = part->StringAttribute("host");
                view.user = part->StringAttribute("user");
                view.password = cipher.DecipherHex(part->StringAttribute("password"));
            }
        }
        workspace.views.push_back(std::move(view));
    }
    return workspace;
}

} // namespace korv
