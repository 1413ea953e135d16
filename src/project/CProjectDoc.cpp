#include "project/CProjectDoc.h"

#include "document/SafeFileWriter.h"
#include "platform/Format.h"
#include "platform/PasswordCipher.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/XmlEscape.h"
#include "platform/XmlNode.h"
#include "project/ProjectPaths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {

// A new document starts with the default commands and configurations, so a project saved without
// edits still has both sections.
CProjectDoc::CProjectDoc() : commands(DefaultProjectCommands()), configurations(DefaultConfigurations()) {}

// The root is always a title node holding the project's own path, shown expanded.
void CProjectDoc::InitNew(const std::string& path) {
    m_path = path;
    tree = std::make_unique<ProjectNode>(CProjectItem::FromPath(kItemTitle, path));
    tree->expanded = true;
}

std::string CProjectDoc::Name() const {
    // Without a tree, the name is taken from the file path.
    return tree ? tree->item.name : FileTitle(m_path);
}

void CProjectDoc::SetActiveConfiguration(const std::string& name) {
    // A name that is not among the configurations leaves none active, but the project is still
    // marked modified. With duplicate names the match is the same string either way.
    activeConfiguration.clear();
    for (const std::string& configuration : configurations)
        if (configuration == name)
            activeConfiguration = name;
    m_modified = true;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

const char* YesNo(bool flag) {
    return flag ? "yes" : "no";
}

} // namespace

void CProjectDoc::WriteNode(const ProjectNode& node, int depth, const SaveOptions& options,
                            std::string& xml) const {
    const std::string indent(static_cast<size_t>(depth), '\t');
    const CProjectItem& item = node.item;
    // Local files are written relative to the project when PathBelowProject finds them below its
    // folder, and otherwise as absolute "Filename". The stored type follows the file's current
    // location, not item.type, so a relative file that moved outside the project is written as
    // absolute.
    if (item.type == kItemFile || item.type == kItemRelativeFile || item.type == kItemFtpFile) {
        std::string type = ItemTypeName(item.type);
        std::string path = item.path;
        if (item.type != kItemFtpFile) {
            const std::string below = PathBelowProject(m_path, item.path);
            type = below.empty() ? "Filename" : "Relative Filename";
            if (!below.empty())
                path = below;
        }
        xml += indent + "<ProjectItem " + XmlAttribute("type", type) + " " + XmlAttribute("name", item.name) +
               " " + XmlAttribute("path", path);
        if (item.type == kItemFtpFile) {
            // FTP passwords are stored enciphered with the project key as hex; ReadItemAttributes
            // deciphers them with the same key. The attribute is written directly, without
            // XmlAttribute.
            const PasswordCipher cipher(PasswordCipher::kProjectKey);
            xml += " " + XmlAttribute("host", item.host) + " " + XmlAttribute("user", item.user) +
                   " password=\"" + cipher.EncipherHex(item.password) + "\"";
        }
        xml += "/>\n";
        return;
    }
    // A nested title refers to another project file. It is written as an empty Branch with its
    // path, relative when below this project, and its children are never written.
    if (item.type == kItemTitle) {
        std::string path = item.path;
        const std::string below = PathBelowProject(m_path, item.path);
        if (!below.empty())
            path = below;
        xml += indent + "<Branch " + XmlAttribute("name", item.name) + " type=\"Title\" expanded=\"" +
               YesNo(node.expanded) + "\" " + XmlAttribute("path", path);
        // Marks the sub-project the caller reports as active, matched by its absolute path.
        if (!options.activeProjectPath.empty() && item.path == options.activeProjectPath)
            xml += " active=\"yes\"";
        xml += "/>\n";
        return;
    }
    // A heading; an item of a type this version does not know is kept as one.
    xml += indent + "<Branch " + XmlAttribute("name", item.name) + " type=\"Heading\" expanded=\"" +
           YesNo(node.expanded) + "\">\n";
    // Headings recurse, indented one tab further per level.
    for (const auto& child : node.Children())
        WriteNode(*child, depth + 1, options, xml);
    xml += indent + "</Branch>\n";
}

