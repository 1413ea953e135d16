#include "document/HtmlExport.h"

#include "document/CTextDoc.h"
#include "document/ColouringEngine.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Trace.h"
#include "settings/Preferences.h"
#include "syntax/ColourRun.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace korv {

namespace {

// The bytes written as entities.
struct EntityTable {
    bool set[256] = {};
    constexpr EntityTable() {
        set[static_cast<unsigned char>('&')] = true;
        set[static_cast<unsigned char>('<')] = true;
        set[static_cast<unsigned char>('>')] = true;
    }
    constexpr bool operator[](size_t c) const { return set[c]; }
};
constexpr EntityTable kEntity;

// Collects the page in a block of its own and writes it a block at a time; remembers the first
// failure. A page is many times its text (a span per run), so appending is kept to plain copies.
class PageWriter {
public:
    explicit PageWriter(FILE* file) : m_file(file), m_buffer(new char[kBlock]) {}

    [[gnu::always_inline]] void Append(std::string_view text) {
        if (text.size() > kBlock - m_used) [[unlikely]] {
            Flush();
            if (text.size() > kBlock) {
                Write(text.data(), text.size());
                return;
            }
        }
        std::memcpy(m_buffer.get() + m_used, text.data(), text.size());
        m_used += text.size();
    }
    // The text with "&", "<" and ">" written as entities, nothing else changed.
    void AppendEscaped(const char* text, size_t length) {
        while (length > 0) {
            // Each byte takes at most five in the page ("&amp;"): a piece that fits is copied
            // straight into the block, byte by byte, without a call per byte or per entity.
            size_t piece = std::min(length, kBlock / 8);
            if (piece * 5 > kBlock - m_used) {
                Flush();
                piece = std::min(length, kBlock / 5);
            }
            char* out = m_buffer.get() + m_used;
            for (size_t i = 0; i < piece; ++i) {
                const char c = text[i];
                if (!kEntity[static_cast<unsigned char>(c)]) [[likely]] {
                    *out++ = c;
                    continue;
                }
                const char* entity = c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
                const size_t size = c == '&' ? 5 : 4;
                std::memcpy(out, entity, size);
                out += size;
            }
            m_used = static_cast<size_t>(out - m_buffer.get());
            text += piece;
            length -= piece;
        }
    }
    void Flush() {
        Write(m_buffer.get(), m_used);
        m_used = 0;
    }
    // Flushes and closes; answers errno of the first failure, 0 when all was written.
    int Close() {
        Flush();
        if (std::fclose(m_file) != 0 && m_error == 0)
            m_error = errno ? errno : EIO;
        m_file = nullptr;
        return m_error;
    }

private:
    void Write(const char* data, size_t size) {
        if (size > 0 && m_error == 0 && std::fwrite(data, 1, size, m_file) != size)
            m_error = errno ? errno : EIO;
    }

    static constexpr size_t kBlock = 1024 * 1024;

    FILE* m_file;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    int m_error = 0;
};

std::string ExportError(const std::string& path, int error) {
    return StrFormat("Couldn't create export file '%s': %s", path.c_str(), std::strerror(error));
}

} // namespace

