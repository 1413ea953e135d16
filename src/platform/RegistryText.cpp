/*
 * Converts the settings store to and from .reg-style text and files. Export walks each hive
 * depth-first through ExportKey, writing a key line and its values before recursing into the
 * sub-keys. Import runs in two passes on an Importer. Parse checks every line and collects the key
 * lines plus the value lines, each tagged with the index of the key line above it. Only if every
 * line passes does Apply replay them in file order inside one store transaction. The file
 * functions add descriptor-based reading and writing, where "-" stands for standard input or
 * output.
 */
#include "platform/RegistryText.h"

#include "platform/Format.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korv {
namespace {

const char kHeader[] = "REGEDIT4";
const char kHeader5[] = "Windows Registry Editor Version 5.00";
// Checked after each chunk that ImportSettingsFile reads, so reading stops once the collected text
// passes 64 << 20 bytes.
constexpr size_t kMaxFileSize = 64u << 20; // far beyond any real settings file
// Hex byte lists wrap so that a line does not run past this column, counting the two digits and
// one more character that the next byte needs.
constexpr size_t kWrapColumn = 77;
// These limits are enforced by ParseSection (depth and per-name length of a key path) and
// ParseValue (value name length).
constexpr size_t kMaxKeyDepth = 512;
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;

const char kHexDigits[] = "0123456789abcdef";

// ------------------------------------------------------------------------------------ export

bool IsPrintableUtf8(const std::string& text) {
    // Decides whether a text can be exported between quotes. Any byte below 0x20 or equal to 0x7f
    // fails, and each multi-byte sequence must be well-formed UTF-8.
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t code;
        if ((c & 0xe0) == 0xc0) {
            extra = 1;
            code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The lead byte needs `extra` continuation bytes after it, so a lone lead byte at the very
        // end of the text fails here.
        if (i + extra >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        // Rejects overlong forms, code points past U+10FFFF and surrogates. For example, C0 80
        // decodes to 0, which is below the 0x80 minimum for two bytes.
        static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

// A backslash or double quote gets a backslash in front and other control bytes become \xHH, so a
// tab becomes "\x09". ParseQuoted reads back exactly these forms, and bytes of 0x80 and above pass
// unchanged.
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Long byte lists continue on the next line after ",\" as regedit writes them.
void AppendHex(std::string& out, std::string line, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (i > 0) {
            line += ',';
            // Breaks after the comma once two more digits and a further character would pass the
            // column. The wrapped line ends in ",\" and the rest continues on a line indented by
            // two spaces, which ParseHexList joins back together.
            if (line.size() + 3 > kWrapColumn) {
                out += line + "\\\n";
                line = "  ";
            }
        }
        line += kHexDigits[byte >> 4];
        line += kHexDigits[byte & 15];
    }
    out += line + "\n";
}

void ExportValue(std::string& out, const RegistryValue& value) {
    // The unnamed value is written as @, which ParseValue reads back as an empty name.
    std::string line = value.name.empty() ? "@=" : Quote(value.name) + "=";
    switch (value.kind) {
    case RegValueKind::Number:
        // Always eight lowercase hex digits, so 10 is written as dword:0000000a.
        out += line + StrFormat("dword:%08x", value.number) + "\n";
        break;
    case RegValueKind::Text:
        // Text that is not printable UTF-8 is written as hex(1): with its raw bytes, and
        // ParseValue turns kind 1 back into Text.
        if (IsPrintableUtf8(value.data))
            out += line + Quote(value.data) + "\n";
        else
            AppendHex(out, line + "hex(1):", value.data);
        break;
    case RegValueKind::Binary:
        AppendHex(out, line + "hex:", value.data);
        break;
    }
}

void ExportKey(std::string& out, Registry& store, RegistryHive hive, const std::string& path) {
    std::vector<RegistryValue> values = store.Values(hive, path);
    // A hive root gets a key line only when it holds values. Every other key gets one even when it
    // is empty, so empty keys are recreated on import.
    if (!path.empty() || !values.empty()) {
        out += "\n[";
        out += RegistryHiveName(hive);
        if (!path.empty())
            out += "\\" + path;
        out += "]\n";
        for (const RegistryValue& value : values)
            ExportValue(out, value);
    }
    // Sub-keys are written after the key's own values, so a parent's key line always comes before
    // its children's.
    for (const std::string& name : store.SubKeyNames(hive, path))
        ExportKey(out, store, hive, path.empty() ? name : path + "\\" + name);
}

// ------------------------------------------------------------------------------------ import

struct Section {
    // One key line in file order. Apply creates the key, or deletes it when `remove` is set.
    RegistryHive hive;
    std::string path;
    bool remove; // "[-Key]"
};

struct ValueLine {
    // Index into m_sections of the key line above this value. Values are pushed in file order, so
    // these indices never decrease, and Apply relies on that.
    size_t section;
    RegistryValue value;
    bool remove; // "Name"=-
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& text) {
    size_t start = 0, end = text.size();
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

bool StartsWithNoCase(const std::string& text, size_t pos, const char* prefix) {
    size_t length = std::strlen(prefix);
    // The length is checked before comparing, so a prefix longer than the rest of the text is
    // never compared. pos must not exceed text.size(), or the subtraction wraps.
    return text.size() - pos >= length && strncasecmp(text.c_str() + pos, prefix, length) == 0;
}

// Shows a piece of a bad line in a message without flooding it.
std::string Excerpt(const std::string& text) {
    std::string out;
    // Keeps the first 40 bytes, shows control bytes as '?' and appends "..." when the text was
    // cut.
    for (char c : text.substr(0, 40))
        out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    return text.size() > 40 ? out + "..." : out;
}

class Importer {
public:
    // Construction only splits the text into lines. Parse must run before Apply, because Apply
    // uses the sections and values that Parse collected.
    explicit Importer(const std::string& text) { Split(text); }

    bool Parse(std::string* error);
    bool Apply(Registry& store, std::string* error);

private:
    void Split(const std::string& text);
    bool Fail(int line, const std::string& message);
    bool ParseSection(const std::string& line, int number);
    bool ParseValue(size_t& index);
    bool ParseQuoted(const std::string& line, size_t& pos, std::string& out, int number);
    bool ParseHexList(size_t& index, const std::string& first, std::string& bytes);

    std::vector<std::string> m_lines;
    std::vector<Section> m_sections;
    std::vector<ValueLine> m_values;
    // Holds the first failure's message; Parse copies it to the caller's error.
    std::string m_error;
};

void Importer::Split(const std::string& text) {
    size_t start = 0;
    // Skips a leading UTF-8 byte order mark, so the header still compares equal to "REGEDIT4".
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Drops the '\r' of CRLF line ends, so both line-end styles parse the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        m_lines.push_back(std::move(line));
        // A final newline leaves start at text.size(), so no empty last line is added.
        start = end + 1;
    }
}

bool Importer::Fail(int line, const std::string& message) {
    m_error = StrFormat("line %d: %s", line, message.c_str());
    return false;
}

bool Importer::ParseSection(const std::string& line, int number) {
    // line is trimmed and starts with '['. A line of just "[" fails here because its last
    // character is '['.
    if (line.back() != ']')
        return Fail(number, "a key line must end with \"]\"");
    std::string inside = line.substr(1, line.size() - 2);
    Section section;
    // "[-HKEY_CURRENT_USER\A]" marks a delete, and the minus is dropped before the hive name is
    // read.
    section.remove = !inside.empty() && inside[0] == '-';
    if (section.remove)
        inside.erase(0, 1);
    // The text before the first backslash names the hive. It is matched without regard to case,
    // and only the two names below are accepted.
    size_t cut = inside.find('\\');
    std::string hive = inside.substr(0, cut);
    if (strcasecmp(hive.c_str(), "HKEY_CURRENT_USER") == 0)
        section.hive = RegistryHive::CurrentUser;
    else if (strcasecmp(hive.c_str(), "HKEY_CLASSES_ROOT") == 0)
        section.hive = RegistryHive::ClassesRoot;
    else
        return Fail(number, StrFormat("unknown hive \"%s\"", Excerpt(hive).c_str()));
    if (cut != std::string::npos) {
        section.path = inside.substr(cut + 1);
        size_t depth = 0, start = 0;
        // The <= lets the loop see an empty name after a trailing backslash, so "A\" fails: "A" is
        // read, then start reaches size 2 and the empty name is found.
        while (start <= section.path.size()) {
            size_t end = section.path.find('\\', start);
            if (end == std::string::npos)
                end = section.path.size();
            std::string name = section.path.substr(start, end - start);
            if (name.empty())
                return Fail(number, "empty key name");
            if (name.size() > kMaxKeyNameLength)
                return Fail(number, "key name longer than 255 characters");
            for (unsigned char c : name)
                if (c < 0x20)
                    return Fail(number, "control character in a key name");
            if (++depth > kMaxKeyDepth)
                return Fail(number, "key path too deep");
            start = end + 1;
        }
    }
    // Reached only by a line such as "[-HKEY_CURRENT_USER]", which names a hive with no path.
    if (section.remove && section.path.empty())
        return Fail(number, "a hive cannot be deleted");
    m_sections.push_back(std::move(section));
    return true;
}

bool Importer::ParseQuoted(const std::string& line, size_t& pos, std::string& out, int number) {
    // On entry pos points at the opening quote. On success it ends just past the closing quote,
    // where ParseValue checks for trailing text.
    ++pos; // the opening quote
    out.clear();
    while (pos < line.size()) {
        char c = line[pos++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character ends the loop and reports the missing closing quote.
        if (pos >= line.size())
            break;
        char escaped = line[pos++];
        if (escaped == '\\' || escaped == '"') {
            out += escaped;
        } else if (escaped == 'x' && pos + 1 < line.size() && HexValue(line[pos]) >= 0 &&
                   HexValue(line[pos + 1]) >= 0) {
            out += static_cast<char>(HexValue(line[pos]) * 16 + HexValue(line[pos + 1]));
            pos += 2;
        } else {
            return Fail(number, StrFormat("unknown escape \"\\%c\" in quoted text", escaped));
        }
    }
    return Fail(number, "quoted text without its closing quote");
}

bool Importer::ParseHexList(size_t& index, const std::string& first, std::string& bytes) {
    // Errors report the line where the list starts, even when the bad byte is on a continuation
    // line.
    int number = static_cast<int>(index) + 1;
    std::string list = first;
    // A line ending in "\" goes on with the next line.
    for (;;) {
        std::string trimmed = Trim(list);
        if (trimmed.empty() || trimmed.back() != '\\')
            break;
        if (index + 1 >= m_lines.size())
            return Fail(number, "the byte list goes on past the end of the file");
        // "01,02,\" followed by "  03" joins to "01,02,  03". index moves to the last line used,
        // so Parse resumes after it.
        list = trimmed.substr(0, trimmed.size() - 1) + m_lines[++index];
    }
    std::string trimmed = Trim(list);
    // "hex:" with nothing after it gives an empty byte value.
    if (trimmed.empty())
        return true;
    size_t start = 0;
    while (start <= trimmed.size()) {
        size_t end = trimmed.find(',', start);
        if (end == std::string::npos)
            end = trimmed.size();
        std::string token = Trim(trimmed.substr(start, end - start));
        // Each token is one or two hex digits, so "1" gives 0x01 and "ff" gives 0xff. An empty
        // token, as in "01,,02" or after a trailing comma, fails.
        if (token.empty() || token.size() > 2 || HexValue(token[0]) < 0 ||
            (token.size() == 2 && HexValue(token[1]) < 0))
            return Fail(number, StrFormat("bad hex byte \"%s\"", Excerpt(token).c_str()));
        int value = HexValue(token[0]);
        if (token.size() == 2)
            value = value * 16 + HexValue(token[1]);
        bytes += static_cast<char>(value);
        start = end + 1;
    }
    return true;
}

bool Importer::ParseValue(size_t& index) {
    const std::string& raw = m_lines[index];
    int number = static_cast<int>(index) + 1;
    size_t pos = 0;
    while (pos < raw.size() && IsBlank(raw[pos]))
        ++pos;
    // Checked before the name is read, so a value above the first key line fails.
    if (m_sections.empty())
        return Fail(number, "a value before any key line");
    if (m_sections.back().remove)
        return Fail(number, "a value under a key that is being deleted");
    ValueLine line;
    line.section = m_sections.size() - 1;
    line.remove = false;
    // raw[pos] is the first non-blank character, which Parse has already seen to be '"' or '@'.
    if (raw[pos] == '@') {
        ++pos;
    } else if (!ParseQuoted(raw, pos, line.value.name, number)) {
        return false;
    }
    if (line.value.name.size() > kMaxValueNameLength)
        return Fail(number, "value name longer than 16383 characters");
    while (pos < raw.size() && IsBlank(raw[pos]))
        ++pos;
    if (pos >= raw.size() || raw[pos] != '=')
        return Fail(number, "expected \"=\" after the value name");
    ++pos;
    while (pos < raw.size() && IsBlank(raw[pos]))
        ++pos;
    // Allows only blanks or a ';' comment after a value. std::min keeps substr in range when from
    // passes the end.
    auto restIsBlank = [&](size_t from) {
        std::string rest = Trim(raw.substr(std::min(from, raw.size())));
        return rest.empty() || rest[0] == ';';
    };
    if (pos < raw.size() && raw[pos] == '"') {
        line.value.kind = RegValueKind::Text;
        if (!ParseQuoted(raw, pos, line.value.data, number))
            return false;
        if (!restIsBlank(pos))
            return Fail(number, "unexpected text after the value");
    } else if (pos < raw.size() && raw[pos] == '-') {
        line.remove = true;
        if (!restIsBlank(pos + 1))
            return Fail(number, "unexpected text after \"-\"");
    } else if (StartsWithNoCase(raw, pos, "dword:")) {
        // Takes one to eight hex digits and an optional comment, so "dword:0000000a ; x" gives 10.
        // Nine digits fail rather than overflow.
        std::string digits = Trim(raw.substr(pos + 6));
        size_t comment = digits.find(';');
        if (comment != std::string::npos)
            digits = Trim(digits.substr(0, comment));
        if (digits.empty() || digits.size() > 8)
            return Fail(number, StrFormat("bad dword \"%s\"", Excerpt(digits).c_str()));
        uint32_t value = 0;
        for (char c : digits) {
            if (HexValue(c) < 0)
                return Fail(number, StrFormat("bad dword \"%s\"", Excerpt(digits).c_str()));
            value = value * 16 + HexValue(c);
        }
        line.value.kind = RegValueKind::Number;
        line.value.number = value;
    } else if (StartsWithNoCase(raw, pos, "hex")) {
        size_t colon = raw.find(':', pos);
        if (colon == std::string::npos)
            return Fail(number, "expected \":\" after \"hex\"");
        // The text between "hex" and the colon is the kind. Empty means binary (type 3); otherwise
        // it is "(n)" with one or two hex digits.
        std::string kind = Trim(raw.substr(pos + 3, colon - pos - 3));
        int type = 3;
        if (!kind.empty()) {
            if (kind.size() < 3 || kind.front() != '(' || kind.back() != ')')
                return Fail(number, StrFormat("bad value kind \"hex%s\"", Excerpt(kind).c_str()));
            std::string code = kind.substr(1, kind.size() - 2);
            type = -1;
            if (code.size() <= 2 && !code.empty() && HexValue(code[0]) >= 0 &&
                (code.size() == 1 || HexValue(code[1]) >= 0))
                type = code.size() == 1 ? HexValue(code[0]) : HexValue(code[0]) * 16 + HexValue(code[1]);
            // Only kinds 1 (text), 3 (binary) and 4 (number) are accepted.
            if (type != 1 && type != 3 && type != 4)
                return Fail(number, StrFormat("unsupported value kind \"hex%s\"", Excerpt(kind).c_str()));
        }
        std::string bytes;
        if (!ParseHexList(index, raw.substr(colon + 1), bytes))
            return false;
        // hex(4) bytes are little-endian and are folded from the last byte down, so 0a,00,00,00
        // gives 10.
        if (type == 4) {
            if (bytes.size() != 4)
                return Fail(number, "a hex(4) value needs exactly 4 bytes");
            line.value.kind = RegValueKind::Number;
            for (int k = 3; k >= 0; --k)
                line.value.number = (line.value.number << 8) | static_cast<unsigned char>(bytes[k]);
        } else {
            line.value.kind = type == 1 ? RegValueKind::Text : RegValueKind::Binary;
            line.value.data = std::move(bytes);
        }
    } else {
        return Fail(number, StrFormat("bad value \"%s\"", Excerpt(raw.substr(pos)).c_str()));
    }
    m_values.push_back(std::move(line));
    return true;
}

// Skips leading blank lines, then requires the first non-blank line to equal one of the two
// headers exactly. The loop stops at the first bad line.
bool Importer::Parse(std::string* error) {
    size_t index = 0;
    while (index < m_lines.size() && Trim(m_lines[index]).empty())
        ++index;
    std::string header = index < m_lines.size() ? Trim(m_lines[index]) : std::string();
    bool ok = true;
    if (header != kHeader && header != kHeader5) {
        ok = Fail(static_cast<int>(index < m_lines.size() ? index : 0) + 1,
                  "not a settings file (the first line must be \"REGEDIT4\")");
    }
    // ++index steps past the header. ParseValue may move index over continuation lines, and the
    // loop's ++ then moves past the last one.
    for (++index; ok && index < m_lines.size(); ++index) {
        std::string line = Trim(m_lines[index]);
        int number = static_cast<int>(index) + 1;
        // Blank lines and lines starting with ';' are skipped as comments.
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[')
            ok = ParseSection(line, number);
        else if (line[0] == '"' || line[0] == '@')
            ok = ParseValue(index);
        else
            ok = Fail(number,
                      StrFormat("expected a [key] line or a value, found \"%s\"", Excerpt(line).c_str()));
    }
    if (!ok && error)
        *error = m_error;
    return ok;
}

// Merges as regedit does, line after line: a key line creates its key ("[-Key]" deletes it with
// everything below), a value line writes its value ("Name"=- deletes it); nothing else changes.
bool Importer::Apply(Registry& store, std::string* error) {
    // All changes run in one callback to RunInTransaction. The lambda returns false at the first
    // store call that fails, ending the replay there.
    bool ok = store.RunInTransaction([&] {
        size_t next = 0;
        for (size_t index = 0; index < m_sections.size(); ++index) {
            const Section& section = m_sections[index];
            if (section.remove ? !store.DeleteKey(section.hive, section.path)
                               : !store.CreateKey(section.hive, section.path))
                return false;
            // Value indices never decrease, so a single cursor gives each section exactly the
            // values written under it, right after its key is created. A deleted key has none,
            // because ParseValue refuses values under it.
            for (; next < m_values.size() && m_values[next].section == index; ++next) {
                const ValueLine& line = m_values[next];
                bool written = line.remove ? store.DeleteValue(section.hive, section.path, line.value.name)
                                           : store.WriteValue(section.hive, section.path, line.value);
                if (!written)
                    return false;
            }
        }
        return true;
    });
    if (!ok && error)
        *error = "the settings store could not be written: " + store.LastError();
    return ok;
}

} // namespace

std::string ExportRegistryText(Registry& store) {
    // The REGEDIT4 header is always written, so the output passes Parse's header check; the
    // current user's hive comes first.
    std::string out = std::string(kHeader) + "\n";
    ExportKey(out, store, RegistryHive::CurrentUser, std::string());
    ExportKey(out, store, RegistryHive::ClassesRoot, std::string());
    return out;
}

bool ImportRegistryText(Registry& store, const std::string& text, std::string* error) {
    Importer importer(text);
    // Apply runs only when the whole text parsed, so a bad line leaves the store untouched.
    return importer.Parse(error) && importer.Apply(store, error);
}

bool ExportSettingsFile(Registry& store, const std::string& path, std::string* error) {
    std::string text = ExportRegistryText(store);
    bool toStdout = path == "-";
    // Mode 0600 applies only when open creates the file; an existing file keeps its mode but is
    // truncated.
    int fd = toStdout ? STDOUT_FILENO : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = StrFormat("cannot create \"%s\": %s", path.c_str(), std::strerror(errno));
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        // Retries on EINTR. A zero-byte write counts as failure, so the loop cannot spin without
        // making progress.
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    // errno is saved before close, which may change it. close's errno replaces it only when the
    // writing itself had succeeded.
    int savedErrno = errno;
    // Standard output is left open.
    if (!toStdout && close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok && error)
        *error = StrFormat("cannot write \"%s\": %s", path.c_str(), std::strerror(savedErrno));
    return ok;
}

bool ImportSettingsFile(Registry& store, const std::string& path, std::string* error) {
    bool fromStdin = path == "-";
    int fd = fromStdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = StrFormat("cannot open \"%s\": %s", path.c_str(), std::strerror(errno));
        return false;
    }
    std::string text;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            if (error)
                *error = StrFormat("cannot read \"%s\": %s", path.c_str(), std::strerror(errno));
            ok = false;
            break;
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
        // Checked after each append, so up to one 64 KiB chunk past kMaxFileSize is read before
        // stopping.
        if (text.size() > kMaxFileSize) {
            if (error)
                *error = StrFormat("\"%s\" is too large to be a settings file", path.c_str());
            ok = false;
            break;
        }
    }
    // Standard input is left open.
    if (!fromStdin)
        close(fd);
    // The text is parsed and applied only after the whole file was read without error.
    return ok && ImportRegistryText(store, text, error);
}

} // namespace korv