std::string CProjectDoc::ToXml(const SaveOptions& options) const {
    std::string xml = "<?xml version=\"1.0\"?>\n";
    // The magic number is written in hex with a 0x prefix; LoadBytes reads it back through
    // IntegerAttribute, whose base-0 parse accepts that prefix.
    xml += StrFormat("<Project version=\"%d\" magic-number=\"0x%x\">\n", kFormatVersion, kMagic);
    xml += CToolsCmds::ProjectXml(commands);
    xml += "\t<Env-vars>\n";
    for (const auto& [name, value] : environment)
        xml += "\t\t<var " + XmlAttribute("name", name) + " " + XmlAttribute("value", value) + "/>\n";
    xml += "\t</Env-vars>\n";
    xml += "\t<Configurations>\n";
    for (const std::string& configuration : configurations) {
        xml += "\t\t<Config " + XmlAttribute("name", configuration);
        if (!activeConfiguration.empty() && configuration == activeConfiguration)
            xml += " active=\"yes\"";
        xml += "/>\n";
    }
    xml += "\t</Configurations>\n";
    // Only the enabled and auto flags and the two numbers are formatted directly; program and args
    // go through XmlAttribute because they are free text.
    xml += StrFormat("\t<Tags enabled=\"%s\" ", YesNo(tags.enabled)) + XmlAttribute("program", tags.program) +
           " " + XmlAttribute("args", tags.args) +
           StrFormat(" auto=\"%s\" period=\"%d\" kbd-delay=\"%d\"/>\n", YesNo(tags.autoUpdate), tags.period,
                     tags.kbdDelay);
    xml += "\t<ProjectTree>\n";
    // The root Branch is written here, not by WriteNode, because it is the only title with
    // children. Its path is not written, since LoadBytes takes it from the file's own path.
    if (tree) {
        xml += "\t\t<Branch " + XmlAttribute("name", tree->item.name) + " type=\"Title\" expanded=\"" +
               YesNo(tree->expanded) + "\"";
        if (!options.activeProjectPath.empty() && m_path == options.activeProjectPath)
            xml += " active=\"yes\"";
        xml += ">\n";
        // Children start at depth 3, inside <Project>, <ProjectTree> and the root <Branch>.
        for (const auto& child : tree->Children())
            WriteNode(*child, 3, options, xml);
        xml += "\t\t</Branch>\n";
    }
    xml += "\t</ProjectTree>\n";
    // When the caller passes the open windows, those are saved with the given working folder.
    // Otherwise the workspace read with the project is written back as it was.
    if (options.workspace) {
        ProjectWorkspace current = *options.workspace;
        current.cwd = options.cwd;
        xml += WorkspaceXml(current);
    } else {
        xml += WorkspaceXml(workspace);
    }
    xml += "</Project>\n";
    return xml;
}