std::string HtmlClassName(int item) {
    std::string name = ColourItemName(item);
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

uint32_t HtmlColour(uint32_t colourRef) {
    return ((colourRef & 0xFFu) << 16) | (colourRef & 0xFF00u) | ((colourRef >> 16) & 0xFFu);
}

bool WriteHtmlExport(CTextDoc& doc, const std::string& path, const std::string& title,
                     const ColourTable& colours, TEXTPOS start, TEXTPOS end, std::string* error) {
    const LineBuffer& buffer = doc.Buffer();
    // An end line of -1 is the last line, the column kept; a start before the document is its start.
    if (end.line < 0)
        end.line = buffer.LineCount() - 1;
    const TEXTRANGE range = buffer.ResolveRange({std::max(start.line, 0), std::max(start.col, 0)}, end);
    start = range.start;
    end = range.end;

    errno = 0;
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        if (error)
            *error = ExportError(path, errno ? errno : EIO);
        return false;
    }
    PageWriter page(file);
    page.Append("<html>\n<head>\n    <title>");
    page.AppendEscaped(title.data(), title.size());
    page.Append("</title>\n");
    page.Append(StrFormat("    <meta name=\"generator\" content=\"Korvanel %s\">\n", KORV_VERSION));
    // The page's text is the document's bytes: the browser must read them as the editor does.
    page.Append(StrFormat("    <meta charset=\"%s\">\n", EncodingCharset(doc.Encoding())));
    page.Append("   <style>\n");
    std::string classes[kColourItemCount], spans[kColourItemCount];
    for (int item = 0; item < kColourItemCount; ++item) {
        classes[item] = HtmlClassName(item);
        spans[item] = "<span class=\"" + classes[item] + "\">";
        ColourItem colour = ResolveSpecialColours(colours[static_cast<size_t>(item)]);
        std::string rule = StrFormat("   .%s { color: #%06x;", classes[item].c_str(),
                                     static_cast<unsigned>(HtmlColour(colour.foreground) & 0xFFFFFFu));
        if (colour.bold)
            rule += " font-weight: bold;";
        if (colour.underline)
            rule += " text-decoration: underline;";
        if (colour.italic)
            rule += " font-style: italic;";
        rule += " }\n";
        page.Append(rule);
    }
    page.Append("   </style>\n</head>\n<body>\n<pre>\n");

    ColourRunList runs;
    // An empty document has no line to write.
    for (int line = start.line; line <= end.line && line < buffer.LineCount(); ++line) {
        doc.Colouring().ColourLine(line, &runs);
        std::string_view text = buffer.LineText(line);
        const size_t from =
            line == start.line ? std::min<size_t>(static_cast<size_t>(start.col), text.size()) : 0;
        const size_t to = line == end.line
                              ? std::min<size_t>(static_cast<size_t>(std::max(end.col, 0)), text.size())
                              : text.size();
        size_t column = 0;
        for (const ColourRun& run : runs) {
            const size_t runStart = column;
            const size_t runEnd = std::min(column + static_cast<size_t>(run.length), text.size());
            column = runEnd;
            const size_t pieceStart = std::max(runStart, from);
            const size_t pieceEnd = std::min(runEnd, to);
            if (pieceStart >= pieceEnd)
                continue;
            page.Append(spans[std::clamp(run.item, 0, kColourItemCount - 1)]);
            page.AppendEscaped(text.data() + pieceStart, pieceEnd - pieceStart);
            page.Append("</span>");
        }
        page.Append("\n");
    }
    page.Append("</pre>\n</body>\n</html>\n");
    int failure = page.Close();
    if (failure != 0) {
        if (error)
            *error = ExportError(path, failure);
        return false;
    }
    return true;
}

bool Export(CTextDoc& doc, const std::string& path, const std::string& format, int startLine, int startCol,
            int endLine, int endCol) {
    const std::string name = doc.PathDisplayName();
    Trace("Exporting %s (%d,%d)...(%d,%d) as %s to %s\n", name.c_str(), startLine, startCol, endLine, endCol,
          format.c_str(), path.c_str());
    if (format != "HTML") {
        Trace("Export: Unknown export format '%s' - skipping\n", format.c_str());
        return false;
    }
    // The file name; an untitled document's title without the modified marker.
    std::string title = FileNamePart(doc.PathName());
    if (title.empty()) {
        title = doc.Title();
        if (title.size() >= 2 && title.compare(title.size() - 2, 2, " *") == 0)
            title.resize(title.size() - 2);
    }
    ColourTable colours;
    for (int item = 0; item < kColourItemCount; ++item)
        colours[static_cast<size_t>(item)] = Prefs().ColourOf(item);
    std::string error;
    if (WriteHtmlExport(doc, path, title, colours, TEXTPOS{startLine, startCol}, TEXTPOS{endLine, endCol},
                        &error))
        return true;
    CurrentPrompter().Message(error, PromptIcon::Error);
    return false;
}

} // namespace korv