bool CProjectDoc::Save(const std::string& path, const SaveOptions& options) {
    const std::string xml = ToXml(options);
    // What is written must load again: a tree nested beyond what the reader accepts is refused
    // before the old file is touched.
    XmlDocument check;
    // XmlDocument enforces kMaxDepth and kMaxElements, so a tree too deep or too large to read
    // back fails here and the file on disk is left alone.
    if (!check.Parse(xml)) {
        if (options.report)
            CurrentPrompter().Message(
                StrFormat("The project '%s' cannot be saved:\n%s.\nThe project file \"%s\" was not changed.",
                          Name().c_str(), check.ErrorText().c_str(), path.c_str()),
                PromptIcon::Warning);
        return false;
    }
    SafeFileWriter writer;
    SafeFileWriter::Options writeOptions;
    writeOptions.expectedSize = xml.size();
    // The || chain stops at the first failing step. EIO is reported when the writer gives no error
    // code of its own.
    if (!writer.Open(path, writeOptions) || !writer.Write(xml.data(), xml.size()) || !writer.Commit()) {
        if (options.report)
            CurrentPrompter().Message(StrFormat("Could not save the project file\n\"%s\".\n%s", path.c_str(),
                                                std::strerror(writer.Error() ? writer.Error() : EIO)),
                                      PromptIcon::Warning);
        return false;
    }
    // After a save under a new name, the document and its root title follow the new path, so
    // relative paths in later saves are taken from the new folder.
    if (m_path != path) {
        m_path = path;
        if (tree && tree->item.type == kItemTitle)
            tree->item.path = path;
    }
    // Saving always writes the current format, so a project loaded from an older binary file is
    // now at kFormatVersion.
    m_version = kFormatVersion;
    m_modified = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

void CProjectDoc::ReadItemAttributes(const XmlNode& element, CProjectItem& item) const {
    // The type starts as unknown, so an element without a type attribute reads as kItemUnknown,
    // which ReadTree treats like a heading. Other attributes are ignored.
    item.type = kItemUnknown;
    for (const auto& [name, value] : element.Attributes()) {
        if (name == "type")
            item.type = ItemTypeCode(value);
        else if (name == "name")
            item.name = value;
        else if (name == "path")
            item.path = value;
        else if (name == "host")
            item.host = value;
        else if (name == "user")
            item.user = value;
        else if (name == "password")
            item.password = PasswordCipher(PasswordCipher::kProjectKey).DecipherHex(value);
    }
    // Relative files are resolved against this project's path and become plain files, so no
    // kItemRelativeFile leaves this method.
    if (item.type == kItemRelativeFile) {
        item.path = ResolveProjectRelative(m_path, item.path);
        item.type = kItemFile;
    } else if (item.type == kItemTitle) {
        // A title without a path names this file. A relative path is taken from this project's
        // folder and normalised, so sub-project paths are always absolute once read.
        if (item.path.empty())
            item.path = m_path;
        else if (!IsAbsolutePath(item.path))
            item.path = NormaliseProjectPath(ProjectFolder(m_path) + item.path);
        if (item.name.empty())
            item.name = FileTitle(m_path);
    }
}

void CProjectDoc::ReadTree(const XmlNode& element, ProjectNode& parent) {
    for (const auto& child : element.Children()) {
        CProjectItem item;
        ReadItemAttributes(*child, item);
        if (item.type == kItemTitle) {
            // A sub-project: listed for opening, not descended. One that names this project
            // itself (a title without a path names the file being read) is dropped here.
            if (item.path == m_path)
                continue;
            // The sub-project is listed only when Insert places it, and its "active" attribute is
            // remembered for opening.
            auto node = std::make_unique<ProjectNode>(item);
            node->expanded = child->BooleanAttribute("expanded");
            if (parent.Insert(std::move(node), m_sortOnRead))
                subProjects.push_back({item.path, child->BooleanAttribute("active")});
            continue;
        }
        auto node = std::make_unique<ProjectNode>(item);
        // Unknown types are read like headings so their children are kept, and WriteNode writes
        // them back as headings.
        const bool branch = item.type == kItemHeading || item.type == kItemUnknown;
        if (branch)
            node->expanded = child->BooleanAttribute("expanded");
        ProjectNode* placed = parent.Insert(std::move(node), m_sortOnRead);
        // The recursion follows the XML nesting, which the parser has already held to kMaxDepth. A
        // child that Insert refuses is skipped together with everything below it.
        if (placed && branch)
            ReadTree(*child, *placed);
    }
}

namespace {

// Reads with open and fstat rather than a stream, so anything that is not a regular file, or that
// is larger than kMaxFileSize, is refused before a byte is read. The failure is reported through
// `error` as an errno value, and an empty string is returned.
std::string ReadWhole(const std::string& path, int& error) {
    error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return {};
    }
    struct stat status {};
    std::string bytes;
    // A directory gives EISDIR; every other non-regular file, or a failed fstat, gives EINVAL.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    } else if (static_cast<uint64_t>(status.st_size) > CProjectDoc::kMaxFileSize) {
        error = EFBIG;
    } else {
        bytes.resize(static_cast<size_t>(status.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            // A read interrupted by a signal is retried. An error or an early end stops the loop,
            // and the string is cut to what was read, so a file that shrank yields fewer bytes.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

} // namespace

void CProjectDoc::ShowLoadFailure(LoadStatus status) const {
    const std::string name = FileNamePart(m_path);
    // BadFormat gets its own short message; every other status gets the general one.
    if (status == LoadStatus::BadFormat)
        CurrentPrompter().Message("Unexpected file format.", PromptIcon::Warning);
    else
        CurrentPrompter().Message(
            StrFormat("Couldn't load project file '%s'\nEither it is not a Korvanel project "
                      "file, or\nsomething is wrong with the XML in it.",
                      name.c_str()),
            PromptIcon::Warning);
}

CProjectDoc::LoadStatus CProjectDoc::Load(const std::string& path, const LoadOptions& options) {
    // m_path is set even when reading fails, so later messages and relative paths refer to this
    // file.
    m_path = path;
    int error = 0;
    const std::string bytes = ReadWhole(path, error);
    if (error != 0) {
        // A file over the size limit is reported as not being a project, not as an open error, and
        // returns Failed rather than Unreadable.
        if (error == EFBIG) {
            if (options.report)
                ShowLoadFailure(LoadStatus::Failed);
            return LoadStatus::Failed;
        }
        if (options.report)
            CurrentPrompter().Message(
                StrFormat("Couldn't open project file '%s'\n%s", path.c_str(), std::strerror(error)),
                PromptIcon::Warning);
        return LoadStatus::Unreadable;
    }
    return LoadBytes(bytes, path, options);
}

CProjectDoc::LoadStatus CProjectDoc::LoadBytes(const std::string& bytes, const std::string& path,
                                               const LoadOptions& options) {
    m_path = path;
    // State from any earlier load is cleared first so a failure leaves no stale tree or
    // sub-project list. Commands, environment, configurations and tags are kept unless their own
    // section replaces them.
    m_backupPath.clear();
    m_titleActive = false;
    m_sortOnRead = options.autosort;
    tree.reset();
    subProjects.clear();
    workspaceRead = false;
    LoadStatus status = LoadStatus::Loaded;

    XmlDocument document;
    if (!document.Parse(bytes)) {
        if (document.InvalidToken() && document.ErrorLine() == 1) {
            if (ReadBinary(bytes, status, options)) {
                // The old bytes are copied aside, and the project is marked modified so the next
                // save writes XML. A backup that could not be made only suppresses the notice.
                MakeBackup(bytes);
                m_modified = true;
                if (options.report && !m_backupPath.empty())
                    CurrentPrompter().Message(
                        StrFormat("The project file \"%s\" is in an old format; it will be "
                                  "saved in the new one.\nA copy of the old file was kept "
                                  "as \"%s\".",
                                  path.c_str(), m_backupPath.c_str()),
                        PromptIcon::Information);
                return LoadStatus::Loaded;
            }
        } else {
            // When ReadBinary fails, the status it set (BadFormat for a wrong magic number, else
            // Failed) is what gets reported.
            status = LoadStatus::Failed;
        }
        // Drops any partial tree or sub-project list that ReadBinary built before failing.
        tree.reset();
        subProjects.clear();
        if (options.report)
            ShowLoadFailure(status);
        return status;
    }

    const XmlNode& root = *document.Root();
    m_version = kFormatVersion;
    // A well-formed file that is not a project is refused before any section is read.
    if (root.IntegerAttribute("magic-number") != kMagic) {
        if (options.report)
            ShowLoadFailure(LoadStatus::BadFormat);
        return LoadStatus::BadFormat;
    }
    // Sections may come in any order, and names that are not recognised are skipped. A repeated
    // section replaces the earlier one, except ProjectTree, where only the first counts.
    for (const auto& section : root.Children()) {
        const std::string& name = section->Name();
        if (name == "ToolsCmds") {
            commands.clear();
            for (const auto& child : section->Children())
                commands.push_back(CToolsCmds::FromProjectAttributes(child->Attributes()));
        } else if (name == "Env-vars") {
            environment.clear();
            for (const auto& child : section->Children()) {
                std::string varName, value;
                for (const auto& [key, text] : child->Attributes()) {
                    if (key == "name")
                        varName = text;
                    else if (key == "value")
                        value = text;
                }
                // A variable with an empty name or an empty value is dropped.
                if (!varName.empty() && !value.empty())
                    environment[varName] = value;
            }
        } else if (name == "Configurations") {
            configurations.clear();
            activeConfiguration.clear();
            for (const auto& child : section->Children()) {
                configurations.push_back(child->StringAttribute("name"));
                // Any non-empty "active" marks a configuration; when several are marked, the last
                // one wins.
                if (!child->StringAttribute("active").empty())
                    activeConfiguration = configurations.back();
            }
        } else if (name == "Tags") {
            tags.enabled = section->StringAttribute("enabled") == "yes";
            tags.program = section->StringAttribute("program");
            tags.args = section->StringAttribute("args");
            tags.autoUpdate = section->StringAttribute("auto") == "yes";
            // atoi gives 0 for an absent or non-numeric value.
            tags.period = std::atoi(section->StringAttribute("period").c_str());
            tags.kbdDelay = std::atoi(section->StringAttribute("kbd-delay").c_str());
        } else if (name == "ProjectTree") {
            // Only the first child of the first non-empty ProjectTree is read. Its path is ignored
            // and set to the file's own path, so a moved project file still resolves its relative
            // items.
            if (tree || section->Children().empty())
                continue;
            const XmlNode& title = *section->Children().front();
            CProjectItem item;
            ReadItemAttributes(title, item);
            item.type = kItemTitle;
            item.path = m_path;
            tree = std::make_unique<ProjectNode>(item);
            tree->expanded = title.BooleanAttribute("expanded");
            m_titleActive = title.BooleanAttribute("active");
            ReadTree(title, *tree);
        } else if (name == "Workspace") {
            // With readWorkspace off, the section is skipped and the current workspace stays as it
            // is.
            if (options.readWorkspace) {
                workspace = ReadWorkspace(*section);
                workspaceRead = true;
            }
        }
    }
    // A file that parsed but held no tree is still a failure.
    if (!tree) {
        if (options.report)
            ShowLoadFailure(LoadStatus::Failed);
        return LoadStatus::Failed;
    }
    m_modified = false;
    return LoadStatus::Loaded;
}

// ---------------------------------------------------------------------------------------------
// The old binary form

namespace {

// Reads little-endian integers and archive strings from a byte buffer held by reference, so the
// buffer must outlive the reader. Each integer reader checks the bytes left before reading and
// does not move on failure.
class ArchiveReader {
public:
    explicit ArchiveReader(const std::string& bytes) : m_bytes(bytes) {}

    bool U32(uint32_t& value) {
        // m_at never passes the buffer's size, so this subtraction cannot wrap.
        if (m_bytes.size() - m_at < 4)
            return false;
        value = 0;
        // Little-endian: the bytes 01 02 03 04 give 0x04030201.
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(m_bytes[m_at + static_cast<size_t>(i)]);
        m_at += 4;
        return true;
    }
    bool U16(uint32_t& value) {
        if (m_bytes.size() - m_at < 2)
            return false;
        value = static_cast<unsigned char>(m_bytes[m_at]) | static_cast<unsigned char>(m_bytes[m_at + 1])
                                                                << 8;
        m_at += 2;
        return true;
    }
    bool U8(uint32_t& value) {
        if (m_at >= m_bytes.size())
            return false;
        value = static_cast<unsigned char>(m_bytes[m_at++]);
        return true;
    }
    // The archive's string: a length of one byte, or 0xff and two bytes, or 0xffff and four
    // bytes; 0xfffe announces a string of 16-bit characters (kept as UTF-8).
    bool String(std::string& text) {
        bool wide = false;
        uint32_t length;
        if (!Length(length))
            return false;
        if (length == 0xfffe) {
            wide = true;
            if (!Length(length))
                return false;
        }
        // Computed in 64 bits so that length * 2 cannot overflow before it is compared with the
        // bytes left.
        const uint64_t size = wide ? uint64_t{length} * 2 : length;
        if (size > m_bytes.size() - m_at)
            return false;
        if (!wide) {
            text.assign(m_bytes, m_at, length);
        } else {
            text.clear();
            for (uint32_t i = 0; i < length; ++i) {
                const uint32_t unit = static_cast<unsigned char>(m_bytes[m_at + 2 * i]) |
                                      static_cast<unsigned char>(m_bytes[m_at + 2 * i + 1]) << 8;
                // Each 16-bit unit is taken on its own: surrogate halves become U+FFFD instead of
                // being paired.
                AppendUtf8(text, unit >= 0xd800 && unit <= 0xdfff ? 0xfffd : unit);
            }
        }
        m_at += static_cast<size_t>(size);
        return true;
    }
    size_t Remaining() const { return m_bytes.size() - m_at; }

private:
    // Example: FF then FE FF reads 0xFFFE, the wide marker String looks for. FF then FF FF reads a
    // further 32-bit length. Any first byte below FF is the length itself.
    bool Length(uint32_t& length) {
        if (!U8(length))
            return false;
        if (length < 0xff)
            return true;
        if (!U16(length))
            return false;
        if (length < 0xfffe)
            return true;
        if (length == 0xfffe)
            return true;
        return U32(length);
    }
    // Only up to three-byte forms are written, because a 16-bit unit never exceeds 0xFFFF.
    static void AppendUtf8(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            out += static_cast<char>(0xe0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
    }

    const std::string& m_bytes;
    size_t m_at = 0;
};

} // namespace

namespace {

// The command list of a version 2 file: an archive count (16 bits; 0xffff and 32 bits beyond),
// then per command its menu text, program, arguments, folder and the two patterns as archive
// strings and its three flags as 32-bit values.
bool ReadBinaryCommands(ArchiveReader& in, std::vector<CToolsCmd>& commands) {
    uint32_t count;
    // 0xFFFF escapes to a 32-bit count. The count is then checked against the bytes left at 18 per
    // command: six strings of at least one length byte each, plus three 4-byte flags.
    if (!in.U16(count) || (count == 0xffff && !in.U32(count)))
        return false;
    // Each command takes at least eighteen bytes.
    if (count > in.Remaining() / 18)
        return false;
    commands.clear();
    for (uint32_t i = 0; i < count; ++i) {
        CToolsCmd command;
        uint32_t output, prompt, close;
        if (!in.String(command.menu) || !in.String(command.cmd) || !in.String(command.args) ||
            !in.String(command.dir) || !in.String(command.fileRegex) || !in.String(command.lineRegex) ||
            !in.U32(output) || !in.U32(prompt) || !in.U32(close))
            return false;
        command.useOutputWindow = output != 0;
        command.promptForArgs = prompt != 0;
        command.closeOnExit = close != 0;
        commands.push_back(std::move(command));
    }
    return true;
}

bool ReadPlacement(ArchiveReader& in, WindowPlacement& placement) {
    // Eleven 32-bit values are read; the first is skipped, and the rest fill the placement in
    // order.
    uint32_t fields[11];
    for (uint32_t& field : fields)
        if (!in.U32(field))
            return false;
    const auto value = [&](int i) { return static_cast<int32_t>(fields[i]); };
    // As the registry keeps it: length, flags, show command, the minimised and maximised
    // positions, then the normal rectangle's left, top, right and bottom.
    placement = {value(1), value(2), value(3), value(4), value(5),
                 value(6), value(7), value(8), value(9), value(10)};
    return true;
}

// The windows of an old file: a count, negative (-v) when a version v follows in its place, the
// main window's placement from version 2 on and then the real count; per window a flag (zero: not
// a text window, its context is read and dropped), its context (path, placement, scroll line and
// column, caret line and column, line wrap) and from version 3 on its Alt number. False when the
// bytes end or lie before all windows were read; what was read is kept.
bool ReadBinaryWorkspace(ArchiveReader& in, ProjectWorkspace& workspace) {
    uint32_t raw;
    if (!in.U32(raw))
        return false;
    // The count is read as signed, so 0xFFFFFFFD is -3, a version 3 header.
    int32_t count = static_cast<int32_t>(raw);
    int64_t version = 1;
    if (count < 0) {
        version = -static_cast<int64_t>(count);
        WindowPlacement frame;
        // The main window's placement is read only to move past it.
        if (version >= 2 && !ReadPlacement(in, frame))
            return false;
        if (!in.U32(raw))
            return false;
        count = static_cast<int32_t>(raw);
    }
    // Nothing is reserved for the count: each window read takes bytes, so a false count ends
    // where the bytes do.
    if (count < 0)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        // alt keeps all ones for files before version 3, which becomes -1 as an int32.
        uint32_t flag, scrollLine, scrollCol, line, col, wrap, alt = 0xffffffff;
        CViewContext view;
        if (!in.U32(flag) || !in.String(view.path) || !ReadPlacement(in, view.placement) ||
            !in.U32(scrollLine) || !in.U32(scrollCol) || !in.U32(line) || !in.U32(col) || !in.U32(wrap) ||
            (version >= 3 && !in.U32(alt)))
            return false;
        view.scrollLine = static_cast<int32_t>(scrollLine);
        view.scrollCol = static_cast<int32_t>(scrollCol);
        view.line = static_cast<int32_t>(line);
        view.col = static_cast<int32_t>(col);
        view.lineWrap = wrap != 0;
        view.alt = static_cast<int32_t>(alt);
        // A window with a zero flag is read only so the following windows line up.
        if (flag != 0)
            workspace.views.push_back(std::move(view));
    }
    return true;
}

} // namespace

namespace {
// Items stored below a sub-project reference belong to the sub-project's own file.
void DropSubProjectItems(ProjectNode& node) {
    // Items below a sub-project reference are detached from the back; any other child is searched
    // recursively for nested references.
    for (size_t i = 0; i < node.Children().size(); ++i) {
        ProjectNode* child = node.Children()[i].get();
        if (child->item.type == kItemTitle) {
            while (!child->Children().empty())
                child->Detach(child->Children().back().get());
        } else {
            DropSubProjectItems(*child);
        }
    }
}
} // namespace

bool CProjectDoc::ReadBinary(const std::string& bytes, LoadStatus& status, const LoadOptions& options) {
    ArchiveReader in(bytes);
    uint32_t magic = 0, version = 0;
    // A wrong magic number is BadFormat, so the file is not taken for a damaged project; every
    // later failure is Failed.
    if (!in.U32(magic) || magic != kMagic) {
        status = LoadStatus::BadFormat;
        return false;
    }
    status = LoadStatus::Failed;
    // A version newer than this code writes is refused.
    if (!in.U32(version) || version > kFormatVersion)
        return false;
    m_version = static_cast<int>(version);
    // Version 1 files hold no command list, so the defaults are used.
    if (version < 2)
        commands = DefaultProjectCommands();
    else if (!ReadBinaryCommands(in, commands))
        return false;

    // The tree: each item its type, name, path and child count (0xffffffff: a value, the real
    // count and the expanded flag follow), then its children. Read without recursion.
    struct Pending {
        ProjectNode* node;
        uint32_t children;
    };
    std::vector<Pending> stack;
    std::unique_ptr<ProjectNode> root;
    // Iterative walk. A node with children pushes itself with its child count. A leaf decrements
    // the top entry, and every entry it completes is popped in turn. Example: a root with two leaf
    // children pushes {root, 2}; the first leaf leaves 1, the second reaches 0 and pops, and the
    // empty stack ends the loop. A root with no children ends it at once.
    for (;;) {
        uint32_t type;
        CProjectItem item;
        uint32_t count, expanded = 0;
        if (!in.U32(type) || !in.String(item.name) || !in.String(item.path) || !in.U32(count))
            return false;
        if (count == 0xffffffff) {
            uint32_t unused;
            if (!in.U32(unused) || !in.U32(count) || !in.U32(expanded))
                return false;
        }
        // Each child takes at least ten bytes: a count beyond what is left is damage.
        if (count > ProjectNode::kMaxChildren || count > in.Remaining() / 10)
            return false;
        // Type codes 0 to 4 are kept; any other code reads as unknown.
        item.type = type <= 4 ? static_cast<int>(type) : kItemUnknown;
        if (item.type == kItemRelativeFile) {
            item.path = ResolveProjectRelative(m_path, item.path);
            item.type = kItemFile;
        }
        ProjectNode* node;
        // The first item read is the root and is forced to be this project's title, whatever type
        // it was stored with.
        if (!root) {
            item.type = kItemTitle;
            item.path = m_path;
            if (item.name.empty())
                item.name = FileTitle(m_path);
            root = std::make_unique<ProjectNode>(item);
            node = root.get();
        } else {
            // Sub-project paths are resolved as in ReadItemAttributes, so they are always
            // absolute.
            if (item.type == kItemTitle) {
                if (item.path.empty())
                    item.path = m_path;
                else if (!IsAbsolutePath(item.path))
                    item.path = NormaliseProjectPath(ProjectFolder(m_path) + item.path);
                if (item.name.empty())
                    item.name = FileTitle(m_path);
            }
            // Insert refusing the item ends the read as damage.
            node = stack.back().node->Insert(item, m_sortOnRead);
            if (!node)
                return false;
            // A reference to this file itself is kept in the tree but not listed as a sub-project.
            if (item.type == kItemTitle && item.path != m_path)
                subProjects.push_back({item.path, false});
        }
        node->expanded = expanded != 0;
        if (count > 0) {
            // kMaxBinaryDepth limits the stack, so damaged nesting cannot grow it without end.
            if (stack.size() >= kMaxBinaryDepth)
                return false;
            // A sub-project's own items belong to its own file: read and dropped.
            stack.push_back({node, count});
        } else {
            // A node with children is complete only when its last child is; that is when its entry
            // is popped and the parent is decremented in turn.
            while (!stack.empty() && --stack.back().children == 0)
                stack.pop_back();
        }
        if (stack.empty())
            break;
    }
    // The children of sub-project references were read to keep the walk in step with the bytes,
    // and are removed here.
    DropSubProjectItems(*root);
    // The root is always shown expanded, whatever flag it was stored with.
    root->expanded = true;
    tree = std::move(root);

    // The windows follow; a damaged list costs only the windows after the damage.
    if (in.Remaining() > 0) {
        // The windows are read even when they will not be kept, so damage in them is still
        // reported.
        ProjectWorkspace read;
        const bool whole = ReadBinaryWorkspace(in, read);
        if (options.readWorkspace) {
            workspace = std::move(read);
            workspaceRead = true;
        }
        // A damaged window list keeps the windows read before the damage and warns, but the load
        // still succeeds.
        if (!whole && options.report)
            CurrentPrompter().Message(
                StrFormat("Something is wrong with the project file\n\"%s\"\nContinuing "
                          "with what could be salvaged...",
                          m_path.c_str()),
                PromptIcon::Warning);
    }
    return true;
}

bool CProjectDoc::MakeBackup(const std::string& bytes) {
    // Beside the file, named by its title with ".bak"; an existing file is never replaced: the
    // first free "title.N.bak" is taken instead.
    const std::string folder = FolderPart(m_path);
    // The backup goes beside the project file, named by its title; with no folder part, the bare
    // title is used.
    const std::string base = (folder.empty() ? std::string() : ProjectFolder(m_path)) + FileTitle(m_path);
    // Up to 100 names are tried: title.bak, then title.1.bak through title.99.bak.
    for (int n = 0; n < 100; ++n) {
        const std::string candidate = n == 0 ? base + ".bak" : StrFormat("%s.%d.bak", base.c_str(), n);
        // O_EXCL makes creation fail when the name already exists, so no existing file is
        // replaced, even if it appears between two tries.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                break;
            done += static_cast<size_t>(put);
        }
        // A short write or a failed close removes the partial copy, and no backup path is
        // recorded.
        const bool ok = ::close(fd) == 0 && done == bytes.size();
        if (!ok) {
            ::unlink(candidate.c_str());
            return false;
        }
        m_backupPath = candidate;
        return true;
    }
    // All 100 names are taken, so no backup is made.
    return false;
}

} // namespace korv
